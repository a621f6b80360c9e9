/*
 * The extension is compared with its ASCII letters folded, and what stands before it byte for
 * byte. An exact name is looked for first, so it wins whatever else the folder holds.
 */
#include "files/briefing_names.h"

#include <algorithm>

namespace files {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_but_extension_case(std::string_view name, std::string_view wanted) {
    // Equal sizes and an extension in `name` mean that `wanted` is long enough too, so the
    // subtraction below cannot wrap.
    if (name.size() != wanted.size() || !has_briefing_extension(name)) return false;
    const std::size_t stem = wanted.size() - briefing_extension.size();
    return name.substr(0, stem) == wanted.substr(0, stem);
}

}  // namespace

bool has_briefing_extension(std::string_view name) {
    if (name.size() < briefing_extension.size()) return false;
    const auto tail = name.substr(name.size() - briefing_extension.size());
    // Only the name's side is folded, so briefing_extension itself must stay in lower case.
    return std::equal(tail.begin(), tail.end(), briefing_extension.begin(),
                      [](char a, char b) { return lower(a) == b; });
}

std::string briefing_file_name(std::string_view name) {
    std::string file(name);
    if (!has_briefing_extension(name)) file += briefing_extension;
    return file;
}

std::optional<std::string> choose_briefing_file(const std::vector<std::string>& files_in_folder,
                                                std::string_view wanted) {
    if (std::find(files_in_folder.begin(), files_in_folder.end(), wanted) != files_in_folder.end())
        return std::string(wanted);
    if (!has_briefing_extension(wanted)) return std::nullopt;
    std::optional<std::string> chosen;
    // Keeping the smallest match makes the choice independent of the order of the list.
    for (const auto& name : files_in_folder)
        if (same_but_extension_case(name, wanted) && (!chosen || name < *chosen)) chosen = name;
    return chosen;
}

}  // namespace files
