#pragma once

namespace lumograph {

// How the bar is put into a window: in the slot above the content of a window with a title
// bar, or laid over the top edge of the content of a window without one.
enum class UpdateBannerPlacement { titlebarAccessory, overlay };

}  // namespace lumograph
