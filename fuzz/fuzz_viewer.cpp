// Arbitrary bytes as a briefing image: every screen group walked with a fixed key script must
// end without a crash, a hang or a read outside the image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "viewer/map_screens.h"
#include "viewer/object_screens.h"
#include "viewer/program_end.h"
#include "tests/scripted_keys.h"
#include "viewer/text_screens.h"

namespace {

using console::key_code;

template <typename group>
void walk(group show, const format::briefing_image& image, std::vector<key_code> keys) {
    console::screen s;
    console::set_window(s, 1, 2, console::columns, 22);
    viewer::scripted_keys source(std::move(keys), false);
    try {
        show(s, source, image);
    } catch (const viewer::script_ended&) {
    } catch (const viewer::program_end&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const format::briefing_image image{std::vector<std::uint8_t>(data, data + size)};
    const std::vector<key_code> any_keys(24, 'x');
    walk(viewer::show_objects, image,
         {console::key_enter, 'x', console::key_up, console::key_enter, 'x', console::key_right,
          console::key_down, console::key_left, console::key_up, console::key_enter, 'x',
          console::key_escape});
    walk(viewer::show_map, image, any_keys);
    walk(viewer::show_texts, image, any_keys);
    return 0;
}
