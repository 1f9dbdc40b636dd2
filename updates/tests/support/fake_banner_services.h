// The launcher badge and the screen-reader announcer of the update bar, recorded for tests.
#pragma once

#include "updates/banner/announcer.h"
#include "updates/banner/dock_badge.h"

#include <QStringList>

namespace lumograph::testing {

class FakeDockBadge : public DockBadge {
public:
    std::optional<QString> badge;
    std::optional<QString> text() const override { return badge; }
    void setText(const std::optional<QString>& text) override { badge = text; }
};

class FakeAnnouncer : public Announcer {
public:
    QStringList announced;
    void announce(const QString& text) override { announced << text; }
};

}  // namespace lumograph::testing
