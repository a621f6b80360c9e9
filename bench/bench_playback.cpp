// The playback core on a large briefing file: the whole timeline by the number of pages (it
// must grow linearly), and one frame of the bundled example and of the large file drawn on the
// console and as SVG (each well under a millisecond).
#include <benchmark/benchmark.h>

#include <fstream>
#include <ostream>
#include <sstream>

#include "assembler/assemble.h"
#include "bench/realistic_source.h"
#include "playback/svg.h"
#include "playback/terminal_frame.h"
#include "playback/timeline.h"

namespace {

// Pages of 300 commands over 40 objects: boxes, tags, centre and zoom moving every 10 ticks.
format::mission many_pages(int pages) {
    format::mission m;
    m.objects.resize(40);
    m.tags = {"Red", "Gold"};
    m.texts = {{"Title", "00000"}, {"Body", "0110"}};
    for (int p = 0; p < pages; ++p) {
        format::page page;
        for (int k = 0; k < 59; ++k) {
            const auto t = static_cast<format::word>(k * 10);
            for (const format::command& c : {format::command{t, 15, {t, 5, 0}}, {t, 16, {64, 64, 0}},
                                              {t, 22, {static_cast<format::word>(k % 40), 0, 0}},
                                              {t, 27, {1, t, 9}}, {t, 11, {1, 0, 0}}})
                page.commands.push_back(c);
        }
        page.commands.push_back({600, 12, {2, 0, 0}});
        page.commands.push_back({610, format::end_op, {}});
        m.pages.push_back(std::move(page));
    }
    return m;
}

void BM_timeline(benchmark::State& state) {
    const auto m = many_pages(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(playback::make_timeline(m));
    state.SetComplexityN(state.range(0) * 300);
    state.counters["commands"] = static_cast<double>(state.range(0) * 300);
}

const playback::played_file& example() {
    static const playback::played_file file = [] {
        std::ifstream in(EXAMPLE_SOURCE, std::ios::binary);
        std::stringstream source;
        source << in.rdbuf();
        std::ostream nowhere(nullptr);
        return playback::read_for_playing(assembler::assemble(source.str(), nowhere));
    }();
    return file;
}

const playback::played_file& large() {
    static const playback::played_file file = [] {
        std::ostream nowhere(nullptr);
        return playback::read_for_playing(assembler::assemble(bench::realistic_source(7'000'000), nowhere));
    }();
    return file;
}

template <const playback::played_file& (*file)()>
void BM_terminal_frame(benchmark::State& state) {
    const auto& f = file();
    // The screen's columns and rows: the PC's 80 × 25, and a large terminal's.
    console::screen screen({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    for (auto _ : state) {
        playback::draw_frame(screen, playback::compose(f.mission, f.timeline, 0, 400), {false, "x1", 22, false});
        benchmark::DoNotOptimize(screen);
    }
}

template <const playback::played_file& (*file)()>
void BM_svg_frame(benchmark::State& state) {
    const auto& f = file();
    for (auto _ : state) benchmark::DoNotOptimize(playback::scene_svg(playback::compose(f.mission, f.timeline, 0, 400)));
}

}  // namespace

BENCHMARK(BM_timeline)->RangeMultiplier(4)->Range(16, 4096)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_terminal_frame<example>)->Args({80, 25})->Args({240, 67})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_svg_frame<example>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_terminal_frame<large>)->Args({80, 25})->Args({240, 67})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_svg_frame<large>)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
