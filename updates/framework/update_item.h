#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace lumograph::updates {

// One release as the update feed describes it, after validation. Installable items carry
// the download's address, length and detached Ed25519 signature; information-only items
// carry the page where the user can download the release themselves.
struct UpdateItem {
    QString version;         // dotted numbers, compared numerically ("1.10.2")
    QString displayVersion;  // what the user is shown ("1.10.2 beta")
    bool isCritical = false;
    bool isInformationOnly = false;
    std::optional<QString> releaseNotes;        // the description, as the feed gives it
    std::optional<QString> releaseNotesFormat;  // "html" or "plain"
    std::optional<QUrl> releaseNotesUrl;
    std::optional<QUrl> fullReleaseNotesUrl;
    std::optional<QUrl> downloadPage;  // opened for information-only items
    QUrl downloadUrl;                  // empty for information-only items
    qint64 downloadLength = 0;
    QByteArray signature;  // 64 raw bytes, over the whole download

    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};

}  // namespace lumograph::updates
