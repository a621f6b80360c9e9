// The language server in memory, as an editor keeps it busy: the diagnostics of a 1 MB source
// after a change to one number (the aim: under 50 ms), the code actions on a command line of a
// 200 KB, a 1 MB and a 16 MB source, for editors that resolve their edits apart and for those
// that do not (the aim on a large document: an answer that does not wait for the edit core), and a hover on a small document
// while a 16 MB one is analysed after its change (the aim: answered at once, not after the
// analysis).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/realistic_source.h"
#include "lsp/server.h"
#include "tests/lsp_frames.h"

namespace {

using lsp::json;

using lsp_test::message;
using lsp_test::opening;

// A change that puts a digit before, or takes it from, a number in the middle of the source.
lsp::frame number_change(const std::string& uri, const std::string& text, int version) {
    const lsp::document d(text);
    const std::size_t at = text.find("zoom=", text.size() / 2) + 5;
    const lsp::position p = d.position_of(at);
    const lsp::position after{p.line, p.character + (version % 2 == 0 ? 0 : 1)};
    const json range = {{"start", {{"line", p.line}, {"character", p.character}}},
                        {"end", {{"line", after.line}, {"character", after.character}}}};
    return message("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                              {"contentChanges", {{{"range", range}, {"text", version % 2 == 0 ? "1" : ""}}}}});
}

// An editor that resolves a code action's edit apart, as VS Code does, or one that does not.
lsp::server started(bool resolves = false) {
    lsp::server server;
    const json resolve = {{"textDocument", {{"codeAction", {{"resolveSupport", {{"properties", {"edit"}}}}}}}}};
    server.handle({message("initialize", {{"capabilities", resolves ? resolve : json::object()}}, 0)});
    return server;
}

// A started server with `source` open as `uri`, its diagnostics sent.
lsp::server open_on(const std::string& uri, const std::string& source, bool resolves = false) {
    lsp::server server = started(resolves);
    server.handle({opening(uri, source)});
    server.finish();
    return server;
}

void BM_diagnostics_after_change_1mb(benchmark::State& state) {
    const std::string source = bench::realistic_source(1'000'000);
    const std::string uri = "file:///large.b";
    lsp::server server = open_on(uri, source);
    int version = 1;
    for (auto _ : state) {
        ++version;
        server.handle({number_change(uri, source, version)});
        benchmark::DoNotOptimize(server.finish());
    }
    state.counters["source_MB"] = static_cast<double>(source.size()) / 1e6;
}

// The code actions on a command's line: of a source of range(0) bytes, for an editor that
// resolves their edits apart when range(1) is 1.
void BM_code_actions_on_a_command(benchmark::State& state) {
    const std::string source = bench::realistic_source(static_cast<std::size_t>(state.range(0)));
    const std::string uri = "file:///large.b";
    lsp::server server = open_on(uri, source, state.range(1) == 1);
    const lsp::position p = lsp::document(source).position_of(source.find("zoom=", source.size() / 2));
    const json at = {{"line", p.line}, {"character", p.character}};
    const auto asked = message("textDocument/codeAction", {{"textDocument", {{"uri", uri}}}, {"range", {{"start", at}, {"end", at}}}}, 1);
    std::size_t offered = 0;
    for (auto _ : state) {
        const auto answer = server.handle({asked});
        offered = json::parse(answer.bodies.at(0))["result"].size();
    }
    state.counters["actions"] = static_cast<double>(offered);
}

void BM_hover_beside_16mb_analysis(benchmark::State& state) {
    const std::string source = bench::realistic_source(16'000'000);
    const std::string large = "file:///large.b", small = "file:///small.b";
    lsp::server server = started();
    server.handle({opening(large, source), opening(small, ":setup\nminutes=3\n:esetup\n")});
    server.finish();
    const auto hover = message("textDocument/hover",
                               {{"textDocument", {{"uri", small}}}, {"position", {{"line", 1}, {"character", 2}}}}, 1);
    int version = 1;
    double analysis_ms = 0;
    for (auto _ : state) {
        ++version;
        const auto changed = std::chrono::steady_clock::now();
        server.handle({number_change(large, source, version)});
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(server.handle({hover}));
        const auto answered = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(answered - start).count());
        server.finish();
        analysis_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - changed).count();
    }
    state.counters["large_analysed_ms"] = analysis_ms / static_cast<double>(state.iterations());
    state.counters["source_MB"] = static_cast<double>(source.size()) / 1e6;
}

}  // namespace

BENCHMARK(BM_diagnostics_after_change_1mb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_code_actions_on_a_command)
    ->ArgsProduct({{200'000, 1'000'000, 16'000'000}, {0, 1}})
    ->ArgNames({"bytes", "resolves"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_hover_beside_16mb_analysis)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

BENCHMARK_MAIN();
