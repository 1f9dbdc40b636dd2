/*
 * Turns the build's host macros into lower-case strings, so that callers can compare them directly
 * with a lower-cased host.
 */
#include "sidelist/feed/more_apps_hosts.h"

namespace sidelist::MoreAppsHosts {

QString makerSite() { return QStringLiteral(SIDELIST_MAKER_SITE_HOST).toLower(); }
QString appStore() { return QStringLiteral(SIDELIST_APP_STORE_HOST).toLower(); }
QString storefront() { return QStringLiteral(SIDELIST_STOREFRONT_DOMAIN).toLower(); }
QString makerSiteDisplayName() { return makerSite(); }

}  // namespace sidelist::MoreAppsHosts
