// An HTTP server on 127.0.0.1 whose every answer is a 200 with a body that never ends: it
// writes as fast as the client takes the bytes until the client goes away, the server is
// destroyed, or its lifetime runs out. It runs on threads of its own (plain sockets, no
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

class EndlessHttpServer {
public:
    explicit EndlessHttpServer(std::chrono::seconds lifetime = std::chrono::seconds(60))
        : deadline_(std::chrono::steady_clock::now() + lifetime) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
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
    // Body bytes the clients have taken, all requests together.
    std::int64_t sent() const { return sent_; }

private:
    bool running() const { return !stop_ && std::chrono::steady_clock::now() < deadline_; }

    // Waits for `events` on `fd` a little at a time, so that a stop is seen soon.
    bool await(int fd, short events) const {
        while (running()) {
            pollfd entry{fd, events, 0};
            const int ready = ::poll(&entry, 1, 20);
            if (ready > 0) return (entry.revents & events) != 0;
            if (ready < 0) return false;
        }
        return false;
    }

    void acceptLoop() {
        while (await(listener_, POLLIN)) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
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
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
        if (::send(fd, head.data(), head.size(), MSG_NOSIGNAL) < 0) return;
        const std::string body(64 * 1024, ' ');
        while (await(fd, POLLOUT)) {
            const ssize_t written = ::send(fd, body.data(), body.size(), MSG_NOSIGNAL);
            if (written < 0) return;
            sent_ += written;
        }
    }

    const std::chrono::steady_clock::time_point deadline_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::atomic<std::int64_t> sent_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
};

}  // namespace lumograph::testing
