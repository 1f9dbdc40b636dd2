// The screens of screens.json, found by their scale.
#pragma once

#include <QGuiApplication>
#include <QScreen>

namespace lumograph::app::testing {

// The screen whose device pixel ratio is `ratio`, or null.
inline QScreen* screenOfScale(double ratio) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->devicePixelRatio() == ratio) return screen;
    }
    return nullptr;
}

}  // namespace lumograph::app::testing
