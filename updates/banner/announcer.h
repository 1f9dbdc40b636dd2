#pragma once

#include <QString>

namespace lumograph {

// Asks assistive technology to speak a short text. Main thread only.
class Announcer {
public:
    virtual ~Announcer() = default;
    virtual void announce(const QString& text) = 0;
};

}  // namespace lumograph
