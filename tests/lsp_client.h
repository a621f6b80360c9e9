// A scripted editor: drevolt-lsp as a process on pipes, spoken to as an editor speaks to it.
// Every wait is bounded, so a server that hangs fails the test instead of stalling it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/message_reader.h"

namespace lsp_test {

using json = nlohmann::json;

// `text` with the protocol's text edits applied, as an editor applies them: each range is of
// the text before any of them, so the last goes first.
inline std::string applied(const std::string& text, const json& edits) {
    lsp::document d(text);
    for (auto e = edits.rbegin(); e != edits.rend(); ++e) {
        const json& r = (*e)["range"];
        d.replace({{r["start"]["line"], r["start"]["character"]}, {r["end"]["line"], r["end"]["character"]}},
                  (*e)["newText"].get<std::string>());
    }
    return d.text();
}

class client {
public:
    explicit client(const std::string& program) {
        int in[2], out[2], err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        to_ = in[1];
        from_ = out[0];
        errors_ = err[0];
        fcntl(errors_, F_SETFL, O_NONBLOCK);
        signal(SIGPIPE, SIG_IGN);
    }
    ~client() {
        if (to_ >= 0) close(to_);
        if (child_ > 0 && !status_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        for (const int fd : {from_, errors_})
            if (fd >= 0) close(fd);
    }

    // Bytes as they are, in one write.
    void send_raw(const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t put = ::write(to_, bytes.data() + at, bytes.size() - at);
            if (put <= 0) return;
            at += static_cast<std::size_t>(put);
        }
    }
    void send(const json& m) { send_raw(lsp::framed(m.dump())); }
    void request(int id, const std::string& method, const json& params) {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    }
    void notify(const std::string& method, const json& params) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    void close_input() {
        close(to_);
        to_ = -1;
    }

    // The next message from the server, or nothing within the time.
    std::optional<json> next(std::chrono::milliseconds within = std::chrono::seconds(20)) {
        const auto until = std::chrono::steady_clock::now() + within;
        while (pending_.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || from_ < 0) return std::nullopt;
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char chunk[65536];
            const ssize_t got = ::read(from_, chunk, sizeof chunk);
            if (got <= 0) {
                close(from_);
                from_ = -1;
                return std::nullopt;
            }
            for (auto& f : reader_.feed(std::string_view(chunk, static_cast<std::size_t>(got)))) pending_.push_back(f.body);
        }
        const std::string body = pending_.front();
        pending_.erase(pending_.begin());
        return json::parse(body);
    }
    // The answer to request `id`; the notifications before it are kept in `notifications`.
    json answer(const json& id) {
        while (const auto m = next()) {
            if (m->contains("id") && (*m)["id"] == id && !m->contains("method")) return *m;
            notifications.push_back(*m);
        }
        return {{"error", "no answer"}};
    }
    // The next diagnostics published for `uri`.
    json diagnostics(const std::string& uri) {
        for (auto k = notifications.begin(); k != notifications.end(); ++k)
            if (is_diagnostics(*k, uri)) {
                const json found = (*k)["params"];
                notifications.erase(k);
                return found;
            }
        while (const auto m = next()) {
            if (is_diagnostics(*m, uri)) return (*m)["params"];
            notifications.push_back(*m);
        }
        return {{"error", "no diagnostics"}};
    }
    // The exit status once the process ends, within the time; -1 when it does not.
    int status(std::chrono::milliseconds within = std::chrono::seconds(20)) {
        const auto until = std::chrono::steady_clock::now() + within;
        while (!status_ && std::chrono::steady_clock::now() < until) {
            int s = 0;
            if (waitpid(child_, &s, WNOHANG) == child_) {
                status_ = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
                break;
            }
            usleep(2000);
        }
        return status_.value_or(-1);
    }
    std::string standard_error() {
        std::string all;
        char chunk[4096];
        for (ssize_t got; (got = ::read(errors_, chunk, sizeof chunk)) > 0;) all.append(chunk, static_cast<std::size_t>(got));
        return all;
    }

    // Initialize and initialized, as every editor begins, saying what the editor can do.
    json start(const json& capabilities = json::object()) {
        request(0, "initialize", {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", capabilities}});
        const json reply = answer(0);
        notify("initialized", json::object());
        return reply;
    }
    void open(const std::string& uri, const std::string& text, int version = 1) {
        notify("textDocument/didOpen",
               {{"textDocument", {{"uri", uri}, {"languageId", "briefing"}, {"version", version}, {"text", text}}}});
    }

    std::vector<json> notifications;

private:
    pid_t child_ = -1;
    int to_ = -1, from_ = -1, errors_ = -1;
    std::optional<int> status_;
    lsp::message_reader reader_;
    std::vector<std::string> pending_;

    static bool is_diagnostics(const json& m, const std::string& uri) {
        return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"].value("uri", "") == uri;
    }
};

}  // namespace lsp_test
