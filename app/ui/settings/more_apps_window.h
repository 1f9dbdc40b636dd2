#pragma once

#include "sidelist/list/more_apps_config.h"

#include <QWidget>

namespace lumograph::ui {

// The small "More Apps" window: the other-apps list in a fixed 440 by 400 frame, closable
// but neither resizable nor minimisable. Closing it only hides it.
//
// Threads: main thread only.
class MoreAppsWindow : public QWidget {
    Q_OBJECT

public:
    explicit MoreAppsWindow(const sidelist::MoreAppsConfig& config, QWidget* parent = nullptr);

    // Shows the window (restored when minimised), brings it to the front and gives it the
    // keyboard.
    void present();
};

// The "More Apps…" menu command: makes the process's one window on first use, centred
// on the screen, and brings it forward every time, where the user left it.
void showMoreAppsWindow();

}  // namespace lumograph::ui
