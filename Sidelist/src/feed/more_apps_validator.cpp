/*
 * Turns raw feed bytes into a checked feed or the first error found. decode() limits the size, has
 * the JSON decoder build a feed and passes it to validate(), which tests the schema, the number of
 * entries and then the entries in order. The helpers are plain tests on one value and change
 * nothing. The loader sends cached, bundled and downloaded bytes through decode(), so one set of
 * rules covers all three.
 */
#include "sidelist/feed/more_apps_validator.h"

#include "json/feed_json.h"
#include "sidelist/feed/more_apps_hosts.h"
#include "feed/utm_token.h"

#include <QChar>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace sidelist::MoreAppsValidator {

namespace {

// Characters as the user sees them (grapheme clusters).
qsizetype characterCount(const QString& text) {
    if (text.isEmpty()) return 0;
    // The finder starts at position 0, so each step lands on the end of one character: "ab" gives
    // 1, 2 and then -1, a count of 2.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

// The first `count` characters, never cutting one in two.
QString firstCharacters(const QString& text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype end = 0;
    // `end` is an index in UTF-16 units, while `count` is in characters. For "e" plus a combining
    // accent followed by "x", a count of 1 stops at end 2 and keeps the accent. A shorter text
    // runs into -1 and comes back whole.
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) break;
        end = next;
        ++seen;
    }
    return text.left(end);
}

// Unicode space separators and the tab; line breaks are not among them.
bool isSpaceOrTab(char32_t scalar) {
    return scalar == U'\t' || QChar::category(scalar) == QChar::Separator_Space;
}

// Refuses by Unicode category, so letters, marks, digits, punctuation, symbols and plain spaces
// pass. Line feeds count as control characters. The zero-width joiner is a format character, so
// emoji joined with it are refused too.
bool isRefusedInText(char32_t scalar) {
    switch (QChar::category(scalar)) {
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return true;
    default:
        return false;
    }
}

// True for an empty string, so callers must test for emptiness or length themselves.
bool onlyCharacters(const QString& text, bool (*allowed)(char16_t)) {
    for (const QChar c : text) {
        if (!allowed(c.unicode())) return false;
    }
    return true;
}

bool isBundleIdCharacter(char16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}
bool isSymbolCharacter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.'; }
bool isLanguageCharacter(char16_t c) { return c >= 'a' && c <= 'z'; }

// The ids and keys are checked character by character in UTF-16; every allowed
// character is ASCII, so the code-unit count equals the character count whenever the
// characters pass. An id follows the same rule as a tracking token.
bool isValidId(const QString& id) { return isValidUtmToken(id); }

bool isAllowedHost(const QString& host) {
    const QString maker = MoreAppsHosts::makerSite();
    const QString storefront = MoreAppsHosts::storefront();
    if (host == maker || host == QStringLiteral("www.") + maker) return true;
    if (host == MoreAppsHosts::appStore()) return true;
    if (host == storefront) return true;
    const QString suffix = QLatin1Char('.') + storefront;
    return host.size() > suffix.size() && host.endsWith(suffix);
}

}  // namespace

const QSet<QString>& allowedTints() {
    static const QSet<QString> tints{
        QStringLiteral("red"),  QStringLiteral("orange"), QStringLiteral("yellow"), QStringLiteral("green"),
        QStringLiteral("mint"), QStringLiteral("teal"),   QStringLiteral("cyan"),   QStringLiteral("blue"),
        QStringLiteral("indigo"), QStringLiteral("purple"), QStringLiteral("pink"), QStringLiteral("brown"),
        QStringLiteral("gray")};
    return tints;
}

// The limit counts visible characters, but refusal goes by code point, so one bad code point
// inside a cluster is enough. Empty or blank text fails, because nothing sets `somethingLeft`.
bool isAcceptableText(const QString& text, qsizetype maxCharacters) {
    if (characterCount(text) > maxCharacters) return false;
    const QList<uint> scalars = text.toUcs4();
    bool somethingLeft = false;
    for (const uint scalar : scalars) {
        if (isRefusedInText(scalar)) return false;
        if (!isSpaceOrTab(scalar)) somethingLeft = true;
    }
    return somethingLeft;
}

