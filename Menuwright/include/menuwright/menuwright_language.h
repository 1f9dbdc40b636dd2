// The language of the package's own texts: English or Spanish, chosen once per process.
//
// choose() is the rule itself, a pure function of its four inputs. resolve() feeds it
// this system's answers on first use and keeps the result for the life of the process,
// so a change of the user's languages shows at the next start. The texts are read from
// the package's compiled-in resource folder, one subfolder "<code>.lproj" per language,
// each holding a table keyed by the English text.
//
// Threads: resolve() may be called from any thread (the rule runs once); text() keeps
// each table it has read, behind a lock; the other functions are pure or read
// compiled-in resources. All are safe anywhere.
#pragma once

#include <QString>
#include <QStringList>

namespace menuwright::MenuwrightLanguage {

// The package's resource folder.
inline constexpr char kBundleRoot[] = ":/Corvane_Menuwright.bundle";

// The languages the package has texts in, English first; English is the fallback.
const QStringList& supported();

// The language code Qt's locale gives for a locale identifier ("es-MX" -> "es"), or the
// identifier itself when Qt knows no language for it.
QString languageCode(const QString& identifier);

// The rule. `localizations` are the application's own localizations,
// `preferredLocalizations` those of them the user prefers (best first),
// `preferredLanguages` the user's locale identifiers (best first), and `isAppBundle`
// whether the program runs as an installed application. The result is always one of
// supported().
QString choose(const QStringList& localizations, const QStringList& preferredLocalizations,
               const QStringList& preferredLanguages, bool isAppBundle);

// The language of this process: the rule over this system's inputs, computed once.
// The application itself ships in English only, so on this system it answers "en".
QString resolve();

// The folder of `language` inside the package's resource folder `root` when there is
// one, else `root` itself.
QString bundle(const QString& language,
               const QString& root = QString::fromLatin1(kBundleRoot));

// The text for the English `key` in `language`. A folder, table or entry that is
// missing (or a table that cannot be read) gives the key itself, that is the English
// text: a lookup never fails.
QString text(const QString& key, const QString& language,
             const QString& root = QString::fromLatin1(kBundleRoot));

}  // namespace menuwright::MenuwrightLanguage
