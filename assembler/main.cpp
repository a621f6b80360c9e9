// drevolt: assembles a briefing source into the briefing file beside it (source path + "RF").
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/assemble.h"
#include "files/whole_files.h"
#include "project_info.h"

namespace {

int run(int argc, char** argv) {
    if (argc < 2) {
        std::cout << "drevolt syntax:\ndrevolt file_name.b\n\n";
        return 1;
    }
    const std::string source_path = argv[1];
    const std::string output_path = source_path + "RF";

    const auto source = files::read_whole_file(source_path);
    if (!source) {
        std::cout << "Cannot open file " << source_path << '\n';
        return 1;
    }
    if (files::entry_exists(output_path)) {
        std::cout << "File " << output_path << " already exists\n";
        return 1;
    }

    std::cout << "**\n** X-Wing briefing file assembler.\n** Rebuilt for today's systems " << project::credit
              << ".\n** 8/30/93 Version 1.0b\n**\n";
    std::vector<std::uint8_t> briefing;
    try {
        briefing = assembler::assemble(
            std::string_view(reinterpret_cast<const char*>(source->data()), source->size()), std::cout);
    } catch (const assembler::assembly_error& error) {
        std::cout << error.what();
        return 1;
    }

    const std::string_view bytes(reinterpret_cast<const char*>(briefing.data()), briefing.size());
    switch (files::write_new_file(output_path, bytes).status) {
        case files::write_status::done: break;
        case files::write_status::exists: std::cout << "File " << output_path << " already exists\n"; return 1;
        case files::write_status::cannot_create: std::cout << "Could not create file " << output_path << '\n'; return 1;
        case files::write_status::cannot_write: std::cout << "Could not write file " << output_path << '\n'; return 1;
    }
    std::cout << "\n\nAssembly finished!";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);  // every message goes through std::cout
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cout << "Out of memory.\n";
        return 1;
    }
}
