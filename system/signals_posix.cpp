#include "system/signals.h"

#include <pthread.h>
#include <signal.h>

namespace os {
namespace {

sigset_t ending_signals() {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    return ending;
}

}  // namespace

void ignore_broken_pipes() { ::signal(SIGPIPE, SIG_IGN); }

end_requests::end_requests() {
    // Blocked here, so every thread started from now on inherits them blocked; only the taker
    // waits for them.
    const sigset_t ending = ending_signals();
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
}

void end_requests::on_request(std::function<void()> act) {
    taker_ = std::thread([act = std::move(act)] {
        const sigset_t ending = ending_signals();
        int signal = 0;
        sigwait(&ending, &signal);
        act();
    });
}

void end_requests::finish() {
    if (!taker_.joinable()) return;
    // A request of our own wakes it when none came; one that came already is taken once.
    pthread_kill(taker_.native_handle(), SIGTERM);
    taker_.join();
}

}  // namespace os
