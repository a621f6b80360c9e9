// Turning a large briefing file back into source: tens of thousands of objects, many pages of
// commands, more than 32 tags and a few thousand highlighted texts, assembled once by the
// assembler core. Reports bytes of briefing file per second.
#include <benchmark/benchmark.h>

#include <ostream>
#include <string>

#include "assemble.h"
#include "debrief.h"

namespace {

std::string large_source() {
    std::string s = ":setup\nnumber_of_coordinate_sets=2\nminutes=12\n:esetup\n"
                    ":briefing_setup\nmap_top=10 20 30\nmap_style=space\nclock_period=250\n"
                    ":ebriefing_setup\n:object_data\n";
    for (int i = 0; i < 30000; ++i) {
        const std::string n = std::to_string(i);
        s += ":object\nname=Alpha " + n + "\ncargo=Crates of " + n + "\ntype=tie fighter\ncoords0=" +
             n + " -" + n + " 100\ncoords1=-" + n + " " + n + " 0\nreaction=foe\nappearing=3\n:eobject\n";
    }
    s += ":eobject_data\n:page_data\n";
    for (int p = 0; p < 400; ++p) {
        s += ":page\nview_coord_set=" + std::to_string(p % 2) + "\n:commands\nheader=0 1\nmain=0 2\n";
        for (int k = 0; k < 60; ++k) {
            const std::string t = std::to_string(k * 10);
            s += "center=" + t + " 100 200\na_id=" + t + " 7\nb_tag=" + t + " 3 -40 50\nclear_tags=" + t + "\n";
        }
        s += "end_cmds=9999\n:ecommands\n:epage\n";
    }
    s += ":epage_data\n:tag_data\n";
    for (int t = 0; t < 40; ++t) s += "tag=  Nav point " + std::to_string(t) + "\n";
    s += ":etag_data\n:text_data\n";
    for (int t = 0; t < 3000; ++t)
        s += "text=The convoy ^" + std::to_string(t) + "^ leaves the nebula at dawn.  Intercept it "
             "before it reaches the ^jump point^ and\ndestroy every freighter; the corvette may flee^\n"
             "^^while the frigate covers it.\n\n";
    return s + ":etext_data\n:efile\n";
}

void BM_decompile(benchmark::State& state) {
    std::ostream nowhere(nullptr);
    const auto file = assembler::assemble(large_source(), nowhere);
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
