#pragma once

#include <cstdint>

namespace lumograph {

// A snapshot of one application window, as the bar's window choice sees it. Sizes are in
// device-independent pixels.
struct UpdateWindowCandidate {
    std::int64_t id = 0;  // unique among the application's live windows
    bool isVisible = false;
    bool isMiniaturized = false;
    bool isKey = false;           // the active window
    bool isMain = false;          // the last active window that can become main
    bool canBecomeMain = false;   // a top-level window that is not a dialog, tool or popup
    bool isNormalLevel = true;    // neither kept above nor below other windows
    bool isSheet = false;         // a window-modal dialog with a parent
    bool isPanel = false;         // a Qt::Tool window
    bool isUpdaterWindow = false; // one of the update framework's own windows
    bool hasTitleBar = true;      // not frameless
    double width = 0;
    double height = 0;

    friend bool operator==(const UpdateWindowCandidate&, const UpdateWindowCandidate&) = default;
};

}  // namespace lumograph
