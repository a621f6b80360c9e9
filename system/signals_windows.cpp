// On Windows the requests to end are the console's: Ctrl+C, Ctrl+Break, the console closed. The
// system calls a handler for them on a thread of its own; the handler hands them to the taker.
#include "system/signals.h"

#include <windows.h>

#include <utility>

namespace os {
namespace {

HANDLE requested = nullptr;  // set by a request, or by finish()
HANDLE acted = nullptr;      // set once the taker has run its act

BOOL WINAPI on_control(DWORD kind) {
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT && kind != CTRL_CLOSE_EVENT) return FALSE;
    SetEvent(requested);
    // The process ends as this returns from closing the console: the act is waited for first.
    if (kind == CTRL_CLOSE_EVENT) WaitForSingleObject(acted, 5000);
    return TRUE;
}

}  // namespace

// Windows has no signal for a reader gone: such a write fails as a write already.
void ignore_broken_pipes() {}

end_requests::end_requests() {
    requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    acted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_control, TRUE);
}

void end_requests::on_request(std::function<void()> act) {
    taker_ = std::thread([act = std::move(act)] {
        WaitForSingleObject(requested, INFINITE);
        act();
        SetEvent(acted);
    });
}

void end_requests::finish() {
    if (taker_.joinable()) {
        SetEvent(requested);
        taker_.join();
    }
    if (requested == nullptr) return;
    SetConsoleCtrlHandler(on_control, FALSE);
    CloseHandle(std::exchange(requested, nullptr));
    CloseHandle(std::exchange(acted, nullptr));
}

}  // namespace os
