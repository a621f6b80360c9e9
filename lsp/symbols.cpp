// The outline: setup, objects by number and name, pages with their commands, tags, texts.
#include <algorithm>

#include "lsp/features.h"
#include "lsp/records.h"

namespace lsp {
namespace {

// The protocol's symbol kinds.
constexpr int module_kind = 2, namespace_kind = 3, string_kind = 15, object_kind = 19, event_kind = 24;

// Builds the nested symbols an editor shows for a document, from the parsed mission and the source
// offsets recorded beside it. Records and offsets are paired by index, and each such loop stops at
// the shorter list. The helpers here turn offsets into ranges through the document, so both
// references must outlive the outline.
struct outline {
    open_document& d;
    const analysis& a;

    // A symbol over [from, to) of the source as read, its first line the part to select.
    json symbol(std::string name, std::string detail, int kind, std::size_t from, std::size_t to) {
        // The protocol wants the selection inside the symbol's range, so the first line is cut at
        // `to` when the symbol ends before its line does.
        const std::size_t first_line = std::min(a.line_end(from), to);
        json s = {{"name", std::move(name)}, {"kind", kind}, {"range", d.range(from, to - from)},
                  {"selectionRange", d.range(from, first_line - from)}};
        // The detail is optional in the protocol, so an empty one is left out.
        if (!detail.empty()) s["detail"] = std::move(detail);
        return s;
    }
    json line_symbol(std::string name, std::string detail, int kind, std::size_t at) {
        const std::size_t start = a.line_start(at);
        return symbol(std::move(name), std::move(detail), kind, start, a.line_end(at));
    }
};

// "#3 40 a_id 1": the command's index in its page (as briefedit counts them), its time, keyword
// and numbers.
std::string command_name(std::size_t index, const format::command& c) {
    // The entry is used without a null check: the op must be one the command table knows. It also
    // tells how many of the arguments are real, and only those are printed.
    const auto* entry = format::command_by_op(c.op);
    std::string name = "#" + std::to_string(index) + " " + std::to_string(c.time) + " " + std::string(entry->keyword);
    for (int k = 0; k < entry->arguments; ++k) name += " " + std::to_string(c.arguments[k]);
    return name;
}

}  // namespace

json document_symbols(open_document& d, const json&) {
    const analysis& a = d.current();
    json symbols = json::array();
    // Without a whole analysis the outline is an empty list, not null.
    if (!a.whole) return symbols;
    outline o{d, a};
    const auto& m = a.checked.mission;
    const auto& where = a.checked.where;
    const std::string_view text = a.read->text;
    for (const std::size_t at : where.setups) symbols.push_back(o.line_symbol("setup", "", namespace_kind, at));
    for (std::size_t k = 0; k < where.objects.size() && k < m.objects.size(); ++k) {
        const auto& object = m.objects[k];
        // An object runs to the end of the line holding its ":eobject"; when none follows, find
        // gives npos, which min brings down to the end of the text.
        const std::size_t end = std::min(text.find(":eobject", where.objects[k]), text.size());
        symbols.push_back(o.symbol("object " + std::to_string(k) + (object.name.empty() ? "" : ": " + object.name),
                                   std::string(format::type_label(static_cast<std::uint8_t>(object.type))), object_kind,
                                   where.objects[k], std::max(a.line_end(end), where.objects[k])));
    }
    // Both loops here check mission and offsets alike, since either list may be the shorter.
    for (std::size_t p = 0; p < where.pages.size() && p < m.pages.size(); ++p) {
        const auto& places = where.pages[p];
        const auto& commands = m.pages[p].commands;
        json children = json::array();
        // Starting from the opening lets a page without commands still cover its own opening line.
        std::size_t last = places.opening;
        for (std::size_t k = 0; k < places.commands.size() && k < commands.size(); ++k) {
            const auto* entry = format::command_by_op(commands[k].op);
            // A command that names a record carries that record's number as its first argument, so
            // the detail adds the record's name to the time.
            const std::string detail =
                entry->names == format::record::none
                    ? seconds(commands[k].time)
                    : seconds(commands[k].time) + ", " + record_name(m, entry->names, commands[k].arguments[0]);
            children.push_back(o.line_symbol(command_name(k, commands[k]), detail, event_kind, places.command(k)));
            last = places.command(k);
        }
        // Made after its commands, because the page's range ends with the line of the last one
        // listed.
        json page = o.symbol("page " + std::to_string(p + 1), std::to_string(commands.size()) + " commands", module_kind,
                             places.opening, a.line_end(last));
        page["children"] = std::move(children);
        symbols.push_back(std::move(page));
    }
    for (std::size_t k = 0; k < where.tags.size() && k < m.tags.size(); ++k)
        symbols.push_back(o.line_symbol("tag " + std::to_string(k), m.tags[k], string_kind, where.tags[k]));
    for (std::size_t k = 0; k < where.texts.size() && k < where.paragraphs.size(); ++k) {
        const std::size_t from = a.line_start(where.texts[k]);
        // Texts are numbered from 1, unlike objects and tags: k = 0 is text 1.
        const auto value = static_cast<format::word>(k + 1);
        // The end is the text's offset plus its paragraph's size, while the start is moved back to
        // the line's beginning; max keeps the unsigned length from wrapping.
        symbols.push_back(o.symbol(record_label(format::record::text, value), record_name(m, format::record::text, value),
                                   string_kind, from, std::max(from, where.texts[k] + where.paragraphs[k].size)));
    }
    return symbols;
}

}  // namespace lsp
