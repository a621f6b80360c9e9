// drevolt-lsp: the language server for briefing sources, speaking the Language Server Protocol
// over standard input and output. A thread reads the input while the server works, so that a
// $/cancelRequest sent behind a request can still reach it.
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <string_view>
#include <thread>

#include "lsp/message_reader.h"
#include "lsp/server.h"
#include "project_info.h"
#include "system/signals.h"

namespace {

constexpr std::string_view usage = "Usage: drevolt-lsp [--stdio]\n";

constexpr std::string_view help =
    "The language server for briefing sources (.b): an editor starts it and speaks the Language\n"
    "Server Protocol with it over standard input and output. It gives drevolt's diagnostics as\n"
    "the source is typed, what each number names, the outline, completion and quick fixes,\n"
    "and briefplay's studio in the browser on the text as it stands (briefing.openStudio).\n"
    "\n"
    "      --stdio    talk over standard input and output (the only way; editors may say it)\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 after the editor's shutdown and exit; 1 an exit or the end of the input\n"
    "without a shutdown before it, an output that cannot be written, or a bad option.\n";

// The frames read so far, handed from the reading thread to the server's; `woken` when an
// analysis became ready to publish.
struct inbox {
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<lsp::frame> frames;
    bool ended = false;
    bool woken = false;
};

void read_input(inbox& in) {
    lsp::message_reader reader;
    std::string buffer(1 << 16, '\0');
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        std::vector<lsp::frame> frames;
        if (got > 0) frames = reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        const std::lock_guard hold(in.lock);
        for (auto& f : frames) in.frames.push_back(std::move(f));
        if (got <= 0) in.ended = true;
        in.arrived.notify_one();
        if (got <= 0) return;
    }
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

int serve() {
    os::ignore_broken_pipes();  // an editor gone is a failed write, not a signal
    // Never destroyed: the threads still reading or analysing when the process ends use it.
    static inbox& in = *new inbox;
    std::thread(read_input, std::ref(in)).detach();
    lsp::server server({.wake = [] {
        const std::lock_guard hold(in.lock);
        in.woken = true;
        in.arrived.notify_one();
    }});
    for (;;) {
        std::vector<lsp::frame> batch;
        bool ended = false;
        {
            std::unique_lock hold(in.lock);
            in.arrived.wait(hold, [&] { return !in.frames.empty() || in.ended || in.woken; });
            batch.swap(in.frames);
            ended = in.ended;
            in.woken = false;
        }
        const lsp::replies replies = server.handle(batch);
        for (const auto& note : replies.notes) write_all(STDERR_FILENO, "drevolt-lsp: " + note + "\n");
        for (const auto& body : replies.bodies)
            if (!write_all(STDOUT_FILENO, lsp::framed(body))) {
                write_all(STDERR_FILENO, "drevolt-lsp: cannot write to standard output\n");
                return 1;
            }
        if (const auto status = server.exit_status()) return *status;
        if (ended) return server.status_at_end();
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        if (arg == "--help") {
            std::cout << usage << '\n' << help;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "drevolt-lsp " << project::version << '\n';
            return 0;
        }
        if (arg != "--stdio") {
            std::cerr << "drevolt-lsp: unknown option '" << arg << "'\n" << usage;
            return 1;
        }
    }
    // The reading thread may still wait on the input: the process ends without waiting for it.
    std::_Exit(serve());
}
