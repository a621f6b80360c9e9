/*
 * Runs loopback TCP over Winsock, with sockets that no longer block once handed out and errors
 * turned into the few answers a caller acts on. Winsock is started by the two functions that
 * create sockets, so the calls that take a handle can count on it. One wait_for covers listener,
 * connections and waker. The waker is built from the functions above it: it listens, connects to
 * itself, accepts, and keeps the two ends.
 */
#include "system/sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <array>
#include <vector>

namespace os {

namespace {

SOCKET socket_of(socket_handle s) { return static_cast<SOCKET>(s); }

// Winsock is started once, before the first socket, and stays for the process.
void started() {
    // The initialiser of a local static runs once even when several threads arrive together; the
    // others wait until it is done.
    static const bool once = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)once;
}

// The error as the POSIX side names it where callers compare it (a port in use), else Windows'.
std::error_code last_error() {
    // Read before any other Winsock call, which could replace it; the callers likewise take the
    // error before they close the socket.
    const int error = WSAGetLastError();
    if (error == WSAEADDRINUSE) return std::make_error_code(std::errc::address_in_use);
    return {error, std::system_category()};
}

bool made_nonblocking(SOCKET s) {
    u_long yes = 1;
    return ioctlsocket(s, FIONBIO, &yes) == 0;
}

// Told apart by the return value first, since WSAGetLastError means something only after
// SOCKET_ERROR. 0 from recv is the other end closing; an empty buffer gives 0 as well, so there
// must be at least one byte to move.
moved moved_by(int n) {
    if (n > 0) return {static_cast<std::size_t>(n), false, false};
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return {0, true, false};
    return {0, false, true};
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

listening listen_on_loopback(int port, std::error_code& error) {
    started();
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        error = last_error();
        return {};
    }
    // No other program may bind the same port beside it, as Windows otherwise lets one.
    const BOOL yes = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
    sockaddr_in address = loopback(port);
    int size = sizeof address;
    // For port 0 bind picks a free port, and getsockname writes it into address, from where it is
    // returned in the host's byte order.
    if (!made_nonblocking(s) || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == SOCKET_ERROR ||
        listen(s, SOMAXCONN) == SOCKET_ERROR || getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == SOCKET_ERROR) {
        error = last_error();
        closesocket(s);
        return {};
    }
    error.clear();
    return {static_cast<socket_handle>(s), ntohs(address.sin_port)};
}

socket_handle connect_on_loopback(int port, std::error_code& error) {
    started();
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in address = loopback(port);
    // The socket still blocks during connect, so the result is known here; made non-blocking
    // first, connect would answer WSAEWOULDBLOCK.
    if (s == INVALID_SOCKET || connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR ||
        !made_nonblocking(s)) {
        error = last_error();
        if (s != INVALID_SOCKET) closesocket(s);
        return no_socket;
    }
    error.clear();
    return static_cast<socket_handle>(s);
}

socket_handle accept_connection(socket_handle listener, bool& out_of_handles) {
    const SOCKET s = accept(socket_of(listener), nullptr, nullptr);
    // With no connection waiting the error is WSAEWOULDBLOCK, which leaves this false.
    out_of_handles = s == INVALID_SOCKET && (WSAGetLastError() == WSAEMFILE || WSAGetLastError() == WSAENOBUFS);
    if (s == INVALID_SOCKET) return no_socket;
    // A connection that could block would hold up the one thread that waits for all of them, so it
    // is dropped instead.
    if (!made_nonblocking(s)) {
        closesocket(s);
        return no_socket;
    }
    // Without this, Nagle's algorithm could hold a small write back until earlier data is
    // acknowledged.
    const BOOL yes = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
    return static_cast<socket_handle>(s);
}

moved receive(socket_handle s, std::span<char> into) {
    return moved_by(recv(socket_of(s), into.data(), static_cast<int>(into.size()), 0));
}

moved send_some(socket_handle s, std::string_view bytes) {
    return moved_by(send(socket_of(s), bytes.data(), static_cast<int>(bytes.size()), 0));
}

void stop_writing(socket_handle s) { shutdown(socket_of(s), SD_SEND); }
void close_socket(socket_handle s) { closesocket(socket_of(s)); }

std::error_code wait_for(std::span<waiting> on, std::chrono::milliseconds longest) {
    std::vector<WSAPOLLFD> fds;
    fds.reserve(on.size());
    for (const waiting& w : on)
        fds.push_back({socket_of(w.handle), static_cast<SHORT>((w.to_read ? POLLRDNORM : 0) | (w.to_write ? POLLWRNORM : 0)), 0});
    if (WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), static_cast<INT>(longest.count())) == SOCKET_ERROR)
        return last_error();
    for (std::size_t k = 0; k < on.size(); ++k) {
        // POLLHUP and POLLERR come without being asked for. Counted as readable, they lead the
        // caller to receive, which then finds the connection over.
        on[k].readable = fds[k].revents & (POLLRDNORM | POLLHUP | POLLERR);
        on[k].writable = fds[k].revents & (POLLWRNORM | POLLERR);
    }
    return {};
}

// Windows has no pipe that its wait takes: the waker is a connection of its own on the loopback.
waker::waker() {
    std::error_code error;
    const listening l = listen_on_loopback(0, error);
    if (error) throw std::system_error(error, "no connection to wake on");
    // The system completes the connection from the listener's backlog before anyone accepts it, so
    // one thread can make both ends.
    const socket_handle writing = connect_on_loopback(l.port, error);
    std::array<waiting, 1> taken{{{l.handle, true}}};
    bool out_of_handles = false;
    // The listener does not block, so the connection is waited for, up to 5 seconds, before it is
    // accepted. A failure at any step leaves no_socket.
    const socket_handle reading = writing != no_socket && !wait_for(taken, std::chrono::milliseconds(5000)) && taken[0].readable
                                      ? accept_connection(l.handle, out_of_handles)
                                      : no_socket;
    // The accepted connection outlives its listener, which has no further use.
    close_socket(l.handle);
    if (reading == no_socket) {
        // The destructor does not run when the constructor throws, so the end already made is
        // closed here.
        if (writing != no_socket) close_socket(writing);
        // error is empty when connecting worked but waiting or accepting did not, so a refusal is
        // reported in its place.
        throw std::system_error(error ? error : std::make_error_code(std::errc::connection_refused), "no connection to wake on");
    }
    read_end_ = reading;
    write_end_ = writing;
}

waker::~waker() {
    close_socket(read_end_);
    close_socket(write_end_);
}

void waker::wake() {
    const char one = 1;
    send(socket_of(write_end_), &one, 1, 0);  // a full buffer wakes the waiting all the same
}

void waker::drained() {
    char bytes[256];
    // Ends when nothing is left, as accept_connection made this end non-blocking. A wake that
    // comes later makes it readable again for the next wait.
    while (recv(socket_of(read_end_), bytes, sizeof bytes, 0) > 0) {
    }
}

}  // namespace os
