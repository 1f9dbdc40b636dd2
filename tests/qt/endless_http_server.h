// An HTTP server on 127.0.0.1 whose every answer never ends, in one of four ways: a 200
// with a body written as fast as the client takes it, a head whose header lines never
// end, or either of them trickled one byte at a time. It writes until the client goes away,
// the server is destroyed or its lifetime runs out, and closes its end of a connection as
// soon as the client has closed its own. It runs on threads of its own (plain sockets, no
// Qt), so it keeps writing while the test's event loop is busy.
#pragma once

#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumograph::testing {

// A listening socket on 127.0.0.1 at a port the system picks, with `backlog`; -1 (and no
// port) when it cannot be made.
inline int listenOnLoopback(int backlog, std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

class EndlessHttpServer {
public:
    enum class Mode {
        endlessBody,      // "200 OK", then body bytes as fast as they are taken
        endlessHeaders,   // "200 OK", then header lines as fast as they are taken
        trickledBody,     // a whole head announcing 64 KiB, then one body byte per interval
        trickledHeaders,  // "200 OK", then one byte of a header line per interval
    };

    explicit EndlessHttpServer(std::chrono::seconds lifetime = std::chrono::seconds(60))
        : EndlessHttpServer(Mode::endlessBody, lifetime) {}

    explicit EndlessHttpServer(Mode mode, std::chrono::seconds lifetime = std::chrono::seconds(60),
                               std::chrono::milliseconds interval = std::chrono::milliseconds(1000))
        : mode_(mode), interval_(interval), deadline_(std::chrono::steady_clock::now() + lifetime) {
        listener_ = listenOnLoopback(8, port_);
        if (listener_ >= 0) acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~EndlessHttpServer() {
        stop_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        std::lock_guard lock(mutex_);
        for (std::thread& connection : connections_) connection.join();
        if (listener_ >= 0) ::close(listener_);
    }

    EndlessHttpServer(const EndlessHttpServer&) = delete;
    EndlessHttpServer& operator=(const EndlessHttpServer&) = delete;

    bool isListening() const { return port_ != 0; }
    QUrl url(const QString& path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
    }
    // Requests that got the start of an answer.
    int answered() const { return answered_; }
    // Bytes after the status line the clients have taken, all requests together.
    std::int64_t sent() const { return sent_; }
    // Connections whose client has not closed its end yet.
    int open() const { return open_; }

private:
    bool running() const { return !stop_ && std::chrono::steady_clock::now() < deadline_; }

    // Waits for `events` on `fd` a little at a time, so that a stop is seen soon; false
    // when the server stopped or its lifetime ran out first, or the connection broke.
    bool await(int fd, short events) const {
        while (running()) {
            pollfd entry{fd, static_cast<short>(events | POLLRDHUP), 0};
            const int ready = ::poll(&entry, 1, 20);
            if (ready > 0) return (entry.revents & (POLLERR | POLLHUP | POLLRDHUP)) == 0;
            if (ready < 0) return false;
        }
        return false;
    }

    // Whether the client closed its end (or broke the connection) within `wait`.
    bool clientLeft(int fd, std::chrono::milliseconds wait) const {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (running() && std::chrono::steady_clock::now() < until) {
            pollfd entry{fd, POLLIN | POLLRDHUP, 0};
            const int ready = ::poll(&entry, 1, 20);
            if (ready < 0) return true;
            if (ready == 0) continue;
            if ((entry.revents & (POLLERR | POLLHUP | POLLRDHUP)) != 0) return true;
            std::array<char, 256> ignored{};
            if (::recv(fd, ignored.data(), ignored.size(), MSG_DONTWAIT) <= 0) return true;
        }
        return !running();
    }

    void acceptLoop() {
        while (await(listener_, POLLIN)) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++open_;
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
                --open_;
            });
        }
    }

    bool write(int fd, const std::string& bytes) {
        if (!await(fd, POLLOUT)) return false;
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0) return false;
        sent_ += written;
        return true;
    }

    void serve(int fd) {
        std::string request;
        std::array<char, 4096> in{};
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (!await(fd, POLLIN)) return;
            const ssize_t got = ::recv(fd, in.data(), in.size(), 0);
            if (got <= 0) return;
            request.append(in.data(), static_cast<std::size_t>(got));
        }
        ++answered_;
        std::string head = "HTTP/1.1 200 OK\r\n";
        if (mode_ == Mode::endlessBody) head += "Content-Type: application/json\r\nConnection: close\r\n\r\n";
        if (mode_ == Mode::trickledBody) head += "Content-Type: application/json\r\nContent-Length: 65536\r\n\r\n";
        if (::send(fd, head.data(), head.size(), MSG_NOSIGNAL) < 0) return;
        switch (mode_) {
            case Mode::endlessBody: {
                const std::string body(64 * 1024, ' ');
                while (write(fd, body)) {
                }
                return;
            }
            case Mode::endlessHeaders: {
                std::string lines;
                for (int i = 0; i < 64; ++i) lines += "X-Padding: " + std::string(1000, 'a') + "\r\n";
                while (write(fd, lines)) {
                }
                return;
            }
            case Mode::trickledBody:
            case Mode::trickledHeaders: {
                const std::string line = mode_ == Mode::trickledBody ? " " : "X-Padding: aaaaaaaa\r\n";
                for (std::size_t at = 0; !clientLeft(fd, interval_); at = (at + 1) % line.size()) {
                    if (!write(fd, line.substr(at, 1))) return;
                }
                return;
            }
        }
    }

    const Mode mode_;
    const std::chrono::milliseconds interval_;
    const std::chrono::steady_clock::time_point deadline_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::atomic<int> open_{0};
    std::atomic<std::int64_t> sent_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
};

}  // namespace lumograph::testing
