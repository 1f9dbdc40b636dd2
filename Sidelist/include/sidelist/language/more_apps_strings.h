/*
 * Declares one lookup for each text of the other-apps list, some with an application name to
 * insert. An omitted language is filled in by resolve() at the call, and that choice is kept for
 * the process, so such calls agree; an explicit code affects only its own call.
 */
#pragma once

#include "sidelist/language/sidelist_language.h"

#include <QString>

// The package's texts, in the package language unless another is given. Main thread.
namespace sidelist::MoreAppsStrings {

QString footer(bool isDirect, const QString& language = SidelistLanguage::resolve());
QString opensInAppStore(const QString& name, const QString& language = SidelistLanguage::resolve());
QString opensOnMakerSite(const QString& name, const QString& language = SidelistLanguage::resolve());
QString opensInBrowser(const QString& name, const QString& language = SidelistLanguage::resolve());
QString seeAllTitle(const QString& language = SidelistLanguage::resolve());
QString title(const QString& language = SidelistLanguage::resolve());
QString menuTitle(const QString& language = SidelistLanguage::resolve());
QString madeBy(const QString& appName, const QString& language = SidelistLanguage::resolve());

}  // namespace sidelist::MoreAppsStrings
