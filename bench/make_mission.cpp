// Writes a generated mission for the whole-process benchmark: its source, or the briefing file
// assembled from it, of about the size asked for; `warning-source` makes one whose map pages
// show texts over their boxes and tags.
//   make_mission source|warning-source|briefing BYTES OUT
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

#include "assembler/assemble.h"
#include "bench/realistic_source.h"

int main(int argc, char** argv) {
    const std::string_view mode = argc == 4 ? argv[1] : "";
    if (mode != "source" && mode != "warning-source" && mode != "briefing") {
        std::fprintf(stderr, "usage: make_mission source|warning-source|briefing BYTES OUT\n");
        return 1;
    }
    const auto target = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
    std::ostream nowhere(nullptr);
    std::string bytes = bench::realistic_source(target, mode == "warning-source");
    if (mode == "briefing") {
        // The file is larger than its source by a ratio the first try measures.
        auto file = assembler::assemble(bytes, nowhere);
        const double ratio = static_cast<double>(file.size()) / static_cast<double>(bytes.size());
        file = assembler::assemble(bench::realistic_source(static_cast<std::size_t>(target / ratio)), nowhere);
        bytes.assign(file.begin(), file.end());
    }
    std::ofstream out(argv[3], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good() ? 0 : 1;
}
