// The assembler core: briefing source bytes in, briefing file bytes out.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <stop_token>
#include <string_view>
#include <vector>

#include "assembler/diagnostics.h"
#include "assembler/read_ahead.h"
#include "assembler/source.h"
#include "assembler/source_map.h"
#include "assembler/texts_in_source.h"
#include "format/mission.h"

namespace assembler {

// An error that ends the run: its text is the exact message, printed once, exit status 1.
struct assembly_error : std::runtime_error {
    using std::runtime_error::runtime_error;
    // Located: the warnings met before it, then the error with its notes.
    std::vector<diagnostic> diagnostics;
};

// Hears of the mission once it is read, before its checks are done, and of where its texts
// stayed when they stayed in the source (nullptr: in the mission).
using mission_ready = std::function<void(const format::mission&, const texts_in_source*)>;

// How a source is read. Nothing here changes what comes out.
struct reading_options {
    // When given, hears now and then of bytes of the source that will not be read again, so that
    // the caller may let their memory go (from the threads that read ahead too).
    consumed_bytes consumed{};
    // When given, has the mission while the checks run: beside them, on a thread of their own,
    // for a source of `beside_from` bytes or more (where a thread is worth starting), else after
    // them. It is not called when reading ends in an error.
    mission_ready meanwhile{};
    std::size_t beside_from = 1 << 20;
    // When given, is told before the source is read again on one thread (memory ran out while
    // threads worked), so that what `meanwhile` made goes first and the reading again has all
    // the memory a first reading on one thread would have.
    std::function<void()> reading_again{};
    read_ahead_plan ahead = plan_for_this_machine();
    // The texts stay in the source, each made when `meanwhile` asks for it: a large mission then
    // never holds them all. The mission read then holds no text, and counts them in texts_left.
    bool texts_in_source = false;
    // Once a stop is asked for, the reading ends at its next key, or before the checks, with
    // assembler::reading_stopped: what it would make is no longer wanted.
    std::stop_token stop{};
};

// Reads a source held in memory (the file's raw bytes) into its mission. Warnings and the dump
// go to `messages` in the order they arise; an error throws assembly_error.
format::mission read_source(std::string_view source, std::ostream& messages, const reading_options& options = {});

// A mission read and checked, with every warning located in its source, and where each of its
// parts stands there.
struct checked_mission {
    format::mission mission;
    std::vector<diagnostic> diagnostics;
    // Where each part came from, as offsets into the source as read (see source::text).
    source_map where{};
};

// The same, with every check run after reading.
checked_mission read_and_check(std::string_view source, std::ostream& messages, const reading_options& options = {});

// read_source, laid out as a briefing file.
std::vector<std::uint8_t> assemble(std::string_view source, std::ostream& messages);

}  // namespace assembler
