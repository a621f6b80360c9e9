// The briefing as one self-contained web page that plays it: every moment is drawn here, by the
// same drawing as the SVG pictures, and written into the page as data; the page's script only
// shows the moments, lists the commands and moves through time.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "format/mission.h"
#include "playback/timeline.h"

namespace playback {

// A browser holds the page whole, every moment's picture in it: beyond this the page is refused.
constexpr std::size_t page_size_limit = std::size_t{256} << 20;

struct page_too_large : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A page written to a file stands alone; the studio's page follows the saves from its server.
enum class page_use { file, studio };

// What the page plays, as JSON: {"ticks_per_second", "map_set", "legend", "pages": [{"end",
// "kind", "steps": [{"time", "text"}], "frames": [{"time", "view", "commands", "svg"}]}],
// "notices": [{"page", "time", "text"}]}. Throws page_too_large when the pictures of all
// moments would pass page_size_limit.
std::string page_data(const format::mission& m, const timeline& t, double ticks_per_second);

// The page with its data. Throws page_too_large as page_data does.
std::string briefing_page(const format::mission& m, const timeline& t, const std::string& title,
                          double ticks_per_second, page_use use = page_use::file);

}  // namespace playback
