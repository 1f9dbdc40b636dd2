/*
 * Builds a help item that keeps its own copy of the address and checks it each time it is chosen.
 */
#include "menuwright/menu_help.h"

#include <QDesktopServices>

namespace menuwright {

MenuHelp MenuHelp::opening(const QString& appName, const QUrl& url) {
    return {appName, std::nullopt, [url] {
                if (url.isValid() && url.scheme() == QLatin1String("https"))
                    QDesktopServices::openUrl(url);
            }};
}

}  // namespace menuwright
