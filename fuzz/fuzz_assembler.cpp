// Arbitrary bytes as a briefing source through the whole assembler core, writer and dump
// included: it must end with a briefing file or an assembly error, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>

#include "assembler/assemble.h"

namespace {

struct discard : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static discard sink;
    static std::ostream messages(&sink);
    // An odd first byte asks for the dump, so the dump sees every kind of record.
    std::string source = size > 0 && (data[0] & 1) ? ":dump_data\n" : "";
    source.append(reinterpret_cast<const char*>(data), size);
    try {
        const auto file = assembler::assemble(source, messages);
        if (file.size() < 6 || file[0] != 2 || file[1] != 0) std::abort();  // every file opens with word 2
    } catch (const assembler::assembly_error&) {
    }
    return 0;
}
