/*
 * Turns the bytes of a JSON update feed into checked `UpdateItem`s and picks the newest. `decode`
 * checks size, syntax, schema and item count, then has `decodeItem` read each entry. The helpers
 * below it throw `Invalid` with the name of the offending field, and `decode` turns that into an
 * error result, so one bad item rejects the whole feed. The two URL checks decide which addresses
 * may be opened in a browser and which may be fetched.
 */
#include "updates/framework/update_feed.h"

#include "updates/framework/update_version.h"

#include <QHostAddress>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace lumograph::updates::UpdateFeedValidator {

namespace {

using nlohmann::json;

// Internal to the decoder: thrown by the helpers and caught in `decode`.
struct Invalid {
    QString detail;
};

// The value must be a string. Otherwise `get_ref` throws the JSON library's own exception, which
// `decode` does not catch, so callers test the type first.
QString fromJson(const json& value) {
    const auto& text = value.get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// No control, format, separator (other than space), surrogate, private or unassigned
// character; `multiline` lets line feeds, carriage returns and tabs through.
bool isCleanText(const QString& text, bool multiline) {
    // Goes by code point, so a character outside the basic plane is judged as a whole and not as
    // two surrogates.
    for (char32_t c : text.toUcs4()) {
        if (multiline && (c == U'\n' || c == U'\r' || c == U'\t')) continue;
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        // Covers invisible characters such as the direction override U+202E, which can make text
        // read differently from its contents. Emoji joined with U+200D are refused for the same
        // reason.
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
    }
    return true;
}

// An explicit null counts as absent. The pointer refers into `object` and is valid only as long as
// that is.
const json* member(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

QString requireString(const json& object, const char* key, const QString& where) {
    const json* value = member(object, key);
    if (!value || !value->is_string()) throw Invalid{QStringLiteral("%1 of %2").arg(QLatin1String(key), where)};
    return fromJson(*value);
}

// Absent means false, but a value of another type, such as the string "true", is an error.
bool optionalBool(const json& object, const char* key, const QString& where) {
    const json* value = member(object, key);
    if (!value) return false;
    if (!value->is_boolean()) throw Invalid{QStringLiteral("%1 of %2").arg(QLatin1String(key), where)};
    return value->get<bool>();
}

// Returns an empty URL on failure, which is not valid and so fails both address checks. White
// space and control characters are refused before parsing.
QUrl parseUrl(const QString& text) {
    if (text.isEmpty() || text.size() > maxUrl) return {};
    for (QChar c : text) {
        if (c.unicode() <= 0x20 || c.isSpace() || c.unicode() == 0x7f) return {};
    }
    QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

// An empty result means only that the key is absent or null; an address that is present but not
// accepted throws.
std::optional<QUrl> optionalUrl(const json& object, const char* key, const QString& where,
                                bool (*accepts)(const QUrl&)) {
    const json* value = member(object, key);
    if (!value) return std::nullopt;
    const QString invalid = QStringLiteral("%1 of %2").arg(QLatin1String(key), where);
    if (!value->is_string()) throw Invalid{invalid};
    const QUrl url = parseUrl(fromJson(*value));
    if (!accepts(url)) throw Invalid{invalid};
    return url;
}

// `index` counts from zero, so a bad version in the second entry is reported as "version of item
// 1".
UpdateItem decodeItem(const json& object, int index) {
    const QString where = QStringLiteral("item %1").arg(index);
    if (!object.is_object()) throw Invalid{where};
    UpdateItem item;

    item.version = requireString(object, "version", where);
    if (!UpdateVersion::parse(item.version)) throw Invalid{QStringLiteral("version of %1").arg(where)};

    item.displayVersion = requireString(object, "displayVersion", where);
    if (item.displayVersion.trimmed().isEmpty() || item.displayVersion.size() > maxDisplayVersion ||
        !isCleanText(item.displayVersion, false))
        throw Invalid{QStringLiteral("displayVersion of %1").arg(where)};

    item.isCritical = optionalBool(object, "critical", where);
    item.isInformationOnly = optionalBool(object, "informationOnly", where);

    if (const json* notes = member(object, "releaseNotes")) {
        const QString invalid = QStringLiteral("releaseNotes of %1").arg(where);
        if (!notes->is_object()) throw Invalid{invalid};
        const QString format = requireString(*notes, "format", where);
        const QString text = requireString(*notes, "text", where);
        if ((format != QLatin1String("html") && format != QLatin1String("plain")) ||
            text.size() > maxNotes || !isCleanText(text, true))
            throw Invalid{invalid};
        item.releaseNotes = text;
        item.releaseNotesFormat = format;
    }
    item.releaseNotesUrl = optionalUrl(object, "releaseNotesURL", where, &isBrowsableUrl);
    item.fullReleaseNotesUrl = optionalUrl(object, "fullReleaseNotesURL", where, &isBrowsableUrl);
    item.downloadPage = optionalUrl(object, "downloadPage", where, &isBrowsableUrl);
    // Read through the optional helper, yet required for every item.
    if (!item.downloadPage) throw Invalid{QStringLiteral("downloadPage of %1").arg(where)};

    const json* download = member(object, "download");
    if (!download) {
        // Only an information-only item may lack a download. If it has one, it is checked in full
        // like the others.
        if (!item.isInformationOnly) throw Invalid{QStringLiteral("download of %1").arg(where)};
        return item;
    }
    const QString invalid = QStringLiteral("download of %1").arg(where);
    if (!download->is_object()) throw Invalid{invalid};
    const std::optional<QUrl> url = optionalUrl(*download, "url", where, &isFetchableUrl);
    const json* length = member(*download, "length");
    const QString signature = requireString(*download, "signature", where);
    if (!url || !length || !length->is_number_integer()) throw Invalid{invalid};
    // A large unsigned value does not wrap to a negative one here, and a negative one stays
    // negative, so a single range check handles both. The cast to `qint64` further down relies on
    // that check.
    const auto bytes = length->is_number_unsigned() ? static_cast<long double>(length->get<std::uint64_t>())
                                                    : static_cast<long double>(length->get<std::int64_t>());
    if (bytes < 1 || bytes > maxDownloadLength) throw Invalid{invalid};
    // Without the abort option, Qt skips characters that are not Base64 and would accept damaged
    // text. The result must be exactly 64 bytes, which is 88 characters with padding.
    const auto decoded = QByteArray::fromBase64Encoding(
        signature.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 64 || !isCleanText(signature, false))
        throw Invalid{QStringLiteral("signature of %1").arg(where)};
    item.downloadUrl = *url;
    item.downloadLength = static_cast<qint64>(bytes);
    item.signature = decoded.decoded;
    return item;
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

}  // namespace

// User names and passwords are refused because text before an @ sign can pass for the host. QUrl
// lower-cases the scheme, so an exact comparison is enough.
bool isBrowsableUrl(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
           url.userName().isEmpty() && url.password().isEmpty();
}

// Accepts plain http as well, but only to this machine.
bool isFetchableUrl(const QUrl& url) {
    if (isBrowsableUrl(url)) return true;
    return url.isValid() && url.scheme() == QLatin1String("http") && isLoopbackHost(url.host()) &&
           url.userName().isEmpty() && url.password().isEmpty();
}

// Writes `error` only on failure, and it may be null.
std::optional<UpdateFeed> decode(const QByteArray& bytes, Error* error) {
    auto fail = [error](Failure failure, QString detail = {}) -> std::optional<UpdateFeed> {
        if (error) *error = Error{failure, std::move(detail)};
        return std::nullopt;
    };
    // Checked first so that an oversized feed is never parsed.
    if (bytes.size() > maxBytes) return fail(Failure::tooLarge);
    // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
    const json document = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) return fail(Failure::notJSON);
    const json* schemaValue = member(document, "schema");
    const json* items = member(document, "items");
    if (!schemaValue || !schemaValue->is_number_integer() || !items || !items->is_array())
        return fail(Failure::notJSON);
    // A negative number is an integer but not unsigned, so it is reported as a wrong schema, while
    // a string or a fraction has already failed above as `notJSON`.
    if (!schemaValue->is_number_unsigned() || schemaValue->get<std::uint64_t>() != schema)
        return fail(Failure::schema);
    if (items->empty() || items->size() > maxItems) return fail(Failure::count);

    UpdateFeed feed;
    feed.schema = schema;
    try {
        int index = 0;
        for (const json& object : *items) feed.items.push_back(decodeItem(object, index++));
    } catch (const Invalid& invalid) {
        return fail(Failure::invalid, invalid.detail);
    }
    return feed;
}

// Returns a copy, or nothing for an empty feed. Equal versions keep the earlier item, and so do
// versions that cannot be compared, because a missing result counts as 0.
std::optional<UpdateItem> newest(const UpdateFeed& feed) {
    const UpdateItem* best = nullptr;
    for (const UpdateItem& item : feed.items) {
        if (!best || UpdateVersion::compare(item.version, best->version).value_or(0) > 0) best = &item;
    }
    if (!best) return std::nullopt;
    return *best;
}

}  // namespace lumograph::updates::UpdateFeedValidator
