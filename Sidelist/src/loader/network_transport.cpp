#include "sidelist/loader/network_transport.h"

#include "sidelist/feed/more_apps_validator.h"

#include "net/http_fetch.h"

#include <QEventLoop>

namespace sidelist::NetworkTransport {

namespace {

bool sameOrigin(const QUrl& from, const QUrl& to) {
    return from.scheme().compare(to.scheme(), Qt::CaseInsensitive) == 0 &&
           from.host().compare(to.host(), Qt::CaseInsensitive) == 0 && from.port() == to.port();
}

std::optional<FeedResponse> send(const Options& options, const FeedRequest& feedRequest) {
    using lumograph::net::HttpFetch;
    HttpFetch::Options fetchOptions;
    fetchOptions.headers = feedRequest.headers;
    fetchOptions.tls = options.tls;
    fetchOptions.idleTimeout = feedRequest.timeout;
    fetchOptions.totalTimeout = options.totalTimeout;
    // The head counts on its own; the body is cut off below, one byte past the feed's
    // limit, so that the loader refuses it by its size.
    fetchOptions.maxReplyBytes = fetchOptions.maxHeadBytes + MoreAppsValidator::maxBytes + 1;
    fetchOptions.followRedirect = sameOrigin;
    HttpFetch request(feedRequest.url, fetchOptions);

    QEventLoop loop;
    QByteArray body;
    bool overLimit = false;
    QObject::connect(&request, &HttpFetch::received, &loop, [&](const QByteArray& piece) {
        body += piece.left(MoreAppsValidator::maxBytes + 1 - body.size());
        if (body.size() > MoreAppsValidator::maxBytes) {
            overLimit = true;
            request.abort();
            loop.quit();
        }
    });
    QObject::connect(&request, &HttpFetch::finished, &loop, &QEventLoop::quit);
    request.start();
    if (request.isRunning()) loop.exec();

    const HttpFetch::Result& result = request.result();
    // A failed transfer (no connection, refused certificate or redirect, the deadline)
    // gives nothing; a body over the limit is handed on cut, for the loader to refuse.
    if (!overLimit && result.failure) return std::nullopt;
    if (result.status == 0) return std::nullopt;
    FeedResponse response;
    response.url = result.url;
    response.status = result.status;
    response.headers = result.headers;
    response.body = std::move(body);
    return response;
}

}  // namespace

FeedTransport make(Options options) {
    return [options = std::move(options)](const FeedRequest& request) { return send(options, request); };
}

}  // namespace sidelist::NetworkTransport
