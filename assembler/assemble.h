// The assembler core: briefing source bytes in, briefing file bytes out.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "assembler/diagnostics.h"
#include "format/mission.h"

namespace assembler {

// An error that ends the run: its text is the exact message, printed once, exit status 1.
struct assembly_error : std::runtime_error {
    using std::runtime_error::runtime_error;
    // Located: the warnings met before it, then the error with its notes.
    std::vector<diagnostic> diagnostics;
};

// Reads a source held in memory (the file's raw bytes) into its mission. Warnings and the dump
// go to `messages` as they arise; an error throws assembly_error.
// `consumed(n)`, when given, hears now and then that the first n bytes of `source` will not be
// read again, so that the caller may let their memory go.
format::mission read_source(std::string_view source, std::ostream& messages,
                            const std::function<void(std::size_t)>& consumed = {});

// A mission read and checked, with every warning located in its source.
struct checked_mission {
    format::mission mission;
    std::vector<diagnostic> diagnostics;
};

// Hears of the mission once it is read, before its checks are done.
using mission_ready = std::function<void(const format::mission&)>;

// The same, with every check run after reading. `meanwhile`, when given, has the mission while
// the checks run: beside them, on a thread of their own, for a source of `beside_from` bytes or
// more (where a thread is worth starting), else after them. An error of reading comes before it,
// and it is not called then.
checked_mission read_and_check(std::string_view source, std::ostream& messages,
                               const std::function<void(std::size_t)>& consumed = {},
                               const mission_ready& meanwhile = {}, std::size_t beside_from = 1 << 20);

// read_source, laid out as a briefing file.
std::vector<std::uint8_t> assemble(std::string_view source, std::ostream& messages);

}  // namespace assembler
