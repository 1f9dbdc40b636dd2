/*
 * Picks a supported language and looks up translated texts in the resources. text() finds the
 * folder through bundle(), gets its parsed table from a cache that table() fills on first use, and
 * puts the arguments into the format. A missing folder, file or key is no error: the lookup ends
 * with the key itself, which is the English text.
 */
#include "sidelist/language/sidelist_language.h"

#include "json/feed_json.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <mutex>

namespace sidelist::SidelistLanguage {

namespace {

const QString bundleRoot = QStringLiteral(":/Sidelist_Sidelist.bundle");

// The parsed string table of one language folder, read once.
const QHash<QString, QString>& table(const QString& folder) {
    static QHash<QString, QHash<QString, QString>> tables;
    const auto found = tables.constFind(folder);
    if (found != tables.cend()) return *found;
    QHash<QString, QString> parsed;
    QFile file(folder + QStringLiteral("/Localizable.json"));
    if (file.open(QIODevice::ReadOnly)) {
        if (auto decoded = json::decodeStringTable(file.readAll())) parsed = std::move(*decoded);
    }
    // A file that is missing or does not decode is stored as an empty table, so it is not read
    // again.
    return *tables.insert(folder, std::move(parsed));
}

}  // namespace

const QStringList& supported() {
    static const QStringList languages{QStringLiteral("en"), QStringLiteral("es")};
    return languages;
}

// Reduces an identifier to its bare language, so "es_MX" gives "es". An identifier that QLocale
// does not know comes back unchanged, and a language with no two-letter code gives its longer one.
QString languageCode(const QString& identifier) {
    const QLocale locale(identifier);
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) return identifier;
    const QString code = QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
    return code.isEmpty() ? QLocale::languageToCode(locale.language()) : code;
}

QString choose(const QStringList& localizations, const QStringList& preferred,
               const QStringList& preferredLanguages, bool isAppBundle) {
    // An empty list also counts as only "Base", since all_of is true when there is nothing to
    // test.
    const bool onlyBase = std::all_of(localizations.cbegin(), localizations.cend(),
                                      [](const QString& l) { return l == QStringLiteral("Base"); });
    if (!onlyBase || isAppBundle) {
        // Only the first preferred entry is considered here; an unsupported one gives "en" without
        // trying the next.
        const QString code = preferred.isEmpty() ? QStringLiteral("en") : languageCode(preferred.front());
        return supported().contains(code) ? code : QStringLiteral("en");
    }
    for (const QString& language : preferredLanguages) {
        const QString code = languageCode(language);
        if (supported().contains(code)) return code;
    }
    return QStringLiteral("en");
}

QString resolve() {
    static std::once_flag once;
    static QString chosen;
    // Chosen once per process. With these arguments choose() takes its first branch and gives
    // "en"; the system's languages are read only in its second branch.
    std::call_once(once, [] {
        chosen = choose({QStringLiteral("en")}, {QStringLiteral("en")}, QLocale::system().uiLanguages(), true);
    });
    return chosen;
}

QString bundle(const QString& language) {
    const QString folder = bundleRoot + QLatin1Char('/') + language + QStringLiteral(".lproj");
    return QDir(folder).exists() ? folder : bundleRoot;
}

QString text(const QString& key, const QString& language, const QStringList& arguments) {
    const QHash<QString, QString>& strings = table(bundle(language));
    const QString format = strings.value(key, key);
    // One pass over the format, so a "%@" inside an inserted value stays as it is.
    QString result;
    qsizetype from = 0;
    for (const QString& argument : arguments) {
        // For "Opens %@ on %@" the marks are at 6 and 12, so `from` moves from 0 to 8 and then 14.
        // Surplus arguments are dropped, and surplus marks stay in the text.
        const qsizetype at = format.indexOf(QStringLiteral("%@"), from);
        if (at < 0) break;
        result += QStringView(format).mid(from, at - from);
        result += argument;
        from = at + 2;
    }
    result += QStringView(format).mid(from);
    return result;
}

QString text(const QString& key, const QStringList& arguments) { return text(key, resolve(), arguments); }

}  // namespace sidelist::SidelistLanguage
