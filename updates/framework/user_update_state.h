#pragma once

namespace lumograph::updates {

// How far a found update has come when it is shown. The numbers are fixed: drivers that
// map stages compare with them.
enum class UpdateStage : int { notDownloaded = 0, downloaded = 1, installing = 2 };

// What a user driver is told about the check that found an update.
struct UserUpdateState {
    bool userInitiated = false;
    UpdateStage stage = UpdateStage::notDownloaded;

    friend bool operator==(const UserUpdateState&, const UserUpdateState&) = default;
};

}  // namespace lumograph::updates
