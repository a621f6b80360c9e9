// Arbitrary bytes as a briefing source through the whole assembler core, writer, dump, checks
// and located diagnostics included: it must end with a briefing file or an assembly error,
// never a crash or a hang, and every diagnostic must stand on a line of the source. Read ahead
// in pieces (every record a piece of its own) and written as drevolt writes it, beside the checks
// with the texts left in the source, it must give the same, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/assemble.h"
#include "assembler/writer.h"

namespace {

struct outcome {
    std::string messages, error, diagnostics;
    std::vector<std::uint8_t> file;
    bool operator==(const outcome&) const = default;
};

outcome assemble(const std::string& source, const assembler::read_ahead_plan& plan, bool as_drevolt) {
    outcome o;
    std::ostringstream messages;
    assembler::reading_options options;
    options.ahead = plan;
    if (as_drevolt) {
        options.beside_from = 0;
        options.texts_in_source = true;
        options.meanwhile = [&](const format::mission& m, const assembler::texts_in_source* texts) {
            o.file = assembler::write_briefing(m, texts);
        };
    }
    std::vector<assembler::diagnostic> diagnostics;
    try {
        auto checked = assembler::read_and_check(source, messages, options);
        if (!as_drevolt) o.file = assembler::write_briefing(checked.mission);
        if (o.file.size() < 6 || o.file[0] != 2 || o.file[1] != 0) std::abort();  // every file opens with word 2
        diagnostics = std::move(checked.diagnostics);
    } catch (const assembler::assembly_error& error) {
        if (error.diagnostics.empty() || error.diagnostics.back().level == assembler::severity::warning) std::abort();
        o.error = error.what();
        diagnostics = error.diagnostics;
    }
    for (const auto& d : diagnostics) {
        if (d.line == 0 || d.column == 0) std::abort();
        o.diagnostics += assembler::render(d, "fuzz.b");
    }
    o.messages = messages.str();
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An odd first byte asks for the dump, so the dump sees every kind of record.
    std::string source = size > 0 && (data[0] & 1) ? ":dump_data\n" : "";
    source.append(reinterpret_cast<const char*>(data), size);
    const outcome in_turn = assemble(source, {0, 1, 1}, false);
    if (!(assemble(source, {0, 1, 3}, true) == in_turn)) std::abort();
    return 0;
}
