#include "lumograph/export/report_export.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <unordered_set>

#include "base/replacement_file.h"
#include "cairo/canvas.h"
#include "cairo/pdf_document.h"
#include "export/image_pipeline.h"
#include "lumograph/captions/caption_style.h"
#include "lumograph/image/pdf_pictures.h"
#include "lumograph/image/photo_images.h"
#include "lumograph/layout/paginator.h"
#include "lumograph/render/report_content.h"
#include "render/page_drawing.h"

namespace lumograph {
namespace {

// Bytes per pixel of a photo in the PDF, by quality: the estimate's only guess.
double sizeFactor(ImageQuality quality) {
    switch (quality) {
        case ImageQuality::compact: return 0.16;
        case ImageQuality::standard: return 0.22;
        case ImageQuality::high: return 0.30;
        case ImageQuality::full: return 0.34;
    }
    return 0.22;
}

// The ids of the photos a page draws, in drawing order, each once.
std::vector<Uuid> photosDrawnOn(const ReportPage& page, const Report& report, const ReportLayout& layout) {
    std::vector<Uuid> ids;
    auto add = [&](const Uuid& id) {
        if (report.photo(id) != nullptr && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    };
    switch (page.kind) {
        case ReportPage::Kind::cover:
            if (std::optional<Uuid> cover = report.coverPhotoID()) add(*cover);
            break;
        case ReportPage::Kind::index:
            for (std::int64_t j = page.indexRange.lower; j < page.indexRange.upper; ++j) {
                if (j < 0 || j >= static_cast<std::int64_t>(layout.index.size())) continue;
                for (const Uuid& id : layout.index[static_cast<std::size_t>(j)].item.photoIDs()) add(id);
            }
            break;
        case ReportPage::Kind::photos:
            for (const Slot& slot : page.slots) {
                for (const Uuid& id : slot.item.photoIDs()) add(id);
            }
            break;
    }
    return ids;
}

// What each photo is loaded at, and which of its pictures each page draws. Every photo is
// loaded once: a photo drawn in the index and on pages gets both pictures from one decode.
class LoadPlanner {
public:
    LoadPlanner(const ReportExport& e, const ReportLayout& layout)
        : export_(e), layout_(layout), boxes_(layout.imageBoxes(e.report)) {}

    void plan(std::vector<PhotoLoad>& loads, std::vector<std::vector<PictureUse>>& pages) {
        std::unordered_map<Uuid, std::size_t> loadOf;
        for (const ReportPage& page : layout_.pages) {
            std::vector<PictureUse>& uses = pages.emplace_back();
            const bool index = page.kind == ReportPage::Kind::index;
            for (const Uuid& id : photosDrawnOn(page, export_.report, layout_)) {
                auto known = loadOf.find(id);
                if (known == loadOf.end()) {
                    std::optional<PhotoLoad> load = photoLoad(id);
                    if (!load) continue;
                    known = loadOf.emplace(id, loads.size()).first;
                    loads.push_back(std::move(*load));
                }
                PhotoLoad& load = loads[known->second];
                (index ? load.inIndex : load.onPages) = true;
                uses.push_back({known->second, index});
            }
        }
    }

private:
    // A photo's file and its page size; none when it has no file.
    std::optional<PhotoLoad> photoLoad(const Uuid& id) {
        auto file = export_.files.find(id);
        const ReportPhoto* photo = export_.report.photo(id);
        if (file == export_.files.end() || photo == nullptr) return std::nullopt;
        auto box = boxes_.find(id);
        const Size boxSize = box != boxes_.end() ? box->second : Size{300, 225};
        const PixelSize shown = orientedSize(*photo, file->second);
        const std::int64_t pixels = PhotoImages::pixelSize(dpi(export_.quality), boxSize, shown);
        PhotoLoad load;
        load.photo = id;
        load.file = file->second;
        load.pageMaxPixel = static_cast<int>(std::min<std::int64_t>(pixels, 1 << 30));
        load.pageQuality = jpegQuality(export_.quality);
        load.sourcePixels = std::int64_t{shown.width} * shown.height;
        return load;
    }

    // The photo's size as shown. A photo whose size was never recorded (a report file
    // without metadata) is measured from its file rather than loaded at 16 pixels.
    PixelSize orientedSize(const ReportPhoto& photo, const std::filesystem::path& file) {
        PixelSize size = photo.orientedPixelSize();
        if (size.width > 0 && size.height > 0) return size;
        PixelSize fromFile = PhotoImages::orientedPixelSize(file).value_or(PixelSize{});
        if (photo.turns() % 2 == 1) std::swap(fromFile.width, fromFile.height);
        return fromFile;
    }

    const ReportExport& export_;
    const ReportLayout& layout_;
    std::unordered_map<Uuid, Size> boxes_;
};

// The export's progress counts its work rather than its pages: loading a camera photo
// (decoding and re-encoding it) takes far longer than drawing a page, and every photo is
// loaded while the first page that shows it is drawn, so with the photo index nearly all
// loading happens during the index pages. The work is counted in rough microseconds of
// one thread: a page by its photos, a load by its photo's pixels, shared among the threads
// that load side by side while one thread draws.
constexpr double pageMicroseconds = 1500;
constexpr double pageMicrosecondsPerPhoto = 500;
constexpr double loadMicrosecondsPerMegapixel = 11000;

// The work done once each page is drawn, counting the loads of the photos it is the first
// to draw; the last entry is the whole export's work.
std::vector<std::int64_t> workThroughPages(const std::vector<PhotoLoad>& loads,
                                           const std::vector<std::vector<PictureUse>>& pages, int loadThreads) {
    std::vector<bool> counted(loads.size(), false);
    std::vector<std::int64_t> through;
    std::int64_t done = 0;
    for (const std::vector<PictureUse>& uses : pages) {
        double work = pageMicroseconds + pageMicrosecondsPerPhoto * static_cast<double>(uses.size());
        for (const PictureUse& use : uses) {
            if (use.load >= loads.size() || counted[use.load]) continue;
            counted[use.load] = true;
            const double megapixels = static_cast<double>(loads[use.load].sourcePixels) / 1e6;
            work += loadMicrosecondsPerMegapixel * megapixels / loadThreads;
        }
        // Whole units a page: pages of equal work then give equal steps.
        done += std::llround(work);
        through.push_back(done);
    }
    return through;
}

std::optional<PageImage> loadLogo(const std::optional<std::filesystem::path>& file) {
    if (!file) return std::nullopt;
    std::optional<Bitmap> bitmap = PhotoImages::thumbnail(*file, 600);
    if (!bitmap) return std::nullopt;
    return PageImage::fromARGB32(bitmap->width, bitmap->height, bitmap->stride, bitmap->pixels.get());
}

std::optional<HeldPicture> held(std::optional<PageImage> image) {
    if (!image) return std::nullopt;
    return HeldPicture(std::move(*image));
}

// Both pictures of a photo drawn in the index and on pages come from one decode; a photo
// drawn in one place only is loaded as that place needs.
LoadedPhoto loadPhoto(const PhotoLoad& load, const std::stop_token& stop) {
    if (load.inIndex && load.onPages) {
        std::optional<PdfPictures> pictures =
            PhotoImages::pdfPictures(load.file, load.pageMaxPixel, load.pageQuality,
                                     ReportExport::indexThumbnailPixels, ReportExport::indexThumbnailQuality, stop);
        if (!pictures) return {};
        return {HeldPicture(std::move(pictures->page)), HeldPicture(std::move(pictures->index))};
    }
    if (load.inIndex) {
        return {std::nullopt, held(PhotoImages::pdfImage(load.file, ReportExport::indexThumbnailPixels,
                                                         ReportExport::indexThumbnailQuality))};
    }
    return {held(PhotoImages::pdfImage(load.file, load.pageMaxPixel, load.pageQuality)), std::nullopt};
}

// The processors this process may run on.
int processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

ReportExport ReportExport::make(Report report, CompanyProfile company,
                                std::unordered_map<Uuid, std::filesystem::path> files,
                                std::optional<std::filesystem::path> logoFile, std::optional<ImageQuality> quality,
                                std::string locale, std::string timeZone) {
    ReportExport e;
    e.quality = quality.value_or(report.settings.quality);
    e.report = std::move(report);
    e.company = std::move(company);
    e.files = std::move(files);
    e.logoFile = std::move(logoFile);
    e.locale = std::move(locale);
    e.timeZone = std::move(timeZone);
    return e;
}

bool ReportExport::write(const std::filesystem::path& destination, const Progress& progress,
                         std::vector<Uuid>* notDrawn, std::error_code* failure, std::stop_token stop) const {
    // Ends the export with the system's reason, when there is one.
    auto failed = [failure](std::error_code error) {
        if (failure != nullptr) *failure = error;
        return false;
    };
    const ReportLayout layout = Paginator::layout(report);

    std::vector<PhotoLoad> loads;
    std::vector<std::vector<PictureUse>> uses;
    LoadPlanner(*this, layout).plan(loads, uses);

    const int workers = threads > 0 ? threads : processors();
    const std::vector<std::int64_t> work = workThroughPages(loads, uses, workers);

    std::error_code createFailure;
    std::optional<ReplacementFile> file =
        ReplacementFile::create(destination, ReplacementFile::Links::follow, &createFailure, partialFile);
    if (!file) return failed(createFailure);
    // The photos start loading at once, while the document and its content are set up.
    // A stopped export drops the photos being loaded: those still being encoded stop too.
    ImagePipeline pipeline(
        std::move(loads), std::move(uses), [stop](const PhotoLoad& load) { return loadPhoto(load, stop); }, workers,
        stop);

    const ReportSettings& s = report.settings;
    cairo::PdfDocument::Info info;
    info.title = s.title.empty() ? "Photo Report" : s.title;
    info.author = !s.preparedBy.empty() ? s.preparedBy : company.name;
    info.creator = "Lumograph";
    std::unique_ptr<cairo::PdfDocument> document = cairo::PdfDocument::create(*file, layout.frame.size, info);
    if (!document) return false;

    // The pictures of the page being drawn; the content's provider answers from them.
    PageImages current;
    ReportContent content = ReportContent::make(
        report, company, layout, CaptionStyle::fromSettings(s, locale), loadLogo(logoFile), timeZone,
        [&current](const Uuid& id) -> std::optional<PageImage> {
            auto it = current.find(id);
            return it != current.end() ? it->second : std::nullopt;
        });

    // The photos already listed as not drawn.
    std::unordered_set<Uuid> listed;
    for (std::size_t i = 0; i < layout.pages.size(); ++i) {
        if (stop.stop_requested()) return false;
        std::optional<PageImages> images = pipeline.take(i);
        if (!images) return false;
        current = std::move(*images);
        if (notDrawn != nullptr) {
            for (const Uuid& id : photosDrawnOn(layout.pages[i], report, layout)) {
                const auto picture = current.find(id);
                const bool drawn = picture != current.end() && picture->second.has_value();
                if (!drawn && listed.insert(id).second) notDrawn->push_back(id);
            }
        }
        {
            cairo::Canvas canvas(document->context(), layout.frame.size);
            ReportRenderer::draw(layout.pages[i], content, canvas);
        }
        document->endPage();
        current.clear();
        if (document->failed()) return failed(document->writeError());
        if (progress) progress(work[i], work.back());
    }

    if (stop.stop_requested()) return false;
    if (!document->finish()) return failed(document->writeError());
    document.reset();
    if (const std::error_code error = file->finish()) return failed(error);
    if (const std::error_code error = file->replaceDestination()) return failed(error);
    return true;
}

std::int64_t ReportExport::estimatedBytes(const ReportLayout& layout, const Report& report, ImageQuality quality,
                                          const std::unordered_set<Uuid>& notDrawn) {
    std::int64_t total = 20000 + 6000 * static_cast<std::int64_t>(layout.pages.size());
    for (const auto& [id, box] : layout.imageBoxes(report)) {
        const ReportPhoto* photo = report.photo(id);
        if (photo == nullptr || notDrawn.contains(id)) continue;
        const PixelSize size = photo->orientedPixelSize();
        if (size.width <= 0 || size.height <= 0) continue;
        const double px = static_cast<double>(PhotoImages::pixelSize(dpi(quality), box, size));
        const double ratio = static_cast<double>(std::min(size.width, size.height)) /
                             static_cast<double>(std::max(size.width, size.height));
        total += static_cast<std::int64_t>(ratio * px * px * sizeFactor(quality));
    }
    return total;
}

}  // namespace lumograph
