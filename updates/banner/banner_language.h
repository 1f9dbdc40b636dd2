#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

// The update bar's own language, English or Spanish, chosen once per process, and its text
// lookup. The texts are compiled in as the resource folder ":/Corvane_Tidewell.bundle", one
// "<code>.lproj" folder per language with a "Localizable.json" table whose keys are the
// English texts.
//
// Threading: the choice and the table are made once, safely from any thread; lookups are
// made on the main thread.
namespace lumograph::BannerLanguage {

// "en", "es": English first.
const QStringList& supportedLanguages();

// The language rule. `localizations` are the application's declared translations,
// `preferredLocalizations` those the user prefers (best first), `preferredLanguages` the
// user's languages as locale names (best first); `isAppBundle` says whether the application
// runs from a bundle that declares its translations.
QString chooseLanguage(const QStringList& localizations, const QStringList& preferredLocalizations,
                       const QStringList& preferredLanguages, bool isAppBundle);

// The language code of a locale name ("es-MX" gives "es"), or the name itself when it has
// none.
QString languageCode(const QString& identifier);

// The language chosen for this process. The application is localized in English only and
// runs as an installed application, so its preferred localization, English, decides.
const QString& moduleLanguage();

// The resource folder holding the texts of `language`, or the package folder itself when
// there is none for it.
QString localizedBundle(const QString& language);

// The text for an English key in the chosen language, with each "%@" replaced in order by
// the next argument. A key missing from the table is its own text.
QString text(const QString& key, std::initializer_list<QString> arguments = {});

// Registers the package's compiled-in resources (texts and icons); safe to call often.
void ensureResources();

// The same against an explicit folder (tests).
QString textIn(const QString& bundle, const QString& key, std::initializer_list<QString> arguments = {});

}  // namespace lumograph::BannerLanguage
