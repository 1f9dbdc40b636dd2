#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lumograph/base/uuid.h"
#include "lumograph/model/photo_pair.h"
#include "lumograph/model/report_item.h"
#include "lumograph/model/report_photo.h"
#include "lumograph/model/report_section.h"
#include "lumograph/model/report_settings.h"

namespace lumograph {

struct ReportTemplate;

// The report document: settings, sections, all photos in one flat list, and the
// before/after pairs. Report order is the sections in list order and, in each section,
// its photos in list order. A plain value: copies share nothing.
//
// Queries are linear scans in list order; the first match wins. Lookups return a pointer
// into the report, valid until the report is next changed.
struct Report {
    // The name of the section a report gets when it has none.
    static constexpr const char* defaultSectionName = "Photos";

    ReportSettings settings;
    std::vector<ReportSection> sections;
    std::vector<ReportPhoto> photos;
    std::vector<PhotoPair> pairs;

    // A report holding the four values unchanged, except that an empty section list
    // becomes one section named "Photos" with a fresh id.
    static Report make(ReportSettings settings = {}, std::vector<ReportSection> sections = {},
                       std::vector<ReportPhoto> photos = {}, std::vector<PhotoPair> pairs = {});

    // Lookups.
    const ReportPhoto* photo(const Uuid& id) const;
    ReportPhoto* photo(const Uuid& id);
    const ReportSection* section(const Uuid& id) const;
    ReportSection* section(const Uuid& id);
    // The first pair whose before or after is the photo.
    const PhotoPair* pairContaining(const Uuid& photoID) const;

    // The photos whose section is `sectionID`, in list order (the section need not exist).
    std::vector<ReportPhoto> photosIn(const Uuid& sectionID) const;
    // Report order; photos of sections that do not exist are left out.
    std::vector<ReportPhoto> orderedPhotos() const;
    // The items of one section: pagination, numbering, the index and the archive count
    // these. A pair stands at its before photo's place; its after photo gives no item.
    std::vector<ReportItem> itemsIn(const Uuid& sectionID) const;
    // The items of every section, section after section.
    std::vector<ReportItem> allItems() const;
    // The items of each entry of `sections`, in its order: one pass over the photos, for
    // pagination of large reports.
    std::vector<std::vector<ReportItem>> itemsBySection() const;

    // The photo shown on the cover, if the cover shows one.
    std::optional<Uuid> coverPhotoID() const;

    // Restores the invariants after a read or an edit: at least one section, an id of its
    // own for every section (a repeat after the first gets a new one, and the photos of
    // that id stay with the first), every photo in an existing section, an id of its own
    // for every photo (likewise), every pair of two different existing photos with no photo in two
    // pairs, and a cover photo that exists or none. Repairing twice changes nothing.
    void repair();

    // Before/after pairing. A photo is in at most one pair afterwards.
    //
    // Pairs two photos: old pairs of either are removed, and the after photo moves into
    // the before photo's section, directly behind it. Does nothing for equal ids or ids
    // that name no photo.
    void pair(const Uuid& before, const Uuid& after);
    // Removes every pair that holds the photo.
    void unpair(const Uuid& photoID);
    // Exchanges before and after of the first pair holding the photo, and the two photos'
    // places in the photo list.
    void swapPair(const Uuid& photoID);
    // Pairs the unpaired photos of a section (or of every section, each on its own) two
    // by two in list order, without moving them. Returns the number of pairs made.
    int pairInOrder(const std::optional<Uuid>& sectionID);
    // Pairs photos whose names differ only by the words "before" and "after". Returns the
    // number of pairs made.
    int pairByName();

    // Copies a template's settings into the report and adds its sections (on a report
    // without photos, replaces them), then pairs in order when the template asks, and
    // repairs.
    void apply(const ReportTemplate& reportTemplate);

    friend bool operator==(const Report&, const Report&) = default;
};

}  // namespace lumograph

template <>
struct std::hash<lumograph::Report> {
    std::size_t operator()(const lumograph::Report& r) const noexcept;
};
