// Random briefing sources over everything a source can say, written as authors write them: the
// setup section first, every other section once, in any order. Used by the round-trip property
// test and the benchmark.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/assemble.h"
#include "format/briefing_format.h"

namespace debrief_test {

// The briefing file a source assembles to, or nothing when the source has an error.
inline std::optional<std::vector<std::uint8_t>> assembled(std::string_view source) {
    // The assembler's messages are collected only to be dropped. Just assembly_error turns into an
    // empty result; other exceptions reach the caller.
    std::ostringstream messages;
    try {
        return assembler::assemble(source, messages);
    } catch (const assembler::assembly_error&) {
        return std::nullopt;
    }
}

// Upper bounds for the usual draws, none of them below 0. max_objects is passed over in one source
// out of ten, which gets 20 to 40 objects whatever the shape says.
struct source_shape {
    int max_objects = 6;
    int max_pages = 4;
    int max_commands = 8;
    // Must be at least 30, because tags() sometimes draws from 30 up to this value and a
    // distribution needs its low end no higher than its high end.
    int max_tags = 40;
    int max_texts = 6;
};

class random_source {
public:
    explicit random_source(std::uint32_t seed, source_shape shape = {}) : rng_(seed), shape_(shape) {}

    // Each call moves the generator on, so repeated calls give different sources. The order of the
    // sections is drawn before their contents.
    std::string source() {
        std::string out = setup();
        std::vector<std::function<std::string()>> sections{
            [this] { return briefing_setup(); }, [this] { return objects(); },
            [this] { return pages(); }, [this] { return tags(); }, [this] { return texts(); }};
        std::shuffle(sections.begin(), sections.end(), rng_);
        for (auto& s : sections)
            if (!chance(5)) out += s();  // now and then a section is left out
        return out + (chance(80) ? ":efile\n" : "");
    }

private:
    std::mt19937 rng_;
    source_shape shape_;

    // Both ends are included, and lo must not exceed hi.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // The draw is one of 100 values, so chance(5) holds for 0 to 4, chance(0) never and
    // chance(100) always.
    bool chance(int percent) { return pick(0, 99) < percent; }

    // Mostly small numbers, now and then any word, and numbers the scanner wraps.
    std::string number() {
        switch (pick(0, 9)) {
            case 0: return std::to_string(pick(-32768, 32767));
            case 1: return std::to_string(pick(32768, 200000));
            case 2: return "-" + std::to_string(pick(0, 70000));
            default: return std::to_string(pick(-20, 300));
        }
    }
    // The result ends with its own newline, so callers add none; value() below leaves that to its
    // caller.
    std::string numbers(int count) {
        std::string out;
        for (int k = 0; k < count; ++k) out += (k ? (chance(80) ? " " : ", ") : "") + number();
        return out + "\n";
    }

    // Any byte a line can carry: not a newline, not byte 13 (dropped) nor 26 (ends the input).
    char any_line_byte() {
        // Drawing again until the byte is allowed keeps the other 253 values equally likely.
        for (;;) {
            const int b = pick(0, 255);
            if (b != '\n' && b != 13 && b != 26) return static_cast<char>(b);
        }
    }
    char printable() { return static_cast<char>(pick(32, 126)); }
    char word_char() {
        static constexpr std::string_view common = "etaoin shrdlu ETAOIN .,^^ ";
        return chance(85) ? common[static_cast<std::size_t>(pick(0, common.size() - 1))] : any_line_byte();
    }

    std::string setup() {
        // The count stays at 1 or 2 because debrief rejects a briefing file with another one.
        return ":setup\nnumber_of_coordinate_sets=" + std::to_string(pick(1, 2)) + "\nminutes=" +
               numbers(1) + ":esetup\n";
    }

    std::string briefing_setup() {
        std::string out = ":briefing_setup\n";
        // Settings are drawn independently, so one may appear several times with different values
        // or not at all. Picks 0 to 4 all fall to the default branch, which makes triples the most
        // frequent.
        for (int k = pick(0, 9); k > 0; --k) {
            switch (pick(0, 6)) {
                case 5: out += "clock_period=" + numbers(1); break;
                case 6: out += std::string("map_style=") + (chance(50) ? "space" : "surface") + "\n"; break;
                default: out += std::string(format::triple_names[static_cast<std::size_t>(pick(0, 4))]) + "=" + numbers(3);
            }
        }
        return out + ":ebriefing_setup\n";
    }

    std::string value(int max_length) {
        std::string v(static_cast<std::size_t>(pick(0, max_length)), ' ');
        for (auto& c : v) c = printable();
        return v;
    }

