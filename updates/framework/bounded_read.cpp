/*
 * Runs the same drain step on readyRead and on finished, so that bytes still buffered when the
 * reply ends also reach the caller.
 */
#include "updates/framework/bounded_read.h"

#include <QNetworkReply>

#include <algorithm>
#include <memory>

namespace lumograph::updates::BoundedRead {

void start(QNetworkReply* reply, qint64 limit, QObject* context, std::function<void(const QByteArray&)> take) {
    reply->setReadBufferSize(pieceBytes);
    // Each connection holds its own copy of the lambda, so the count is shared to stay one total.
    auto received = std::make_shared<qint64>(0);
    const auto drain = [reply, limit, received, take = std::move(take)] {
        while (*received <= limit && reply->isOpen() && reply->bytesAvailable() > 0) {
            // The extra byte makes an excess visible: with a limit of 100 and 100 received, one
            // more byte is read and 101 ends the loop.
            const QByteArray piece = reply->read(std::min(pieceBytes, limit + 1 - *received));
            if (piece.isEmpty()) break;
            *received += piece.size();
            take(piece);
        }
        if (*received > limit && reply->isRunning()) reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, context, drain);
    QObject::connect(reply, &QNetworkReply::finished, context, drain);
}

}  // namespace lumograph::updates::BoundedRead
