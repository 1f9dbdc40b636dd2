// Before/after pairing on the report value.
#include <algorithm>
#include <map>

#include "lumograph/model/report.h"
#include "lumograph/text/file_names.h"
#include "lumograph/text/text_rules.h"

namespace lumograph {
namespace {

// Matches either id in either role, so that a new pair of a and b leaves neither in an older one.
// unpair() passes one id twice.
void removePairsHolding(std::vector<PhotoPair>& pairs, const Uuid& a, const Uuid& b) {
    std::erase_if(pairs, [&](const PhotoPair& p) {
        return p.before == a || p.after == a || p.before == b || p.after == b;
    });
}

// Gives the first match, or -1 when no photo has the id; callers test for that before indexing.
std::ptrdiff_t indexOf(const std::vector<ReportPhoto>& photos, const Uuid& id) {
    auto it = std::find_if(photos.begin(), photos.end(), [&](const ReportPhoto& p) { return p.id == id; });
    return it == photos.end() ? -1 : it - photos.begin();
}

// The pairing key of a file name: the role word's first occurrence becomes "#", and only
// letters, numbers and "#" remain ("kitchen before.jpg" -> "kitchen#").
std::string nameKey(const std::string& lowerName, std::string_view role) {
    // The role must occur in the name, as pairByName() checks before calling. Otherwise the
    // position is npos, and adding the role's length to it wraps around.
    const std::size_t at = lowerName.find(role);
    std::string marked;
    marked.reserve(lowerName.size());
    marked.append(lowerName, 0, at).append(1, '#').append(lowerName, at + role.size());
    std::string key;
    text::forEachCharacter(marked, [&](std::string_view character, char32_t first) {
        if (first == U'#' || text::isLetter(first) || text::isNumber(first)) key.append(character);
    });
    return key;
}

}  // namespace

// Does nothing when the ids are equal or either photo is absent, so existing pairs survive a bad
// call.
void Report::pair(const Uuid& before, const Uuid& after) {
    if (before == after) return;
    const ReportPhoto* beforePhoto = photo(before);
    std::ptrdiff_t afterIndex = indexOf(photos, after);
    if (beforePhoto == nullptr || afterIndex < 0) return;

    removePairsHolding(pairs, before, after);

    ReportPhoto moved = std::move(photos[static_cast<std::size_t>(afterIndex)]);
    photos.erase(photos.begin() + afterIndex);
    // Looked up only after the erase, which can shift the before photo. With photos X, Y, Z,
    // pairing Z as before with X as after leaves Y, Z; Z is now at 1 and X goes in at 2, giving Y,
    // Z, X.
    std::ptrdiff_t beforeIndex = indexOf(photos, before);
    // The after photo joins the section of its before photo, so the pair shows there as one item.
    moved.sectionID = photos[static_cast<std::size_t>(beforeIndex)].sectionID;
    photos.insert(photos.begin() + beforeIndex + 1, std::move(moved));

    pairs.push_back({before, after});
}

void Report::unpair(const Uuid& photoID) { removePairsHolding(pairs, photoID, photoID); }

void Report::swapPair(const Uuid& photoID) {
    auto it = std::find_if(pairs.begin(), pairs.end(),
                           [&](const PhotoPair& p) { return p.before == photoID || p.after == photoID; });
    if (it == pairs.end()) return;
    std::swap(it->before, it->after);
    // The photos trade places along with the roles, because a pair is shown where its before photo
    // stands. For A, X, B with A as before, the list becomes B, X, A and the pair stays first.
    std::ptrdiff_t a = indexOf(photos, it->before);
    std::ptrdiff_t b = indexOf(photos, it->after);
    if (a >= 0 && b >= 0) std::swap(photos[static_cast<std::size_t>(a)], photos[static_cast<std::size_t>(b)]);
}

// Without a section id it goes through every section; an unknown id gives no target and returns 0.
int Report::pairInOrder(const std::optional<Uuid>& sectionID) {
    std::vector<Uuid> targets;
    if (sectionID) {
        if (section(*sectionID) != nullptr) targets.push_back(*sectionID);
    } else {
        for (const ReportSection& s : sections) targets.push_back(s.id);
    }

    int made = 0;
    for (const Uuid& target : targets) {
        std::vector<Uuid> unpaired;
        for (const ReportPhoto& p : photos) {
            if (p.sectionID == target && pairContaining(p.id) == nullptr) unpaired.push_back(p.id);
        }
        // Takes neighbours two by two: five unpaired photos give two pairs and the fifth stays
        // single. Writing i + 1 on the left avoids the wrap that size() - 1 would have on an empty
        // list.
        for (std::size_t i = 0; i + 1 < unpaired.size(); i += 2) {
            pairs.push_back({unpaired[i], unpaired[i + 1]});
            ++made;
        }
    }
    return made;
}

int Report::pairByName() {
    // Keys in code point order (UTF-8 byte order is code point order); the first photo
    // in report order wins a key.
    std::map<std::string, Uuid> befores;
    std::map<std::string, Uuid> afters;
    for (const ReportPhoto& p : orderedPhotos()) {
        if (pairContaining(p.id) != nullptr) continue;
        // Composed after lower-casing, so that names differing only in how an accent
        // is encoded give the same key.
        std::string name = text::composed(text::lowercased(text::removingLastExtension(p.originalName)));
        // Tested first, so a name holding both words counts as a before photo.
        if (name.find("before") != std::string::npos) {
            befores.try_emplace(nameKey(name, "before"), p.id);
        } else if (name.find("after") != std::string::npos) {
            afters.try_emplace(nameKey(name, "after"), p.id);
        }
    }

    int made = 0;
    for (const auto& [key, before] : befores) {
        auto match = afters.find(key);
        if (match == afters.end()) continue;
        // pair() reorders the photos, which is harmless to this loop because the maps hold copies
        // of the ids. The two photos may come from different sections; the after photo then moves.
        pair(before, match->second);
        ++made;
    }
    return made;
}

}  // namespace lumograph
