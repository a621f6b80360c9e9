// The reader by the counts: a briefing file's bytes read into the mission model by the counts
// the file itself declares, with every thing in the file that no source can express reported
// as a loss. Every read stays inside the file; a file that ends early is read as far as it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "format/mission.h"

namespace format {

// A file that cannot be read as a briefing file at all; the text says why.
struct unreadable_file : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One thing of the file that the mission does not keep: where it stands ("object 3", "page 2
// word 5", "everything from byte 96"), what it is ("type code 60") and, when there is more to
// say, why it is lost.
struct loss {
    std::string where;
    std::string what;
    std::string detail;
};

// "where what: detail", the parts that are empty left out.
std::string describe(const loss& l);

struct mission_reading {
    mission content;
    std::vector<loss> losses;  // in file order
    std::vector<offset> text_places;  // with texts_left_in_file: where each text's length word stands
};

// What a reader other than a source writer wants kept.
struct reading_options {
    // Commands that no source can give stay in their pages rather than being lost: ops 1, 14
    // and 31 with their arguments, and an unknown op (time and op only) as its page's last
    // command, since nothing after it can be read as commands.
    bool keep_every_command = false;
    // The texts, most of a large file, stay in the file: `content.texts` is left empty,
    // `content.texts_left` counts them and `text_places` says where each stands (text_at gives
    // its bytes).
    bool texts_left_in_file = false;
};

// Runs work(0) to work(count - 1), each once, in any order and on any threads, and returns when
// all have run.
using work_runner = std::function<void(std::size_t count, const std::function<void(std::size_t)>& work)>;

// The characters and highlight bytes of the text whose length word stands at `place` (as
// text_places gives it) in `file`.
struct text_bytes {
    std::string_view chars, highlight;
};
text_bytes text_at(std::span<const std::uint8_t> file, offset place);

using loss_sink = std::function<void(const loss&)>;

// Objects, pages, tags and texts are read by the file's own counts and as the writer lays them
// out; the counts are kept in `content.counts`. Throws unreadable_file, before any loss is
// reported, for a file too short for a file head or whose coordinate-set count is neither 1
// nor 2. When `early` is given, every loss found before the texts goes to it at once instead
// of into `losses`, so that however many there are they take no memory.
// `consumed(n)`, when given, hears now and then that the first n bytes of the file will not be
// read again, so that the caller may let their memory go. Whether a source can give the texts,
// a look at every byte of them, is judged in parts through `run_apart` when it is given.
mission_reading read_mission(std::span<const std::uint8_t> file, reading_options options = {},
                             const loss_sink& early = {}, const std::function<void(std::size_t)>& consumed = {},
                             const work_runner& run_apart = {});

}  // namespace format
