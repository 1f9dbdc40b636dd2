/*
 * Keeps the visible tab and the stored tag in step, in both directions. A tab change writes its
 * tag to QSettings and updates the title; showing or presenting the window reads the tag back
 * through selectStoredTab().
 */
#include "settings/settings_window.h"

#include "settings/bring_forward.h"
#include "settings/more_apps_view.h"
#include "settings/privacy_tab.h"
#include "settings/tab_icons.h"

#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumograph::ui {

SettingsWindow::SettingsWindow(QWidget* parent) : SettingsWindow(MoreAppsView::config(), parent) {}

SettingsWindow::SettingsWindow(const sidelist::MoreAppsConfig& moreApps, QWidget* parent)
    : QWidget(parent, Qt::Window), tabs_(new QTabWidget(this)) {
    setObjectName(QStringLiteral("settingsWindow"));
    tabs_->setObjectName(QStringLiteral("settingsTabs"));
    tabs_->setDocumentMode(true);

    // Tab order matters: the rest of the class takes index 0 as Privacy and 1 as More Apps.
    tabs_->addTab(new PrivacyTab, tabIcon(QStringLiteral("hand.raised"), palette()), QStringLiteral("Privacy"));
    QWidget* more = MoreAppsView::make(moreApps);
    more->setObjectName(QStringLiteral("moreAppsTab"));
    tabs_->addTab(more, tabIcon(QStringLiteral("square.grid.2x2"), palette()), QStringLiteral("More Apps"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->addWidget(tabs_);
    setFixedSize(560, 460);

    // Runs before the connection below, so opening the window stores nothing.
    selectStoredTab();
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        QSettings().setValue(tabKey, index == 1 ? moreTag : privacyTag);
        setWindowTitle(tabs_->tabText(index));
    });
    // Needed when Privacy is the stored tab: selectStoredTab() then returns early without setting
    // a title.
    setWindowTitle(tabs_->tabText(tabs_->currentIndex()));
}

QString SettingsWindow::storedTab() {
    const QVariant stored = QSettings().value(tabKey);
    // A stored number such as 7 fails the test and gives "privacy".
    return stored.typeId() == QMetaType::QString && stored.toString() == moreTag ? moreTag : privacyTag;
}

QString SettingsWindow::currentTab() const { return tabs_->currentIndex() == 1 ? moreTag : privacyTag; }

void SettingsWindow::selectStoredTab() {
    const int index = storedTab() == moreTag ? 1 : 0;
    if (tabs_->currentIndex() == index) return;
    // Showing the stored tab is no choice of the user's: nothing is written back.
    const QSignalBlocker quiet(tabs_);
    // The blocked signal also skips the title update in the connected lambda, so the next line
    // does it here.
    tabs_->setCurrentIndex(index);
    setWindowTitle(tabs_->tabText(index));
}

// Covers a plain show() that doesn't go through present().
void SettingsWindow::showEvent(QShowEvent* event) {
    selectStoredTab();
    QWidget::showEvent(event);
}

void SettingsWindow::present() {
    // An already visible window may get no show event, so the tab is chosen here too.
    selectStoredTab();
    bringForward(*this);
}

}  // namespace lumograph::ui
