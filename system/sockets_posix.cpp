/*
 * Runs loopback TCP over non-blocking sockets and turns what each system call did into the few
 * answers a caller acts on. Listener, connections and a waker's handle go into one wait_for, and
 * whatever it marks ready is then accepted, read or written. A call that finds nothing to do says
 * so at once, and the socket can go back into the wait. wake() ends that wait from another thread
 * by writing to a pipe, which stays readable until drained() empties it.
 */
#include "system/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace os {

namespace {

int fd_of(socket_handle s) { return static_cast<int>(s); }

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Called right after the system call, while errno is still that call's own. A count of 0 from recv
// means the other end has closed; an empty buffer gives 0 too and would be told as over, so
// receive and send_some need at least one byte.
moved moved_by(ssize_t n) {
    if (n > 0) return {static_cast<std::size_t>(n), false, false};
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {0, true, false};
    return {0, false, true};
}

}  // namespace

listening listen_on_loopback(int port, std::error_code& error) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = {errno, std::generic_category()};
        return {};
    }
    const int yes = 1;
    // Lets a restarted program bind its port again while old connections linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = loopback(port);
    socklen_t size = sizeof address;
    // getsockname writes the bound address back, so that for port 0 the port the system picked is
    // returned.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, SOMAXCONN) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // Taken before close, which may set errno itself.
        error = {errno, std::generic_category()};
        close(fd);
        return {};
    }
    error.clear();
    return {fd, ntohs(address.sin_port)};
}

socket_handle connect_on_loopback(int port, std::error_code& error) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    // Made non-blocking only after connect, which so finishes or fails here instead of answering
    // EINPROGRESS.
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        error = {errno, std::generic_category()};
        if (fd >= 0) close(fd);
        return no_socket;
    }
    error.clear();
    return fd;
}

socket_handle accept_connection(socket_handle listener, bool& out_of_handles) {
    int fd;
    do fd = accept4(fd_of(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    // These errors tell that descriptors or memory ran out. When no connection waits, EAGAIN
    // leaves this false.
    out_of_handles = fd < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM);
    if (fd < 0) return no_socket;
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return fd;
}

moved receive(socket_handle s, std::span<char> into) {
    ssize_t n;
    do n = recv(fd_of(s), into.data(), into.size(), 0);
    while (n < 0 && errno == EINTR);
    return moved_by(n);
}

moved send_some(socket_handle s, std::string_view bytes) {
    ssize_t n;
    // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE, told as over, instead of
    // raising SIGPIPE.
    do n = send(fd_of(s), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return moved_by(n);
}

void stop_writing(socket_handle s) { shutdown(fd_of(s), SHUT_WR); }
void close_socket(socket_handle s) { close(fd_of(s)); }

std::error_code wait_for(std::span<waiting> on, std::chrono::milliseconds longest) {
    std::vector<pollfd> fds;
    fds.reserve(on.size());
    for (const waiting& w : on)
        fds.push_back({fd_of(w.handle), static_cast<short>((w.to_read ? POLLIN : 0) | (w.to_write ? POLLOUT : 0)), 0});
    // A signal is no error here: revents started at 0, so nothing is marked ready and the caller
    // can wait again.
    if (poll(fds.data(), fds.size(), static_cast<int>(longest.count())) < 0 && errno != EINTR)
        return {errno, std::generic_category()};
    for (std::size_t k = 0; k < on.size(); ++k) {
        on[k].readable = fds[k].revents & (POLLIN | POLLHUP | POLLERR);
        on[k].writable = fds[k].revents & (POLLOUT | POLLERR);
    }
    return {};
}

waker::waker() {
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "no pipe to wake on");
    read_end_ = ends[0];
    write_end_ = ends[1];
}

waker::~waker() {
    close(fd_of(read_end_));
    close(fd_of(write_end_));
}

void waker::wake() {
    const char one = 1;
    (void)!write(fd_of(write_end_), &one, 1);  // a full pipe wakes the waiting all the same
}

void waker::drained() {
    char bytes[256];
    // The read end never blocks, so this ends once the pipe is empty: 300 wakes take reads of 256
    // and 44, then one that fails.
    while (read(fd_of(read_end_), bytes, sizeof bytes) > 0) {
    }
}

}  // namespace os
