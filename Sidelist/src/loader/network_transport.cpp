#include "sidelist/loader/network_transport.h"

#include "sidelist/feed/more_apps_validator.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace sidelist::NetworkTransport {

namespace {

// How much of a reply Qt may hold before it is read.
constexpr qint64 readPieceBytes = 64 * 1024;

std::optional<FeedResponse> send(const Options& options, const FeedRequest& feedRequest) {
    QNetworkAccessManager manager;
    manager.setCookieJar(nullptr);
    manager.setCache(nullptr);
    manager.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);

    QNetworkRequest request(feedRequest.url);
    request.setSslConfiguration(options.tls);
    request.setTransferTimeout(static_cast<int>(feedRequest.timeout.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto& [name, value] : feedRequest.headers) request.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // Qt reads no further ahead than this. Without a ceiling its network thread reads as
    // fast as the server writes, and a reply that never ends keeps it reading after the
    // abort below.
    reply->setReadBufferSize(readPieceBytes);
    QEventLoop loop;
    QByteArray body;
    bool tooLong = false;

    // Reads as the bytes come and stops one byte past the feed's limit: a larger body is
    // refused anyway, and an endless one must not fill the memory.
    const auto drain = [&] {
        const qsizetype room = MoreAppsValidator::maxBytes + 1 - body.size();
        if (room > 0 && reply->isOpen()) body += reply->read(room);
        if (body.size() > MoreAppsValidator::maxBytes && reply->isRunning()) reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // The transfer timeout only catches idle time; this ends the whole request.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        tooLong = true;
        reply->abort();
    });
    deadline.start(static_cast<int>(options.totalTimeout.count()));

    if (!reply->isFinished()) loop.exec();
    deadline.stop();
    drain();

    if (tooLong) return std::nullopt;
    const bool overLimit = body.size() > MoreAppsValidator::maxBytes;
    if (reply->error() != QNetworkReply::NoError && !overLimit) {
        // A status other than 200 comes back as an error with the status still set; the
        // loader refuses it by its status.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || reply->error() < QNetworkReply::ContentAccessDenied) return std::nullopt;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return std::nullopt;

    FeedResponse response;
    response.url = reply->url();
    response.status = status.toInt();
    for (const auto& [name, value] : reply->rawHeaderPairs()) response.headers.emplace_back(name, value);
    response.body = std::move(body);
    return response;
}

}  // namespace

FeedTransport make(Options options) {
    return [options = std::move(options)](const FeedRequest& request) { return send(options, request); };
}

}  // namespace sidelist::NetworkTransport
