// Turning a large briefing file, assembled once from the generated source, back into source.
// Reports bytes of briefing file per second.
#include <benchmark/benchmark.h>

#include <ostream>
#include <string>

#include "assembler/assemble.h"
#include "debrief/debrief.h"
#include "bench/large_source.h"

namespace {

void BM_decompile(benchmark::State& state) {
    std::ostream nowhere(nullptr);
    const auto file = assembler::assemble(bench::large_source(), nowhere);
    std::size_t source_size = 0;
    for (auto _ : state) {
        const auto back = debrief::decompile(file);
        if (!back.losses.empty()) state.SkipWithError("the file should come back exactly");
        source_size = back.source.size();
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["source_MB"] = static_cast<double>(source_size) / 1e6;
}

}  // namespace

BENCHMARK(BM_decompile)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
