#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lumograph/base/date_time.h"
#include "lumograph/base/uuid.h"
#include "lumograph/image/photo_images.h"
#include "lumograph/model/company_profile.h"
#include "lumograph/model/report.h"
#include "lumograph/sample/sample_scenes.h"

// The sample report: a move-out walkthrough of a rented house with 14 drawn photos in six
// sections, captions, notes, two before/after pairs, a cover photo and a company profile,
// which shows a new user what the application makes before any photo of their own is in.
//
// Threading: make() is meant for a background thread; it draws and encodes the pictures
// on a few threads of its own and returns when all are written. The tables are constants,
// safe to read from any thread. Nothing is kept between calls.
namespace lumograph::SampleReport {

// One sample photo: the picture drawn, the section it goes into, its caption title and
// note (either may be empty) and its capture time in minutes from baseDate().
struct Shot {
    SampleScenes::Kind kind = SampleScenes::Kind::entry;
    std::string_view section;
    std::string_view caption;
    std::string_view note;
    std::int64_t minutes = 0;

    friend bool operator==(const Shot&, const Shot&) = default;
};

// What make() returns: the report, the company profile that goes with it, and the file
// written for each of the report's photos.
struct Sample {
    Report report;
    CompanyProfile company;
    std::unordered_map<Uuid, std::filesystem::path> files;

    friend bool operator==(const Sample&, const Sample&) = default;
};

// The street address every sample photo carries.
inline constexpr std::string_view address = "12 Sample Lane, Anytown";

// The 14 shots in the order they are taken; row i is photo IMG_(2041 + i) and picture
// variant i + 1.
const std::array<Shot, 14>& shots();

// The six sections in report order.
const std::array<std::string_view, 6>& sectionNames();

// The start of the walkthrough: 2026-10-12 09:05:00 on the camera's clock.
DateTime baseDate();

// Draws the 14 pictures at `width` by `height` pixels (truncated to whole pixels), writes
// them into `folder` (made if missing) as image files of `imageType` named after each
// photo's id, with capture time, UTC offset, position and camera embedded, and reads their
// metadata back. HEIC is written only where it can be encoded; otherwise, and for PNG, the
// files are JPEG. Quality 0.82.
//
// Never fails as a whole: a picture that cannot be drawn, encoded or written leaves its
// photo out of the report (and its pair or cover place empty), so every photo of the
// result has its file. A file whose metadata cannot be read back gets the values it was
// written with.
//
// `photoIDs`, when it holds one id for each shot, gives the photos (and so their files)
// their ids in shot order, so that a caller can note the files before they are written;
// otherwise the ids are new.
Sample make(const std::filesystem::path& folder, PhotoImages::ImageType imageType, double width, double height,
            const std::vector<Uuid>& photoIDs = {});

// The id of the photo that make() made for the first shot of `kind`, recognised by its
// original name; none when the list does not hold it.
std::optional<Uuid> photoID(SampleScenes::Kind kind, const std::vector<ReportPhoto>& photos);

// The order of sample photos: by the position of their section's name (the first of
// `sections` with the photo's section id) in sectionNames(), then by original name.
// Photos of unknown sections or names go last.
bool sectionOrderLess(const ReportPhoto& a, const ReportPhoto& b, const std::vector<ReportSection>& sections);

}  // namespace lumograph::SampleReport
