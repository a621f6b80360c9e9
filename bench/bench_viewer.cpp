// Drawing every screen of a large (about 1 MB) briefing on the screen model.
#include <benchmark/benchmark.h>

#include "tests/format_builder.h"
#include "viewer/map_screens.h"
#include "viewer/object_screens.h"
#include "viewer/program_end.h"
#include "tests/scripted_keys.h"
#include "viewer/text_screens.h"

namespace {

using console::key_code;

// Times the viewer's screens on the screen model over one generated briefing, which is built on
// first use and then shared. The screen benchmarks each hand a viewer function and a list of key
// presses to a common runner, which draws on a fresh screen in every iteration until the function
// returns or an exception ends it, and adds up the screens drawn. A separate benchmark times
// opening the briefing and finding its parts.
const std::vector<std::uint8_t>& large_briefing() {
    static const std::vector<std::uint8_t> bytes = [] {
        test_brf::briefing b;
        b.coordinate_sets = 2;
        for (int i = 0; i < 2000; ++i)
            b.objects.push_back({static_cast<test_brf::word>(i % 49), static_cast<test_brf::word>(i % 3),
                                 1, "Object " + std::to_string(i), "Cargo " + std::to_string(i), 0,
                                 {1, 2, 3, 4, 5, 6}});
        // Each page gets 2000 commands of five words, the first word counting from 0 to 1999, then
        // the closing pair 9999 and 41: 10002 words a page.
        for (int p = 0; p < 20; ++p) {
            test_brf::page page{1, {}};
            for (int k = 0; k < 2000; ++k)
                page.commands.insert(page.commands.end(),
                                     {static_cast<test_brf::word>(k), 27, 1, 100, 200});
            page.commands.insert(page.commands.end(), {9999, 41});
            b.pages.push_back(page);
        }
        for (int k = 0; k < 32; ++k) b.tags.push_back(std::string(60, 'T'));
        for (int k = 0; k < 300; ++k)
            b.texts.push_back({std::string(1000, 't'), std::string(1000, k % 2 ? '1' : '0')});
        return test_brf::build(b);
    }();
    return bytes;
}

// Runs one screen group with `keys` key presses and reports the time per screen drawn.
template <typename group>
void screens(benchmark::State& state, group show, std::vector<key_code> keys) {
    // Made before the loop, so opening the briefing does not count towards the drawing time.
    const format::briefing_image image{large_briefing()};
    std::size_t drawn = 0;
    for (auto _ : state) {
        // Screen and key source both change during a run (cursor, colours, keys used up), so every
        // iteration needs new ones to repeat the same work.
        console::screen s;
        console::set_window(s, 1, 2, console::columns, 22);
        viewer::scripted_keys source(keys, false);
        std::size_t last = 0;  // the read that ended the script waited on a drawn screen too
        try {
            show(s, source, image);
        } catch (const viewer::script_ended&) {
            last = 1;
        } catch (const viewer::program_end&) {
        }
        // With 150 keys all read and a further read ending the script, this adds 150 + 1 = 151; a
        // run ended by program_end or a plain return adds no extra screen.
        drawn += source.reads() + last;
        benchmark::DoNotOptimize(s.cells.data());
    }
    // kIsRate divides the count by the elapsed time and kInvert turns that over: 1000 screens in
    // 0.5 s give 0.0005 s a screen.
    state.counters["per_screen"] =
        benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["screens"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
}

void load_and_locate(benchmark::State& state) {
    for (auto _ : state) {
        const format::briefing_image image{large_briefing()};
        // Nothing else uses these results, so without DoNotOptimize the compiler could drop the
        // work being timed.
        benchmark::DoNotOptimize(format::pages_end(image));
        benchmark::DoNotOptimize(format::tags(image).size());
        benchmark::DoNotOptimize(format::texts(image).size());
    }
    state.counters["bytes"] = static_cast<double>(large_briefing().size());
}
BENCHMARK(load_and_locate)->Unit(benchmark::kMicrosecond);

void object_list(benchmark::State& state) { screens(state, viewer::show_objects, {}); }
BENCHMARK(object_list)->Unit(benchmark::kMicrosecond);

void object_details(benchmark::State& state) {
    std::vector<key_code> keys;  // list, detail, list, ... across the 2000 entries' first pages
    for (int k = 0; k < 50; ++k) keys.insert(keys.end(), {console::key_enter, 'x', console::key_up});
    screens(state, viewer::show_objects, keys);
}
BENCHMARK(object_details)->Unit(benchmark::kMicrosecond);

void map_settings(benchmark::State& state) { screens(state, viewer::show_map, {}); }
BENCHMARK(map_settings)->Unit(benchmark::kMicrosecond);

void map_pages(benchmark::State& state) {
    screens(state, viewer::show_map, std::vector<key_code>(300, 'x'));
}
BENCHMARK(map_pages)->Unit(benchmark::kMicrosecond);

void tag_screens(benchmark::State& state) { screens(state, viewer::show_texts, {'x'}); }
BENCHMARK(tag_screens)->Unit(benchmark::kMicrosecond);

void text_screens(benchmark::State& state) {
    screens(state, viewer::show_texts, std::vector<key_code>(302, 'x'));
}
BENCHMARK(text_screens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
