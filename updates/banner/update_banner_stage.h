#pragma once

namespace lumograph {

// How far a found update has come.
enum class UpdateBannerStage { notDownloaded, downloaded, installing };

}  // namespace lumograph
