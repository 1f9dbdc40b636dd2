#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

class QNetworkReply;
class QObject;

// Reading a network reply as it comes, with a ceiling on what it may bring. Qt keeps at
// most one piece of the reply unread; every piece goes to the caller at once, and once
// more than `limit` bytes have come the reply is aborted. Whatever the server sends, the
// reading costs one piece of memory beyond what the caller keeps.
//
// Threads: the reply's thread.
namespace lumograph::updates::BoundedRead {

inline constexpr qint64 pieceBytes = 64 * 1024;

// Starts reading `reply` through connections owned by `context`. `take` gets each piece
// in order; in all it gets at most `limit` + 1 bytes, so that a reply over the limit
// shows as one. The last piece is taken when the reply finishes, before any handler
// of `finished` connected after this call runs.
void start(QNetworkReply* reply, qint64 limit, QObject* context, std::function<void(const QByteArray&)> take);

}  // namespace lumograph::updates::BoundedRead
