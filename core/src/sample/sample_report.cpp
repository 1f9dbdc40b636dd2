#include "lumograph/sample/sample_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "base/replacement_file.h"
#include "lumograph/metadata/photo_metadata.h"

namespace lumograph::SampleReport {
namespace {

using SampleScenes::Kind;

constexpr std::array<Shot, 14> shotTable{{
    {Kind::frontYard, "Exterior", "Front of the house", "Walkway clear. Porch light works.", 0},
    {Kind::entry, "Entry", "Front door and entry", "Door closes and latches. Small scuff inside the door, lower left.",
     4},
    {Kind::livingRoom, "Living room", "Living room from the entry", "", 7},
    {Kind::ceilingMark, "Living room", "Ceiling mark near the window",
     "Brown mark about 8 in across. Dry to the touch.", 9},
    {Kind::kitchen, "Kitchen", "Kitchen overview", "Counters and range wiped down. All cabinet doors close.", 13},
    {Kind::kitchen, "Kitchen", "", "", 15},
    {Kind::bathroom, "Bathroom", "Bathroom", "Grout clean. Tub caulk intact.", 19},
    {Kind::bedroom, "Bedroom 1", "Bedroom 1", "Carpet vacuumed. Blinds work.", 24},
    {Kind::bedroom, "Bedroom 1", "", "", 25},
    {Kind::backyard, "Exterior", "Back of the house", "", 31},
    // The "before" photos were taken 30 and 14 days before the walkthrough.
    {Kind::lawnBefore, "Exterior", "Back lawn", "Reseeded in September.", -43200},
    {Kind::lawnAfter, "Exterior", "", "", 33},
    {Kind::deckBefore, "Exterior", "Deck boards replaced", "Three boards and the railing replaced, then stained.",
     -20160},
    {Kind::deckAfter, "Exterior", "", "", 36},
}};

constexpr std::array<std::string_view, 6> sectionNameTable{"Exterior", "Entry",    "Living room",
                                                           "Kitchen",  "Bathroom", "Bedroom 1"};

constexpr double quality = 0.82;
constexpr int firstImageNumber = 2041;

// "IMG_2041." for shot 0: the original name of a shot's photo up to its extension.
std::string originalNameStem(std::size_t shot) {
    return fmt::format("IMG_{:04d}.", firstImageNumber + static_cast<int>(shot));
}

// A new file holding the bytes, or nothing at all: the bytes go beside the name and are
// moved there only when complete.
bool writeNewFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::optional<ReplacementFile> out = ReplacementFile::create(file);
    if (!out || out->append(bytes.data(), bytes.size()) || out->finish()) return false;
    return !out->replaceDestination();
}

// One picture to make: where it goes and what it carries.
struct Job {
    std::size_t shot = 0;
    std::filesystem::path file;
    DateTime captured;
    GPSPoint gps;
};

struct Made {
    bool written = false;
    std::optional<PhotoMeta> meta;  // as read back from the file
};

Made makePicture(const Job& job, PhotoImages::ImageType type, double width, double height) {
    Made made;
    try {
        const Shot& shot = shotTable[job.shot];
        std::optional<std::vector<std::uint8_t>> bytes;
        {
            std::optional<Bitmap> picture =
                SampleScenes::image(shot.kind, static_cast<std::int64_t>(job.shot) + 1, width, height);
            if (!picture) return made;
            const ImageProperties properties = PhotoMetadata::imageProperties(job.captured, std::string("-05:00"),
                                                                              job.gps, std::string("Sample Phone"));
            bytes = PhotoImages::encode(*picture, type, properties, quality);
        }
        if (!bytes || !writeNewFile(job.file, *bytes)) return made;
        made.written = true;
        made.meta = PhotoMetadata::read(job.file);
    } catch (...) {
        // Out of memory in a worker: the picture is left out like any other that failed.
    }
    return made;
}

// Runs work(i) for every i below `count` on up to `threads` threads, the caller's among
// them; returns when all are done. `work` must not throw.
template <class Work>
void runInParallel(std::size_t count, std::size_t threads, const Work& work) {
    std::atomic<std::size_t> next{0};
    auto drain = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < std::min(threads, count); ++t) {
        try {
            helpers.emplace_back(drain);
        } catch (...) {
            break;  // no more threads to be had: the others do the rest
        }
    }
    drain();
    for (std::thread& helper : helpers) helper.join();
}

std::size_t workerCount(PhotoImages::ImageType type) {
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    // Each picture in flight holds about 25 MB at the application's size; beyond eight at
    // a time the gain is small. A HEVC encoder runs threads of its own and holds far more
    // memory: two at a time keep the processors busy.
    return std::min<std::size_t>(processors, type == PhotoImages::ImageType::heic ? 2 : 8);
}

}  // namespace

const std::array<Shot, 14>& shots() { return shotTable; }

const std::array<std::string_view, 6>& sectionNames() { return sectionNameTable; }

DateTime baseDate() {
    static const DateTime date = PhotoMetadata::date(2026, 10, 12, 9, 5, 0).value_or(DateTime{});
    return date;
}

