// The assembler core: briefing source bytes in, briefing file bytes out.
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "format/mission.h"

namespace assembler {

// An error that ends the run: its text is the exact message, printed once, exit status 1.
struct assembly_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a source held in memory (the file's raw bytes) into its mission. Warnings and the dump
// go to `messages` as they arise; an error throws assembly_error.
format::mission read_source(std::string_view source, std::ostream& messages);

// The same, laid out as a briefing file.
std::vector<std::uint8_t> assemble(std::string_view source, std::ostream& messages);

}  // namespace assembler
