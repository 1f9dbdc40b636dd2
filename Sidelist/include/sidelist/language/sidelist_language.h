#pragma once

#include <QString>
#include <QStringList>

// The package's text language, English or Spanish, chosen once per process, and the
// lookup of its texts in the package's resources (":/Sidelist_Sidelist.bundle/<code>.lproj").
// resolve() is safe from any thread; text lookups belong to the main thread.
namespace sidelist::SidelistLanguage {

// Supported language codes, English first.
const QStringList& supported();

// The choice from the application's declared localizations, the ones preferred for the
// user, the user's preferred languages and whether the program is an application bundle.
QString choose(const QStringList& localizations, const QStringList& preferred,
               const QStringList& preferredLanguages, bool isAppBundle);

// The language code the locale gives for an identifier ("es-MX" -> "es"), or the
// identifier itself when the locale gives none.
QString languageCode(const QString& identifier);

// The chosen language, computed on first use and kept for the process. The application
// is localized in English only and runs as an installed application, so its preferred
// localization, English, decides whatever the user prefers.
QString resolve();

// The resource folder of the language's texts, or the package's folder itself when the
// language has none.
QString bundle(const QString& language);

// The package text for an English key in `language`, the key itself when the table has
// none; each "%@" of the result is replaced by the next of `arguments`.
QString text(const QString& key, const QString& language, const QStringList& arguments = {});
// The same in the chosen language.
QString text(const QString& key, const QStringList& arguments = {});

}  // namespace sidelist::SidelistLanguage
