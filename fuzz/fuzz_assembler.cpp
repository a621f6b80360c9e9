// Arbitrary bytes as a briefing source through the whole assembler core, writer, dump, checks
// and located diagnostics included: it must end with a briefing file or an assembly error,
// never a crash or a hang, and every diagnostic must stand on a line of the source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>

#include <vector>

#include "assembler/assemble.h"
#include "assembler/writer.h"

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
    std::vector<assembler::diagnostic> diagnostics;
    try {
        auto checked = assembler::read_and_check(source, messages);
        const auto file = assembler::write_briefing(checked.mission);
        if (file.size() < 6 || file[0] != 2 || file[1] != 0) std::abort();  // every file opens with word 2
        diagnostics = std::move(checked.diagnostics);
    } catch (const assembler::assembly_error& error) {
        if (error.diagnostics.empty() || error.diagnostics.back().level == assembler::severity::warning) std::abort();
        diagnostics = error.diagnostics;
    }
    for (const auto& d : diagnostics) {
        if (d.line == 0 || d.column == 0) std::abort();
        messages << assembler::render(d, "fuzz.b");
    }
    return 0;
}
