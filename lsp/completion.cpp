// What may be written where the cursor stands: the keys of its block, the names a type,
// reaction or map style takes, the records a command's number names.
#include <algorithm>
#include <memory>
#include <string>

#include "lsp/features.h"
#include "lsp/key_descriptions.h"
#include "lsp/records.h"

namespace lsp {
namespace {

// The protocol's completion item kinds.
constexpr int property_kind = 10, value_kind = 12, keyword_kind = 14, enum_member_kind = 20;

// The block the line at `line` stands in, by the opening and closing keywords above it.
const assembler::block_description& block_at(const analysis& a, std::size_t line) {
    const auto& blocks = source_blocks();
    // A stack of indices into blocks. Index 0 stands for the outermost block and is never popped,
    // so open.back() is valid however many closing keywords the text holds.
    std::vector<std::size_t> open{0};
    for (std::size_t at = 0; at < line;) {
        assembler::source in(*a.read, at, nullptr);
        const std::string key = assembler::read_keyword(in);
        const auto& here = blocks[open.back()];
        // A block opens only inside its parent, so a keyword met elsewhere changes nothing. The
        // test for an empty opening keeps a line without a keyword from matching a block that has
        // none.
        const auto inner = std::find_if(blocks.begin(), blocks.end(), [&](const assembler::block_description& b) {
            return !b.opening.empty() && b.opening == key && b.parent == here.opening;
        });
        if (inner != blocks.end())
            open.push_back(static_cast<std::size_t>(inner - blocks.begin()));
        else if (key == here.closing && open.size() > 1)
            open.pop_back();
        // Steps over the line's break to the next line. The loop stops before the cursor's own
        // line, so a keyword typed there does not change the block it is completed in.
        at = a.line_end(at) + 1;
    }
    return blocks[open.back()];
}

json item(std::string label, std::string_view detail, int kind, const json& replaced, std::string insert) {
    return {{"label", std::move(label)}, {"detail", detail}, {"kind", kind},
            {"textEdit", {{"range", replaced}, {"newText", std::move(insert)}}}};
}

template <std::size_t n>
void names_of(const std::array<format::type_entry, n>& table, const json& replaced, json& items) {
    for (const auto& e : table) items.push_back(item(std::string(e.keyword), e.label, enum_member_kind, replaced, std::string(e.keyword)));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

json completion(open_document& d, const json& params) {
    const analysis& a = d.current();
    const std::size_t at = d.source_offset(params.at("position"));
    const std::string_view text = a.read->text;
    const std::size_t line = a.line_start(at);
    const std::string_view before = text.substr(line, at - line);
    json items = json::array();
    // Only the text before the cursor counts: until an equals sign stands to the left of it, the
    // answer is a key, even if the line already has a value further on.
    const std::size_t equals = before.find('=');
    if (equals == std::string_view::npos) {
        // On a blank line the search gives npos, which min brings down to the length, leaving an
        // empty range at the cursor. With two spaces and "ob" before the cursor, first is 2 and
        // the two letters are replaced.
        const std::size_t first = std::min(before.find_first_not_of(" \t"), before.size());
        const json replaced = d.range(line + first, at - line - first);
        const auto& block = block_at(a, line);
        for (const auto& k : block.keys) {
            const bool keyword = k.key.starts_with(':');
            items.push_back(item(std::string(k.key), k.takes, keyword ? keyword_kind : property_kind, replaced,
                                 std::string(k.key) + (keyword ? "" : "=")));
        }
        // The outermost block has no opening keyword and so nothing to close.
        if (!block.opening.empty())
            items.push_back(item(std::string(block.closing), "closes the block", keyword_kind, replaced, std::string(block.closing)));
        return items;
    }
    const auto key = a.key_of_line(line);
    const std::size_t value_at = line + equals + 1;
    const json replaced = d.range(value_at, at - value_at);
    if (key.key == "type") names_of(format::object_types, replaced, items);
    if (key.key == "reaction") names_of(format::reactions, replaced, items);
    if (key.key == "map_style") names_of(format::map_styles, replaced, items);
    const auto command = std::find_if(format::commands.begin(), format::commands.end(),
                                      [&](const format::command_entry& c) { return !c.keyword.empty() && c.keyword == key.key; });
    if (command == format::commands.end() || command->names == format::record::none) return items;
    // After the time, the number that names the record.
    const auto starts = assembler::number_starts(*a.read, value_at, 2, at);
    // A digit just before the cursor means a number is being typed. After "100 2" there are two
    // starts and the 2 is replaced; after "100 " there is one and the record goes in at the
    // cursor. Right after "100" the time itself is being typed, and nothing is offered.
    const bool typing = at > 0 && is_digit(text[at - 1]);
    if (starts.size() != (typing ? 2u : 1u)) return items;
    const std::size_t from = typing ? starts.back() : at;
    const json number_range = d.range(from, at - from);
    // A line still short of its numbers takes them from the lines below, which can leave the
    // rest unread: the records are then those of the source with the line given its numbers.
    const std::size_t given = assembler::number_starts(*a.read, value_at, 1 + command->arguments, a.line_end(at)).size();
    // Keeps the second analysis alive while records and m refer into it.
    analysis_ptr whole_line;
    if (given < static_cast<std::size_t>(1 + command->arguments)) {
        auto made = std::make_shared<std::string>(a.document);
        std::string numbers;
        // The time counts as one number beside the arguments: with two arguments and only the time
        // given, two zeros are added.
        for (std::size_t k = given; k < static_cast<std::size_t>(1 + command->arguments); ++k) numbers += " 0";
        // The offset is one of the source as read, so it is converted before it is used in the
        // copy of the document.
        made->insert(a.to_document(a.line_end(at)), numbers);
        whole_line = analyse(std::move(made), {});
    }
    const analysis& records = whole_line ? *whole_line : a;
    if (!records.whole) return items;
    const auto& m = records.checked.mission;
    // Texts are numbered from 1, the other records from 0. The loop has no bound of its own: it
    // ends at the first number that record_index does not find.
    for (long value = command->names == format::record::text ? 1 : 0;; ++value) {
        const auto word = static_cast<format::word>(value);
        if (!record_index(m, command->names, word)) break;
        items.push_back(item(std::to_string(value), record_name(m, command->names, word), value_kind, number_range,
                             std::to_string(value)));
    }
    return items;
}

}  // namespace lsp
