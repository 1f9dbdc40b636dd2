// The bounded HTTP request: how replies are read, and that every way a server can
// misbehave ends within the request's bounds with its connection closed.
#include "net/http_fetch.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "qt/endless_http_server.h"
#include "qt/throwaway_certificate.h"
#include "qt/heap_peak.h"
#include "qt/open_sockets.h"
#include "qt/qt_test_support.h"

namespace lumograph::net {
namespace {

using namespace std::chrono_literals;
using lumograph::testing::waitUntil;
using Failure = HttpFetch::Failure;

// An HTTP server on 127.0.0.1 that answers each path with raw bytes, written in the given
// pieces a little apart, then closes the connection (unless `keepOpen`). It records the
// request heads it got.
class RawServer {
public:
    struct Answer {
        std::vector<QByteArray> pieces;
        bool keepOpen = false;
    };

    RawServer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path)); }
    quint16 port() const { return server_.serverPort(); }
    void set(const QString& path, Answer answer) { answers_[path] = std::move(answer); }
    std::vector<QByteArray> heads;

private:
    void serve(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        heads.push_back(buffer.left(end));
        const QString path = QString::fromLatin1(buffer.split(' ').value(1).split('?').value(0));
        buffers_.erase(socket);
        const auto found = answers_.find(path);
        const Answer answer = found == answers_.end() ? Answer{{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}} : found->second;
        for (std::size_t i = 0; i < answer.pieces.size(); ++i) {
            QTimer::singleShot(static_cast<int>(20 * i), socket, [socket, piece = answer.pieces[i]] { socket->write(piece); });
        }
        if (!answer.keepOpen) {
            QTimer::singleShot(static_cast<int>(20 * answer.pieces.size()), socket, [socket] { socket->disconnectFromHost(); });
        }
    }

    QTcpServer server_;
    std::map<QString, Answer> answers_;
    std::map<QTcpSocket*, QByteArray> buffers_;
};

// A listener on [::1] whose queue is full: the system drops the first packet of every new
// connection to it, as a network that loses IPv6 does, and a connection never completes.
class DeadListener {
public:
    explicit DeadListener(quint16 port) {
        fd_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(port);
        const auto* at = reinterpret_cast<const sockaddr*>(&address);
        if (fd_ < 0 || ::bind(fd_, at, sizeof address) != 0 || ::listen(fd_, 0) != 0) return;
        // Connections that are never taken, until one no longer completes.
        for (int i = 0; i < 8 && !dead_; ++i) {
            const int client = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            clients_.push_back(client);
            ::connect(client, at, sizeof address);
            pollfd entry{client, POLLOUT, 0};
            dead_ = ::poll(&entry, 1, 300) == 0;
        }
    }
    ~DeadListener() {
        for (const int client : clients_) ::close(client);
        if (fd_ >= 0) ::close(fd_);
    }
    DeadListener(const DeadListener&) = delete;
    DeadListener& operator=(const DeadListener&) = delete;

    bool dead() const { return dead_; }

private:
    int fd_ = -1;
    bool dead_ = false;
    std::vector<int> clients_;
};

// A server on 127.0.0.1 that answers with a chunked body whose framing never ends: chunks
// of one byte each, under size lines as long as they can be, written as fast as they are
// taken, until the client goes away. It runs on a thread of its own.
class EndlessFramingServer {
public:
    explicit EndlessFramingServer(QByteArray chunk) : chunk_(std::move(chunk)) {
        listener_ = lumograph::testing::listenOnLoopback(4, port_);
        if (listener_ >= 0) thread_ = std::thread([this] { serve(); });
    }
    ~EndlessFramingServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    EndlessFramingServer(const EndlessFramingServer&) = delete;
    EndlessFramingServer& operator=(const EndlessFramingServer&) = delete;

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port_)); }
    std::int64_t sent() const { return sent_; }
    bool done() const { return done_; }

