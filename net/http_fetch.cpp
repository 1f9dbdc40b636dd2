#include "net/http_fetch.h"

#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <charconv>

namespace lumograph::net {

namespace {

// How much of the reply is read from the connection at a time, and the most Qt holds
// unread before it is taken.
constexpr qint64 pieceBytes = 64 * 1024;
// A chunk-size line longer than this is not one.
constexpr qsizetype longestChunkLine = 1024;

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isHttp(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool isSecure(const QUrl& url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

// "HTTP/1.x SSS reason": the status, or none for anything else.
std::optional<int> statusOf(const QByteArray& line) {
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line[8] != ' ') return std::nullopt;
    int status = 0;
    const char* begin = line.constData() + 9;
    const auto [end, error] = std::from_chars(begin, begin + 3, status);
    if (error != std::errc() || end != begin + 3 || status < 100 || (line.size() > 12 && line[12] != ' ')) {
        return std::nullopt;
    }
    return status;
}

// A Content-Length value: digits only.
std::optional<std::int64_t> lengthOf(const QByteArray& value) {
    const QByteArray digits = value.trimmed();
    std::int64_t length = 0;
    const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), length);
    if (digits.isEmpty() || error != std::errc() || end != digits.constData() + digits.size() || length < 0) {
        return std::nullopt;
    }
    return length;
}

// A chunk-size line: hexadecimal digits, then optional extensions after ";".
std::optional<std::int64_t> chunkSizeOf(const QByteArray& line) {
    const qsizetype semicolon = line.indexOf(';');
    const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
    std::int64_t size = 0;
    const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), size, 16);
    if (digits.isEmpty() || error != std::errc() || end != digits.constData() + digits.size() || size < 0) {
        return std::nullopt;
    }
    return size;
}

// The request's Host value: the host (bracketed when it is an IPv6 address) and the port
// when it is not the scheme's own.
QByteArray hostHeader(const QUrl& url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    const int defaultPort = isSecure(url) ? 443 : 80;
    if (url.port() != -1 && url.port() != defaultPort) host += ':' + QByteArray::number(url.port());
    return host;
}

// A header line a caller gave that would break the request's own lines.
bool breaksLines(const QByteArray& text) { return text.contains('\r') || text.contains('\n') || text.contains('\0'); }

