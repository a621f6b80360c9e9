// The edit core on any bytes: the first line names an edit, its words parted by tabs
// ("move\t1\t3\t-5\t9"), the rest is the source. Nothing may crash or hang; an edit that is made
// must read back (the core demands exactly its change), and an edit that sets a value (a time, a
// position, a command, a tag, a text) made once more changes nothing.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assembler/assemble.h"
#include "edit/edit.h"
#include "edit/edit_forms.h"

namespace {

// Each kind of edit says, so that a new one does not compile until it does.
struct sets_a_value {
    bool operator()(const edit::shift_commands&) const { return false; }
    bool operator()(const edit::time_command&) const { return true; }
    bool operator()(const edit::move_tag&) const { return true; }
    bool operator()(const edit::set_command&) const { return true; }
    bool operator()(const edit::insert_command&) const { return false; }
    bool operator()(const edit::delete_command&) const { return false; }
    bool operator()(const edit::tag_words&) const { return true; }
    bool operator()(const edit::text_words&) const { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t line_end = input.find('\n');
    if (line_end == std::string_view::npos) return 0;
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at <= line_end;) {
        const std::size_t end = std::min(input.find('\t', at), line_end);
        words.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    const auto named = edit::edit_of(words);
    if (!std::holds_alternative<edit::any_edit>(named)) return 0;
    const auto& change = std::get<edit::any_edit>(named);
    const std::string_view source = input.substr(line_end + 1);
    const auto result = edit::apply(source, change);
    const auto* done = std::get_if<edit::edited>(&result);
    if (!done) {
        if (std::get<edit::refusal>(result).reason.empty()) std::abort();
        return 0;
    }
    std::ostringstream messages;
    try {
        assembler::read_source(done->source, messages);
    } catch (const assembler::assembly_error&) {
        std::abort();
    }
    if (std::visit(sets_a_value{}, change)) {
        const auto again = edit::apply(done->source, change);
        const auto* twice = std::get_if<edit::edited>(&again);
        if (!twice || twice->source != done->source) std::abort();
    }
    return 0;
}
