/*
 * Runs the assembler over one document, keeps what it finds and answers questions about places in
 * it. The constructor does the reading and, if that succeeds, lists each command's time and any
 * record its first argument names. The lookups search that list or the text as read, whose offsets
 * differ from the document's and need converting.
 */
#include "lsp/analysis.h"

#include <algorithm>
#include <ostream>

#include "assembler/source.h"

namespace lsp {
analysis::analysis(std::shared_ptr<const std::string> text_of, std::stop_token stop)
    : owned(std::move(text_of)), document(*owned), read(std::make_unique<assembler::source>(document)), places_(document) {
    const std::string_view text = document;
    std::ostream nowhere(nullptr);  // the old tool's messages: the diagnostics say it all
    try {
        assembler::reading_options options;
        options.stop = std::move(stop);
        checked = assembler::read_and_check(text, nowhere, options);
        whole = true;
    } catch (assembler::assembly_error& error) {
        // After an error only the diagnostics are filled: whole stays false and references stays
        // empty.
        checked.diagnostics = std::move(error.diagnostics);
        return;
    }
    const auto& m = checked.mission;
    const auto& pages = checked.where.pages;
    for (std::size_t p = 0; p < pages.size() && p < m.pages.size(); ++p) {
        const std::size_t n = std::min(pages[p].commands.size(), m.pages[p].commands.size());
        for (std::size_t k = 0; k < n; ++k) {
            const format::command& c = m.pages[p].commands[k];
            const auto* entry = format::command_by_op(c.op);
            assembler::source keyword(*read, pages[p].command(k), nullptr);
            assembler::read_keyword(keyword);
            // The first start is the time, the second, if the command takes arguments, its first
            // argument.
            const auto starts = assembler::number_starts(*read, keyword.position, entry->arguments > 0 ? 2 : 1);
            for (std::size_t i = 0; i < starts.size(); ++i) {
                const format::record names = i == 0 ? format::record::none : entry->names;
                if (i > 0 && names == format::record::none) continue;
                references.push_back({names, starts[i], token_length(starts[i]), i == 0 ? c.time : c.arguments[0], p, k});
            }
        }
    }
}

std::size_t analysis::to_document(std::size_t at) const { return std::min(places_.raw_of(at), document.size()); }

// For "a\r\nb", read as "a\nb", offset 1 gives 1, before the carriage return, where to_document
// gives 2.
std::size_t analysis::to_document_after(std::size_t at) const { return at == 0 ? 0 : to_document(at - 1) + 1; }

std::size_t analysis::from_document(std::size_t offset) const { return std::min(places_.read_of(offset), read->text.size()); }

const reference* analysis::reference_at(std::size_t at) const {
    const auto after = std::upper_bound(references.begin(), references.end(), at,
                                        [](std::size_t a, const reference& r) { return a < r.at; });
    if (after == references.begin()) return nullptr;
    const reference& r = *std::prev(after);
    // The end counts as inside, so a cursor just behind the last digit still finds the number: at
    // 10 with length 3, offsets 10 to 13 match.
    return at <= r.at + r.length ? &r : nullptr;
}

std::size_t analysis::line_start(std::size_t at) const {
    const std::string_view text = read->text;
    at = std::min(at, text.size());
    // Searching from at - 1 keeps a newline on the line it ends; at 0 the subtraction would wrap
    // and search the whole text.
    const std::size_t newline = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    return newline == std::string_view::npos ? 0 : newline + 1;
}

std::size_t analysis::line_end(std::size_t at) const { return std::min(read->text.find('\n', at), read->text.size()); }

analysis::key_place analysis::key_of_line(std::size_t at) const {
    const std::size_t start = line_start(at);
    assembler::source line(*read, start, nullptr);
    std::string key = assembler::read_keyword(line);
    const std::string_view text = read->text;
    // The next '=' may stand on a later line, so the line's end bounds it.
    const std::size_t end = std::min({text.find('=', start), line_end(start), text.size()});
    const std::size_t first = key.empty() ? start : text.find(key.front(), start);
    return {std::move(key), std::min(first, end), end};
}

std::size_t analysis::token_length(std::size_t at) const {
    const std::string_view text = read->text;
    if (at >= text.size()) return 0;
    if (text[at] == '-' || (text[at] >= '0' && text[at] <= '9')) {
        assembler::source number(*read, at, nullptr);
        assembler::read_number(number);
        // Unless the source ended, the reader stands one character past the number, which is taken
        // off.
        return number.position - at - (number.at_end ? 0 : 1);
    }
    // Blanks before the '=' don't count: "move  =3" gives 4.
    std::size_t end = std::min({text.find('=', at), line_end(at)});
    while (end > at && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return end - at;
}

}  // namespace lsp
