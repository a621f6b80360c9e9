// Turning a briefing file of about 16 MB, assembled once from a generated realistic source with
// texts of about 1000 characters, back into source: on the calling thread alone, and with the
// work shared out as debrief shares it for a file of that size.
// Reports bytes of briefing file per second.
#include <benchmark/benchmark.h>

#include <ostream>
#include <string>

#include "assembler/assemble.h"
#include "debrief/debrief.h"
#include "bench/realistic_source.h"

namespace {

void BM_decompile(benchmark::State& state) {
    std::ostream nowhere(nullptr);
    const auto file = assembler::assemble(bench::realistic_source(14'000'000), nowhere);
    const debrief::work_sharing sharing = state.range(0) ? debrief::sharing_for(file.size()) : debrief::work_sharing{};
    std::size_t source_size = 0;
    for (auto _ : state) {
        source_size = 0;
        const bool lossy = debrief::decompile(
            file, [](const format::loss&) {}, [&](std::string_view piece) { source_size += piece.size(); }, {},
            sharing);
        if (lossy) state.SkipWithError("the file should come back exactly");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["source_MB"] = static_cast<double>(source_size) / 1e6;
    state.counters["threads"] = sharing.threads;
}

}  // namespace

BENCHMARK(BM_decompile)->ArgName("shared")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
