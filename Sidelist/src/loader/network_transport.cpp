#include "sidelist/loader/network_transport.h"

#include "sidelist/feed/more_apps_validator.h"

#include "net/http_fetch.h"

#include <memory>

namespace sidelist::NetworkTransport {

namespace {

using lumograph::net::HttpFetch;

bool sameOrigin(const QUrl& from, const QUrl& to) {
    return from.scheme().compare(to.scheme(), Qt::CaseInsensitive) == 0 &&
           from.host().compare(to.host(), Qt::CaseInsensitive) == 0 && from.port() == to.port();
}

// What an ended request brings the loader.
std::optional<FeedResponse> responseOf(const HttpFetch::Result& result, QByteArray body) {
    // A failed transfer (no connection, refused certificate or redirect, the deadline)
    // gives nothing; a body over the limit is handed on cut, for the loader to refuse.
    const bool overLimit = result.failure == HttpFetch::Failure::tooLarge && body.size() > MoreAppsValidator::maxBytes;
    if (result.failure && !overLimit) return std::nullopt;
    if (result.status == 0) return std::nullopt;
    FeedResponse response;
    response.url = result.url;
    response.status = result.status;
    response.headers = result.headers;
    response.body = std::move(body);
    return response;
}

std::unique_ptr<QObject> send(const Options& options, const FeedRequest& feedRequest, FeedReply reply) {
    HttpFetch::Options fetchOptions;
    fetchOptions.headers = feedRequest.headers;
    fetchOptions.tls = options.tls;
    fetchOptions.idleTimeout = feedRequest.timeout;
    fetchOptions.totalTimeout = options.totalTimeout;
    // A body over the feed's limit ends the request one byte past it and still goes to the
    // loader, which refuses it by its size.
    fetchOptions.maxBodyBytes = MoreAppsValidator::maxBytes;
    fetchOptions.followRedirect = sameOrigin;
    auto request = std::make_unique<HttpFetch>(feedRequest.url, fetchOptions);
    HttpFetch* fetch = request.get();
    auto body = std::make_shared<QByteArray>();
    QObject::connect(fetch, &HttpFetch::received, fetch, [body](const QByteArray& piece) { *body += piece; });
    QObject::connect(fetch, &HttpFetch::finished, fetch,
                     [body, reply = std::move(reply)](const HttpFetch::Result& result) {
                         reply(responseOf(result, std::move(*body)));
                     });
    fetch->start();
    return request;
}

}  // namespace

FeedTransport make(Options options) {
    return [options = std::move(options)](const FeedRequest& request, FeedReply reply) {
        return send(options, request, std::move(reply));
    };
}

}  // namespace sidelist::NetworkTransport
