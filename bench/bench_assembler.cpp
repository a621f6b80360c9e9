// Assembling a generated realistic source of 16 MB in memory. Reports bytes of source per second.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <string>

#include "assembler/assemble.h"
#include "assembler/writer.h"
#include "bench/realistic_source.h"

namespace {

struct discard : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void assemble_source(benchmark::State& state, const std::string& source) {
    discard sink;
    std::ostream messages(&sink);
    for (auto _ : state) benchmark::DoNotOptimize(assembler::assemble(source, messages));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
    state.counters["source_MB"] = static_cast<double>(source.size()) / 1e6;
}

const std::string& source_16mb() {
    static const std::string source = bench::realistic_source(16'000'000);
    return source;
}

void BM_assemble(benchmark::State& state) { assemble_source(state, source_16mb()); }

// The same with ":dump_data": every record is also printed (to a discarding stream).
void BM_assemble_with_dump(benchmark::State& state) {
    assemble_source(state, ":dump_data\n" + source_16mb());
}

// Reading and checking as drevolt does, every warning located, the briefing file made (into a
// sink that keeps nothing) while the checks run, the texts left in the source.
void BM_read_and_check(benchmark::State& state) {
    discard sink;
    std::ostream messages(&sink);
    const std::string& source = source_16mb();
    assembler::reading_options options;
    options.texts_in_source = true;
    options.meanwhile = [](const format::mission& m, const assembler::texts_in_source* texts) {
        assembler::write_briefing(m, [](std::string_view bytes) { benchmark::DoNotOptimize(bytes.data()); }, texts);
    };
    for (auto _ : state) benchmark::DoNotOptimize(assembler::read_and_check(source, messages, options));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

}  // namespace

BENCHMARK(BM_assemble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_and_check)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_assemble_with_dump)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
