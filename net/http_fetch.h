#pragma once

#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTcpSocket;

namespace lumograph::net {

// One HTTP/1.1 GET or HEAD request on a connection of its own, with every wait and every
// byte of it bounded. QNetworkAccessManager bounds neither the time a reply may take (its
// transfer timeout is reset by each byte) nor its head (a server that sends header lines
// without end keeps its thread reading them into memory, one byte per system call, and a
// fast one keeps it there even after an abort); here:
//
// - the request ends within `totalTimeout` of start(), connecting, TLS and redirects
//   included, and when nothing arrives for `idleTimeout`;
// - the status line and header lines count against `maxHeadBytes`, the body against
//   `maxBodyBytes`, and both together against `maxReplyBytes` when it is set (a chunked
//   body's framing lines, and its trailer lines, have caps of their own); a body over its
//   cap is handed on up to one byte past it, so that a caller with a limit of its own
//   sees it passed, and the request then fails as too large;
// - at most one piece of the reply is read from the connection ahead of the caller.
//
// Whenever the request ends (finished, failed, aborted or destroyed) its connection is
// closed at once, and what it held is freed.
//
// HTTPS is verified as the system does it (or against `tls` when given); plain HTTP goes
// wherever it is pointed, so callers decide which addresses they allow. Requests ask for
// the body as it is (no compression) and close the connection after the reply.
//
// Threads: create, start, abort and destroy on one thread with an event loop; the signals
// come on it, never from inside start(). A slot of the signals may abort or destroy the
// request.
class HttpFetch : public QObject {
    Q_OBJECT

public:
    enum class Method { get, head };

    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

    struct Options {
        Method method = Method::get;
        // Sent besides Host, Accept-Encoding and Connection, which are our own; a header
        // with a line break in it is left out. Without a User-Agent, Qt's own is sent.
        Headers headers;
        std::chrono::milliseconds totalTimeout{30000};
        std::chrono::milliseconds idleTimeout{15000};
        std::int64_t maxHeadBytes = 64 * 1024;
        std::int64_t maxBodyBytes = 1024 * 1024;
        // For a caller whose limit is on the whole reply, head and body together.
        std::optional<std::int64_t> maxReplyBytes;
        int maxRedirects = 10;
        // Whether a redirect to `to` is followed; unset: any, except from https to http.
        std::function<bool(const QUrl& from, const QUrl& to)> followRedirect;
        std::optional<QSslConfiguration> tls;
    };

    enum class Failure {
        unreachable,  // no connection, no TLS, or the connection broke before the reply was whole
        timedOut,     // the total deadline passed, or nothing came for the idle time
        tooLarge,     // the head, the body or the whole reply went over its cap
        redirectRefused,
        tooManyRedirects,  // one more redirect than `maxRedirects`
        malformed,    // not an HTTP/1.x reply we can read
    };

    struct Result {
        std::optional<Failure> failure;
        // The final reply's status; 0 when no status line came.
        int status = 0;
        // The address of the final reply, after redirects.
        QUrl url;
        // The final reply's header lines, names lower-cased, in the order they came.
        Headers headers;
        // Body bytes handed to `received`, all of them.
        std::int64_t bodyBytes = 0;

        std::optional<QByteArray> header(const QByteArray& lowerCaseName) const;
    };

    HttpFetch(QUrl url, Options options, QObject* parent = nullptr);
    ~HttpFetch() override;

    HttpFetch(const HttpFetch&) = delete;
    HttpFetch& operator=(const HttpFetch&) = delete;

    void start();
    // Ends the request now and closes its connection; nothing is emitted after it.
    void abort();

    bool isRunning() const { return running_; }
    // What has come so far (the status and headers once the head is in); whole once
    // finished() was emitted.
    const Result& result() const { return result_; }

Q_SIGNALS:
    // Body bytes of the final reply, in order, as they come.
    void received(const QByteArray& piece);
    // Once, when the request has ended, its connection already closed.
    void finished(const lumograph::net::HttpFetch::Result& result);

private:
    enum class Stage { head, sizedBody, chunkSize, chunkData, chunkEnd, trailer, bodyToClose, done };

    void connectTo(const QUrl& url);
    void sendRequest();
    void readAvailable();
    void connectionEnded();
    // Takes what was read; false when the request ended (or was destroyed) meanwhile. The
    // functions that end the request emit last and are followed by no member access.
    bool take(QByteArray data);
    bool takeHead(QByteArray& data);
    bool takeBody(QByteArray& data);
    bool takeChunked(QByteArray& data);
    // A line ended by LF (CR dropped) from `pending_` + `data`; none until it is whole.
    std::optional<QByteArray> line(QByteArray& data);
    // Hands body bytes on; false when the request ended or was destroyed meanwhile.
    bool deliver(const QByteArray& piece);
    // Hands on the body bytes at the front of `data` that `remaining_` still counts.
    bool deliverCounted(QByteArray& data);
    // Ends the request and emits finished(); does nothing once it has ended.
    void finish(std::optional<Failure> failure);
    // Ends the request without a word: its timers stop and its connection closes. False
    // when it had ended already.
    bool stop();
    void closeConnection();

    QUrl url_;
    Options options_;
    bool running_ = false;
    int redirects_ = 0;
    QTimer deadline_;
    QTimer idle_;
    std::unique_ptr<QTcpSocket> socket_;
    Stage stage_ = Stage::head;
    QByteArray pending_;
    std::int64_t headBytes_ = 0;
    std::int64_t trailerBytes_ = 0;
    // Inside the calls that start a connection.
    bool starting_ = false;
    std::int64_t remaining_ = 0;
    Result result_;
};

}  // namespace lumograph::net
