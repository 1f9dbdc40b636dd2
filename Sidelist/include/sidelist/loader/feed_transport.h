#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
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

// Sends one request and waits for its answer in the calling thread; nothing when the
// transfer failed (no network, refused certificate, timeout, refused redirect). Called
// from the loader's worker thread.
using FeedTransport = std::function<std::optional<FeedResponse>(const FeedRequest&)>;

}  // namespace sidelist