Sample make(const std::filesystem::path& folder, PhotoImages::ImageType imageType, double width, double height,
            const std::vector<Uuid>& photoIDs) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    std::vector<ReportSection> sections;
    for (std::string_view name : sectionNameTable) sections.push_back({Uuid::random(), std::string(name)});
    auto sectionID = [&](std::string_view name) {
        auto found =
            std::find_if(sections.begin(), sections.end(), [&](const ReportSection& s) { return s.name == name; });
        return found->id;
    };

    const PhotoImages::ImageType type =
        imageType == PhotoImages::ImageType::heic && PhotoImages::canEncode(PhotoImages::ImageType::heic)
            ? PhotoImages::ImageType::heic
            : PhotoImages::ImageType::jpeg;
    const bool heic = type == PhotoImages::ImageType::heic;
    const std::string_view extension = heic ? "heic" : "jpg";
    const std::string_view upperExtension = heic ? "HEIC" : "JPG";

    std::vector<Uuid> ids;
    std::vector<Job> jobs;
    const bool given = photoIDs.size() == shotTable.size();
    for (std::size_t i = 0; i < shotTable.size(); ++i) {
        const Uuid id = given ? photoIDs[i] : Uuid::random();
        std::string name = id.toString();
        name.append(".").append(extension);
        const auto step = static_cast<double>(i);
        Job job;
        job.shot = i;
        job.file = folder / name;
        job.captured = DateTime{baseDate().seconds + static_cast<double>(shotTable[i].minutes) * 60 + 7 * step};
        job.gps.latitude = 45 + static_cast<double>(i % 5) * 0.00002;
        job.gps.longitude = -90 - static_cast<double>(i % 3) * 0.00002;
        ids.push_back(id);
        jobs.push_back(std::move(job));
    }

    // The pictures are independent: drawn, encoded and written in parallel, and put into
    // the report in shot order afterwards.
    std::vector<Made> made(jobs.size());
    runInParallel(jobs.size(), workerCount(type),
                  [&](std::size_t i) { made[i] = makePicture(jobs[i], type, width, height); });

    Sample sample;
    std::vector<ReportPhoto> photos;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!made[i].written) continue;
        const Job& job = jobs[i];
        const Shot& shot = shotTable[i];
        ReportPhoto photo;
        photo.id = ids[i];
        photo.file = job.file.filename().string();
        photo.originalName = originalNameStem(i).append(upperExtension);
        photo.sectionID = sectionID(shot.section);
        if (made[i].meta) {
            photo.meta = *made[i].meta;
        } else {
            photo.meta.captured = job.captured;
            photo.meta.gps = job.gps;
            photo.meta.pixelWidth = static_cast<std::int64_t>(width);
            photo.meta.pixelHeight = static_cast<std::int64_t>(height);
        }
        photo.caption = shot.caption;
        photo.note = shot.note;
        photo.address = std::string(address);
        photos.push_back(std::move(photo));
        sample.files.emplace(ids[i], job.file);
    }
    std::stable_sort(photos.begin(), photos.end(),
                     [&](const ReportPhoto& a, const ReportPhoto& b) { return sectionOrderLess(a, b, sections); });

    ReportSettings settings;
    settings.title = "Move-Out Walkthrough";
    settings.client = "Lakeside Rentals (sample)";
    settings.siteAddress = address;
    settings.reportDate = PhotoMetadata::date(2026, 10, 12, 12, 0, 0).value_or(DateTime{});
    settings.preparedBy = "Pat Sample";
    settings.perPage = PerPage::four;
    settings.footerText = "Photos taken Oct 12, 2026 during the move-out walkthrough";
    settings.lookUpAddresses = false;
    sample.report = Report::make(settings, std::move(sections), std::move(photos), {});

    Report& report = sample.report;
    for (auto [before, after] :
         {std::pair{Kind::lawnBefore, Kind::lawnAfter}, std::pair{Kind::deckBefore, Kind::deckAfter}}) {
        std::optional<Uuid> beforeID = photoID(before, report.photos);
        std::optional<Uuid> afterID = photoID(after, report.photos);
        if (beforeID && afterID) report.pair(*beforeID, *afterID);
    }
    report.settings.coverPhoto = photoID(Kind::frontYard, report.photos);

    sample.company.name = "Northfield Property Care";
    sample.company.details = "(555) 010-0142\noffice@northfield.example";
    return sample;
}

std::optional<Uuid> photoID(SampleScenes::Kind kind, const std::vector<ReportPhoto>& photos) {
    auto shot = std::find_if(shotTable.begin(), shotTable.end(), [&](const Shot& s) { return s.kind == kind; });
    if (shot == shotTable.end()) return std::nullopt;
    // A photo is matched to its shot by name rather than by its place among the others,
    // so a photo that was never made cannot shift the rest onto the wrong shots.
    const std::string stem = originalNameStem(static_cast<std::size_t>(shot - shotTable.begin()));
    const ReportPhoto* found = nullptr;
    for (const ReportPhoto& photo : photos) {
        if (photo.originalName.starts_with(stem) && (found == nullptr || photo.originalName < found->originalName)) {
            found = &photo;
        }
    }
    if (found == nullptr) return std::nullopt;
    return found->id;
}

bool sectionOrderLess(const ReportPhoto& a, const ReportPhoto& b, const std::vector<ReportSection>& sections) {
    auto position = [&](const ReportPhoto& photo) {
        auto section = std::find_if(sections.begin(), sections.end(),
                                    [&](const ReportSection& s) { return s.id == photo.sectionID; });
        if (section == sections.end()) return sectionNameTable.size();
        return static_cast<std::size_t>(std::find(sectionNameTable.begin(), sectionNameTable.end(), section->name) -
                                        sectionNameTable.begin());
    };
    const std::size_t pa = position(a);
    const std::size_t pb = position(b);
    if (pa != pb) return pa < pb;
    return a.originalName < b.originalName;
}

}  // namespace lumograph::SampleReport
