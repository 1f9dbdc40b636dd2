#pragma once

namespace lumograph {

// One button of the update bar.
enum class UpdateBannerAction { whatsNew, skip, later, install };

}  // namespace lumograph
