#pragma once

#include <optional>
#include <string_view>

namespace lumograph::app {

// What the detail pane shows: one photo at a time, or the page preview.
enum class ViewMode { photo, pages };

constexpr std::string_view rawValue(ViewMode mode) { return mode == ViewMode::photo ? "photo" : "pages"; }

constexpr std::optional<ViewMode> viewModeFromRaw(std::string_view raw) {
    if (raw == "photo") return ViewMode::photo;
    if (raw == "pages") return ViewMode::pages;
    return std::nullopt;
}

}  // namespace lumograph::app
