// The quick fixes the diagnostics know, and on a command's line the shifts of its page's commands
// from its time on, as the edit core makes them: in the answer, or when the editor resolves one.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "edit/edit.h"
#include "format/times.h"
#include "lsp/client_numbers.h"
#include "lsp/features.h"
#include "lsp/records.h"

namespace lsp {
namespace {

// Whether the editor asks for actions of `kind`: all when it names none, and "refactor" takes
// in "refactor.rewrite".
bool asked_for(const json& params, std::string_view kind) {
    const auto context = params.find("context");
    if (context == params.end() || !context->is_object() || !context->contains("only")) return true;
    for (const json& only : context->at("only")) {
        const std::string& prefix = only.get_ref<const std::string&>();
        if (kind == prefix || (kind.starts_with(prefix) && kind.size() > prefix.size() && kind[prefix.size()] == '.'))
            return true;
    }
    return false;
}

json workspace_edit(const open_document& d, json edits) { return {{"changes", {{d.uri, std::move(edits)}}}}; }

void add_quick_fixes(open_document& d, std::size_t from, std::size_t to, json& actions) {
    const analysis& a = d.current();
    // A fix's text is given with LF line ends; a document written with CR LF keeps them.
    const bool crlf = d.text.text().find("\r\n") != std::string::npos;
    for (const auto& found : a.checked.diagnostics) {
        if (!found.fix) continue;
        const auto& fix = *found.fix;
        const std::size_t end = found.offset + a.token_length(found.offset);
        const bool touches = (found.offset <= to && end >= from) || (fix.offset <= to && fix.offset + fix.length >= from);
        if (!touches) continue;
        std::string text;
        for (const char c : fix.text) {
            if (c == '\n' && crlf) text += '\r';
            text += c;
        }
        json edit = {{"range", d.range(fix.offset, fix.length)}, {"newText", text}};
        actions.push_back({{"title", fix.title},
                           {"kind", "quickfix"},
                           {"diagnostics", json::array({{{"range", d.range(found.offset, end - found.offset)},
                                                         {"message", found.message}}})},
                           {"edit", workspace_edit(d, json::array({edit}))}});
    }
}

// How far the author may shift: a second and five, later and earlier.
constexpr double shift_seconds[] = {1, 5, -1, -5};

json shift_edit(open_document& d, const edit::outcome& shifted) {
    json edits = json::array();
    for (const text_edit& e : d.text.edits_to(std::get<edit::edited>(shifted).source))
        edits.push_back({{"range", {{"start", to_json(e.range.start)}, {"end", to_json(e.range.end)}}}, {"newText", e.text}});
    return workspace_edit(d, std::move(edits));
}

// Each step is offered where the edit core makes it; on a large document that is known only
// once the editor resolves the action, and an editor that cannot resolve gets no shift there.
void add_shifts(open_document& d, std::size_t at, const action_terms& terms, json& actions) {
    const analysis& a = d.current();
    if (!a.whole) return;
    const reference* time = command_time_on_line(a, at);
    if (!time) return;
    const bool large = a.document.size() >= terms.large_from;
    if (large && !terms.resolves_edits) return;
    const long page = static_cast<long>(time->page) + 1;
    const long from = static_cast<std::uint16_t>(time->value);
    for (const double s : shift_seconds) {
        const long by = format::ticks_in(s);
        const long ticks = std::abs(by);
        json action = {{"title", "shift page " + std::to_string(page) + " from " + std::to_string(from) + " on: " +
                                     std::to_string(ticks) + " ticks " + (by > 0 ? "later" : "earlier") + " (" +
                                     seconds(ticks) + ")"},
                       {"kind", "refactor.rewrite"}};
        if (!large) {
            const auto shifted = terms.edits(a.document, edit::shift_commands{page, from, by});
            if (!std::holds_alternative<edit::edited>(shifted)) continue;  // the edit core says why
            if (!terms.resolves_edits) {
                action["edit"] = shift_edit(d, shifted);
                actions.push_back(std::move(action));
                continue;
            }
        }
        action["data"] = {{"textDocument", {{"uri", d.uri}}},
                          {"version", d.version},
                          {"shift", {{"page", page}, {"from", from}, {"by", by}}}};
        actions.push_back(std::move(action));
    }
}

}  // namespace

json code_actions(open_document& d, const json& params, const action_terms& terms) {
    const json& range = params.at("range");
    const std::size_t from = d.source_offset(range.at("start"));
    const std::size_t to = d.source_offset(range.at("end"));
    json actions = json::array();
    if (asked_for(params, "quickfix")) add_quick_fixes(d, from, to, actions);
    if (asked_for(params, "refactor.rewrite")) add_shifts(d, from, terms, actions);
    return actions;
}

json resolve_code_action(open_document& d, const json& action, const action_terms& terms) {
    const json& data = action.at("data");
    if (whole_number(data.at("version"), "version") != d.version)
        throw outdated_action("the document changed since the action was offered");
    const json& s = data.at("shift");
    // Within the protocol's integer, which a long holds on every system (32 bits on Windows).
    const auto number = [&s](const char* name) { return static_cast<long>(whole_number(s.at(name), name)); };
    const auto shifted = terms.edits(d.text.text(), edit::shift_commands{number("page"), number("from"), number("by")});
    if (const auto* why = std::get_if<edit::refusal>(&shifted)) throw refused_action(why->reason);
    json resolved = action;
    resolved["edit"] = shift_edit(d, shifted);
    return resolved;
}

}  // namespace lsp
