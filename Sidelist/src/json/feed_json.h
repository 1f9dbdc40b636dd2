#pragma once

#include "sidelist/feed/more_apps_feed.h"
#include "sidelist/loader/more_apps_loader.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// Every use of the JSON library in the package: the feed, the loader's metadata file and
// the string tables. Decoding checks each JSON type itself: a wrong type, a missing
// required key or bytes that are not JSON give nothing. Safe from any thread.
namespace sidelist::json {

std::optional<MoreAppsFeed> decodeFeed(const QByteArray& bytes);

std::optional<MoreAppsLoader::Meta> decodeMeta(const QByteArray& bytes);
// Compact; each key only when its field has a value.
QByteArray encodeMeta(const MoreAppsLoader::Meta& meta);

// A flat object of strings: English key to translated text.
std::optional<QHash<QString, QString>> decodeStringTable(const QByteArray& bytes);

}  // namespace sidelist::json
