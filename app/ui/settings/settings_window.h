#pragma once

#include "sidelist/list/more_apps_config.h"

#include <QString>
#include <QWidget>

class QTabWidget;

namespace lumograph::ui {

// The Settings window: the Privacy and More Apps tabs in a fixed 560 by 460 frame. The
// chosen tab lives in QSettings under "settingsTab" ("privacy" or "more"): choosing a tab
// stores it at once, and the window shows the stored tab whenever it is shown or
// presented, so a request for a tab is "store it, then present the window". Any other
// stored value shows Privacy.
//
// Threads: main thread only.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    static inline const QString tabKey = QStringLiteral("settingsTab");
    static inline const QString privacyTag = QStringLiteral("privacy");
    static inline const QString moreTag = QStringLiteral("more");

    explicit SettingsWindow(const sidelist::MoreAppsConfig& moreApps, QWidget* parent = nullptr);
    // With the application's own other-apps configuration.
    explicit SettingsWindow(QWidget* parent = nullptr);

    // The tag of the tab shown.
    QString currentTab() const;

    // Switches to the stored tab, shows the window (restored when minimised) and brings it
    // forward.
    void present();

    // The stored tab tag; "privacy" when nothing or something unknown is stored.
    static QString storedTab();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void selectStoredTab();

    QTabWidget* tabs_;
};

}  // namespace lumograph::ui
