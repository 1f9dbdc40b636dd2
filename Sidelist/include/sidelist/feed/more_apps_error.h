#pragma once

#include <QString>

namespace sidelist {

// Why a feed document was refused. Never shown to the user: every caller treats it as
// "no document from this source".
struct MoreAppsError {
    enum class Kind {
        schema,    // `number` is the document's schema when it is not 1
        count,     // `number` is the number of apps when it is 0 or more than 60
        invalid,   // `text` names the failed check and the app
        tooLarge,  // more than 262144 bytes
        notJSON,   // not a JSON document of the feed's shape
    };

    Kind kind = Kind::notJSON;
    long long number = 0;
    QString text;

    bool operator==(const MoreAppsError&) const = default;

    static MoreAppsError schema(long long value) { return {Kind::schema, value, {}}; }
    static MoreAppsError count(long long value) { return {Kind::count, value, {}}; }
    static MoreAppsError invalid(QString what) { return {Kind::invalid, 0, std::move(what)}; }
    static MoreAppsError tooLarge() { return {Kind::tooLarge, 0, {}}; }
    static MoreAppsError notJSON() { return {Kind::notJSON, 0, {}}; }
};

}  // namespace sidelist