bool isAcceptableURL(const QString& url) {
    if (characterCount(url) > 200) return false;
    // Tested on the raw text, so a lone "?" or "#" at the end is refused as well.
    if (url.contains(QLatin1Char('?')) || url.contains(QLatin1Char('#'))) return false;
    for (const uint scalar : url.toUcs4()) {
        if (scalar < 0x20 || QChar::isSpace(scalar)) return false;
    }
    // An address in URL components is ASCII (RFC 3986); Qt's parser would also take the
    // international form, which the feed does not use.
    for (const QChar c : url) {
        if (c.unicode() > 0x7E) return false;
    }
    // The scheme is checked on the raw text: the parser lower-cases it.
    const QString prefix = QStringLiteral("https://");
    if (!url.startsWith(prefix)) return false;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QStringLiteral("https")) return false;

    // User, password and port are refused in any form, empty ones included, so the raw
    // authority may hold neither "@" nor ":".
    const qsizetype authorityEnd = url.indexOf(QLatin1Char('/'), prefix.size());
    const QString authority = url.mid(prefix.size(), authorityEnd < 0 ? -1 : authorityEnd - prefix.size());
    if (authority.isEmpty() || authority.contains(QLatin1Char('@')) || authority.contains(QLatin1Char(':')))
        return false;
    if (!parsed.userInfo().isEmpty() || parsed.port() != -1 || parsed.hasQuery() || parsed.hasFragment())
        return false;

    // Lower-cased because isAllowedHost compares exactly.
    const QString host = parsed.host().toLower();
    return !host.isEmpty() && isAllowedHost(host);
}

// Stops at the first problem. The id comes first within an entry, since the later messages quote
// it.
std::optional<MoreAppsError> validate(const MoreAppsFeed& feed) {
    if (feed.schema != schema) return MoreAppsError::schema(feed.schema);
    const auto count = static_cast<long long>(feed.apps.size());
    if (count == 0 || count > maxApps) return MoreAppsError::count(count);

    QSet<QString> seen;
    for (const MoreAppsEntry& app : feed.apps) {
        const QString& id = app.id;
        if (!isValidId(id)) {
            // A refused id can have any length and content, so the message takes at most 60
            // characters of it; an id that passed is quoted whole.
            return MoreAppsError::invalid(QStringLiteral("id ") + firstCharacters(id, 60));
        }
        if (seen.contains(id)) return MoreAppsError::invalid(QStringLiteral("duplicate id ") + id);
        seen.insert(id);
        if (app.bundleId && (app.bundleId->isEmpty() || app.bundleId->size() > 100 ||
                             !onlyCharacters(*app.bundleId, isBundleIdCharacter))) {
            return MoreAppsError::invalid(QStringLiteral("bundleId of ") + id);
        }
        if (!isAcceptableText(app.name, 40)) return MoreAppsError::invalid(QStringLiteral("name of ") + id);
        if (!isAcceptableText(app.detail, 120)) return MoreAppsError::invalid(QStringLiteral("detail of ") + id);
        if (app.symbol.isEmpty() || app.symbol.size() > 60 || !onlyCharacters(app.symbol, isSymbolCharacter)) {
            return MoreAppsError::invalid(QStringLiteral("symbol of ") + id);
        }
        if (!allowedTints().contains(app.tint)) return MoreAppsError::invalid(QStringLiteral("tint of ") + id);
        if (!isAcceptableURL(app.url)) return MoreAppsError::invalid(QStringLiteral("url of ") + id);
        if (app.localized) {
            // A translation may replace the name, the detail, both or neither; what is present
            // meets the same limits as the main text, 40 and 120.
            for (const auto& [key, local] : *app.localized) {
                if (key.size() != 2 || !onlyCharacters(key, isLanguageCharacter)) {
                    return MoreAppsError::invalid(QStringLiteral("language of ") + id);
                }
                if (local.name && !isAcceptableText(*local.name, 40)) {
                    return MoreAppsError::invalid(key + QStringLiteral(" name of ") + id);
                }
                if (local.detail && !isAcceptableText(*local.detail, 120)) {
                    return MoreAppsError::invalid(key + QStringLiteral(" detail of ") + id);
                }
            }
        }
    }
    return std::nullopt;
}

std::variant<MoreAppsFeed, MoreAppsError> decode(const QByteArray& bytes) {
    // Comes before parsing, so an oversized document costs no parse.
    if (bytes.size() > maxBytes) return MoreAppsError::tooLarge();
    auto feed = json::decodeFeed(bytes);
    // decodeFeed also gives nothing for valid JSON of the wrong shape, so a missing key or a wrong
    // type is reported as notJSON too.
    if (!feed) return MoreAppsError::notJSON();
    if (auto error = validate(*feed)) return *error;
    return std::move(*feed);
}

}  // namespace sidelist::MoreAppsValidator
