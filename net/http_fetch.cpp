#include "net/http_fetch.h"

#include <curl/curl.h>

#include <QPointer>
#include <QSocketNotifier>
#include <QSslCertificate>

#include <algorithm>
#include <climits>
#include <map>
#include <string_view>
#include <vector>

namespace lumograph::net {

namespace {

// The most libcurl reads from the connection at a time, and so the largest piece handed on
// and the most it holds while the caller has not taken the piece before.
constexpr long pieceBytes = 16 * 1024;

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isHttp(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool isSecure(const QUrl& url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

// A header a caller gave that would break the request's own lines.
bool breaksLines(const QByteArray& text) { return text.contains('\r') || text.contains('\n') || text.contains('\0'); }

bool isOurHeader(const QByteArray& name) {
    for (const char* own : {"host", "accept-encoding", "connection", "content-length", "transfer-encoding"}) {
        if (name.compare(own, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

int milliseconds(std::chrono::milliseconds duration) {
    return static_cast<int>(std::clamp<std::int64_t>(duration.count(), 0, INT32_MAX));
}

// What a transfer libcurl ended with an error says to our callers.
HttpFetch::Failure failureFor(CURLcode code, const char* message) {
    using Failure = HttpFetch::Failure;
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return Failure::timedOut;
        // A reply that is not HTTP/1.x (libcurl takes it for HTTP/0.9, which it refuses),
        // or one whose head or framing it cannot read.
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING: return Failure::malformed;
        // libcurl holds a header line to 100 KiB, and says it is out of memory past that.
        case CURLE_OUT_OF_MEMORY:
        case CURLE_FILESIZE_EXCEEDED: return Failure::tooLarge;
        case CURLE_RECV_ERROR:
            // libcurl tells bad chunk framing from a broken connection only in its words.
            if (std::string_view(message).find("chunked-encoding") != std::string_view::npos) return Failure::malformed;
            return Failure::unreachable;
        default: return Failure::unreachable;
    }
}

}  // namespace

struct HttpFetch::Transfer {
    explicit Transfer(HttpFetch* owner) : owner(owner), easy(curl_easy_init()) {}

    ~Transfer();

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    HttpFetch* owner;
    CURL* easy;
    bool added = false;
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    // Body bytes taken from libcurl and not handed on yet: at most one piece.
    QByteArray taken;
    // libcurl holds the next piece until `taken` is handed on.
    bool paused = false;
    std::int64_t headBytes = 0;
    std::int64_t trailerBytes = 0;
    std::int64_t bodyBytes = 0;
    // The body with its chunk framing and trailer, as read.
    std::int64_t rawBodyBytes = 0;
    bool headDone = false;
    // The body went past its cap.
    bool over = false;
    // A redirect's body, read through and dropped.
    bool redirecting = false;
    // Why the transfer was stopped from inside libcurl's calls.
    std::optional<Failure> stopped;
};

// The libcurl multi handle of one thread, driven by that thread's event loop: libcurl says
// which sockets to watch and when to call it back, a QSocketNotifier per socket and
// direction and one QTimer do it. Once libcurl's work for a moment is done, the requests
// that took something hand it on and those whose transfer ended are told, outside
// libcurl's calls.
class CurlMulti : public QObject {
public:
    // Made for the thread's first transfer, and freed once its last one has ended (with
    // them all, the sockets it keeps for itself close). Freeing it waits for nothing: a host
    // lookup still running is left to its thread.
    static CurlMulti& forThisThread() {
        if (current == nullptr) current = new CurlMulti;
        return *current;
    }

    ~CurlMulti() override {
        for (auto& [socket, watch] : watches_) {
            delete watch.read;
            delete watch.write;
        }
        watches_.clear();
        if (multi_ != nullptr) curl_multi_cleanup(multi_);
        if (current == this) current = nullptr;
    }

    bool add(CURL* easy) {
        if (multi_ == nullptr || curl_multi_add_handle(multi_, easy) != CURLM_OK) return false;
        ++transfers_;
        return true;
    }

    // Followed by no member access: it may free the multi handle.
    void remove(CURL* easy, HttpFetch* owner) {
        std::erase(arrived_, owner);
        curl_multi_remove_handle(multi_, easy);
        --transfers_;
        freeIfIdle();
    }

    // `owner` took bytes inside libcurl's work; they are handed on once it is done.
    void tookBytes(HttpFetch* owner) {
        if (std::find(arrived_.begin(), arrived_.end(), owner) == arrived_.end()) arrived_.push_back(owner);
    }

private:
    struct Watch {
        CURL* easy = nullptr;
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    inline static thread_local CurlMulti* current = nullptr;

    CurlMulti() {
        static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (initialized) multi_ = curl_multi_init();
        if (multi_ == nullptr) return;
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        timer_.setSingleShot(true);
        // libcurl's deadlines are kept to the millisecond.
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }

    static HttpFetch* ownerOf(CURL* easy) {
        char* owner = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
        return reinterpret_cast<HttpFetch*>(owner);
    }

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void*) {
        static_cast<CurlMulti*>(self)->watch(easy, socket, what);
        return 0;
    }

public:
    // The body as it came, before its chunk framing is taken off.
    static int onDebug(CURL*, curl_infotype type, char*, std::size_t size, void* self) {
        auto* owner = static_cast<HttpFetch*>(self);
        if (type != CURLINFO_DATA_IN || !owner->transfer_) return 0;
        owner->transfer_->rawBodyBytes += static_cast<std::int64_t>(size);
        // Weighed against what it carried once libcurl is done.
        forThisThread().tookBytes(owner);
        return 0;
    }

private:
    static int onTimer(CURLM*, long wait, void* self) {
        QTimer& timer = static_cast<CurlMulti*>(self)->timer_;
        if (wait < 0) {
            timer.stop();
        } else {
            timer.start(static_cast<int>(std::min<long>(wait, INT_MAX)));
        }
        return 0;
    }

    void watch(CURL* easy, curl_socket_t socket, int what) {
        if (what == CURL_POLL_REMOVE) {
            const auto found = watches_.find(socket);
            if (found == watches_.end()) return;
            // Possibly from inside its own signal, which Qt allows for.
            delete found->second.read;
            delete found->second.write;
            watches_.erase(found);
            return;
        }
        Watch& watch = watches_[socket];
        watch.easy = easy;
        notify(watch.read, socket, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        notify(watch.write, socket, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
    }

    void notify(QSocketNotifier*& notifier, curl_socket_t socket, QSocketNotifier::Type type, bool wanted) {
        if (!wanted) {
            if (notifier != nullptr) notifier->setEnabled(false);
            return;
        }
        if (notifier == nullptr) {
            notifier = new QSocketNotifier(socket, type, this);
            const int events = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
            connect(notifier, &QSocketNotifier::activated, this, [this, socket, events] { act(socket, events); });
        }
        notifier->setEnabled(true);
    }

    void act(curl_socket_t socket, int events) {
        // Something came (or the connection is ready): the request's idle time starts over.
        if (const auto found = watches_.find(socket); found != watches_.end()) {
            if (HttpFetch* owner = ownerOf(found->second.easy)) owner->idle_.start();
        }
        ++acting_;
        int running = 0;
        curl_multi_socket_action(multi_, socket, events, &running);
        settle();
        --acting_;
        freeIfIdle();
    }

    // Not while libcurl's work or what follows it is under way: it is freed once that is done.
    void freeIfIdle() {
        if (transfers_ == 0 && acting_ == 0) delete this;
    }

    // Ends what ended (handing on what it took first) and hands on what was taken. A
    // request's signals may end, start or destroy any request of the thread, so each step
    // starts from what is there now.
    void settle() {
        for (;;) {
            int queued = 0;
            if (const CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                const CURLcode code = message->data.result;
                if (HttpFetch* owner = ownerOf(message->easy_handle)) owner->transferEnded(code);
                continue;
            }
            if (arrived_.empty()) return;
            HttpFetch* owner = arrived_.front();
            arrived_.erase(arrived_.begin());
            owner->arrived();
        }
    }

    CURLM* multi_ = nullptr;
    QTimer timer_;
    std::map<curl_socket_t, Watch> watches_;
    std::vector<HttpFetch*> arrived_;
    int transfers_ = 0;
    int acting_ = 0;
};

HttpFetch::Transfer::~Transfer() {
    if (added) CurlMulti::forThisThread().remove(easy, owner);
    // Closes the connection: none is kept for another request.
    if (easy != nullptr) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    curl_slist_free_all(resolve);
}

std::optional<QByteArray> HttpFetch::Result::header(const QByteArray& lowerCaseName) const {
    for (const auto& [name, value] : headers) {
        if (name == lowerCaseName) return value;
    }
    return std::nullopt;
}

HttpFetch::HttpFetch(QUrl url, Options options, QObject* parent)
    : QObject(parent), url_(std::move(url)), options_(std::move(options)) {
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] { finish(Failure::timedOut); });
}

HttpFetch::~HttpFetch() { stop(); }

void HttpFetch::start() {
    if (running_) return;
    running_ = true;
    redirects_ = 0;
    result_ = Result{};
    result_.url = url_;
    deadline_ = std::chrono::steady_clock::now() + options_.totalTimeout;
    startTransfer(url_);
}

void HttpFetch::abort() { stop(); }

void HttpFetch::startTransfer(const QUrl& url) {
    transfer_.reset();
    ++transfers_;
    result_.status = 0;
    result_.url = url;
    result_.headers.clear();
    result_.bodyBytes = 0;
    idle_.start(milliseconds(options_.idleTimeout));

    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    const auto failLater = [this](Failure failure) {
        // Told on the next turn of the event loop, never from inside start().
        QTimer::singleShot(0, this, [this, failure, transfer = transfers_] {
            if (running_ && transfers_ == transfer) finish(failure);
        });
    };
    if (left.count() <= 0) return failLater(Failure::timedOut);
    if (!isHttp(url)) return failLater(Failure::unreachable);
    CurlMulti& multi = CurlMulti::forThisThread();
    auto transfer = std::make_unique<Transfer>(this);
    CURL* easy = transfer->easy;
    if (easy == nullptr) return failLater(Failure::unreachable);

    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_URL, url.toEncoded().constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    if (options_.method == Method::head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    // Redirects are ours to follow, each by the caller's rule.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Every request goes straight to its server, on a connection of its own that closes
    // with it.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A host lookup still running when the transfer ends is left to finish on its own
    // rather than waited for.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<std::int64_t>(std::min(left, options_.idleTimeout).count(), 1)));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, pieceBytes);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpFetch::takeHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpFetch::takeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // The body's bytes as read, before libcurl takes its chunk framing off, are told to
    // its debug function alone.
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &CurlMulti::onDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);

    bool userAgent = false;
    for (const auto& [name, value] : options_.headers) {
        if (isOurHeader(name) || breaksLines(name) || breaksLines(value) || name.isEmpty() || name.contains(':')) continue;
        // "Name;" is how libcurl sends a header with an empty value ("Name:" would drop it).
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        transfer->headers = curl_slist_append(transfer->headers, line.constData());
        userAgent = userAgent || name.compare("user-agent", Qt::CaseInsensitive) == 0;
    }
    transfer->headers = curl_slist_append(transfer->headers, "Accept-Encoding: identity");
    transfer->headers = curl_slist_append(transfer->headers, "Connection: close");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    // Servers and their firewalls may refuse a request that names no agent; this is what
    // Qt's network access sent.
    if (!userAgent) curl_easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/5.0");

    for (const Resolve& entry : options_.resolve) {
        QByteArray line = entry.host.toUtf8() + ':' + QByteArray::number(entry.port) + ':';
        for (std::size_t i = 0; i < entry.addresses.size(); ++i) {
            const QHostAddress& address = entry.addresses[i];
            if (i > 0) line += ',';
            const QByteArray text = address.toString().toLatin1();
            line += address.protocol() == QAbstractSocket::IPv6Protocol ? '[' + text + ']' : text;
        }
        transfer->resolve = curl_slist_append(transfer->resolve, line.constData());
    }
    if (transfer->resolve != nullptr) curl_easy_setopt(easy, CURLOPT_RESOLVE, transfer->resolve);

    if (options_.tls) {
        const QList<QSslCertificate> authorities = options_.tls->caCertificates();
        if (authorities != QSslConfiguration::defaultConfiguration().caCertificates()) {
            QByteArray pem;
            for (const QSslCertificate& authority : authorities) pem += authority.toPem();
            curl_blob blob{pem.data(), static_cast<std::size_t>(pem.size()), CURL_BLOB_COPY};
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
            curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        }
    }

    transfer->added = multi.add(easy);
    if (!transfer->added) return failLater(Failure::unreachable);
    transfer_ = std::move(transfer);
}

std::size_t HttpFetch::takeHeader(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<HttpFetch*>(self)->headerLine(data, size * count);
}

std::size_t HttpFetch::takeBody(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<HttpFetch*>(self)->bodyBytes(data, size * count);
}

std::size_t HttpFetch::headerLine(const char* data, std::size_t size) {
    Transfer& transfer = *transfer_;
    const auto bytes = static_cast<std::int64_t>(size);
    if (transfer.headDone) {
        // A chunked body's trailer lines: a head of their own, held to the same cap.
        transfer.trailerBytes += bytes;
        if (transfer.trailerBytes <= options_.maxHeadBytes) return size;
        transfer.stopped = Failure::tooLarge;
        return 0;
    }
    transfer.headBytes += bytes;
    if (transfer.headBytes > options_.maxHeadBytes) {
        transfer.stopped = Failure::tooLarge;
        return 0;
    }
    // libcurl hands on the head a line at a time; the empty one ends it.
    const std::string_view line(data, size);
    if (line != "\r\n" && line != "\n") return size;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    // An interim answer ("100 Continue"): the real one follows.
    if (status < 200) return size;
    transfer.headDone = true;
    result_.status = static_cast<int>(status);
    curl_header* header = nullptr;
    while ((header = curl_easy_nextheader(transfer.easy, CURLH_HEADER, -1, header)) != nullptr) {
        result_.headers.emplace_back(QByteArray(header->name).toLower(), QByteArray(header->value));
    }
    // libcurl reads the last of several lengths; lengths that disagree leave the body's
    // end unknown.
    std::optional<QByteArray> length;
    for (const auto& [name, value] : result_.headers) {
        if (name != "content-length") continue;
        if (length && *length != value) {
            transfer.stopped = Failure::malformed;
            return 0;
        }
        length = value;
    }
    transfer.redirecting = isRedirect(status) && result_.header("location");
    return size;
}

std::size_t HttpFetch::bodyBytes(const char* data, std::size_t size) {
    Transfer& transfer = *transfer_;
    if (size == 0) return 0;
    if (transfer.redirecting) {
        // Held to the body's cap, and handed to nobody.
        transfer.bodyBytes += static_cast<std::int64_t>(size);
        if (transfer.bodyBytes <= options_.maxBodyBytes) return size;
        transfer.stopped = Failure::tooLarge;
        return 0;
    }
    if (!transfer.taken.isEmpty()) {
        // The piece before is still the caller's to take: libcurl holds this one and reads
        // no further meanwhile.
        transfer.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Room up to one byte past the body's cap, and the whole reply's when it has one: the
    // caller sees it passed before the request ends.
    std::int64_t room = options_.maxBodyBytes + 1 - transfer.bodyBytes;
    if (options_.maxReplyBytes) room = std::min(room, *options_.maxReplyBytes + 1 - transfer.headBytes - transfer.bodyBytes);
    room = std::max<std::int64_t>(room, 0);
    const auto given = static_cast<std::size_t>(std::min<std::int64_t>(room, static_cast<std::int64_t>(size)));
    transfer.taken = QByteArray(data, static_cast<qsizetype>(given));
    transfer.bodyBytes += static_cast<std::int64_t>(given);
    CurlMulti::forThisThread().tookBytes(this);
    if (static_cast<std::int64_t>(size) < room) return size;
    transfer.over = true;
    return 0;
}

void HttpFetch::arrived() {
    if (!deliver()) return;
    const Transfer& transfer = *transfer_;
    if (transfer.over) return finish(Failure::tooLarge);
    // A chunked body's framing and trailer may be as long as the head's cap and the body
    // itself together; a piece libcurl holds is not framing.
    const std::int64_t held = transfer.paused ? pieceBytes : 0;
    if (transfer.rawBodyBytes - transfer.bodyBytes - held > options_.maxHeadBytes + transfer.bodyBytes) {
        finish(Failure::tooLarge);
    }
}

bool HttpFetch::deliver() {
    while (running_ && transfer_ && !transfer_->taken.isEmpty()) {
        Transfer* transfer = transfer_.get();
        const quint64 current = transfers_;
        const QByteArray piece = std::exchange(transfer->taken, QByteArray());
        result_.bodyBytes += piece.size();
        const QPointer<HttpFetch> self(this);
        Q_EMIT received(piece);
        // Ended, destroyed, or started again: what the old transfer held is gone with it.
        if (!self || !running_ || transfers_ != current) return false;
        if (transfer->paused) {
            transfer->paused = false;
            // libcurl hands on the piece it held at once, and reads on.
            curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
        }
    }
    return running_ && transfer_;
}

void HttpFetch::transferEnded(int code) {
    if (!running_ || !transfer_ || !deliver()) return;
    const Transfer& transfer = *transfer_;
    if (transfer.over) return finish(Failure::tooLarge);
    if (transfer.stopped) return finish(*transfer.stopped);
    if (transfer.redirecting && code == CURLE_OK) {
        // Where libcurl would have gone, resolved against this address.
        char* location = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &location);
        const QUrl from = result_.url;
        const QUrl to = location != nullptr ? QUrl::fromEncoded(QByteArray(location)) : QUrl();
        if (redirects_ >= options_.maxRedirects) return finish(Failure::tooManyRedirects);
        const bool allowed =
            isHttp(to) && (options_.followRedirect ? options_.followRedirect(from, to) : !(isSecure(from) && !isSecure(to)));
        if (!allowed) return finish(Failure::redirectRefused);
        ++redirects_;
        startTransfer(to);
        return;
    }
    if (code == CURLE_OK) return finish(std::nullopt);
    finish(failureFor(static_cast<CURLcode>(code), transfer.error));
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
    ++transfers_;
    idle_.stop();
    transfer_.reset();
    return true;
}

}  // namespace lumograph::net