    std::string objects() {
        std::string out = ":object_data\n";
        const int count = chance(10) ? pick(20, 40) : pick(0, shape_.max_objects);
        for (int i = 0; i < count; ++i) {
            out += ":object\n";
            // Fields come in any order, may repeat and may be missing, so an object can lack a
            // name or a type.
            for (int k = pick(0, 12); k > 0; --k) {
                switch (pick(0, 8)) {
                    case 0: out += "id=" + numbers(1); break;
                    case 1: out += "name=" + value(chance(30) ? 16 : 20) + "\n"; break;
                    case 2: out += "cargo=" + value(chance(30) ? 16 : 20) + "\n"; break;
                    case 3:
                        out += "type=" +
                               std::string(format::object_types[static_cast<std::size_t>(pick(0, 48))].keyword) + "\n";
                        break;
                    case 4: out += "coords0=" + numbers(3); break;
                    case 5: out += "coords1=" + numbers(3); break;
                    case 6:
                        out += "reaction=" +
                               std::string(format::reactions[static_cast<std::size_t>(pick(0, 2))].keyword) + "\n";
                        break;
                    case 7: out += "appearing=" + numbers(1); break;
                    case 8: out += "formation=" + numbers(1); break;
                }
            }
            out += ":eobject\n";
        }
        return out + ":eobject_data\n";
    }

    std::string pages() {
        std::string out = ":page_data\n";
        for (int p = pick(0, shape_.max_pages); p > 0; --p) {
            out += ":page\n";
            if (chance(70)) out += "view_coord_set=" + numbers(1);
            for (int b = pick(0, 2); b > 0; --b) {
                out += ":commands\n";
                for (int c = pick(0, shape_.max_commands); c > 0; --c) {
                    const format::command_entry* entry = nullptr;
                    // Entries with an empty keyword are gaps in the table and are drawn again; the
                    // null test only starts the loop.
                    while (!entry || entry->keyword.empty())
                        entry = &format::commands[static_cast<std::size_t>(pick(0, format::commands.size() - 1))];
                    // One number goes ahead of the command's own arguments, so an entry with two
                    // arguments gets three numbers.
                    out += std::string(entry->keyword) + "=" + numbers(1 + entry->arguments);
                }
                out += ":ecommands\n";
            }
            out += ":epage\n";
        }
        return out + ":epage_data\n";
    }

    std::string tags() {
        std::string out = ":tag_data\n";
        const int count = chance(15) ? pick(30, shape_.max_tags) : pick(0, 8);
        for (int t = 0; t < count; ++t) {
            std::size_t length = static_cast<std::size_t>(pick(0, 20));
            switch (pick(0, 9)) {
                // Four draws in ten aim at the limits: empty, the longest tag (254), one below it,
                // or any length up to it. Since case 3 can also give 254, the newline below is
                // decided by the length and not by the case.
                case 0: length = 0; break;
                case 1: length = 254; break;
                case 2: length = 253; break;
                case 3: length = static_cast<std::size_t>(pick(0, 254)); break;
                default: break;
            }
            std::string tag(length, ' ');
            const bool any = chance(20);
            for (auto& c : tag) c = any ? any_line_byte() : word_char();
            // Tags shorter than three characters grow to three spaces here, while longer ones keep
            // their length, so the later test for 254 still holds.
            if (chance(10)) tag.replace(0, std::min<std::size_t>(tag.size(), 3), "   ");
            // The longest tag leaves its newline unread: the next keyword follows on its line.
            out += "tag=" + tag + (length == 254 ? "" : "\n");
        }
        return out + ":etag_data\n";
    }

    // A paragraph line with something visible in it and carets here and there; now and then
    // longer than one read takes (253 characters), so that it is read in pieces.
    std::string line() {
        const bool any = chance(15);
        const int length = chance(8) ? pick(253, 600) : chance(10) ? pick(150, 252) : pick(0, 60);
        std::string l(static_cast<std::size_t>(length), ' ');
        for (auto& c : l) c = any ? any_line_byte() : word_char();
        // The limit leaves room for the caret and the newline within one read: at most 251 + 1 + 1
        // = 253 characters.
        if (chance(30) && l.size() < 252) l += '^';  // a caret before the line end keeps the newline
        const bool visible = std::any_of(l.begin(), l.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 33 && static_cast<unsigned char>(c) <= 126;
        });
        // A line with nothing visible would count as blank and end the text early. This also fills
        // a line of length 0, and the caret added above already counts as visible.
        if (!visible) l.insert(l.begin() + pick(0, static_cast<int>(l.size())), chance(50) ? '^' : 'x');
        return l + "\n";
    }

    std::string texts() {
        std::string out = ":text_data\n";
        for (int t = pick(0, shape_.max_texts); t > 0; --t) {
            if (chance(10)) {
                out += "text=\n";  // an empty text
                continue;
            }
            // With "text=" the first paragraph line follows on the same line; with a bare "text"
            // it starts on the next.
            out += chance(70) ? "text=" : "text\n";
            for (int l = chance(10) ? pick(4, 8) : pick(1, 4); l > 0; --l) out += line();
            out += chance(80) ? "\n" : "  \n";  // a line of spaces is blank too
        }
        return out + ":etext_data\n";
    }
};

}  // namespace debrief_test
