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
// (decoding and re-encoding it) takes far longer than drawing a page. The work is counted
// in rough microseconds of one thread: a page by its photos, a load by its photo's pixels,
// shared among the threads that load side by side while one thread draws, and counted as
// it goes (the loads run ahead of the pages, and a giant photo takes seconds on its own).
// Finishing the document and flushing it to the disk come last, with a share of their own.
constexpr double pageMicroseconds = 1500;
constexpr double pageMicrosecondsPerPhoto = 500;
constexpr double loadMicrosecondsPerMegapixel = 11000;
constexpr double finishingMicrosecondsPerPage = 300;
constexpr double finishingMicroseconds = 20000;

// The work of drawing each page, once its photos are loaded.
std::vector<std::int64_t> pageWork(const std::vector<std::vector<PictureUse>>& pages) {
    std::vector<std::int64_t> work;
    work.reserve(pages.size());
    for (const std::vector<PictureUse>& uses : pages) {
        // Whole units a page: pages of equal work then give equal steps.
        work.push_back(std::llround(pageMicroseconds + pageMicrosecondsPerPhoto * static_cast<double>(uses.size())));
    }
    return work;
}

// The export's work done and in all, as it goes: the pages drawn, the photo pixels loaded
// (a share of a photo being loaded counts), then the finishing.
class WorkCount {
public:
    WorkCount(const std::vector<PhotoLoad>& loads, const std::vector<std::vector<PictureUse>>& pages, int loadThreads)
        : pages_(pageWork(pages)), perPixel_(loadMicrosecondsPerMegapixel / 1e6 / loadThreads) {
        double pixels = 0;
        for (const PhotoLoad& load : loads) pixels += static_cast<double>(load.sourcePixels);
        std::int64_t drawing = 0;
        for (std::int64_t page : pages_) drawing += page;
        finishing_ = std::llround(finishingMicroseconds + finishingMicrosecondsPerPage * static_cast<double>(pages_.size()));
        total_ = drawing + std::llround(perPixel_ * pixels) + finishing_;
    }

    std::int64_t total() const { return total_; }
    std::int64_t beforeFinishing() const { return total_ - finishing_; }
    // The work done with `pagesDrawn` pages drawn and `pixelsLoaded` pixels loaded.
    std::int64_t done(std::size_t pagesDrawn, double pixelsLoaded) {
        while (drawnCounted_ < pagesDrawn && drawnCounted_ < pages_.size()) drawn_ += pages_[drawnCounted_++];
        return std::min<std::int64_t>(drawn_ + std::llround(perPixel_ * pixelsLoaded), beforeFinishing());
    }

private:
    std::vector<std::int64_t> pages_;
    double perPixel_;
    std::int64_t finishing_ = 0;
    std::int64_t total_ = 0;
    std::size_t drawnCounted_ = 0;
    std::int64_t drawn_ = 0;
};

std::optional<PageImage> loadLogo(const std::optional<std::filesystem::path>& file, const std::stop_token& stop) {
    if (!file) return std::nullopt;
    std::optional<Bitmap> bitmap = PhotoImages::thumbnail(*file, 600, stop);
    if (!bitmap) return std::nullopt;
    return PageImage::fromARGB32(bitmap->width, bitmap->height, bitmap->stride, bitmap->pixels.get());
}

std::optional<HeldPicture> held(std::optional<PageImage> image) {
    if (!image) return std::nullopt;
    return HeldPicture(std::move(*image));
}

// Both pictures of a photo drawn in the index and on pages come from one decode; a photo
// drawn in one place only is loaded as that place needs. Every load, whichever, waits for
// its turn to decode and decodes under the export's stop.
LoadedPhoto loadPhoto(const PhotoLoad& load, const std::stop_token& stop, const PictureProgress& progress) {
    if (load.inIndex && load.onPages) {
        std::optional<PdfPictures> pictures = PhotoImages::pdfPictures(
            load.file, load.pageMaxPixel, load.pageQuality, ReportExport::indexThumbnailPixels,
            ReportExport::indexThumbnailQuality, stop, progress);
        if (!pictures) return {};
        return {HeldPicture(std::move(pictures->page)), HeldPicture(std::move(pictures->index))};
    }
    if (load.inIndex) {
        return {std::nullopt, held(PhotoImages::pdfImage(load.file, ReportExport::indexThumbnailPixels,
                                                         ReportExport::indexThumbnailQuality, stop, progress))};
    }
    return {held(PhotoImages::pdfImage(load.file, load.pageMaxPixel, load.pageQuality, stop, progress)),
            std::nullopt};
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
                         std::vector<Uuid>* notDrawn, std::error_code* failure, std::stop_token stop,
                         const Finishing& finishing, std::error_code* unconfirmed) const {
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
    WorkCount work(loads, uses, workers);

    std::error_code createFailure;
    std::optional<ReplacementFile> file =
        ReplacementFile::create(destination, ReplacementFile::Links::follow, &createFailure, partialFile);
    if (!file) return failed(createFailure);
    // The photos start loading at once, while the document and its content are set up.
    // A stopped export drops the photos being loaded: those still being encoded stop too.
    ImagePipeline pipeline(
        std::move(loads), std::move(uses),
        [stop](const PhotoLoad& load, const PictureProgress& loaded) { return loadPhoto(load, stop, loaded); },
        workers, stop);
    // Reports the work done when it has grown by a thousandth at least, or a page was drawn.
    std::int64_t reported = 0;
    auto tell = [&](std::size_t pagesDrawn, bool always) {
        if (!progress) return;
        const std::int64_t done = work.done(pagesDrawn, pipeline.pixelsLoaded());
        if (done <= reported || (!always && (done - reported) * 1000 < work.total())) return;
        reported = done;
        progress(done, work.total());
    };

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
        report, company, layout, CaptionStyle::fromSettings(s, locale), loadLogo(logoFile, stop), timeZone,
        [&current](const Uuid& id) -> std::optional<PageImage> {
            auto it = current.find(id);
            return it != current.end() ? it->second : std::nullopt;
        });

    // The photos already listed as not drawn.
    std::unordered_set<Uuid> listed;
    for (std::size_t i = 0; i < layout.pages.size(); ++i) {
        if (stop.stop_requested()) return false;
        std::optional<PageImages> images = pipeline.take(i, [&tell, i] { tell(i, false); });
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
        tell(i + 1, true);
    }

    if (stop.stop_requested()) return false;
    if (progress && reported < work.beforeFinishing()) progress(work.beforeFinishing(), work.total());
    if (finishing) finishing();
    if (!document->finish()) return failed(document->writeError());
    document.reset();
    if (const std::error_code error = file->finish()) return failed(error);
    // The flush may take seconds: a stop asked meanwhile still keeps the earlier file.
    if (stop.stop_requested()) return false;
    if (const std::error_code error = file->replaceDestination()) {
        if (!file->inPlace()) return failed(error);
        if (unconfirmed != nullptr) *unconfirmed = error;
    }
    if (progress) progress(work.total(), work.total());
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
