#include "playback/projection.h"

namespace playback {

namespace {

// Pixels from map units, computed wide: coordinates and zooms are full 16-bit words.
int scaled(int units, int zoom) { return static_cast<int>(static_cast<long long>(units) * zoom / zoom_unit); }

}  // namespace

pixel project(const format::mission& m, const state& view, word x, word y) {
    const auto& map = m.settings[static_cast<std::size_t>(format::triple::map_set)];
    return {format::game_width / 2 + map[0] + scaled(x - view.center[0], view.zoom[0]),
            format::game_height / 2 + map[1] - scaled(y - view.center[1], view.zoom[1])};
}

}  // namespace playback
