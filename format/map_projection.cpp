#include "format/map_projection.h"

namespace format {

namespace {

// Pixels from map units, computed wide: coordinates and zooms are full 16-bit words.
int scaled(int units, int zoom) { return static_cast<int>(static_cast<long long>(units) * zoom / zoom_unit); }

}  // namespace

pixel project(const mission& m, const std::array<word, 2>& center, const std::array<word, 2>& zoom, word x, word y) {
    const auto& map = m.settings[static_cast<std::size_t>(triple::map_set)];
    return {game_width / 2 + map[0] + scaled(x - center[0], zoom[0]),
            game_height / 2 + map[1] - scaled(y - center[1], zoom[1])};
}

const triple_value& shown_coordinates(const mission& m, const object& o, word view_coord_set) {
    return view_coord_set == 1 && m.coords_sets == 2 ? o.coords1 : o.coords0;
}

}  // namespace format
