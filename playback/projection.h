// Where the map's points stand on the game's screen in a moment's view.
#pragma once

#include "format/map_projection.h"
#include "playback/timeline.h"

namespace playback {

using format::pixel;

inline pixel project(const format::mission& m, const state& view, word x, word y) {
    return format::project(m, view.center, view.zoom, x, y);
}

}  // namespace playback
