#include "lumograph/model/report.h"

#include <algorithm>
#include <utility>
#include <unordered_map>
#include <unordered_set>

namespace lumograph {

std::vector<Uuid> ReportItem::photoIDs() const {
    if (second) return {first, *second};
    return {first};
}

Report Report::make(ReportSettings settings, std::vector<ReportSection> sections, std::vector<ReportPhoto> photos,
                    std::vector<PhotoPair> pairs) {
    if (sections.empty()) sections.push_back({Uuid::random(), defaultSectionName});
    return Report{std::move(settings), std::move(sections), std::move(photos), std::move(pairs)};
}

const ReportPhoto* Report::photo(const Uuid& id) const {
    auto it = std::find_if(photos.begin(), photos.end(), [&](const ReportPhoto& p) { return p.id == id; });
    return it == photos.end() ? nullptr : &*it;
}

ReportPhoto* Report::photo(const Uuid& id) {
    return const_cast<ReportPhoto*>(std::as_const(*this).photo(id));
}

const ReportSection* Report::section(const Uuid& id) const {
    auto it = std::find_if(sections.begin(), sections.end(), [&](const ReportSection& s) { return s.id == id; });
    return it == sections.end() ? nullptr : &*it;
}

ReportSection* Report::section(const Uuid& id) {
    return const_cast<ReportSection*>(std::as_const(*this).section(id));
}

const PhotoPair* Report::pairContaining(const Uuid& photoID) const {
    auto it = std::find_if(pairs.begin(), pairs.end(),
                           [&](const PhotoPair& p) { return p.before == photoID || p.after == photoID; });
    return it == pairs.end() ? nullptr : &*it;
}

std::vector<ReportPhoto> Report::photosIn(const Uuid& sectionID) const {
    std::vector<ReportPhoto> result;
    for (const ReportPhoto& p : photos) {
        if (p.sectionID == sectionID) result.push_back(p);
    }
    return result;
}

std::vector<ReportPhoto> Report::orderedPhotos() const {
    std::vector<ReportPhoto> result;
    result.reserve(photos.size());
    for (const ReportSection& s : sections) {
        for (const ReportPhoto& p : photos) {
            if (p.sectionID == s.id) result.push_back(p);
        }
    }
    return result;
}

namespace {

// The items of each section id in `sectionIDs`, from one pass over the photos. A photo's
// pair is the first pair holding it; a pair whose photos are not both present gives
// single items.
std::vector<std::vector<ReportItem>> itemsOf(const Report& report, const std::vector<Uuid>& sectionIDs) {
    std::unordered_set<Uuid> present;
    present.reserve(report.photos.size());
    for (const ReportPhoto& p : report.photos) present.insert(p.id);
    std::unordered_map<Uuid, const PhotoPair*> pairOf;
    pairOf.reserve(report.pairs.size() * 2);
    for (const PhotoPair& pair : report.pairs) {
        pairOf.try_emplace(pair.before, &pair);
        pairOf.try_emplace(pair.after, &pair);
    }
    // A section listed twice gets the same items twice.
    std::unordered_map<Uuid, std::size_t> firstPlace;
    for (std::size_t i = 0; i < sectionIDs.size(); ++i) firstPlace.try_emplace(sectionIDs[i], i);
    std::vector<std::vector<ReportItem>> items(sectionIDs.size());
    for (const ReportPhoto& p : report.photos) {
        auto place = firstPlace.find(p.sectionID);
        if (place == firstPlace.end()) continue;
        std::vector<ReportItem>& into = items[place->second];
        auto paired = pairOf.find(p.id);
        const PhotoPair* pair = paired == pairOf.end() ? nullptr : paired->second;
        if (pair != nullptr && present.contains(pair->before) && present.contains(pair->after)) {
            // A pair stands at its before photo's place; the after photo adds nothing.
            if (pair->before == p.id) into.push_back(ReportItem::pair(pair->before, pair->after));
        } else {
            into.push_back(ReportItem::single(p.id));
        }
    }
    for (std::size_t i = 0; i < sectionIDs.size(); ++i) {
        const std::size_t first = firstPlace.at(sectionIDs[i]);
        if (first != i) items[i] = items[first];
    }
    return items;
}

}  // namespace

std::vector<ReportItem> Report::itemsIn(const Uuid& sectionID) const { return itemsOf(*this, {sectionID}).front(); }

std::vector<ReportItem> Report::allItems() const {
    std::vector<ReportItem> items;
    for (std::vector<ReportItem>& inSection : itemsBySection()) {
        items.insert(items.end(), inSection.begin(), inSection.end());
    }
    return items;
}

std::vector<std::vector<ReportItem>> Report::itemsBySection() const {
    std::vector<Uuid> ids;
    ids.reserve(sections.size());
    for (const ReportSection& s : sections) ids.push_back(s.id);
    return itemsOf(*this, ids);
}

std::optional<Uuid> Report::coverPhotoID() const {
    if (!settings.coverShowsPhoto) return std::nullopt;
    if (settings.coverPhoto && photo(*settings.coverPhoto) != nullptr) return settings.coverPhoto;
    for (const ReportSection& s : sections) {
        for (const ReportPhoto& p : photos) {
            if (p.sectionID == s.id) return p.id;
        }
    }
    return std::nullopt;
}

void Report::repair() {
    if (sections.empty()) sections.push_back({Uuid::random(), defaultSectionName});

    // Every section has an id of its own too: a repeat would show the photos of its id
    // under both sections, each photo twice on the pages and in the index. The photos stay
    // with the first section of that id, and the repeat gets a new id (and so none).
    std::unordered_set<Uuid> sectionIDs;
    for (ReportSection& s : sections) {
        while (!sectionIDs.insert(s.id).second) s.id = Uuid::random();
    }
    for (ReportPhoto& p : photos) {
        if (!sectionIDs.contains(p.sectionID)) p.sectionID = sections.front().id;
    }

    // Every photo has an id of its own (a hand edit or a merge may repeat one): a repeat
    // gets a new id, so that pairs, the cover and every command keep meaning the first.
    std::unordered_set<Uuid> photoIDs;
    photoIDs.reserve(photos.size());
    for (ReportPhoto& p : photos) {
        while (!photoIDs.insert(p.id).second) p.id = Uuid::random();
    }
    // A photo may stand in one pair only: a second pair holding it would make the other
    // photo of that pair belong to no item, and vanish from pages, index and archive.
    std::unordered_set<Uuid> paired;
    std::erase_if(pairs, [&](const PhotoPair& pair) {
        bool valid = pair.before != pair.after && photoIDs.contains(pair.before) && photoIDs.contains(pair.after) &&
                     !paired.contains(pair.before) && !paired.contains(pair.after);
        if (valid) {
            paired.insert(pair.before);
            paired.insert(pair.after);
        }
        return !valid;
    });

    if (settings.coverPhoto && !photoIDs.contains(*settings.coverPhoto)) settings.coverPhoto.reset();
}

}  // namespace lumograph
