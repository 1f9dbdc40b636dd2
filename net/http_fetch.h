#pragma once

#include <QByteArray>
#include <QHostAddress>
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

namespace lumograph::net {

class CurlMulti;

// One HTTP/1.1 GET or HEAD request on a connection of its own, with every wait and every
// byte of it bounded. The transfer is libcurl's (its multi interface, driven by the event
// loop of the request's thread; nothing here blocks): it reads the reply's framing, races
// a host's IPv6 and IPv4 addresses, and does TLS. On top of it:
//
// - the request ends within `totalTimeout` of start(), connecting, TLS and redirects
//   included, and when nothing arrives for `idleTimeout`;
// - the status line and header lines count against `maxHeadBytes`, the body against
//   `maxBodyBytes`, and both together against `maxReplyBytes` when it is set; a chunked
//   body's trailer lines have a cap of the head's size, and its framing and trailer
//   together may be no longer than that and the body itself; a body over its cap is
//   handed on up to one byte past it, so that a caller with a limit of its own sees it
//   passed, and the request then fails as too large;
// - at most one piece of the reply is read from the connection ahead of the caller.
//
// Whenever the request ends (finished, failed, aborted or destroyed) its connection is
// closed at once, and what it held is freed.
//
// HTTPS is verified as the system does it (or against the CA certificates of `tls` when
// given), the host name included; plain HTTP goes wherever it is pointed, so callers
// decide which addresses they allow. Redirects are followed one request each, by the
// caller's rule. Requests ask for the body as it is (no compression) and close the
// connection after the reply.
//
// Threads: create, start, abort and destroy on one thread with an event loop; the signals
// come on it, never from inside start(). A slot of the signals may abort, start again or
// destroy the request. A thread's requests share one libcurl multi handle, freed once the
// last of them has ended; a host lookup still running then is left to finish on its own.
class HttpFetch : public QObject {
    Q_OBJECT

public:
    enum class Method { get, head };

    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

    // A host name answered with these addresses, tried in this order, instead of a lookup.
    struct Resolve {
        QString host;
        quint16 port = 0;
        std::vector<QHostAddress> addresses;
    };

    struct Options {
        Method method = Method::get;
        // Sent besides Host, Accept-Encoding and Connection, which are our own; a header
        // with a line break in it is left out. Without a User-Agent, "Mozilla/5.0" is sent.
        Headers headers;
        std::chrono::milliseconds totalTimeout{30000};
        std::chrono::milliseconds idleTimeout{15000};
        // libcurl itself takes no header line over 100 KiB and no head over 300 KiB.
        std::int64_t maxHeadBytes = 64 * 1024;
        std::int64_t maxBodyBytes = 1024 * 1024;
        // For a caller whose limit is on the whole reply, head and body together.
        std::optional<std::int64_t> maxReplyBytes;
        int maxRedirects = 10;
        // Whether a redirect to `to` is followed; unset: any, except from https to http.
        std::function<bool(const QUrl& from, const QUrl& to)> followRedirect;
        // Only its CA certificates are used: HTTPS servers are verified against them instead
        // of the system's when they differ from the default configuration's.
        std::optional<QSslConfiguration> tls;
        // Lookups answered in advance (tests point a host name at loopback addresses).
        std::vector<Resolve> resolve;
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
    friend class CurlMulti;
    // One transfer of libcurl's: the request to one address (a redirect starts another).
    struct Transfer;

    void startTransfer(const QUrl& url);
    // libcurl's calls, from inside its work: they only take and count what came.
    static std::size_t takeHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t takeBody(char* data, std::size_t size, std::size_t count, void* self);
    std::size_t headerLine(const char* data, std::size_t size);
    std::size_t bodyBytes(const char* data, std::size_t size);
    // Called by the thread's driver once libcurl's work for a moment is done.
    void arrived();
    // Hands on what was taken; false when the request ended (or was destroyed) meanwhile.
    bool deliver();
    void transferEnded(int code);
    // Ends the request and emits finished(); does nothing once it has ended. Followed by
    // no member access.
    void finish(std::optional<Failure> failure);
    // Ends the request without a word: its timers stop and its transfer, with its
    // connection, is freed. False when it had ended already.
    bool stop();

    QUrl url_;
    Options options_;
    bool running_ = false;
    int redirects_ = 0;
    // Counts the transfers started and ended, so that a call left over from an earlier
    // one finds it gone.
    quint64 transfers_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    QTimer idle_;
    std::unique_ptr<Transfer> transfer_;
    Result result_;
};

}  // namespace lumograph::net
