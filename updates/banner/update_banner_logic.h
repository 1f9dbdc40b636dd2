#pragma once

#include "updates/banner/update_banner_action.h"
#include "updates/banner/update_banner_placement.h"
#include "updates/banner/update_banner_route.h"
#include "updates/banner/update_banner_stage.h"
#include "updates/banner/update_window_candidate.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Every decision of the update bar that needs no window, launcher or update framework:
// where a found update goes, which window gets the bar and how, which buttons it shows,
// when the launcher badge may be set or cleared, and release notes as plain text.
// Pure functions; safe on any thread.
namespace lumograph::UpdateBannerLogic {

inline constexpr double minimumWidth = 360;
inline constexpr double minimumHeight = 160;

UpdateBannerRoute route(bool userInitiated, bool isCritical, bool isInformationOnly,
                        bool isEnabled, bool hasWindow);
bool isEligible(const UpdateWindowCandidate& candidate);
// Over candidates front to back: the key eligible window, else the main one, else the
// first eligible one.
std::optional<std::int64_t> chooseWindow(const std::vector<UpdateWindowCandidate>& candidates);
UpdateBannerPlacement placement(bool hasTitleBar);
std::vector<UpdateBannerAction> actions(UpdateBannerStage stage, bool hasNotes);
// The badge text to set, or none when another badge is showing and must stay.
std::optional<QString> badgeLabel(const std::optional<QString>& current, const QString& ours);
bool shouldClearBadge(const std::optional<QString>& current, const QString& ours,
                      bool badgeIsOurs);
// Decodes the HTML character references release notes use.
QString decodeEntities(const QString& text);
// Release notes as plain lines: HTML (no format, or "html" in any case) loses its markup;
// other formats are only trimmed at both ends.
QString plainText(const std::optional<QString>& text, const std::optional<QString>& format);

}  // namespace lumograph::UpdateBannerLogic
