#pragma once

#include "updates/framework/update_item.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace lumograph::updates {

// The update feed, a JSON document of ours:
//
//   { "schema": 1,
//     "items": [ { "version": "1.4.0", "displayVersion": "1.4",
//                  "critical": false, "informationOnly": false,
//                  "releaseNotes": { "format": "html", "text": "<p>…</p>" },
//                  "releaseNotesURL": "https://…", "fullReleaseNotesURL": "https://…",
//                  "downloadPage": "https://…",
//                  "download": { "url": "https://…", "length": 123,
//                                "signature": "<base64 Ed25519 signature>" } } ] }
//
// "critical", "informationOnly", "releaseNotes" and both notes addresses are optional;
// "download" is required unless the item is information-only. Keys not listed are ignored.
struct UpdateFeed {
    int schema = 0;
    std::vector<UpdateItem> items;

    friend bool operator==(const UpdateFeed&, const UpdateFeed&) = default;
};

// Strict, all-or-nothing validation of a feed document: one bad field rejects the whole
// document. Pure functions; safe on any thread.
namespace UpdateFeedValidator {

inline constexpr int schema = 1;
inline constexpr qsizetype maxBytes = 262144;
inline constexpr int maxItems = 50;
inline constexpr int maxDisplayVersion = 40;
inline constexpr int maxNotes = 65536;
inline constexpr int maxUrl = 2000;
inline constexpr qint64 maxDownloadLength = qint64(2) << 30;

enum class Failure { tooLarge, notJSON, schema, count, invalid };

struct Error {
    Failure failure = Failure::notJSON;
    QString detail;  // for `invalid`: the field and the item's index

    friend bool operator==(const Error&, const Error&) = default;
};

// The feed, or none with the first failure in `error`. The size is checked before any
// parsing.
std::optional<UpdateFeed> decode(const QByteArray& bytes, Error* error = nullptr);

// The item with the highest version (the first of equal ones), or none for no items.
std::optional<UpdateItem> newest(const UpdateFeed& feed);

// An address that may be opened in a browser: https, a host, no user or password.
bool isBrowsableUrl(const QUrl& url);
// An address the updater may fetch from: browsable, or plain http to this computer
// (127.0.0.0/8, ::1, localhost).
bool isFetchableUrl(const QUrl& url);

}  // namespace UpdateFeedValidator

}  // namespace lumograph::updates
