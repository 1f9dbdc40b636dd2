/*
 * Draws one report page onto a canvas, choosing the page body by kind, and can render the same
 * page into a small bitmap. The text and photo helpers here look everything up by photo id in the
 * shared ReportContent and tolerate ids the report doesn't hold. Captions flow from stampLine into
 * captionParts, and photos from drawPhoto into drawFramedPhoto.
 */
#include "lumograph/render/report_renderer.h"

#include <cmath>

#include "cairo/canvas.h"
#include "icu/date_formats.h"
#include "lumograph/captions/captions.h"
#include "lumograph/text/text_rules.h"
#include "render/page_drawing.h"

namespace lumograph::ReportRenderer {
namespace {

constexpr Color placeholder{0.92, 0.93, 0.94, 1};
constexpr Color frameColor{0, 0, 0, 0.18};

std::string trimmed(std::string_view text) { return std::string(text::trimmedWhitespaceAndNewlines(text)); }

}  // namespace

std::string stampLine(const Uuid& photoID, const ReportContent& content) {
    const Report& report = *content.report;
    const ReportPhoto* photo = report.photo(photoID);
    if (photo == nullptr) return {};
    const PhotoPair* pair = report.pairContaining(photoID);
    // Both halves of a pair share one number, filed under the before photo's id, so an after photo
    // is looked up through its partner.
    const Uuid& numbered = pair != nullptr ? pair->before : photoID;
    std::optional<std::int64_t> number;
    if (auto it = content.layout->numbers.find(numbered); it != content.layout->numbers.end()) number = it->second;
    const ReportSection* section = report.section(photo->sectionID);
    return Captions::stamp(*photo, number, section != nullptr ? std::string_view(section->name) : std::string_view(),
                           content.style);
}

CaptionParts captionParts(const ReportItem& item, const ReportContent& content) {
    const Report& report = *content.report;
    if (!item.isPair()) {
        const ReportPhoto* photo = report.photo(item.first);
        if (photo == nullptr) return {};
        std::string stamp = stampLine(photo->id, content);
        std::string caption = trimmed(photo->caption);
        // Without a caption the stamp moves up to be the title, and the stamp field stays empty so
        // the same line isn't printed twice.
        if (caption.empty()) return {std::move(stamp), "", photo->note};
        return {std::move(caption), std::move(stamp), photo->note};
    }

    const ReportPhoto* before = report.photo(item.first);
    const ReportPhoto* after = report.photo(*item.second);
    std::string title;
    // The first caption that isn't blank wins, the before photo's ahead of the after photo's;
    // either pointer may be null.
    for (const ReportPhoto* photo : {before, after}) {
        if (photo != nullptr && title.empty()) title = trimmed(photo->caption);
    }
    if (title.empty()) title = "Before and after";

    std::string stamp;
    auto addStamp = [&](const char* label, const Uuid& id) {
        std::string line = stampLine(id, content);
        // A half with no stamp leaves out its label too, and the separator appears only when both
        // halves have one.
        if (line.empty()) return;
        if (!stamp.empty()) stamp += "   ";
        stamp += label + line;
    };
    addStamp("Before: ", item.first);
    addStamp("After: ", *item.second);

    std::string note;
    for (const ReportPhoto* photo : {before, after}) {
        if (photo == nullptr) continue;
        std::string part = trimmed(photo->note);
        if (part.empty()) continue;
        if (!note.empty()) note += " ";
        note += part;
    }
    return {std::move(title), std::move(stamp), std::move(note)};
}

// Returns false only when the report doesn't hold the photo. An image that is missing or fails to
// draw leaves a grey placeholder and still counts as drawn.
bool drawPhoto(const Uuid& photoID, const Rect& rect, const ReportContent& content, cairo::Canvas& canvas) {
    const ReportPhoto* photo = content.report->photo(photoID);
    if (photo == nullptr) return false;
    // The provider may be an empty function, and calling one would throw.
    std::optional<PageImage> image = content.image ? content.image(photoID) : std::nullopt;
    if (!image || !canvas.drawImage(*image, rect, photo->turns())) canvas.fillRect(rect, placeholder);
    return true;
}

bool drawFramedPhoto(const Uuid& photoID, const Rect& rect, const ReportContent& content, cairo::Canvas& canvas) {
    if (!drawPhoto(photoID, rect, content, canvas)) return false;
    canvas.strokeRect(rect, frameColor, 0.5);
    return true;
}

std::string reportDateText(const ReportContent& content) {
    const ReportSettings& s = content.report->settings;
    // The long form stands for every style other than numeric and ISO.
    dates::DatePattern pattern = dates::DatePattern::longDate;
    if (s.dateStyle == DateStyle::numeric) pattern = dates::DatePattern::numericDate;
    if (s.dateStyle == DateStyle::iso) pattern = dates::DatePattern::isoDate;
    return dates::formatInZone(s.reportDate, pattern, content.style.locale, content.timeZone);
}

void draw(const ReportPage& page, const ReportContent& content, cairo::Canvas& canvas) {
    const Size size = content.layout->frame.size;
    // Paired with the restore at the end, so state changed while drawing this page doesn't carry
    // over to the next one on the same canvas.
    canvas.save();
    canvas.fillRect({0, 0, size.width, size.height}, white);
    switch (page.kind) {
        case ReportPage::Kind::cover:
            drawCover(content, canvas);
            break;
        case ReportPage::Kind::index:
            drawIndex(page.indexRange, content, canvas);
            drawHeaderFooter(page, content, canvas);
            break;
        case ReportPage::Kind::photos:
            drawPhotoPage(page, content, canvas);
            drawHeaderFooter(page, content, canvas);
            break;
    }
    canvas.restore();
}

std::optional<Bitmap> thumbnail(const ReportPage& page, const ReportContent& content, int width) {
    const Size size = content.layout->frame.size;
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // sizes, before the division by width.
    if (!(size.width > 0) || !(size.height > 0)) return std::nullopt;
    width = std::max(width, 1);
    const double scale = width / size.width;
    // One scale serves both axes, keeping the page's proportions: a 600 by 800 page at width 150
    // has scale 0.25 and height 200. A very wide page still gets one row.
    const long height = std::max(1L, std::lround(size.height * scale));
    if (height > 1 << 15) return std::nullopt;
    std::optional<Bitmap> made = Bitmap::make(width, static_cast<int>(height));
    if (!made) return std::nullopt;
    Bitmap& bitmap = *made;

    // The surface draws straight into the bitmap's memory without owning it, so the bitmap has to
    // outlive the surface's use of it.
    cairo::SurfacePtr surface(cairo_image_surface_create_for_data(bitmap.pixels.get(), CAIRO_FORMAT_ARGB32, width,
                                                                  bitmap.height, static_cast<int>(bitmap.stride)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    cairo::ContextPtr context(cairo_create(surface.get()));
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    // Lets draw work in page units whatever the bitmap's size.
    cairo_scale(context.get(), scale, scale);
    {
        // The inner scope ends the canvas before the context it draws on is released.
        cairo::Canvas canvas(context.get(), size);
        draw(page, content, canvas);
    }
    context.reset();
    // Finishing flushes pending drawing into the pixels and detaches the surface from them before
    // the bitmap is handed to the caller.
    cairo_surface_finish(surface.get());
    return made;
}

}  // namespace lumograph::ReportRenderer