private:
    bool wait(int fd, short events) const {
        while (!stop_) {
            pollfd entry{fd, static_cast<short>(events | POLLRDHUP), 0};
            const int ready = ::poll(&entry, 1, 20);
            if (ready > 0) return (entry.revents & (POLLERR | POLLHUP | POLLRDHUP)) == 0;
            if (ready < 0) return false;
        }
        return false;
    }

    void serve() {
        if (!wait(listener_, POLLIN)) return;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        std::array<char, 4096> in{};
        std::string request;
        while (request.find("\r\n\r\n") == std::string::npos && wait(fd, POLLIN)) {
            const ssize_t got = ::recv(fd, in.data(), in.size(), 0);
            if (got <= 0) break;
            request.append(in.data(), static_cast<std::size_t>(got));
        }
        const QByteArray head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        QByteArray out = head;
        while (out.size() < 64 * 1024) out += chunk_;
        ::send(fd, head.constData(), static_cast<std::size_t>(head.size()), MSG_NOSIGNAL);
        out.remove(0, head.size());
        while (wait(fd, POLLOUT)) {
            const ssize_t written = ::send(fd, out.constData(), static_cast<std::size_t>(out.size()), MSG_NOSIGNAL);
            if (written < 0) break;
            sent_ += written;
        }
        ::close(fd);
        done_ = true;
    }

    QByteArray chunk_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::atomic<std::int64_t> sent_{0};
    std::thread thread_;
};

using Certificate = lumograph::testing::ThrowawayCertificate;

// A certificate of its own for `subjectAltName` ("IP:127.0.0.1", "DNS:...").
std::optional<Certificate> makeCertificate(const QString& subjectAltName) {
    return lumograph::testing::makeThrowawayCertificate(subjectAltName);
}

// An HTTPS server on 127.0.0.1 showing `certificate`, answering every request with "hello".
class TlsServer {
public:
    explicit TlsServer(const Certificate& certificate) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(certificate.certificate);
        config.setPrivateKey(certificate.key);
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(config);
        QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, &server_, [this] {
            while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection())) {
                QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QSslSocket::readyRead, socket, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
                    socket->disconnectFromHost();
                });
            }
        });
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    }

    QUrl url() const { return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server_.serverPort())); }

private:
    QSslServer server_;
};

struct Outcome {
    HttpFetch::Result result;
    QByteArray body;
    qint64 milliseconds = 0;
};

// Runs one request to its end (or `waitMs`) and returns what it gave.
std::optional<Outcome> fetch(const QUrl& url, const HttpFetch::Options& options, int waitMs = 10000) {
    HttpFetch request(url, options);
    Outcome outcome;
    bool done = false;
    int finishes = 0;
    QObject::connect(&request, &HttpFetch::received, [&](const QByteArray& piece) { outcome.body += piece; });
    QObject::connect(&request, &HttpFetch::finished, [&](const HttpFetch::Result& result) {
        outcome.result = result;
        done = true;
        ++finishes;
    });
    QElapsedTimer clock;
    clock.start();
    request.start();
    EXPECT_FALSE(done) << "finished from inside start()";
    if (!waitUntil([&] { return done; }, waitMs)) return std::nullopt;
    outcome.milliseconds = clock.elapsed();
    lumograph::testing::spin(20);
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(request.isRunning());
    return outcome;
}

HttpFetch::Options quick() {
    HttpFetch::Options options;
    options.totalTimeout = 5s;
    options.idleTimeout = 5s;
    return options;
}

