// What the system tells a process from outside: a reader gone from a pipe, a request to end.
#pragma once

#include <functional>
#include <thread>

namespace os {

// A write to a pipe or socket whose reader is gone fails as a write, instead of ending the
// process.
void ignore_broken_pipes();

// Requests to end the process (Ctrl-C, SIGTERM), taken by a thread of its own rather than by
// whichever thread they fall on. Made before the process starts any other thread: the threads
// started after it leave the requests to it.
class end_requests {
public:
    end_requests();
    ~end_requests() { finish(); }
    end_requests(const end_requests&) = delete;
    end_requests& operator=(const end_requests&) = delete;

    // Starts the thread that runs `act` once, at the first request.
    void on_request(std::function<void()> act);
    // Runs `act` now if no request came yet (on that thread, as a request would), and waits
    // for it to end.
    void finish();

private:
    std::thread taker_;
};

}  // namespace os
