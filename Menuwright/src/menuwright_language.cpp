#include "menuwright/menuwright_language.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <optional>

namespace menuwright::MenuwrightLanguage {

namespace {

const QString kFallback = QStringLiteral("en");
const QString kBase = QStringLiteral("Base");

// The table of a language folder, parsed on its first successful read and kept for the
// life of the process; nothing while the file cannot be opened.
std::optional<QJsonObject> readTable(const QString& folder) {
    static QMutex mutex;
    static QHash<QString, QJsonObject> tables;
    const QMutexLocker lock(&mutex);
    const auto found = tables.constFind(folder);
    if (found != tables.constEnd()) return *found;
    QFile file(folder + QStringLiteral("/Localizable.json"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
    tables.insert(folder, table);
    return table;
}

}  // namespace

const QStringList& supported() {
    static const QStringList languages{QStringLiteral("en"), QStringLiteral("es")};
    return languages;
}

QString languageCode(const QString& identifier) {
    const QLocale::Language language = QLocale(identifier).language();
    if (language == QLocale::C || language == QLocale::AnyLanguage) return identifier;
    const QString code = QLocale::languageToCode(language);
    return code.isEmpty() ? identifier : code;
}

QString choose(const QStringList& localizations, const QStringList& preferredLocalizations,
               const QStringList& preferredLanguages, bool isAppBundle) {
    const bool onlyBase = std::all_of(localizations.begin(), localizations.end(),
                                      [](const QString& l) { return l == kBase; });
    if (!onlyBase || isAppBundle) {
        // The application's own localization decides.
        const QString code = preferredLocalizations.isEmpty()
                                 ? kFallback
                                 : languageCode(preferredLocalizations.first());
        return supported().contains(code) ? code : kFallback;
    }
    // A program without localizations of its own follows the user's languages.
    for (const QString& identifier : preferredLanguages) {
        const QString code = languageCode(identifier);
        if (supported().contains(code)) return code;
    }
    return kFallback;
}

QString resolve() {
    // The application is localized in English only and runs as an installed
    // application, so its preferred localization is English whatever the user prefers.
    static const QString chosen = choose({QStringLiteral("en")}, {QStringLiteral("en")},
                                         QLocale::system().uiLanguages(), true);
    return chosen;
}

QString bundle(const QString& language, const QString& root) {
    const QString folder = root + QLatin1Char('/') + language + QStringLiteral(".lproj");
    return QFileInfo(folder).isDir() ? folder : root;
}

QString text(const QString& key, const QString& language, const QString& root) {
    const std::optional<QJsonObject> table = readTable(bundle(language, root));
    if (!table) return key;
    const QJsonValue value = table->value(key);
    return value.isString() ? value.toString() : key;
}

}  // namespace menuwright::MenuwrightLanguage
