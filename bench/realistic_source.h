// Generated briefing sources shaped like real missions, of any size: many objects, 250 pages,
// map pages of timed commands between text pages, 32 tags (some with leading spaces), 40
// one-line titles and texts of about 1000 characters in lines of 70 columns, with highlighted
// words, literal carets and caret-kept line ends, that the text pages show; every text fits
// its panel and the checks find nothing. The benchmarks and the whole-process benchmark's
// inputs all come from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

// A source of about `target` bytes (never much less; at least one of each block). With
// `texts_over_maps`, the map pages show two long texts too, so that their boxes and tags fall
// under the panels, which the texts overflow, and the checks warn tens of thousands of times.
inline std::string realistic_source(std::size_t target, bool texts_over_maps = false) {
    constexpr int pages = 250;
    constexpr int titles = 40;
    // Shares of the bytes: objects, commands, texts.
    const std::size_t object_bytes = target / 4, command_bytes = target * 3 / 10;
    std::string s;
    s.reserve(target + 4096);
    s += ":setup\n  number_of_coordinate_sets=2\n  minutes=12\n:esetup\n\n"
         ":briefing_setup\n  map_top=10, 20, 30\n  map_bot=10 200 30\n  map_set=0 0 1\n"
         "  full_top=5 5 5\n  full_bot=5 40 5\n  map_style=space\n  clock_period=250\n"
         ":ebriefing_setup\n\n:object_data\n";
    static constexpr const char* types[] = {"xwing", "ywing", "tie fighter", "tie interceptor",
                                            "freighter", "corvette", "star destroyer", "nav buoy"};
    static constexpr const char* reactions[] = {"friend", "foe", "default"};
    const std::size_t objects_end = s.size() + object_bytes;
    for (int i = 0; i == 0 || (s.size() < objects_end && i < 30000); ++i) {
        const std::string n = std::to_string(i);
        s += "  :object\n    id=" + n + "\n    name=Group " + n + "\n    cargo=Crates of " +
             std::to_string(i * 7 % 1000) + "\n    type=" + types[i % 8] + "\n    coords0=" +
             std::to_string(i % 5000 - 2500) + ", " + std::to_string(i * 3 % 4000 - 2000) +
             ", 100\n    coords1=" + std::to_string(i % 800 - 400) + " " +
             std::to_string(i * 3 % 600 - 300) + " 0\n    reaction=" + reactions[i % 3] +
             "\n    appearing=" + std::to_string(1 + i % 6) + "\n    formation=" +
             std::to_string(i % 4) + "\n  :eobject\n";
    }
    s += ":eobject_data\n\n:page_data\n";
    // Text pages (a title and a text) alternate with map pages, whose commands take the map
    // pages' shares; a page's length stays far below its 16-bit limit.
    const std::size_t page_share = command_bytes / (pages / 2);
    for (int p = 0; p < pages; ++p) {
        s += "  :page\n    view_coord_set=" + std::to_string(p % 2) + "\n    :commands\n      clear_text=0\n";
        if (p % 2 == 0)
            s += "      header=0 " + std::to_string(1 + p / 2 % 40) + "\n      main=0 " + std::to_string(titles + 1 + p / 2 % 40) + "\n";
        else if (texts_over_maps)
            s += "      header=0 " + std::to_string(titles + 1 + p % 40) + "\n      main=0 " + std::to_string(titles + 2 + p % 40) + "\n";
        if (p % 2 == 1) {
            const std::size_t page_end = s.size() + page_share;
            for (int k = 0; s.size() < page_end && k < 6000; ++k) {
                const std::string t = std::to_string(k * 5);
                switch (k % 6) {
                    case 0: s += "      center=" + t + " " + std::to_string(k % 700 - 350) + " 200\n"; break;
                    case 1: s += "      zoom=" + t + " 2 " + std::to_string(1 + k % 9) + "\n"; break;
                    case 2: s += "      a_id=" + t + " " + std::to_string(k % 30) + "\n"; break;
                    case 3: s += "      b_tag=" + t + " " + std::to_string(k % 32) + " -40 50\n"; break;
                    case 4: s += "      clear_tags=" + t + "\n"; break;
                    default: s += "      clear_ids=" + t + "\n"; break;
                }
            }
        }
        s += "      end_cmds=9999\n    :ecommands\n  :epage\n";
    }
    s += ":epage_data\n\n:tag_data\n";
    for (int t = 0; t < 32; ++t) s += "tag=" + std::string(t % 3, ' ') + "Nav point " + std::to_string(t) + "\n";
    s += ":etag_data\n\n:text_data\n";
    static constexpr const char* words[] = {"the", "convoy", "leaves", "nebula", "at", "dawn",
                                            "intercept", "freighter", "before", "it", "reaches",
                                            "jump", "point", "and", "destroy", "every", "escort;",
                                            "corvette", "may", "flee", "while", "frigate", "covers",
                                            "rebel", "base,", "Imperial", "patrol", "sector"};
    std::uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int t = 0; t < titles; ++t) s += "text=Mission " + std::to_string(t) + ": ^sector " + std::to_string(t % 9) + "^\n\n";
    for (int t = 0; t == 0 || s.size() < target; ++t) {
        // 14 lines of up to 70 columns: about 980 characters once the line ends are gone.
        s += "text=";
        for (int line = 0; line < 14; ++line) {
            std::string l = line == 0 ? "Mission " + std::to_string(t) + ":" : "";
            while (l.size() < 62) {
                const auto r = next();
                if (!l.empty()) l += ' ';
                if (r % 17 == 0)
                    l += std::string("^") + words[r % 28] + "^";  // a highlighted word
                else if (r % 97 == 1)
                    l += "5^^^3";  // a literal caret: kept after a flip, then flipped back
                else
                    l += words[r % 28];
            }
            if (l.back() == '^') l += " at";  // a closing caret before the line end would keep it
            // The space that joins two lines begins the second, where no editor strips it.
            s += (line > 0 ? " " : "") + l;
            // A caret-kept line end now and then: the newline stays in the text (after a space,
            // so that the caret cannot close a highlighted word).
            // The texts the pages show keep none, where it would break a line on the screen.
            s += (line == 6 && t % 5 == 0 && t >= 40) ? " ^\n^\n" : "\n";
        }
        s += "\n";
    }
    s += ":etext_data\n:efile\n";
    return s;
}

}  // namespace bench
