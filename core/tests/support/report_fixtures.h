/*
 * Builds report values that come out the same on each run, and prints them in short form when an
 * assertion fails. The builders derive their ids from small integers through testID(), so a test
 * can refer to a photo or section by number. The PrintTo overloads sit in the model's namespace
 * because googletest finds them by argument-dependent lookup.
 */
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "lumograph/model/report.h"

namespace lumograph {

// Readable values in test failure messages.
inline void PrintTo(const Uuid& id, std::ostream* out) { *out << id.toString(); }
// Cutting 24 characters removes "00000000-0000-4000-8000-" from a test id and leaves the 12 digits
// that tell ids apart.
inline void PrintTo(const ReportItem& item, std::ostream* out) {
    *out << (item.isPair() ? "pair(" : "single(") << item.first.toString().substr(24);
    if (item.second) *out << ", " << item.second->toString().substr(24);
    *out << ")";
}
inline void PrintTo(const PhotoPair& pair, std::ostream* out) {
    *out << "{" << pair.before.toString().substr(24) << ", " << pair.after.toString().substr(24) << "}";
}

template <class R>
    requires requires(const R& r) { r.x + r.y + r.width + r.height; }
void PrintTo(const R& r, std::ostream* out) {
    *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

}  // namespace lumograph

namespace lumograph::testing {

// A deterministic id: "00000000-0000-4000-8000-0000000000NN".
inline Uuid testID(int n) {
    std::array<std::uint8_t, 16> bytes{};
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    // Two bytes carry the number, so 0 to 65535 give distinct ids: 1000 is stored as 0x03, 0xE8.
    bytes[14] = static_cast<std::uint8_t>(n >> 8);
    bytes[15] = static_cast<std::uint8_t>(n);
    return Uuid(bytes);
}

inline ReportPhoto testPhoto(int id, int section, std::string originalName = {}) {
    ReportPhoto p;
    p.id = testID(id);
    p.file = "photo-" + std::to_string(id) + ".jpg";
    p.originalName = originalName.empty() ? p.file : std::move(originalName);
    p.sectionID = testID(section);
    p.meta.pixelWidth = 4000;
    p.meta.pixelHeight = 3000;
    return p;
}

// Sections use ids 1000+; photos 1...999.
inline ReportSection testSection(int id, std::string name) { return {testID(id), std::move(name)}; }

inline std::vector<Uuid> idsOf(const std::vector<ReportPhoto>& photos) {
    std::vector<Uuid> ids;
    for (const ReportPhoto& p : photos) ids.push_back(p.id);
    return ids;
}

}  // namespace lumograph::testing
