// Connections on the loopback that never block: a listener at 127.0.0.1, the connections it
// takes, and one wait for whichever of them is ready, which another thread can cut short.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>

namespace os {

using socket_handle = std::intptr_t;
constexpr socket_handle no_socket = -1;

// Listens at 127.0.0.1:`port`, or at a free port for 0; the port listened at, or the error.
struct listening {
    socket_handle handle = no_socket;
    int port = 0;
};
listening listen_on_loopback(int port, std::error_code& error);

// A connection to 127.0.0.1:`port`, as a client makes one, that then never blocks; `no_socket`
// with the error when none is made.
socket_handle connect_on_loopback(int port, std::error_code& error);

// A connection waiting at the listener, sent each small write at once; `no_socket` when none
// waits, `out_of_handles` set when the process can take no more for now.
socket_handle accept_connection(socket_handle listener, bool& out_of_handles);

// What a read or a write of a connection did: `bytes` moved, or nothing for now, or the
// connection is over (closed by the other end, or failed).
struct moved {
    std::size_t bytes = 0;
    bool would_block = false;
    bool over = false;
};
moved receive(socket_handle s, std::span<char> into);
moved send_some(socket_handle s, std::string_view bytes);

// No more is written; what the other end sends can still be read.
void stop_writing(socket_handle s);
void close_socket(socket_handle s);

// What to wait for on one socket, and what it turned out to be.
struct waiting {
    socket_handle handle;
    bool to_read = false, to_write = false;
    bool readable = false, writable = false;  // readable also when the other end is gone
};

// Waits until one of `on` is ready or `longest` has passed. The system's error when it cannot
// wait at all.
std::error_code wait_for(std::span<waiting> on, std::chrono::milliseconds longest);

// A socket that any thread makes readable, to end another's wait_for early.
class waker {
public:
    waker();  // throws std::system_error when the system gives none
    ~waker();
    waker(const waker&) = delete;
    waker& operator=(const waker&) = delete;

    socket_handle handle() const { return read_end_; }
    void wake();     // from any thread
    void drained();  // by the thread that waits, once it has seen it readable

private:
    socket_handle read_end_ = no_socket, write_end_ = no_socket;
};

}  // namespace os
