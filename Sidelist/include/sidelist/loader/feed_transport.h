#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sidelist {

// One GET request of the feed loader.
struct FeedRequest {
    QUrl url;
    // Header names and values, sent as given.
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // Longest wait for the next bytes of the transfer.
    std::chrono::milliseconds timeout{5000};

    bool operator==(const FeedRequest&) const = default;
};

// What came back: the final address after any redirects, the status and the body.
struct FeedResponse {
    QUrl url;
    int status = 0;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    bool operator==(const FeedResponse&) const = default;

    // The value of the first header of that name, compared ignoring case.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// The answer to one request; nothing when the transfer failed (no network, refused
// certificate, timeout, refused redirect).
using FeedReply = std::function<void(std::optional<FeedResponse>)>;

// Starts one request on the calling thread, which runs an event loop, and returns at once
// with the object that owns the request. `reply` is called once, later, on that thread;
// destroying the returned object first aborts the request at once, closes its connection,
// and `reply` is then never called. A transport that knows the answer at once (a fake)
// may call `reply` before it returns and return null.
using FeedTransport = std::function<std::unique_ptr<QObject>(const FeedRequest&, FeedReply reply)>;

}  // namespace sidelist
