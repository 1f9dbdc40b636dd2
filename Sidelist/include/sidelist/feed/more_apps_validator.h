#pragma once

#include "sidelist/feed/more_apps_error.h"
#include "sidelist/feed/more_apps_feed.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

// The strict, all-or-nothing check every feed document passes before any of it is used:
// one bad field refuses the whole document, and the first failure is the one reported.
// Safe to call from any thread.
namespace sidelist::MoreAppsValidator {

inline constexpr int schema = 1;
inline constexpr int maxApps = 60;
inline constexpr qsizetype maxBytes = 262144;

// The 13 tint names, exact and lower case.
const QSet<QString>& allowedTints();

// Decodes and validates the bytes of a document. Documents over `maxBytes` are refused
// before any parsing.
std::variant<MoreAppsFeed, MoreAppsError> decode(const QByteArray& bytes);

// The first failure of a decoded feed, or nothing when it passes.
std::optional<MoreAppsError> validate(const MoreAppsFeed& feed);

// The text rule: at most `maxCharacters` characters as the user sees them, something
// left after trimming spaces and tabs, and no line break, control, format, surrogate,
// private-use or unassigned scalar anywhere.
bool isAcceptableText(const QString& text, qsizetype maxCharacters);

// The address rule for an entry's `url`.
bool isAcceptableURL(const QString& url);

}  // namespace sidelist::MoreAppsValidator
