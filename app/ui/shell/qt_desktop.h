#pragma once

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>

#include "desktop.h"

class QLabel;
class QWidget;

namespace lumograph::ui {

// The desktop the model talks to: Qt's file dialogs for the open and save panels, the
// status bar for screen-reader announcements, the file manager over D-Bus, the browser.
//
// Announcements: the text is shown in the announcement label (the main window's status
// bar) for `announcementShown`, then cleared, so that "ZIP saved" does not outlive the
// moment; an accessibility alert is raised on that label as it is shown (Qt's Linux
// accessibility bridge may drop it, so this is best effort). Every announcement is also
// kept in announcements().
//
// Threads: main thread only. The panels are modal and answer before they return.
class QtDesktop : public app::Desktop {
public:
    explicit QtDesktop(std::chrono::milliseconds announcementShown = std::chrono::seconds(5));

    // The window the panels belong to, and the label announcements go to.
    void setWindow(QWidget* window) { window_ = window; }
    void setAnnouncementLabel(QLabel* label) { label_ = label; }

    QStringList chooseToOpen(const OpenPanel& panel) override;
    std::optional<QString> chooseToSave(const SavePanel& panel) override;
    void announce(const QString& message) override;
    void revealFile(const QString& path) override;
    bool openUrl(const QUrl& url) override;
    void activate() override;

    const QStringList& announcements() const { return announcements_; }

    // Whether openUrl() opens the address: https and mailto only.
    static bool mayOpen(const QUrl& url);

private:
    QPointer<QWidget> window_;
    QPointer<QLabel> label_;
    QStringList announcements_;
    QTimer clearAnnouncement_;
};

}  // namespace lumograph::ui
