#pragma once

#include <QString>

#include <optional>

namespace lumograph {

// The application's launcher badge (the text shown on its icon in a dock or task bar).
// The badge is process-wide; `text()` is what this process last set. Main thread only.
class DockBadge {
public:
    virtual ~DockBadge() = default;
    virtual std::optional<QString> text() const = 0;
    // Sets the badge, or removes it with std::nullopt.
    virtual void setText(const std::optional<QString>& text) = 0;
};

}  // namespace lumograph
