#include "menuwright/menuwright_language.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>

namespace menuwright::MenuwrightLanguage {

namespace {

const QString kFallback = QStringLiteral("en");
const QString kBase = QStringLiteral("Base");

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
    QFile table(bundle(language, root) + QStringLiteral("/Localizable.json"));
    if (!table.open(QIODevice::ReadOnly)) return key;
    const QJsonDocument document = QJsonDocument::fromJson(table.readAll());
    const QJsonValue value = document.object().value(key);
    return value.isString() ? value.toString() : key;
}

}  // namespace menuwright::MenuwrightLanguage
