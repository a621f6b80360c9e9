#include "studio/routes.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "edit/edit.h"
#include "edit/edit_forms.h"
#include "files/whole_files.h"
#include "format/source_rules.h"
#include "format/text_panels.h"
#include "studio/admission.h"

namespace studio {

namespace {

constexpr std::size_t history_limit = std::size_t{256} << 20;  // bytes of undo kept; the oldest go first

// An edit as the page names it, {"edit": "shift", "page": 1, "from": 100, "by": 20}: the fields
// are briefedit's arguments by name.
std::variant<edit::any_edit, std::string> edit_named(const std::string& body) {
    const auto j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("edit") || !j["edit"].is_string())
        return "the body is not a JSON object naming an edit, as {\"edit\": \"shift\", \"page\": 1, ...}";
    std::vector<std::string> words{j["edit"].get<std::string>()};
    const auto form = std::find_if(edit::forms.begin(), edit::forms.end(), [&](const auto& f) { return f.name == words[0]; });
    if (form != edit::forms.end()) {
        for (std::size_t k = 0; k < form->fields.size() && !form->fields[k].empty(); ++k) {
            const std::string_view field = form->fields[k];
            const auto value = j.find(field);
            // A time may come as typed, "2s", which the edit's reading turns into ticks.
            const bool typed_time = form->times[k] && value != j.end() && value->is_string();
            if (value == j.end() || !(value->is_number_integer() || typed_time))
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

// An edit waits for a save that plays: "the source has an error at m.b:52:5; mend it to edit
// here".
std::string mend_first(const std::string& problem) {
    const std::size_t error = problem.find(": error: ");
    if (error != std::string::npos) return "the source has an error at " + problem.substr(0, error) + "; mend it to edit here";
    return "the latest save does not play (" + problem + "); mend it to edit here";
}

void get_page(session& s, const httplib::Request& req, httplib::Response& res) {
    if (req.has_param("token"))
        res.set_header("Set-Cookie", std::string(cookie_name) + "=" + s.token + "; HttpOnly; SameSite=Strict; Path=/");
    s.shown.look([&](const shown& now) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(now.briefing.page, "text/html; charset=utf-8");
    });
}

void get_timeline(session& s, const httplib::Request& req, httplib::Response& res) {
    s.shown.look([&](const shown& now) {
        res.set_header("ETag", now.briefing.etag);
        res.set_header("Cache-Control", "no-cache");
        if (req.get_header_value("If-None-Match") == now.briefing.etag) {
            res.status = 304;
            return;
        }
        res.set_content(now.briefing.timeline_json, "application/json");
    });
}

// What the page offers to insert: the command table's keywords with their argument counts.
std::string command_table() {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& c : format::commands)
        if (!c.keyword.empty()) out.push_back({std::string(c.keyword), c.arguments});
    return out.dump();
}

std::string data_of(const shown& now, bool edits) {
    nlohmann::ordered_json diagnostics = now.diagnostics;
    // A source line may hold bytes that are not UTF-8: they are replaced, never refused.
    const std::string told = diagnostics.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return "{\"version\": " + std::to_string(now.version) + ", \"etag\": " + nlohmann::json(now.briefing.etag).dump() +
           ", \"edits\": " + (edits ? "true" : "false") + ", \"commands\": " + command_table() +
           ", \"words\": " + (now.briefing.words.empty() ? "null" : now.briefing.words) +
           ", \"diagnostics\": " + told +
           ", \"briefing\": " + now.briefing.data + "}";
}

void get_data(session& s, const httplib::Request&, httplib::Response& res) {
    s.shown.look([&](const shown& now) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(data_of(now, s.options.edits), "application/json");
    });
}

void get_events(session& s, const httplib::Request&, httplib::Response& res) { s.streams.answer(res, s.shown); }

// The bytes the page's edit starts from: those of the save it shows, when it shows the
// latest (its If-Match is the ETag of the /timeline.json served now).
std::optional<std::string> shown_source(const session& s, const httplib::Request& req, httplib::Response& res) {
    if (!s.options.edits) {
        refuse(res, 400, "a briefing file is played; only a source (.b) is edited");
        return std::nullopt;
    }
    if (!req.has_header("If-Match")) {
        refuse(res, 428, "an edit needs If-Match: the ETag of the /timeline.json the page shows");
        return std::nullopt;
    }
    return s.shown.look([&](const shown& now) -> std::optional<std::string> {
        if (req.get_header_value("If-Match") != now.briefing.etag) {
            refuse(res, 412,
                   "the source was saved since the page was shown; nothing was written: the page shows that save now, "
                   "make the edit there again");
            return std::nullopt;
        }
        if (!now.problem.empty()) {
            refuse(res, 409, mend_first(now.problem).c_str());
            return std::nullopt;
        }
        return now.briefing.source;
    });
}

// The edits recorded stand on what the file holds, or the file was changed outside the studio
// (an editor, another program) and undoing them would undo that too: then they go.
bool history_holds(edit_history& history, const std::string& source) {
    if (history.steps.empty()) return true;
    const std::string& left = history.made == 0 ? history.steps.front().before : history.steps[history.made - 1].after;
    if (left == source) return true;
    history = {};
    return false;
}

constexpr std::string_view changed_outside = "the file was changed outside the studio; its undo history is cleared";

// Writes `bytes` over the file while it still holds `expected`: a save made meanwhile is
// never overwritten, and said so by `why_not`. Answers with the ETag of what was written.
bool write_back(session& s, httplib::Response& res, const std::string& bytes, const std::string& expected,
                std::string_view why_not) {
    const auto written = files::write_replacing_file_holding(s.path, bytes, expected);
    if (!written) {
        refuse(res, 412, std::string(why_not).c_str());
        return false;
    }
    if (written->status != files::write_status::done) {
        const std::string why = std::string("cannot write the source: ") + std::strerror(written->error);
        refuse(res, 500, why.c_str());
        return false;
    }
    take(s, read_now(s));
    s.shown.look([&](const shown& now) {
        res.set_header("ETag", now.briefing.etag);
        res.set_content(nlohmann::json{{"etag", now.briefing.etag}}.dump(), "application/json");
    });
    return true;
}

void post_edit(session& s, const httplib::Request& req, httplib::Response& res) {
    auto change = edit_named(req.body);
    if (const auto* why = std::get_if<std::string>(&change)) return refuse(res, 400, why->c_str());
    const auto history = s.history.hold();
    const auto before = shown_source(s, req, res);
    if (!before) return;
    auto result = edit::apply(*before, std::get<edit::any_edit>(change));
    if (const auto* why = std::get_if<edit::refusal>(&result)) return refuse(res, 400, told(*why, s.options.title).c_str());
    std::string after = std::move(std::get<edit::edited>(result).source);
    history_holds(*history, *before);
    if (!write_back(s, res, after, *before,
                    "the file was changed outside the studio as the edit was made; nothing was written: the page "
                    "shows that save now, make the edit there again"))
        return;
    record(*history, {*before, std::move(after)}, history_limit);
}

// Undo writes back the bytes before the latest edit made here, redo the bytes after the one
// undone last; each only while the file holds what that step left.
void step_through(session& s, const httplib::Request& req, httplib::Response& res, bool back) {
    const auto history = s.history.hold();
    const auto source = shown_source(s, req, res);
    if (!source) return;
    if (!history_holds(*history, *source)) return refuse(res, 409, std::string(changed_outside).c_str());
    if (back ? history->made == 0 : history->made == history->steps.size())
        return refuse(res, 400, back ? "nothing to undo: no edit was made in this studio" : "nothing to redo");
    const auto& [before, after] = history->steps[back ? history->made - 1 : history->made];
    if (!(back ? write_back(s, res, before, after, changed_outside) : write_back(s, res, after, before, changed_outside))) {
        *history = {};
        return;
    }
    back ? --history->made : ++history->made;
}
void post_undo(session& s, const httplib::Request& req, httplib::Response& res) { step_through(s, req, res, true); }
void post_redo(session& s, const httplib::Request& req, httplib::Response& res) { step_through(s, req, res, false); }

// Where a tag's or a text's words, in source form, break into lines: {"text", "kind" ("map"
// or "text"), "slot" ("header" or "main"; none for a tag)} gives {"columns", "lines",
// "broken": [[characters, highlight as 0s and 1s]]}: the panel's size and its lines.
void post_layout(session& s, const httplib::Request& req, httplib::Response& res) {
    const auto j = nlohmann::json::parse(req.body, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("text") || !j["text"].is_string())
        return refuse(res, 400, "the body is not a JSON object with a \"text\"");
    bool highlighted = false;
    const format::text chars = format::caret_pass(j["text"].get<std::string>(), highlighted);
    std::optional<format::panel> at;
    if (j.contains("slot")) {
        const auto kind = j.value("kind", "") == "map" ? format::page_kind::map : format::page_kind::text;
        const auto slot = j.value("slot", "") == "header" ? format::text_slot::header : format::text_slot::main;
        at = s.shown.look([&](const shown& now) { return now.briefing.panels[format::panel_index(kind, slot)]; });
    }
    nlohmann::json broken = nlohmann::json::array();
    const auto lines = at ? format::lines_in(*at, chars.chars) : std::vector<format::panel_line>{{0, chars.chars.size()}};
    for (const auto& line : lines) {
        std::string lit = chars.highlight.substr(line.begin, line.length);
        for (char& c : lit) c = c ? '1' : '0';
        broken.push_back({chars.chars.substr(line.begin, line.length), lit});
    }
    res.set_content(nlohmann::json{{"columns", at ? at->columns : 0}, {"lines", at ? at->lines : 0}, {"broken", broken}}
                        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json");
}

enum class method { get, post };

struct route_entry {
    method verb;
    const char* path;
    void (*answer)(session&, const httplib::Request&, httplib::Response&);
};

constexpr auto routes = std::to_array<route_entry>({
    {method::get, "/", get_page},
    {method::get, "/timeline.json", get_timeline},
    {method::get, "/page.json", get_data},
    {method::get, "/events", get_events},
    {method::post, "/edit", post_edit},
    {method::post, "/undo", post_undo},
    {method::post, "/redo", post_redo},
    {method::post, "/layout", post_layout},
});

}  // namespace

void route(httplib::Server& server, session& s) {
    for (const route_entry& r : routes) {
        const auto answer = [&s, r](const httplib::Request& req, httplib::Response& res) { r.answer(s, req, res); };
        switch (r.verb) {
            case method::get: server.Get(r.path, answer); break;
            case method::post: server.Post(r.path, answer); break;
        }
    }
    server.set_pre_routing_handler([&s](const httplib::Request& req, httplib::Response& res) {
        return admitted(req, res, s.token, s.host) ? httplib::Server::HandlerResponse::Unhandled
                                                   : httplib::Server::HandlerResponse::Handled;
    });
}

}  // namespace studio