// Every way a well-formed reply may carry its body, and what a request reads from it.
TEST(HttpFetch, RepliesAndTheirBodies) {
    RawServer server;
    server.set("/sized", {{"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello", " world"}});
    server.set("/chunked", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", "lo\r\n6;x=1\r\n wor",
                             "ld\r\n0\r\nX-Trailer: 1\r\n\r\n"}});
    server.set("/to-close", {{"HTTP/1.0 200 OK\r\n\r\nhello", " world"}});
    server.set("/interim", {{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world"}});
    server.set("/empty", {{"HTTP/1.1 204 No Content\r\n\r\n"}, true});
    server.set("/error", {{"HTTP/1.1 500 Oops\r\nContent-Length: 11\r\nX-Name:  Value \r\n\r\nhello world"}});
    server.set("/moved", {{"HTTP/1.1 302 Found\r\nLocation: /sized\r\nContent-Length: 0\r\n\r\n"}});
    server.set("/cut", {{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello"}});
    server.set("/gibberish", {{"SSH-2.0-OpenSSH\r\n\r\n"}});
    server.set("/lengths", {{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!"}});
    // The last coding is the one that frames the body, whatever came before it.
    server.set("/two-codings", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n\r\n"
                                 "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"}, true});
    // A coding we did not ask for and cannot take off, whatever length comes with it; a
    // chunked body with a length is framed by its chunks.
    server.set("/coded", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 5\r\n\r\nhello"}, true});
    server.set("/chunked-sized", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n"
                                   "b\r\nhello world\r\n0\r\n\r\n"}, true});
    server.set("/bad-chunk", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"}, true});
    const struct {
        const char* path;
        std::optional<Failure> failure;
        int status;
        QByteArray body;
    } rows[] = {
        {"/sized", std::nullopt, 200, "hello world"},
        {"/chunked", std::nullopt, 200, "hello world"},
        {"/to-close", std::nullopt, 200, "hello world"},
        {"/interim", std::nullopt, 200, "hello world"},
        {"/empty", std::nullopt, 204, ""},
        {"/error", std::nullopt, 500, "hello world"},
        {"/moved", std::nullopt, 200, "hello world"},
        {"/missing", std::nullopt, 404, ""},
        {"/cut", Failure::unreachable, 200, "hello"},
        {"/gibberish", Failure::malformed, 0, ""},
        {"/lengths", Failure::malformed, 200, ""},
        {"/two-codings", std::nullopt, 200, "hello world"},
        {"/coded", Failure::malformed, 200, ""},
        {"/chunked-sized", std::nullopt, 200, "hello world"},
        {"/bad-chunk", Failure::malformed, 200, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const std::optional<Outcome> outcome = fetch(server.url(row.path), quick());
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->result.failure, row.failure);
        EXPECT_EQ(outcome->result.status, row.status);
        EXPECT_EQ(outcome->body, row.body);
        EXPECT_EQ(outcome->result.bodyBytes, row.body.size());
    }
    const std::optional<Outcome> error = fetch(server.url("/error"), quick());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->result.header("x-name"), QByteArray("Value"));
    const std::optional<Outcome> moved = fetch(server.url("/moved"), quick());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->result.url, server.url("/sized"));
}

// The request as it goes out: method, target with its query, our own Host and framing
// headers in place of any the caller gave, and the caller's others.
TEST(HttpFetch, RequestHead) {
    RawServer server;
    server.set("/path", {{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody"}});
    HttpFetch::Options options = quick();
    options.method = HttpFetch::Method::head;
    options.headers = {{"User-Agent", "Test/1"}, {"Host", "elsewhere"}, {"Connection", "keep-alive"}};
    const std::optional<Outcome> outcome = fetch(server.url("/path?a=1&b=%20"), options);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result.status, 200);
    EXPECT_EQ(outcome->body, "");
    ASSERT_EQ(server.heads.size(), 1u);
    const QByteArray head = server.heads[0];
    EXPECT_TRUE(head.startsWith("HEAD /path?a=1&b=%20 HTTP/1.1\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nHost: 127.0.0.1:")) << head.toStdString();
    EXPECT_FALSE(head.contains("elsewhere"));
    EXPECT_TRUE(head.contains("\r\nUser-Agent: Test/1"));
    EXPECT_TRUE(head.contains("\r\nAccept-Encoding: identity"));
    EXPECT_TRUE(head.contains("\r\nConnection: close"));
    EXPECT_FALSE(head.contains("keep-alive"));

    // No agent given: Qt's own goes, as before; a header that would break the request's
    // lines does not go at all.
    options.headers = {{"X-Bad", "a\r\nInjected: 1"}, {"X-Good", "b"}};
    ASSERT_TRUE(fetch(server.url("/path"), options));
    ASSERT_EQ(server.heads.size(), 2u);
    EXPECT_TRUE(server.heads[1].contains("\r\nUser-Agent: Mozilla/5.0")) << server.heads[1].toStdString();
    EXPECT_TRUE(server.heads[1].contains("\r\nX-Good: b"));
    EXPECT_FALSE(server.heads[1].contains("Injected"));
}

// Redirects follow the caller's rule (by default never from https down to http), and
// end after the most allowed, as a failure of their own.
TEST(HttpFetch, Redirects) {
    RawServer server;
    server.set("/loop", {{"HTTP/1.1 301 Moved\r\nLocation: /loop\r\n\r\n"}});
    server.set("/away", {{"HTTP/1.1 307 Moved\r\nLocation: http://example.com/\r\n\r\n"}});
    server.set("/ftp", {{"HTTP/1.1 307 Moved\r\nLocation: ftp://127.0.0.1/\r\n\r\n"}});
    HttpFetch::Options options = quick();
    options.maxRedirects = 3;
    options.followRedirect = [](const QUrl&, const QUrl& to) { return to.host() == QLatin1String("127.0.0.1"); };
    const struct {
        const char* path;
        Failure failure;
    } rows[] = {
        {"/loop", Failure::tooManyRedirects},
        {"/away", Failure::redirectRefused},
        {"/ftp", Failure::redirectRefused},
    };
    for (const auto& row : rows) {
        const std::optional<Outcome> outcome = fetch(server.url(row.path), options);
        ASSERT_TRUE(outcome) << row.path;
        EXPECT_EQ(outcome->result.failure, row.failure) << row.path;
    }
    EXPECT_EQ(std::count_if(server.heads.begin(), server.heads.end(),
                            [](const QByteArray& head) { return head.startsWith("GET /loop "); }),
              4);
}

// Heads and replies over their caps end the request at the cap, whatever the framing.
TEST(HttpFetch, CapsOnHeadAndReply) {
    RawServer server;
    server.set("/long-head", {{"HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(2000, 'a') + "\r\n\r\n"}, true});
    server.set("/long-body", {{"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + QByteArray(5000, 'b')}, true});
    server.set("/long-chunks", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1388\r\n" + QByteArray(5000, 'c')}, true});
    server.set("/long-chunk-line", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray(3000, '0')}, true});
    // One header line longer than any cap, never ended.
    server.set("/endless-line", {{"HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(1 << 20, 'a')}, true});
    HttpFetch::Options options = quick();
    options.maxHeadBytes = 1000;
    options.maxReplyBytes = 4000;
    for (const char* path : {"/long-head", "/long-body", "/long-chunks", "/endless-line"}) {
        const std::optional<Outcome> outcome = fetch(server.url(path), options);
        ASSERT_TRUE(outcome) << path;
        EXPECT_EQ(outcome->result.failure, Failure::tooLarge) << path;
        EXPECT_LE(outcome->body.size(), *options.maxReplyBytes) << path;
    }
    const std::optional<Outcome> chunkLine = fetch(server.url("/long-chunk-line"), options);
    ASSERT_TRUE(chunkLine);
    EXPECT_EQ(chunkLine->result.failure, Failure::malformed);

    // A chunked body within the cap is whole, however much framing it comes in; trailer
    // lines without end are held to the head's cap.
    QByteArray chunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 39; ++i) chunks += "64\r\n" + QByteArray(100, 'd') + "\r\n";
    server.set("/many-chunks", {{chunks + "0\r\n\r\n"}});
    server.set("/long-trailer", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX: " + QByteArray(3000, 't')}, true});
    const std::optional<Outcome> many = fetch(server.url("/many-chunks"), options);
    ASSERT_TRUE(many);
    EXPECT_FALSE(many->result.failure);
    EXPECT_EQ(many->body, QByteArray(3900, 'd'));
    const std::optional<Outcome> trailer = fetch(server.url("/long-trailer"), options);
    ASSERT_TRUE(trailer);
    EXPECT_EQ(trailer->result.failure, Failure::tooLarge);
}

// The body's own cap counts the body alone, however long the head, and hands on one byte
// past it before the request ends, whatever the framing.
TEST(HttpFetch, CapOnTheBodyAlone) {
    RawServer server;
    const QByteArray longHead = "HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(900, 'a') + "\r\n";
    server.set("/whole", {{longHead + "Content-Length: 4000\r\n\r\n" + QByteArray(4000, 'b')}});
    server.set("/sized", {{longHead + "Content-Length: 5000\r\n\r\n" + QByteArray(5000, 'b')}, true});
    server.set("/chunked", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1388\r\n", QByteArray(5000, 'c')}, true});
    server.set("/to-close", {{"HTTP/1.0 200 OK\r\n\r\n" + QByteArray(3000, 'd'), QByteArray(3000, 'd')}, true});
    HttpFetch::Options options = quick();
    options.maxHeadBytes = 1000;
    options.maxBodyBytes = 4000;
    const struct {
        const char* path;
        std::optional<Failure> failure;
        qsizetype body;
    } rows[] = {
        {"/whole", std::nullopt, 4000},
        {"/sized", Failure::tooLarge, 4001},
        {"/chunked", Failure::tooLarge, 4001},
        {"/to-close", Failure::tooLarge, 4001},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const std::optional<Outcome> outcome = fetch(server.url(row.path), options);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->result.failure, row.failure);
        EXPECT_EQ(outcome->body.size(), row.body);
        EXPECT_EQ(outcome->result.bodyBytes, row.body);
    }
}

// No server, an address that is not HTTP, and a server that never answers.
TEST(HttpFetch, NoAnswer) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const std::optional<Outcome> closed = fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), quick());
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->result.failure, Failure::unreachable);
    const std::optional<Outcome> notHttp = fetch(QUrl("ftp://127.0.0.1/"), quick());
    ASSERT_TRUE(notHttp);
    EXPECT_EQ(notHttp->result.failure, Failure::unreachable);
    // The same port on the IPv6 loopback, refused at once: the end still comes after
    // start() returned (fetch() checks), where a caller waiting for it can hear it.
    const std::optional<Outcome> refused = fetch(QUrl(QStringLiteral("http://[::1]:%1/").arg(port)), quick());
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->result.failure);

    RawServer server;
    server.set("/silent", {{}, true});
    HttpFetch::Options options = quick();
    options.idleTimeout = 300ms;
    const std::optional<Outcome> silent = fetch(server.url("/silent"), options);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->result.failure, Failure::timedOut);
}

// A server that never ends its reply, fast or a byte at a time, in the head or in the
// body: the request ends by its cap or by its total deadline, holds no more than the cap
// and a fixed margin meanwhile, gives back what it held, and leaves no connection open.
TEST(HttpFetch, EndlessRepliesEndInTimeAndCloseTheirConnection) {
    using Mode = lumograph::testing::EndlessHttpServer::Mode;
    const struct {
        Mode mode;
        Failure failure;
    } rows[] = {
        {Mode::endlessHeaders, Failure::tooLarge},
        {Mode::endlessBody, Failure::tooLarge},
        {Mode::trickledHeaders, Failure::timedOut},
        {Mode::trickledBody, Failure::timedOut},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        lumograph::testing::EndlessHttpServer server(row.mode, 30s, 100ms);
        ASSERT_TRUE(server.isListening());
        HttpFetch::Options options;
        options.totalTimeout = 1500ms;
        options.idleTimeout = 1000ms;
        options.maxReplyBytes = 256 * 1024;
        const int sockets = lumograph::testing::openSockets();
        const std::int64_t before = lumograph::testing::heapBytes();
        lumograph::testing::HeapPeak heap;
        const std::optional<Outcome> outcome = fetch(server.url(), options);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->result.failure, row.failure);
        EXPECT_LT(outcome->milliseconds, 3000);
        EXPECT_LT(heap.peakGrowth(), *options.maxReplyBytes + lumograph::testing::replyMargin);
        EXPECT_TRUE(waitUntil([&] { return server.open() == 0; }, 3000));
        EXPECT_TRUE(waitUntil([&] { return lumograph::testing::openSockets() == sockets; }, 3000));
        EXPECT_LT(lumograph::testing::heapBytes() - before, 1 << 20);
    }
}

// Aborted or destroyed while it runs, or destroyed from inside its own signals: nothing
// more is emitted and the connection closes.
TEST(HttpFetch, AbortAndDestroy) {
    lumograph::testing::EndlessHttpServer server(lumograph::testing::EndlessHttpServer::Mode::trickledBody, 30s, 50ms);
    enum class End { abort, destroy, destroyInReceived };
    for (const End end : {End::abort, End::destroy, End::destroyInReceived}) {
        SCOPED_TRACE(static_cast<int>(end));
        auto request = std::make_unique<HttpFetch>(server.url(), quick());
        const int answered = server.answered();
        int finishes = 0;
        int pieces = 0;
        QObject::connect(request.get(), &HttpFetch::finished, [&](const HttpFetch::Result&) { ++finishes; });
        QObject::connect(request.get(), &HttpFetch::received, [&](const QByteArray&) {
            ++pieces;
            if (end == End::destroyInReceived) request.reset();
        });
        request->start();
        ASSERT_TRUE(waitUntil([&] { return server.answered() > answered && server.open() > 0; }));
        if (end == End::destroyInReceived) {
            ASSERT_TRUE(waitUntil([&] { return request == nullptr; }));
        } else if (end == End::destroy) {
            request.reset();
        } else {
            request->abort();
        }
        EXPECT_TRUE(waitUntil([&] { return server.open() == 0; }, 3000));
        const int seen = pieces;
        lumograph::testing::spin(150);
        EXPECT_EQ(finishes, 0);
        EXPECT_EQ(pieces, seen);
    }

    // Destroyed from inside finished(): the slot returns into nothing of it.
    RawServer quickServer;
    quickServer.set("/", {{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
    auto request = std::make_unique<HttpFetch>(quickServer.url("/"), quick());
    QObject::connect(request.get(), &HttpFetch::finished, [&](const HttpFetch::Result&) { request.reset(); });
    request->start();
    EXPECT_TRUE(waitUntil([&] { return request == nullptr; }));
    lumograph::testing::spin(50);
}

// A chunked body whose framing never ends, in long size lines or in many of them, ends by
// the cap on its framing, having read little more than that.
TEST(HttpFetch, EndlessChunkFramingEndsAtTheCap) {
    for (const QByteArray& chunk : {"1;" + QByteArray(1000, 'e') + "\r\nx\r\n", QByteArray("000000000000001\r\nx\r\n")}) {
        SCOPED_TRACE(chunk.left(20).toStdString());
        EndlessFramingServer server(chunk);
        HttpFetch::Options options = quick();
        options.maxHeadBytes = 1000;
        options.maxBodyBytes = 4000;
        lumograph::testing::HeapPeak heap;
        const std::optional<Outcome> outcome = fetch(server.url(), options);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->result.failure, Failure::tooLarge);
        EXPECT_LT(outcome->milliseconds, 3000);
        EXPECT_LE(outcome->body.size(), 4000);
        EXPECT_TRUE(waitUntil([&] { return server.done(); }, 3000));
        // What the connection's buffers hold besides: far below what a request without
        // the cap reads meanwhile (hundreds of megabytes).
        EXPECT_LT(server.sent(), 16 << 20);
        EXPECT_LT(heap.peakGrowth(), lumograph::testing::replyMargin);
    }
}

// A host whose first address takes no connection and whose second answers: the second is
// tried soon after the first, not once the first has given up.
TEST(HttpFetch, DeadFirstAddressIsPassedOver) {
    RawServer server;
    server.set("/hello", {{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"}});
    const DeadListener dead(server.port());
    ASSERT_TRUE(dead.dead()) << "[::1] still takes connections";
    HttpFetch::Options options = quick();
    options.resolve = {{QStringLiteral("dual.test"), server.port(),
                        {QHostAddress(QHostAddress::LocalHostIPv6), QHostAddress(QHostAddress::LocalHost)}}};
    const std::optional<Outcome> outcome =
        fetch(QUrl(QStringLiteral("http://dual.test:%1/hello").arg(server.port())), options);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->result.failure);
    EXPECT_EQ(outcome->body, "hello");
    EXPECT_LT(outcome->milliseconds, 1000);
}

// HTTPS servers are verified against the CA certificates given (or the system's): one
// nobody vouches for and one for another host are refused.
TEST(HttpFetch, HttpsIsVerified) {
    const std::optional<Certificate> own = makeCertificate(QStringLiteral("IP:127.0.0.1"));
    const std::optional<Certificate> elsewhere = makeCertificate(QStringLiteral("DNS:elsewhere.example"));
    ASSERT_TRUE(own && elsewhere);
    const TlsServer ownServer(*own);
    const TlsServer elsewhereServer(*elsewhere);
    const auto trusting = [](const Certificate& authority) {
        HttpFetch::Options options = quick();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates({authority.certificate});
        options.tls = tls;
        return options;
    };
    const struct {
        const char* name;
        QUrl url;
        HttpFetch::Options options;
        std::optional<Failure> failure;
    } rows[] = {
        {"trusted", ownServer.url(), trusting(*own), std::nullopt},
        {"self-signed", ownServer.url(), quick(), Failure::unreachable},
        {"another host's", elsewhereServer.url(), trusting(*elsewhere), Failure::unreachable},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Outcome> outcome = fetch(row.url, row.options);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->result.failure, row.failure);
        EXPECT_EQ(outcome->body, row.failure ? "" : "hello");
    }
}

// Aborted and started again from inside its own signal: the new request reads its reply
// from the start, and nothing of the old connection's.
TEST(HttpFetch, StartedAgainFromItsOwnSignal) {
    RawServer server;
    server.set("/pieces", {{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nAAAAA", "BBBBB"}});
    HttpFetch request(server.url("/pieces"), quick());
    QByteArray body;
    bool restarted = false;
    std::optional<HttpFetch::Result> ended;
    int finishes = 0;
    QObject::connect(&request, &HttpFetch::received, [&](const QByteArray& piece) {
        body += piece;
        if (restarted) return;
        restarted = true;
        body.clear();
        request.abort();
        request.start();
    });
    QObject::connect(&request, &HttpFetch::finished, [&](const HttpFetch::Result& result) {
        ended = result;
        ++finishes;
    });
    request.start();
    ASSERT_TRUE(waitUntil([&] { return ended.has_value(); }));
    lumograph::testing::spin(100);
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(ended->failure);
    EXPECT_EQ(body, "AAAAABBBBB");
    EXPECT_EQ(ended->bodyBytes, 10);
    EXPECT_EQ(server.heads.size(), 2u);
}

}  // namespace
}  // namespace lumograph::net
