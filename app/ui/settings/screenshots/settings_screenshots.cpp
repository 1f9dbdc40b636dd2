// settings-screenshots DIR: writes settings-privacy.png, settings-more-apps.png,
// more-apps-window.png and more-apps-long-texts.png of the windows as they are drawn, on the offscreen platform in the
// Fusion style, with the fallback feed and without the network.
#include "settings/more_apps_view.h"
#include "settings/more_apps_window.h"
#include "settings/settings_window.h"

#include "sidelist/feed/more_apps_hosts.h"
#include "sidelist/list/more_apps_list.h"
#include "sidelist/views/more_apps_list_view.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdlib>

namespace {

bool save(QWidget& window, const QString& path) {
    QCoreApplication::processEvents();
    return window.grab().save(path);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A scratch home for settings and caches, so the user's own are neither read nor written.
    QTemporaryDir scratch;
    setenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))).constData(), 1);
    setenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))).constData(), 1);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QCoreApplication::setOrganizationName(QStringLiteral("LumographScreenshots"));
    QCoreApplication::setApplicationName(QStringLiteral("LumographScreenshots"));

    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: settings-screenshots DIR\n";
        return 2;
    }
    const QDir out(args[1]);
    if (!out.mkpath(QStringLiteral("."))) return 1;

    sidelist::MoreAppsConfig config = lumograph::ui::MoreAppsView::config();
    config.allowsNetwork = false;

    bool ok = true;
    lumograph::ui::SettingsWindow settings(config);
    settings.present();
    ok &= save(settings, out.filePath(QStringLiteral("settings-privacy.png")));
    settings.findChild<QTabWidget*>(QStringLiteral("settingsTabs"))->setCurrentIndex(1);
    ok &= save(settings, out.filePath(QStringLiteral("settings-more-apps.png")));

    lumograph::ui::MoreAppsWindow window(config);
    window.present();
    ok &= save(window, out.filePath(QStringLiteral("more-apps-window.png")));

    // The longest texts the feed allows, without a break point: a 40-character name and a
    // 120-character detail wrap inside the word.
    sidelist::MoreAppsLoader loader;
    loader.cacheDirectory = scratch.filePath(QStringLiteral("long-texts"));
    loader.bundled = [] { return std::optional<QByteArray>(); };
    auto* list = new sidelist::MoreAppsList(config, loader, false);
    sidelist::MoreAppsEntry entry;
    entry.id = QStringLiteral("long");
    entry.name = QString(40, QLatin1Char('W'));
    entry.detail = QString(120, QLatin1Char('m'));
    entry.symbol = QStringLiteral("photo");
    entry.tint = QStringLiteral("teal");
    entry.url = QStringLiteral("https://") + sidelist::MoreAppsHosts::makerSite() + QStringLiteral("/mac/long");
    sidelist::MoreAppsEntry words = entry;
    words.id = QStringLiteral("words");
    words.name = QStringLiteral("Fieldnote");
    words.detail = QStringLiteral("Quick notes on site, with the time and place of each.");
    list->apply(sidelist::MoreAppsFeed{1, {entry, words}}, sidelist::MoreAppsSource::cache);
    sidelist::MoreAppsListView longTexts(list, QStringLiteral("en"), [](const QUrl&) {});
    longTexts.setFixedSize(440, 400);
    longTexts.show();
    ok &= save(longTexts, out.filePath(QStringLiteral("more-apps-long-texts.png")));
    return ok ? 0 : 1;
}
