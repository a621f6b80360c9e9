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

// The same, with every check run after reading.
checked_mission read_and_check(std::string_view source, std::ostream& messages,
                               const std::function<void(std::size_t)>& consumed = {});

// read_source, laid out as a briefing file.
std::vector<std::uint8_t> assemble(std::string_view source, std::ostream& messages);

}  // namespace assembler
