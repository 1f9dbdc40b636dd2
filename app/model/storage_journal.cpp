/*
 * Turns the journal into compact JSON text and back. Both directions go through the field names
 * "copies" and "partials", which have to change together. Encoding writes whatever the sets hold;
 * decoding checks each entry with the rule of its field and takes all or nothing, so a single bad
 * entry in either list discards the whole journal.
 */
#include "storage_journal.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "lumograph/base/uuid.h"

namespace lumograph::app {

namespace {

// A set is walked in sorted order, so equal journals encode to equal text.
QJsonArray toArray(const std::set<std::string>& entries) {
    QJsonArray array;
    for (const std::string& entry : entries) array.append(QString::fromStdString(entry));
    return array;
}

// The strings of an array field, each accepted by `valid`; none when the field is not
// such an array. A missing field is an empty one.
template <class Valid>
std::optional<std::set<std::string>> entriesOf(const QJsonObject& object, const char* key, Valid valid) {
    std::set<std::string> entries;
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) return entries;
    if (!value.isArray()) return std::nullopt;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString()) return std::nullopt;
        std::string entry = item.toString().toStdString();
        if (!valid(entry)) return std::nullopt;
        // An entry listed twice in the file collapses into one.
        entries.insert(std::move(entry));
    }
    return entries;
}

}  // namespace

std::string StorageJournal::encode(const StorageJournal& journal) {
    QJsonObject object;
    object.insert(QStringLiteral("copies"), toArray(journal.copies));
    object.insert(QStringLiteral("partials"), toArray(journal.partials));
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<StorageJournal> StorageJournal::decode(std::string_view bytes) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
    // Text such as "[]" parses without an error but is no object, hence the second test.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    auto copies = entriesOf(object, "copies", [](const std::string& id) {
        const std::optional<Uuid> parsed = Uuid::parse(id);
        // Writing the parsed identifier out again and comparing refuses any spelling that
        // toString() does not produce, such as lower-case letters.
        return parsed && parsed->toString() == id;
    });
    auto partials = entriesOf(object, "partials", [](const std::string& path) {
        // Accepts "/tmp/a" but neither "a" nor an empty string; a NUL would end the name early
        // where the system reads it as a C string.
        return path.starts_with('/') && path.find('\0') == std::string::npos;
    });
    if (!copies || !partials) return std::nullopt;
    return StorageJournal{std::move(*copies), std::move(*partials)};
}

}  // namespace lumograph::app
