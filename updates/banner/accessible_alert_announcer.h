#pragma once

#include "updates/banner/announcer.h"

#include <functional>

class QAccessibleEvent;

namespace lumograph {

// Announcements as accessible alerts. The text is shown in the status bar of the active
// main window (or, with the application in the background, of the first main window on
// screen) when it has one, and an Alert event is sent for that status bar, or for the
// window when it has none. Qt 6.4's AT-SPI bridge may not pass alerts on to the
// screen reader, so this is best effort; the update bar itself always shows the same news.
//
// Threading: main thread only.
class AccessibleAlertAnnouncer final : public Announcer {
public:
    using Post = std::function<void(QAccessibleEvent*)>;

    // `post` delivers the alert; QAccessible::updateAccessibility unless given.
    explicit AccessibleAlertAnnouncer(Post post = {});

    void announce(const QString& text) override;

private:
    Post post_;
};

}  // namespace lumograph
