#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lumograph/base/finishing.h"
#include "lumograph/base/progress.h"
#include "lumograph/base/uuid.h"
#include "lumograph/layout/report_layout.h"
#include "lumograph/model/company_profile.h"
#include "lumograph/model/image_quality.h"
#include "lumograph/model/report.h"

namespace lumograph {

// Writes a whole report as one PDF file, with its photos loaded at the size and JPEG
// quality that the chosen image quality needs where each is drawn.
//
// Every photo is decoded once per export: a photo drawn in the photo index and on pages gets
// its index picture from the decode of its page picture, and the page picture waits in an
// unnamed temporary file until its page, so memory stays flat however many photos.
//
// Threads: write() runs on the caller's thread, where pages are drawn strictly in order;
// a pool of worker threads (one per processor the process may run on) loads the photos in
// the order they are first drawn, a bounded number ahead. The PDF is the same, byte for
// byte apart from its creation date, whatever the number of threads. The progress and
// finishing callbacks are called on the caller's thread. A ReportExport is a value made for one export; it is
// not shared.
struct ReportExport {
    static constexpr int indexThumbnailPixels = 160;
    static constexpr double indexThumbnailQuality = 0.70;

    Report report;
    CompanyProfile company;
    std::unordered_map<Uuid, std::filesystem::path> files;  // the stored copy of each photo
    std::optional<std::filesystem::path> logoFile;
    ImageQuality quality = ImageQuality::standard;
    std::string locale = "en_US";  // ICU locale id of captions and dates
    std::string timeZone;          // IANA id of the printed report date; empty for the system's
    // Photo-loading threads: 0 for one per processor, 1 to load on the drawing thread.
    int threads = 0;
    // The name of the partial file the PDF is written to before it is moved into place
    // (from files::partialFileFor(), noted by the caller); empty for one picked by the
    // writer, which then also removes the destination's leftovers.
    std::filesystem::path partialFile;

    // Without a quality, the report's own setting is taken.
    static ReportExport make(Report report, CompanyProfile company,
                             std::unordered_map<Uuid, std::filesystem::path> files,
                             std::optional<std::filesystem::path> logoFile, std::optional<ImageQuality> quality,
                             std::string locale, std::string timeZone);

    // Writes the PDF beside the destination and moves it into place when complete. False
    // when the file or the document could not be written; the destination is then left as
    // it was. Progress: (work done, total work) after every page and, while a page waits for
    // its photos, whenever the loads have come a thousandth of the work further; the work
    // is the pages drawn, the photos loaded (counted by the share of each done, as its rows
    // are decoded and encoded) and the finishing, each weighed by the time it takes. When
    // every page is drawn, progress reports the work before the finishing, `finishing` is
    // called, and once the file is in place progress reports the whole. A photo whose
    // picture cannot be made (its copy missing, unreadable or too large to draw) leaves an
    // empty frame on its pages; `notDrawn`, when given, gets the ids of such photos, each
    // once, in the order they were first needed. `failure`, when given, gets the system's
    // reason when the file could not be written (a full disk, a folder that is gone); it
    // stays empty when there is none to tell. A stop requested on `stop` (from any thread)
    // ends the write soon after, as a failure without a reason: the destination keeps what
    // it held and the partial file is removed. The stop reaches every picture the export
    // loads (the photos and the logo): those still waiting for their turn to be decoded
    // whole are never decoded, and those being encoded stop between rows; what may still
    // finish is the decode under way of each photo in flight. A stop asked while the file
    // is being finished is heard once it is flushed, just before it would be moved into
    // place. When the PDF has been moved into place but the disk did not confirm the move
    // (its folder's sync failed: a power cut may still bring back the earlier file), write()
    // returns true and `unconfirmed`, when given, gets the system's reason.
    bool write(const std::filesystem::path& destination, const Progress& progress = {},
               std::vector<Uuid>* notDrawn = nullptr, std::error_code* failure = nullptr,
               std::stop_token stop = {}, const Finishing& finishing = {},
               std::error_code* unconfirmed = nullptr) const;

    // The size in bytes the PDF is expected to have at `quality`, counting the pixels each
    // photo is drawn with; the photos in `notDrawn` (known not to draw) count for nothing.
    static std::int64_t estimatedBytes(const ReportLayout& layout, const Report& report, ImageQuality quality,
                                       const std::unordered_set<Uuid>& notDrawn = {});
};

}  // namespace lumograph
