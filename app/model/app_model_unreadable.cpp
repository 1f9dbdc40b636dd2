// Photos whose picture cannot be drawn: why each cannot, found in the background once its
// thumbnail could not be made, for the views that would otherwise wait for it for ever.
#include "app_model.h"

#include "lumograph/base/file_bytes.h"
#include "lumograph/image/photo_images.h"

#include <filesystem>
#include <system_error>

namespace lumograph::app {

namespace {

// Why the photo with this copy cannot be drawn, as a sentence for the user.
QString reasonFor(const std::optional<std::filesystem::path>& copy) {
    std::error_code error;
    if (!copy || !std::filesystem::exists(std::filesystem::status(*copy, error))) {
        return QStringLiteral("This photo's copy is missing from Lumograph's storage folder.");
    }
    // Something else in its place (a named pipe, a folder) is there, but is no picture.
    if (files::isRegularFile(*copy)) {
        const PhotoImages::Unreadable why = PhotoImages::whyUnreadable(*copy);
        if (why.kind == PhotoImages::Unreadable::Kind::tooLarge) {
            return QStringLiteral("This photo is too large to open (%1 \u00D7 %2 pixels).")
                .arg(why.size.width)
                .arg(why.size.height);
        }
    }
    return QStringLiteral("This photo's file can't be read as a picture.");
}

}  // namespace

std::optional<QString> AppModel::unreadableReason(const Uuid& photoID) const {
    const auto found = unreadable_.find(photoID);
    if (found == unreadable_.end()) return std::nullopt;
    return found->second;
}

void AppModel::noteUnreadable(const std::vector<Uuid>& photoIDs) {
    using Found = std::vector<std::pair<Uuid, QString>>;
    auto copies = std::make_shared<std::vector<std::pair<Uuid, std::optional<std::filesystem::path>>>>();
    for (const Uuid& id : photoIDs) {
        const ReportPhoto* photo = report_.photo(id);
        if (photo && explaining_.insert(id).second) copies->emplace_back(id, copyFile(*photo));
    }
    if (copies->empty()) return;
    // Each reason reads a header at most: quick, but never on the main thread.
    runInBackground<Found>(
        [copies] {
            Found found;
            for (const auto& [id, copy] : *copies) found.emplace_back(id, reasonFor(copy));
            return found;
        },
        [this, copies](Found found) {
            for (const auto& [id, copy] : *copies) explaining_.erase(id);
            for (auto& [id, reason] : found) unreadable_[id] = std::move(reason);
            Q_EMIT unreadableChanged();
        });
}

}  // namespace lumograph::app
