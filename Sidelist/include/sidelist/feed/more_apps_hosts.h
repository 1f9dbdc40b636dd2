#pragma once

#include <QString>

// The three hosts the feed's links may lead to. They are build settings of the package
// (CMake cache variables SIDELIST_MAKER_SITE_HOST, SIDELIST_APP_STORE_HOST and
// SIDELIST_STOREFRONT_DOMAIN), always in lower case. Safe to call from any thread.
namespace sidelist::MoreAppsHosts {

// The maker's site; also accepted with "www." before it.
QString makerSite();
// The application store's web host.
QString appStore();
// The storefront platform's domain; also accepted with any subdomain.
QString storefront();

// The maker's site as shown in texts ("on quenmoor.example").
QString makerSiteDisplayName();

}  // namespace sidelist::MoreAppsHosts
