// One edit of a generated realistic source of about 16 MB, as briefedit makes it: the source
// read and checked, the bytes changed, the result read again and compared with the mission
// expected. A shift of a page's commands and a text reworded.
// Reports bytes of source per second.
#include <benchmark/benchmark.h>

#include <string>
#include <variant>

#include "bench/realistic_source.h"
#include "edit/edit.h"

namespace {

void run_edit(benchmark::State& state, const edit::any_edit& change) {
    const std::string source = bench::realistic_source(16'000'000);
    for (auto _ : state) {
        const auto result = edit::apply(source, change);
        if (!std::holds_alternative<edit::edited>(result)) state.SkipWithError("the edit should be made");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
    state.counters["source_MB"] = static_cast<double>(source.size()) / 1e6;
}

void BM_shift(benchmark::State& state) { run_edit(state, edit::shift_commands{100, 0, 20}); }
void BM_text(benchmark::State& state) { run_edit(state, edit::text_words{3, "The ^convoy^ turns back."}); }

}  // namespace

BENCHMARK(BM_shift)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_text)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
