#pragma once

#include <QString>

namespace sidelist {

// A tracking token: 1 to 60 of "a"-"z", "0"-"9" and "-", not beginning with "-".
inline bool isValidUtmToken(const QString& token) {
    if (token.isEmpty() || token.size() > 60 || token.front() == QLatin1Char('-')) return false;
    for (const QChar c : token) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-')) return false;
    }
    return true;
}

}  // namespace sidelist
