// The assembler core: briefing source bytes in, briefing file bytes out.
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace assembler {

// An error that ends the run: its text is the exact message, printed once, exit status 1.
struct assembly_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Assembles a source held in memory (the file's raw bytes). Warnings and the dump go to
// `messages` as they arise; an error throws assembly_error.
std::vector<std::uint8_t> assemble(std::string_view source, std::ostream& messages);

}  // namespace assembler
