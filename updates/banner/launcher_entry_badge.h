#pragma once

#include "updates/banner/dock_badge.h"

namespace lumograph {

// The launcher badge through the Unity launcher-entry protocol (the
// com.canonical.Unity.LauncherEntry "Update" signal on the session bus), which the Ubuntu
// dock, KDE's task manager and Dash to Dock show as a count on the application's icon.
// Desktops without it show nothing; the text is still kept, so the badge reads back as set.
// A badge text that is not a whole number is kept but shown as no count.
//
// Threading: main thread only.
class LauncherEntryBadge final : public DockBadge {
public:
    // Sends on the named Qt D-Bus connection, or on the session bus when none is named.
    explicit LauncherEntryBadge(QString connectionName = {}) : connectionName_(std::move(connectionName)) {}

    std::optional<QString> text() const override { return text_; }
    void setText(const std::optional<QString>& text) override;

private:
    QString connectionName_;
    std::optional<QString> text_;
};

}  // namespace lumograph
