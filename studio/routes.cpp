#include "studio/routes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "edit/edit.h"
#include "edit/edit_forms.h"
#include "format/source_rules.h"
#include "format/text_panels.h"
#include "playback/html.h"
#include "studio/page_files.h"

namespace studio {

namespace {

constexpr std::size_t history_limit = std::size_t{256} << 20;  // bytes of undo kept; the oldest go first

// An edit as the page names it, {"edit": "shift", "page": 1, "from": 100, "by": 20}: the fields
// are briefedit's arguments by name.
std::variant<edit::any_edit, std::string> edit_named(const std::string& body) {
    const auto j = nlohmann::json::parse(body, nullptr, false);
    if (!j.is_object() || !j.contains("edit") || !j["edit"].is_string())
        return "the body is not a JSON object naming an edit, as {\"edit\": \"shift\", \"page\": 1, ...}";
    std::vector<std::string> words{j["edit"].get<std::string>()};
    const auto form = std::find_if(edit::forms.begin(), edit::forms.end(), [&](const auto& f) { return f.name == words[0]; });
    if (form != edit::forms.end()) {
        for (std::size_t k = 0; k < form->fields.size() && !form->fields[k].empty(); ++k) {
            const std::string_view field = form->fields[k];
            const auto value = j.find(field);
            // A time may come as typed, "2s", which the edit's reading turns into ticks.
            const bool typed_time = form->times[k] && value != j.end() && value->is_string();
            // A whole number past a long (32 bits on Windows, 64 elsewhere) is refused as any other
            // that is not one.
            const bool whole = value != j.end() && value->is_number_integer() &&
                               (value->is_number_unsigned() ? value->get<std::uint64_t>() <= LONG_MAX
                                                            : value->get<std::int64_t>() >= LONG_MIN &&
                                                                  value->get<std::int64_t>() <= LONG_MAX);
            if (!whole && !typed_time)
                return edit::usage_of(*form) + ": \"" + std::string(field) + "\" must be a whole number" +
                       (form->times[k] ? " or a time as typed, as \"2s\"" : "");
            words.push_back(typed_time ? value->get<std::string>() : std::to_string(value->get<long>()));
        }
        if (!form->words.empty()) {
            const auto value = j.find(form->words);
            if (value == j.end() || !value->is_string())
                return edit::usage_of(*form) + ": \"" + std::string(form->words) + "\" must be a string";
            words.push_back(value->get<std::string>());
        }
    }
    const std::vector<std::string_view> views(words.begin(), words.end());
    return edit::edit_of(views);
}

// A refusal in one line; a source that does not read is told at its first error.
std::string told(const edit::refusal& why, const std::string& title) {
    const auto* error = edit::source_error(why);
    return error ? title + ":" + std::to_string(error->line) + ":" + std::to_string(error->column) + ": " + error->message
                 : why.reason;
}

// The page runs only its own script: each answer names it by a nonce of its own. Nothing of
// it is sent to another site, nor shown in another site's frame.
http_answer get_page(session& s, const http_request&) {
    const std::string nonce = fresh_token();
    http_answer a;
    a.content_type = "text/html; charset=utf-8";
    a.headers = {{"Cache-Control", "no-store"},
                 {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; script-src 'nonce-" + nonce +
                                                 "'; connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"}};
    const playback::page_additions additions{studio_body, studio_script, nonce};
    a.body = s.shown.look([&](const shown& now) { return playback::briefing_page(now.briefing.held.data, s.options.title, &additions); });
    return a;
}

http_answer get_timeline(session& s, const http_request& req) {
    http_answer a;
    a.content_type = "application/json";
    s.shown.look([&](const shown& now) {
        a.headers = {{"ETag", now.briefing.etag}, {"Cache-Control", "no-cache"}};
        const std::string* known = header_of(req, "if-none-match");
        if (known && *known == now.briefing.etag) a.status = 304;
        else a.body = joined(now.briefing.timeline_json);
    });
    return a;
}

// What the page offers to insert: the command table's keywords with their argument counts.
std::string command_table() {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& c : format::commands)
        if (!c.keyword.empty()) out.push_back({std::string(c.keyword), c.arguments});
    return out.dump();
}

// All the page's data, or for a page that holds version `held` of it (a number from the
// query's "since") only what changed since.
std::string data_of(const shown& now, const studio_options& options, std::optional<long> held) {
    nlohmann::ordered_json diagnostics = now.diagnostics;
    // A source line may hold bytes that are not UTF-8: they are replaced, never refused.
    const std::string told = diagnostics.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::string out = "{\"version\": " + std::to_string(now.version) + ", \"etag\": " + nlohmann::json(now.briefing.etag).dump() +
                      ", \"edits\": " + (options.edits ? "true" : "false") +
                      ", \"editor\": " + (options.editor ? "true" : "false") + ", \"commands\": " + command_table() +
                      ", \"diagnostics\": " + told + ", ";
    const bool same = held && *held >= now.shown_from && *held <= now.version;
    const bool just_before = held && now.before_from >= 0 && *held >= now.before_from && *held < now.shown_from;
    if (same)
        out += "\"changes\": {}";
    else if (just_before)
        out += now.changes_from_before;
    else
        out += whole(now.briefing);
    return out + "}";
}

http_answer get_data(session& s, const http_request& req) {
    std::optional<long> held;
    if (const std::string* since = query_of(req, "since")) {
        long v = -1;
        const auto [end, error] = std::from_chars(since->data(), since->data() + since->size(), v);
        if (error == std::errc() && end == since->data() + since->size() && v >= 0) held = v;
    }
    http_answer a;
    a.content_type = "application/json";
    a.headers = {{"Cache-Control", "no-store"}};
    a.body = s.shown.look([&](const shown& now) { return data_of(now, s.options, held); });
    return a;
}

http_answer get_events(session&, const http_request&) { return event_stream(); }

// An edit waits for a save that plays: "the source has an error at m.b:52:5; mend it to edit
// here".
std::string mend_first(const std::string& problem) {
    const std::size_t error = problem.find(": error: ");
    if (error != std::string::npos) return "the source has an error at " + problem.substr(0, error) + "; mend it to edit here";
    return "the latest save does not play (" + problem + "); mend it to edit here";
}

// What the refusals say of where the source stands: the file on disk, or an editor's document.
struct refusal_words {
    std::string_view stale;            // an edit of a page that shows an older version
    std::string_view changed_outside;  // an undo or redo once the source changed outside the studio
};
constexpr refusal_words words_of_the_file{
    "the source was saved since the page was shown; nothing was written: the page shows that save now, make the edit "
    "there again",
    "the file was changed outside the studio; its undo history is cleared"};
constexpr refusal_words words_of_the_editor{
    "the document changed in the editor since the page was shown; nothing was changed: the page shows it now, make "
    "the edit there again",
    "the document was changed in the editor; the studio's undo history is cleared"};
const refusal_words& words_for(const studio_options& o) { return o.editor ? words_of_the_editor : words_of_the_file; }

// The bytes the page's edit starts from: those of the save it shows, when it shows the
// latest (its If-Match is the ETag of the /timeline.json served now); shared, not copied, with
// the briefing shown.
using shared_source = std::shared_ptr<const std::string>;
std::variant<shared_source, http_answer> shown_source(const session& s, const http_request& req) {
    if (!s.options.edits) return refusal(400, "a briefing file is played; only a source (.b) is edited");
    const std::string* shown_etag = header_of(req, "if-match");
    if (!shown_etag) return refusal(428, "an edit needs If-Match: the ETag of the /timeline.json the page shows");
    // Until the edit before is done, what the page shows may be about to change.
    if (s.replacing) return refusal(409, "the edit before is still with the editor; make this one once it is answered");
    return s.shown.look([&](const shown& now) -> std::variant<shared_source, http_answer> {
        if (*shown_etag != now.briefing.etag)
            return refusal(412, std::string(words_for(s.options).stale));
        if (!now.problem.empty()) return refusal(409, mend_first(now.problem));
        return now.briefing.source;
    });
}

// The edits recorded stand on what the source holds, or it was changed outside the studio
// (an editor, another program) and undoing them would undo that too: then they go.
bool history_holds(edit_history& history, const std::string& source) {
    if (history.steps.empty() || (source.size() == history.left_size && etag_of(source) == history.left)) return true;
    history = {};
    return false;
}

// Puts `bytes` in place of the source while it still holds `expected`: a save or a change made
// meanwhile is never overwritten, and said so by `why_not` (for the file). The answer comes once
// the link is done, with the ETag of what is shown then; `then` is first given the history and
// the status, on the connection thread, and the history then leaves `bytes` if they stand.
using after_write = std::function<void(edit_history&, int status)>;
http_answer write_back(session& s, const std::string& bytes, const std::string& expected, std::string_view why_not,
                       after_write then) {
    auto to_come = std::make_shared<answer_to_come>();
    s.replacing = true;
    s.link->replace(bytes, expected, why_not,
                    [&s, to_come, then = std::move(then), left = etag_of(bytes), left_size = bytes.size()](replaced done) mutable {
        to_come->complete([&s, then = std::move(then), left = std::move(left), left_size, done = std::move(done)] {
            s.replacing = false;
            {
                const auto history = s.history.hold();
                then(*history, done.status);
                if (done.status == 200) {
                    history->left = left;
                    history->left_size = left_size;
                }
            }
            if (done.status != 200) return refusal(done.status, done.why);
            http_answer a;
            a.content_type = "application/json";
            s.shown.look([&](const shown& now) {
                a.headers = {{"ETag", now.briefing.etag}};
                a.body = nlohmann::json{{"etag", now.briefing.etag}}.dump();
            });
            return a;
        });
    });
    http_answer a;
    a.to_come = std::move(to_come);
    return a;
}

// A body that is there is a JSON object; undo and redo take nothing from it.
std::optional<http_answer> not_an_object(const http_request& req) {
    if (req.body.empty() || nlohmann::json::parse(req.body, nullptr, false).is_object()) return std::nullopt;
    return refusal(400, "the body is not a JSON object");
}

http_answer post_edit(session& s, const http_request& req) {
    auto change = edit_named(req.body);
    if (const auto* why = std::get_if<std::string>(&change)) return refusal(400, *why);
    const auto history = s.history.hold();
    auto before = shown_source(s, req);
    if (auto* no = std::get_if<http_answer>(&before)) return std::move(*no);
    const std::string& was = *std::get<shared_source>(before);
    auto result = edit::apply(was, std::get<edit::any_edit>(change));
    if (const auto* why = std::get_if<edit::refusal>(&result)) return refusal(400, told(*why, s.options.title));
    std::string after = std::move(std::get<edit::edited>(result).source);
    history_holds(*history, was);
    return write_back(s, after, was,
                      "the file was changed outside the studio as the edit was made; nothing was written: the page "
                      "shows that save now, make the edit there again",
                      [step = step_between(was, after)](edit_history& h, int status) {
                          if (status == 200) record(h, step, history_limit);
                      });
}

// Undo writes back the bytes before the latest edit made here, redo the bytes after the one
// undone last, each rebuilt from what the file holds; each only while the file holds what the
// steps left.
http_answer step_through(session& s, const http_request& req, bool back) {
    if (auto no = not_an_object(req)) return std::move(*no);
    const auto history = s.history.hold();
    auto shown_now = shown_source(s, req);
    if (auto* no = std::get_if<http_answer>(&shown_now)) return std::move(*no);
    const std::string_view changed_outside = words_for(s.options).changed_outside;
    const std::string& now = *std::get<shared_source>(shown_now);
    if (!history_holds(*history, now)) return refusal(409, std::string(changed_outside));
    if (back ? history->made == 0 : history->made == history->steps.size())
        return refusal(400, back ? "nothing to undo: no edit was made in this studio" : "nothing to redo");
    const edit_step& step = history->steps[back ? history->made - 1 : history->made];
    return write_back(s, back ? undone(now, step) : redone(now, step), now, changed_outside, [back](edit_history& h, int status) {
        if (status == 200) back ? --h.made : ++h.made;
        else if (status == 412) h = {};
    });
}
http_answer post_undo(session& s, const http_request& req) { return step_through(s, req, true); }
http_answer post_redo(session& s, const http_request& req) { return step_through(s, req, false); }

// Where a tag's or a text's words, in source form, break into lines: {"text", "kind" ("map"
// or "text"), "slot" ("header" or "main"; none for a tag)} gives {"columns", "lines",
// "broken": [[characters, highlight as 0s and 1s]]}: the panel's size and its lines.
// The panel a text is laid out in: "kind" and "slot" as the page names them.
template <class value>
using names_of = std::array<std::pair<std::string_view, value>, 2>;
constexpr names_of<format::page_kind> kind_names{{{"map", format::page_kind::map}, {"text", format::page_kind::text}}};
constexpr names_of<format::text_slot> slot_names{{{"header", format::text_slot::header}, {"main", format::text_slot::main}}};

// What j[field] names among `names`, or nothing when it names none of them.
template <class value>
std::optional<value> named(const nlohmann::json& j, const char* field, const names_of<value>& names) {
    const auto given = j.find(field);
    if (given == j.end() || !given->is_string()) return std::nullopt;
    for (const auto& [name, meant] : names)
        if (name == given->get_ref<const std::string&>()) return meant;
    return std::nullopt;
}

// Where a tag's or a text's words, in source form, break into lines: {"text", "kind" ("map"
// or "text"), "slot" ("header" or "main"; none for a tag)} gives {"columns", "lines",
// "broken": [[characters, highlight as 0s and 1s]]}: the panel's size and its lines.
http_answer post_layout(session& s, const http_request& req) {
    const auto j = nlohmann::json::parse(req.body, nullptr, false);
    if (!j.is_object() || !j.contains("text") || !j["text"].is_string())
        return refusal(400, "the body is not a JSON object with a \"text\"");
    bool highlighted = false;
    const format::text chars = format::caret_pass(j["text"].get<std::string>(), highlighted);
    std::optional<format::panel> at;
    if (j.contains("slot") || j.contains("kind")) {
        const auto kind = named(j, "kind", kind_names);
        if (!kind) return refusal(400, "\"kind\" must be \"map\" or \"text\"");
        const auto slot = named(j, "slot", slot_names);
        if (!slot) return refusal(400, "\"slot\" must be \"header\" or \"main\"");
        at = s.shown.look([&](const shown& now) { return now.briefing.panels[format::panel_index(*kind, *slot)]; });
    }
    nlohmann::json broken = nlohmann::json::array();
    const auto lines = at ? format::lines_in(*at, chars.chars) : std::vector<format::panel_line>{{0, chars.chars.size()}};
    for (const auto& line : lines) {
        std::string lit = chars.highlight.substr(line.begin, line.length);
        for (char& c : lit) c = c ? '1' : '0';
        broken.push_back({chars.chars.substr(line.begin, line.length), lit});
    }
    http_answer a;
    a.content_type = "application/json";
    a.body = nlohmann::json{{"columns", at ? at->columns : 0}, {"lines", at ? at->lines : 0}, {"broken", broken}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    return a;
}

// What the page names to be shown in the editor: {"page", "index"} a command, {"object"} or
// {"tag"}, each a whole number.
constexpr std::array<std::pair<const char*, shown_thing::kind>, 3> thing_names{
    {{"index", shown_thing::kind::command}, {"object", shown_thing::kind::object}, {"tag", shown_thing::kind::tag}}};

http_answer post_reveal(session& s, const http_request& req) {
    const auto j = nlohmann::json::parse(req.body, nullptr, false);
    const auto whole = [&](const char* field) { return j.contains(field) && j[field].is_number_integer(); };
    std::optional<shown_thing> thing;
    for (const auto& [field, kind] : thing_names)
        if (j.is_object() && whole(field) && (kind != shown_thing::kind::command || whole("page")))
            thing = shown_thing{kind, kind == shown_thing::kind::command ? j["page"].get<long>() : 0, j[field].get<long>()};
    if (!thing) return refusal(400, "the body is not a JSON object naming a command ({\"page\", \"index\"}), an object or a tag");
    if (!s.link->reveal(*thing)) return refusal(400, "no editor follows this studio: it plays the file");
    http_answer a;
    a.content_type = "application/json";
    a.body = "{}";
    return a;
}

struct route_entry {
    std::string_view method;
    std::string_view path;
    http_answer (*answer)(session&, const http_request&);
};

constexpr auto routes = std::to_array<route_entry>({
    {"GET", "/", get_page},
    {"GET", "/timeline.json", get_timeline},
    {"GET", "/page.json", get_data},
    {"GET", "/events", get_events},
    {"POST", "/edit", post_edit},
    {"POST", "/undo", post_undo},
    {"POST", "/redo", post_redo},
    {"POST", "/layout", post_layout},
    {"POST", "/reveal", post_reveal},
});

}  // namespace

http_answer answer(session& s, const http_request& req) {
    bool path_known = false;
    for (const route_entry& r : routes) {
        if (r.path != req.path) continue;
        if (r.method == req.method) return r.answer(s, req);
        path_known = true;
    }
    return path_known ? refusal(405, "this address takes another method") : refusal(404, "nothing is served at this address");
}

}  // namespace studio