bool isOurHeader(const QByteArray& name) {
    for (const char* own : {"host", "accept-encoding", "connection", "content-length", "transfer-encoding"}) {
        if (name.compare(own, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

}  // namespace

std::optional<QByteArray> HttpFetch::Result::header(const QByteArray& lowerCaseName) const {
    for (const auto& [name, value] : headers) {
        if (name == lowerCaseName) return value;
    }
    return std::nullopt;
}

HttpFetch::HttpFetch(QUrl url, Options options, QObject* parent)
    : QObject(parent), url_(std::move(url)), options_(std::move(options)) {
    // Coarse timers may fire 5 % late: a deadline is a promise.
    deadline_.setTimerType(Qt::PreciseTimer);
    deadline_.setSingleShot(true);
    idle_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { finish(Failure::timedOut); });
    connect(&idle_, &QTimer::timeout, this, [this] { finish(Failure::timedOut); });
}

HttpFetch::~HttpFetch() { stop(); }

void HttpFetch::start() {
    if (running_) return;
    running_ = true;
    redirects_ = 0;
    result_ = Result{};
    result_.url = url_;
    deadline_.start(static_cast<int>(std::clamp<std::int64_t>(options_.totalTimeout.count(), 0, INT32_MAX)));
    if (!isHttp(url_)) {
        // Reported on the next turn of the event loop, never from inside start().
        QTimer::singleShot(0, this, [this] {
            if (running_) finish(Failure::unreachable);
        });
        return;
    }
    connectTo(url_);
}

void HttpFetch::abort() { stop(); }

void HttpFetch::connectTo(const QUrl& url) {
    closeConnection();
    stage_ = Stage::head;
    pending_.clear();
    headBytes_ = 0;
    trailerBytes_ = 0;
    remaining_ = 0;
    result_.status = 0;
    result_.url = url;
    result_.headers.clear();
    result_.bodyBytes = 0;

    const bool secure = isSecure(url);
    if (secure) {
        auto socket = std::make_unique<QSslSocket>();
        if (options_.tls) socket->setSslConfiguration(*options_.tls);
        connect(socket.get(), &QSslSocket::encrypted, this, &HttpFetch::sendRequest);
        socket_ = std::move(socket);
    } else {
        socket_ = std::make_unique<QTcpSocket>();
        connect(socket_.get(), &QTcpSocket::connected, this, &HttpFetch::sendRequest);
    }
    socket_->setReadBufferSize(pieceBytes);
    connect(socket_.get(), &QTcpSocket::readyRead, this, &HttpFetch::readAvailable);
    connect(socket_.get(), &QTcpSocket::disconnected, this, &HttpFetch::connectionEnded);
    connect(socket_.get(), &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (starting_) {
            QTimer::singleShot(0, this, [this, failing = socket_.get()] {
                if (running_ && socket_.get() == failing) finish(Failure::unreachable);
            });
            return;
        }
        if (error == QAbstractSocket::RemoteHostClosedError) {
            connectionEnded();
        } else {
            finish(Failure::unreachable);
        }
    });
    idle_.start(static_cast<int>(std::clamp<std::int64_t>(options_.idleTimeout.count(), 0, INT32_MAX)));
    const quint16 port = static_cast<quint16>(url.port(secure ? 443 : 80));
    // A connection that fails at once (no route, no TLS library) says so from inside
    // these calls: its failure is told on the next turn of the event loop instead.
    starting_ = true;
    if (auto* tls = qobject_cast<QSslSocket*>(socket_.get())) {
        tls->connectToHostEncrypted(url.host(), port);
    } else {
        socket_->connectToHost(url.host(), port);
    }
    starting_ = false;
}

void HttpFetch::sendRequest() {
    if (!running_ || !socket_) return;
    QString target = result_.url.path(QUrl::FullyEncoded);
    if (target.isEmpty()) target = QStringLiteral("/");
    if (result_.url.hasQuery()) target += QLatin1Char('?') + result_.url.query(QUrl::FullyEncoded);
    QByteArray request = (options_.method == Method::head ? "HEAD " : "GET ") + target.toLatin1() + " HTTP/1.1\r\n";
    request += "Host: " + hostHeader(result_.url) + "\r\n";
    bool userAgent = false;
    for (const auto& [name, value] : options_.headers) {
        if (isOurHeader(name) || breaksLines(name) || breaksLines(value)) continue;
        request += name + ": " + value + "\r\n";
        userAgent = userAgent || name.compare("user-agent", Qt::CaseInsensitive) == 0;
    }
    // Servers and their firewalls may refuse a request that names no agent; this is what
    // Qt's network access sent.
    if (!userAgent) request += "User-Agent: Mozilla/5.0\r\n";
    request += "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";
    socket_->write(request);
    idle_.start();
}

void HttpFetch::readAvailable() {
    while (running_ && socket_ && socket_->bytesAvailable() > 0) {
        // The caps are checked as the bytes are taken; the head is read no further than
        // its own.
        qint64 room = pieceBytes;
        if (stage_ == Stage::head) room = std::min<qint64>(room, options_.maxHeadBytes + 1 - headBytes_);
        QByteArray data = socket_->read(std::clamp<qint64>(room, 1, pieceBytes));
        if (data.isEmpty()) break;
        idle_.start();
        QTcpSocket* reading = socket_.get();
        if (!take(std::move(data)) || socket_.get() != reading) return;
    }
}

void HttpFetch::connectionEnded() {
    if (!running_) return;
    // What came before the end is taken first: a reply may end with the connection.
    QTcpSocket* ending = socket_.get();
    const QPointer<HttpFetch> self(this);
    readAvailable();
    if (!self || !running_ || socket_.get() != ending) return;
    if (stage_ == Stage::bodyToClose) {
        finish(std::nullopt);
    } else {
        finish(Failure::unreachable);
    }
}

bool HttpFetch::take(QByteArray data) {
    while (running_ && !data.isEmpty()) {
        bool more = false;
        switch (stage_) {
            case Stage::head: more = takeHead(data); break;
            case Stage::sizedBody:
            case Stage::bodyToClose: more = takeBody(data); break;
            case Stage::chunkSize:
            case Stage::chunkData:
            case Stage::chunkEnd:
            case Stage::trailer: more = takeChunked(data); break;
            case Stage::done: return false;
        }
        if (!more) return false;
    }
    return running_;
}

std::optional<QByteArray> HttpFetch::line(QByteArray& data) {
    const qsizetype end = data.indexOf('\n');
    if (end < 0) {
        pending_ += data;
        data.clear();
        return std::nullopt;
    }
    QByteArray whole = pending_ + data.left(end);
    pending_.clear();
    data.remove(0, end + 1);
    if (whole.endsWith('\r')) whole.chop(1);
    return whole;
}

bool HttpFetch::takeHead(QByteArray& data) {
    while (running_) {
        const qsizetype before = data.size();
        const std::optional<QByteArray> next = line(data);
        headBytes_ += before - data.size();
        if (headBytes_ > options_.maxHeadBytes) {
            finish(Failure::tooLarge);
            return false;
        }
        if (!next) return true;
        if (result_.status == 0) {
            const std::optional<int> status = statusOf(*next);
            if (!status) {
                finish(Failure::malformed);
                return false;
            }
            result_.status = *status;
            continue;
        }
        if (!next->isEmpty()) {
            const qsizetype colon = next->indexOf(':');
            // Folded lines and lines without a name are passed over.
            if (colon > 0 && next->front() != ' ' && next->front() != '\t') {
                result_.headers.emplace_back(next->left(colon).trimmed().toLower(), next->mid(colon + 1).trimmed());
            }
            continue;
        }
        // The head is whole.
        if (result_.status < 200) {
            // An interim answer ("100 Continue"): the real one follows.
            result_.status = 0;
            result_.headers.clear();
            continue;
        }
        const std::optional<QByteArray> location = result_.header("location");
        if (isRedirect(result_.status) && location) {
            const QUrl from = result_.url;
            const QUrl to = from.resolved(QUrl::fromEncoded(location->trimmed()));
            if (redirects_ >= options_.maxRedirects) {
                finish(Failure::tooManyRedirects);
                return false;
            }
            const bool allowed =
                isHttp(to) &&
                (options_.followRedirect ? options_.followRedirect(from, to) : !(isSecure(from) && !isSecure(to)));
            if (!allowed) {
                finish(Failure::redirectRefused);
                return false;
            }
            ++redirects_;
            connectTo(to);
            return false;
        }
        if (options_.method == Method::head || result_.status == 204 || result_.status == 304) {
            finish(std::nullopt);
            return false;
        }
        const std::optional<QByteArray> coding = result_.header("transfer-encoding");
        if (coding && coding->toLower().trimmed().endsWith("chunked")) {
            stage_ = Stage::chunkSize;
            return true;
        }
        std::optional<std::int64_t> length;
        for (const auto& [name, value] : result_.headers) {
            if (name != "content-length") continue;
            const std::optional<std::int64_t> given = lengthOf(value);
            if (!given || (length && *length != *given)) {
                finish(Failure::malformed);
                return false;
            }
            length = given;
        }
        if (!length) {
            stage_ = Stage::bodyToClose;
            return true;
        }
        if (*length == 0) {
            finish(std::nullopt);
            return false;
        }
        remaining_ = *length;
        stage_ = Stage::sizedBody;
        return true;
    }
    return false;
}

bool HttpFetch::takeBody(QByteArray& data) {
    if (stage_ == Stage::bodyToClose) {
        const QByteArray piece = std::exchange(data, QByteArray());
        return deliver(piece);
    }
    if (!deliverCounted(data)) return false;
    if (remaining_ == 0) {
        finish(std::nullopt);
        return false;
    }
    return true;
}

bool HttpFetch::takeChunked(QByteArray& data) {
    if (stage_ == Stage::chunkData) {
        if (!deliverCounted(data)) return false;
        if (remaining_ == 0) stage_ = Stage::chunkEnd;
        return true;
    }
    const qsizetype before = data.size();
    const std::optional<QByteArray> next = line(data);
    if (stage_ == Stage::trailer) {
        // Trailer lines are a head of their own, held to the same cap.
        trailerBytes_ += before - data.size();
        if (trailerBytes_ > options_.maxHeadBytes) {
            finish(Failure::tooLarge);
            return false;
        }
    }
    if (!next) {
        if (pending_.size() > longestChunkLine && stage_ != Stage::trailer) {
            finish(Failure::malformed);
            return false;
        }
        return true;
    }
    switch (stage_) {
        case Stage::chunkSize: {
            const std::optional<std::int64_t> size = chunkSizeOf(*next);
            if (!size) {
                finish(Failure::malformed);
                return false;
            }
            remaining_ = *size;
            stage_ = *size == 0 ? Stage::trailer : Stage::chunkData;
            return true;
        }
        case Stage::chunkEnd:
            if (!next->isEmpty()) {
                finish(Failure::malformed);
                return false;
            }
            stage_ = Stage::chunkSize;
            return true;
        default:
            // Trailer lines are read past; the empty line ends the reply.
            if (next->isEmpty()) {
                finish(std::nullopt);
                return false;
            }
            return true;
    }
}

bool HttpFetch::deliver(const QByteArray& piece) {
    if (piece.isEmpty()) return true;
    // Room up to one byte past the body's cap, and the whole reply's when it has one: the
    // caller sees it passed before the request ends. A chunked body's framing counts against
    // neither (its lines have limits of their own).
    std::int64_t room = options_.maxBodyBytes + 1 - result_.bodyBytes;
    if (options_.maxReplyBytes) room = std::min(room, *options_.maxReplyBytes + 1 - headBytes_ - result_.bodyBytes);
    room = std::max<std::int64_t>(room, 0);
    const bool over = piece.size() >= room;
    const QByteArray given = over ? piece.left(static_cast<qsizetype>(room)) : piece;
    result_.bodyBytes += given.size();
    const QPointer<HttpFetch> self(this);
    if (!given.isEmpty()) Q_EMIT received(given);
    if (!self || !running_) return false;
    if (over) {
        finish(Failure::tooLarge);
        return false;
    }
    return true;
}

bool HttpFetch::deliverCounted(QByteArray& data) {
    const qsizetype count = static_cast<qsizetype>(std::min<std::int64_t>(remaining_, data.size()));
    const QByteArray piece = data.left(count);
    data.remove(0, count);
    remaining_ -= count;
    return deliver(piece);
}

void HttpFetch::finish(std::optional<Failure> failure) {
    if (!stop()) return;
    result_.failure = failure;
    // A copy: the slot may destroy the request, and the result with it.
    const Result result = result_;
    Q_EMIT finished(result);
}

bool HttpFetch::stop() {
    if (!running_) return false;
    running_ = false;
    stage_ = Stage::done;
    deadline_.stop();
    idle_.stop();
    closeConnection();
    return true;
}

void HttpFetch::closeConnection() {
    pending_.clear();
    pending_.squeeze();
    if (!socket_) return;
    // Its signals are cut first: aborting emits some at once.
    socket_->disconnect(this);
    socket_->abort();
    // It may be inside one of its own signals: deleted once that has returned.
    socket_.release()->deleteLater();
}

}  // namespace lumograph::net
