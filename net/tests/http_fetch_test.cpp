// The bounded HTTP request: how replies are read, and that every way a server can
// misbehave ends within the request's bounds with its connection closed.
#include "net/http_fetch.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <map>

#include "qt/endless_http_server.h"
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

    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path)); }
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
    HttpFetch::Options options = quick();
    options.maxHeadBytes = 1000;
    options.maxReplyBytes = 4000;
    for (const char* path : {"/long-head", "/long-body", "/long-chunks"}) {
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
    // An address the system refuses at once: the end still comes after start() returned
    // (fetch() checks), where a caller waiting for it can hear it.
    const std::optional<Outcome> refused = fetch(QUrl("http://255.255.255.255/"), quick());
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

// Aborted or destroyed while it runs: nothing more is emitted and the connection closes.
TEST(HttpFetch, AbortAndDestroy) {
    lumograph::testing::EndlessHttpServer server(lumograph::testing::EndlessHttpServer::Mode::trickledBody, 30s, 50ms);
    for (const bool destroy : {false, true}) {
        auto request = std::make_unique<HttpFetch>(server.url(), quick());
        const int answered = server.answered();
        int finishes = 0;
        QObject::connect(request.get(), &HttpFetch::finished, [&](const HttpFetch::Result&) { ++finishes; });
        request->start();
        ASSERT_TRUE(waitUntil([&] { return server.answered() > answered && server.open() > 0; }));
        if (destroy) {
            request.reset();
        } else {
            request->abort();
        }
        EXPECT_TRUE(waitUntil([&] { return server.open() == 0; }, 3000)) << destroy;
        lumograph::testing::spin(50);
        EXPECT_EQ(finishes, 0) << destroy;
    }
}

}  // namespace
}  // namespace lumograph::net
