/*
 * Builds the texts shown to the user, each in the language the caller names. The English sentence
 * is itself the lookup key, so changing its wording here without changing the string tables loses
 * the translation and shows the English.
 */
#include "sidelist/language/more_apps_strings.h"

#include "sidelist/feed/more_apps_hosts.h"

namespace sidelist::MoreAppsStrings {

namespace {
// Arguments fill the "%@" marks from left to right, so a translation has to keep them in the same
// order.
QString tr(const char* key, const QString& language, const QStringList& arguments = {}) {
    return SidelistLanguage::text(QString::fromUtf8(key), language, arguments);
}
}  // namespace

// Store links open in the web browser here, and the maker's applications are not Mac
// applications: the texts say so.
QString footer(bool isDirect, const QString& language) {
    return isDirect ? tr("Store links open in your web browser; the others open on %@.", language,
                         {MoreAppsHosts::makerSiteDisplayName()})
                    : tr("Each one opens its store page in your web browser.", language);
}

QString opensInAppStore(const QString& name, const QString& language) {
    return tr("Opens the store page of %@ in your browser", language, {name});
}

QString opensOnMakerSite(const QString& name, const QString& language) {
    return tr("Opens %@ on %@", language, {name, MoreAppsHosts::makerSiteDisplayName()});
}

QString opensInBrowser(const QString& name, const QString& language) {
    return tr("Opens %@ in your browser", language, {name});
}

QString seeAllTitle(const QString& language) {
    return tr("See all apps on %@", language, {MoreAppsHosts::makerSiteDisplayName()});
}

QString title(const QString& language) { return tr("More Apps", language); }

// The ellipsis is part of the key, so this needs its own table entry beside "More Apps".
QString menuTitle(const QString& language) { return tr("More Apps…", language); }

QString madeBy(const QString& appName, const QString& language) {
    return tr("%@ is made by Quenmoor, who also make other small apps.", language, {appName});
}

}  // namespace sidelist::MoreAppsStrings
