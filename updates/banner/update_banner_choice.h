#pragma once

namespace lumograph {

// The user's answer to an offered update. `showFullWindow` hands the update to the update
// framework's own window.
enum class UpdateBannerChoice { install, later, skip, showFullWindow };

}  // namespace lumograph
