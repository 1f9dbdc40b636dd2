/*
 * Finds the largest size at which each photo is drawn in a finished layout. It walks the pages,
 * takes slot rectangles from Paginator::imageRects, adds the cover photo at its fitted size and
 * merges them all by id. It needs pages and frame filled in beforehand.
 */
#include "lumograph/layout/report_layout.h"

#include "lumograph/layout/cover_layout.h"
#include "lumograph/layout/paginator.h"
#include "lumograph/model/report.h"

namespace lumograph {

std::unordered_map<Uuid, Size> ReportLayout::imageBoxes(const Report& report) const {
    std::unordered_map<Uuid, Size> boxes;
    // A size replaces the one recorded only when its area is strictly larger.
    auto record = [&boxes](const Uuid& id, Size size) {
        // try_emplace leaves an existing entry alone, so for a repeated id the iterator points to
        // the earlier size to compare with.
        auto [it, inserted] = boxes.try_emplace(id, size);
        if (!inserted && size.width * size.height > it->second.width * it->second.height) it->second = size;
    };

    for (const ReportPage& page : pages) {
        for (const Slot& slot : page.slots) {
            for (const auto& [id, rect] : Paginator::imageRects(slot.item, report, slot.imageBox)) {
                record(id, rect.size());
            }
        }
        if (page.kind == ReportPage::Kind::cover) {
            std::optional<Uuid> cover = report.coverPhotoID();
            const ReportPhoto* photo = cover ? report.photo(*cover) : nullptr;
            if (photo != nullptr) {
                CoverLayout c = CoverLayout::make(false, true, frame.size);
                record(photo->id, Paginator::aspectFit(photo->aspect(), c.photo.value_or(Rect{})).size());
            }
        }
    }
    return boxes;
}

}  // namespace lumograph
