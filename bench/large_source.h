// A generated briefing source of several megabytes for the benchmarks: 30 000 objects, 400 pages
// of 300 commands, more than 32 tags (some with leading spaces) and 3 000 highlighted texts,
// literal carets and caret-kept line ends among them.
#pragma once

#include <string>

namespace bench {

// Generates a briefing source as text, block by block: setup, objects, pages, tags, texts and the
// closing :efile. The first call builds the string and later calls return the same one, so a
// caller pays for the building once and can keep the reference.
inline const std::string& large_source() {
    static const std::string text = [] {
        std::string s = ":setup\nnumber_of_coordinate_sets=2\nminutes=12\n:esetup\n"
                        ":briefing_setup\nmap_top=10, 20, 30\nmap_bot=10 200 30\nmap_set=0 0 1\n"
                        "full_top=5 5 5\nfull_bot=5 180 5\nmap_style=space\nclock_period=250\n"
                        ":ebriefing_setup\n:object_data\n";
        for (int i = 0; i < 30000; ++i) {
            const std::string n = std::to_string(i);
            // The coordinate lines differ in their separators: for i = 5 they read "5, -5, 100"
            // and "-5 5 0".
            s += ":object\nid=" + n + "\nname=Alpha " + n + "\ncargo=Crates of " + n +
                 "\ntype=tie fighter\ncoords0=" + n + ", -" + n + ", 100\ncoords1=-" + n +
                 " " + n + " 0\nreaction=foe\nappearing=3\nformation=1\n:eobject\n";
        }
        s += ":eobject_data\n:page_data\n";
        for (int p = 0; p < 400; ++p) {
            s += ":page\nview_coord_set=" + std::to_string(p % 2) + "\n:commands\nclear_text=0\n"
                 "header=0 1\nmain=0 2\n";
            // Times climb by 10 from 0 to 590 with five commands at each, so end_cmds=9999 stays
            // the latest.
            for (int k = 0; k < 60; ++k) {
                const std::string t = std::to_string(k * 10);
                s += "center=" + t + " 100 200\nzoom=" + t + " 2 2\na_id=" + t + " 7\n"
                     "b_tag=" + t + " 3 -40 50\nclear_tags=" + t + "\n";
            }
            s += "end_cmds=9999\n:ecommands\n:epage\n";
        }
        s += ":epage_data\n:tag_data\n";
        // t % 3 gives zero, one or two leading spaces: t = 4 yields one.
        for (int t = 0; t < 40; ++t) s += "tag=" + std::string(t % 3, ' ') + "Nav point " + std::to_string(t) + "\n";
        s += ":etag_data\n:text_data\n";
        // Each text spans four lines and is followed by an empty one; the first line ends in two
        // blanks.
        for (int t = 0; t < 3000; ++t)
            s += "text=The convoy ^" + std::to_string(t) + "^ leaves the nebula at dawn.  \n"
                 "Intercept it before it reaches the ^jump point^ and\n"
                 "destroy every freighter; the corvette may flee^\n"
                 "^^while the frigate covers it.\n\n";
        s += ":etext_data\n:efile\n";
        return s;
    }();
    return text;
}

}  // namespace bench
