/*
 * Puts the list from MoreAppsView in a fixed-size top-level window and keeps one such window for
 * the menu command. The first command creates and centres it; later ones only present it again.
 */
#include "settings/more_apps_window.h"

#include "settings/bring_forward.h"
#include "settings/more_apps_view.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace lumograph::ui {

MoreAppsWindow::MoreAppsWindow(const sidelist::MoreAppsConfig& config, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("moreAppsWindow"));
    setWindowTitle(QStringLiteral("More Apps"));
    // With delete-on-close, the static pointer in showMoreAppsWindow() would dangle after the
    // first close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MoreAppsView::make(config, this));
    setFixedSize(440, 400);
}

void MoreAppsWindow::present() { bringForward(*this); }

void showMoreAppsWindow() {
    // Kept for the life of the process, so a second use finds it where it was left.
    static MoreAppsWindow* window = nullptr;
    if (!window) {
        window = new MoreAppsWindow(MoreAppsView::config());
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = window->frameGeometry();
            // On an available area of 1920 by 1040 at the origin, a 440 by 400 frame lands at
            // (740, 320).
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    window->present();
}

}  // namespace lumograph::ui
