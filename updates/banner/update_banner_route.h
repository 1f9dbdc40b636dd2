#pragma once

namespace lumograph {

// Where a found update is shown: in the in-window bar, or in the update framework's own
// windows.
enum class UpdateBannerRoute { banner, standard };

}  // namespace lumograph
