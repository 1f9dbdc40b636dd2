/*
 * Looks up texts by key in JSON tables compiled into the program. text() settles the folder once,
 * from moduleLanguage() through localizedBundle(), and textIn() takes the table from tableFor()
 * and fills the placeholders with substitute(). Folder and tables stay in function-local statics,
 * so later calls do not read the resource again.
 */
#include "updates/banner/banner_language.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <map>

// Resources of a static library are registered by hand.
static void initBannerResources() { Q_INIT_RESOURCE(update_banner); }

namespace lumograph::BannerLanguage {

namespace {

const QString bundleRoot = QStringLiteral(":/Corvane_Tidewell.bundle");

// A file that cannot be opened or parsed gives an empty table, with which each key stands as its
// own text.
QHash<QString, QString> readTable(const QString& folder) {
    QHash<QString, QString> table;
    QFile file(folder + QStringLiteral("/Localizable.json"));
    if (!file.open(QIODevice::ReadOnly)) return table;
    const auto object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString()) table.insert(it.key(), it.value().toString());
    return table;
}

// The reference stays valid after the lock is released: std::map never moves its nodes, and a
// table is not changed once inserted. An empty table is cached too, so the resources must be
// registered before a folder is first read.
const QHash<QString, QString>& tableFor(const QString& folder) {
    static QMutex mutex;
    static std::map<QString, QHash<QString, QString>> tables;
    QMutexLocker lock(&mutex);
    auto it = tables.find(folder);
    if (it == tables.end()) it = tables.emplace(folder, readTable(folder)).first;
    return it->second;
}

// Replaces each "%@" in turn; inserted values are not scanned again.
QString substitute(const QString& format, std::initializer_list<QString> arguments) {
    QString out;
    auto next = arguments.begin();
    qsizetype i = 0;
    while (i < format.size()) {
        // A placeholder without an argument left is removed: "%@ of %@" with only "1" gives "1 of
        // ". Surplus arguments are ignored, and a "%" not followed by "@" is copied.
        if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'@') {
            if (next != arguments.end()) out += *next++;
            i += 2;
        } else {
            out += format[i++];
        }
    }
    return out;
}

}  // namespace

const QStringList& supportedLanguages() {
    static const QStringList list{QStringLiteral("en"), QStringLiteral("es")};
    return list;
}

QString languageCode(const QString& identifier) {
    const QLocale locale(identifier);
    // QLocale turns a name it cannot parse into the C locale, so such a name comes back whole.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return identifier;
    const QString code = QLocale::languageToCode(locale.language());
    return code.isEmpty() ? identifier : code;
}

QString chooseLanguage(const QStringList& localizations, const QStringList& preferredLocalizations,
                       const QStringList& preferredLanguages, bool isAppBundle) {
    const QString fallback = QStringLiteral("en");
    // all_of also holds for an empty list, so no declared translations count as only "Base".
    const bool onlyBase = std::all_of(localizations.begin(), localizations.end(),
                                      [](const QString& l) { return l == u"Base"; });
    if (!onlyBase || isAppBundle) {
        const QString code =
            preferredLocalizations.isEmpty() ? fallback : languageCode(preferredLocalizations.front());
        return supportedLanguages().contains(code) ? code : fallback;
    }
    // The first supported language wins, not the first listed: "fr-FR", "es-MX" gives "es".
    for (const auto& language : preferredLanguages) {
        const QString code = languageCode(language);
        if (supportedLanguages().contains(code)) return code;
    }
    return fallback;
}

const QString& moduleLanguage() {
    // With isAppBundle true the first branch of chooseLanguage() decides, so the system's
    // languages have no effect here.
    static const QString language =
        chooseLanguage({QStringLiteral("en")}, {QStringLiteral("en")}, QLocale::system().uiLanguages(), true);
    return language;
}

void ensureResources() {
    static const bool registered = [] {
        // Goes through a function at global scope because Q_INIT_RESOURCE cannot be used inside a
        // namespace.
        initBannerResources();
        return true;
    }();
    (void)registered;
}

QString localizedBundle(const QString& language) {
    ensureResources();
    const QString folder = bundleRoot + u'/' + language + QStringLiteral(".lproj");
    return QDir(folder).exists() ? folder : bundleRoot;
}

QString textIn(const QString& bundle, const QString& key, std::initializer_list<QString> arguments) {
    const auto& table = tableFor(bundle);
    const auto it = table.constFind(key);
    return substitute(it == table.constEnd() ? key : *it, arguments);
}

QString text(const QString& key, std::initializer_list<QString> arguments) {
    static const QString bundle = localizedBundle(moduleLanguage());
    return textIn(bundle, key, arguments);
}

}  // namespace lumograph::BannerLanguage
