// Assembling a generated source of several megabytes: tens of thousands of objects, many pages
// of commands, the tags and a few thousand highlighted texts. Reports bytes of source per second.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <string>

#include "assemble.h"

namespace {

struct discard : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

const std::string& large_source() {
    static const std::string text = [] {
        std::string s = ":setup\nnumber_of_coordinate_sets=2\nminutes=12\n:esetup\n"
                        ":briefing_setup\nmap_top=10, 20, 30\nmap_bot=10 200 30\nmap_set=0 0 1\n"
                        "full_top=5 5 5\nfull_bot=5 180 5\nmap_style=space\nclock_period=250\n"
                        ":ebriefing_setup\n:object_data\n";
        for (int i = 0; i < 30000; ++i) {
            const std::string n = std::to_string(i);
            s += ":object\nid=" + n + "\nname=Alpha " + n + "\ncargo=Crates of " + n +
                 "\ntype=tie fighter\ncoords0=" + n + ", -" + n + ", 100\ncoords1=-" + n +
                 " " + n + " 0\nreaction=foe\nappearing=3\nformation=1\n:eobject\n";
        }
        s += ":eobject_data\n:page_data\n";
        for (int p = 0; p < 400; ++p) {
            s += ":page\nview_coord_set=" + std::to_string(p % 2) + "\n:commands\nclear_text=0\n"
                 "header=0 1\nmain=0 2\n";
            for (int k = 0; k < 60; ++k) {
                const std::string t = std::to_string(k * 10);
                s += "center=" + t + " 100 200\nzoom=" + t + " 2 2\na_id=" + t + " 7\n"
                     "b_tag=" + t + " 3 -40 50\nclear_tags=" + t + "\n";
            }
            s += "end_cmds=9999\n:ecommands\n:epage\n";
        }
        s += ":epage_data\n:tag_data\n";
        for (int t = 0; t < 32; ++t) s += "tag=Nav point " + std::to_string(t) + "\n";
        s += ":etag_data\n:text_data\n";
        for (int t = 0; t < 3000; ++t)
            s += "text=The convoy ^" + std::to_string(t) + "^ leaves the nebula at dawn.  \n"
                 "Intercept it before it reaches the ^jump point^ and\n"
                 "destroy every freighter; the corvette may flee.\n\n";
        s += ":etext_data\n:efile\n";
        return s;
    }();
    return text;
}

void assemble_source(benchmark::State& state, const std::string& source) {
    discard sink;
    std::ostream messages(&sink);
    for (auto _ : state) benchmark::DoNotOptimize(assembler::assemble(source, messages));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
    state.counters["source_MB"] = static_cast<double>(source.size()) / 1e6;
}

void BM_assemble(benchmark::State& state) { assemble_source(state, large_source()); }

// The same with ":dump_data": every record is also printed (to a discarding stream).
void BM_assemble_with_dump(benchmark::State& state) {
    assemble_source(state, ":dump_data\n" + large_source());
}

}  // namespace

BENCHMARK(BM_assemble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_assemble_with_dump)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
