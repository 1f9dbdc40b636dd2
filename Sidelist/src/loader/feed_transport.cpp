/*
 * Finds a response header by name, ignoring case; the first match wins, and no match gives
 * nothing.
 */
#include "sidelist/loader/feed_transport.h"

namespace sidelist {

std::optional<QByteArray> FeedResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

}  // namespace sidelist
