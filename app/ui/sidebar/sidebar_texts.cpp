/*
 * Turns the report's data into the strings the sidebar shows or reads out. The photo rows share
 * one title order: photoTitle() takes the first source that applies, and photoTitleNumber()
 * repeats the two caption checks so that it yields a number only when the title is a numbered one.
 * Both rest on captionedBefore(), which goes from an after photo to the before photo of its pair.
 * No state is kept between calls.
 */
#include "sidebar_texts.h"

#include "lumograph/captions/captions.h"

namespace lumograph::app::SidebarTexts {

namespace {

QString number(std::int64_t value) { return QString::number(value); }

QString text(const std::string& value) { return QString::fromStdString(value); }

// The captioned before photo whose caption an after photo's title repeats; null for any
// other photo.
const ReportPhoto* captionedBefore(const Report& report, const ReportPhoto& photo) {
    const PhotoPair* pair = report.pairContaining(photo.id);
    // Only the after photo borrows a caption; an uncaptioned before photo goes on to its number.
    if (pair == nullptr || pair->after != photo.id) return nullptr;
    const ReportPhoto* before = report.photo(pair->before);
    return before != nullptr && !before->caption.empty() ? before : nullptr;
}

}  // namespace

QString reportCardTitle(const Report& report) {
    return report.settings.title.empty() ? QStringLiteral("Untitled Report") : text(report.settings.title);
}

QString reportCardDetail(const Report& report, std::int64_t pages) {
    if (report.photos.empty()) return QStringLiteral("No photos yet");
    return number(pages) + QStringLiteral(" pages \u00B7 ") + text(label(report.settings.perPage));
}

QString reportCardAccessibleName(std::int64_t pages) {
    return QStringLiteral("Whole report, ") + number(pages) + QStringLiteral(" pages");
}

QString photoCount(std::int64_t count) {
    return number(count) + (count == 1 ? QStringLiteral(" photo") : QStringLiteral(" photos"));
}

QString sectionAccessibleName(const QString& name, std::int64_t count) {
    return QStringLiteral("Section ") + name + QStringLiteral(", ") + number(count) + QStringLiteral(" photos");
}

QString photoTitle(const Report& report, const ReportLayout& layout, const ReportPhoto& photo) {
    if (!photo.caption.empty()) return text(photo.caption);
    if (const ReportPhoto* before = captionedBefore(report, photo)) return text(before->caption) + QStringLiteral(" (after)");
    if (const auto shown = photoTitleNumber(report, layout, photo)) return numberedTitle(*shown);
    return text(photo.originalName);
}

std::optional<std::int64_t> photoTitleNumber(const Report& report, const ReportLayout& layout, const ReportPhoto& photo) {
    if (!photo.caption.empty() || captionedBefore(report, photo) != nullptr) return std::nullopt;
    const PhotoPair* pair = report.pairContaining(photo.id);
    // The number is looked up under the pair's before photo, so both photos of a pair show the
    // same one: with the before photo numbered 7, an uncaptioned after photo reads "Photo 7" as
    // well. Without an entry in the layout there is no number, and photoTitle() falls back to the
    // file name.
    if (auto found = layout.numbers.find(pair != nullptr ? pair->before : photo.id); found != layout.numbers.end()) {
        return found->second;
    }
    return std::nullopt;
}

QString numberedTitle(std::int64_t shown) { return QStringLiteral("Photo ") + number(shown); }

bool titleIsCaption(const ReportPhoto& photo) { return !photo.caption.empty(); }

QString photoSubtitle(const Report& report, const ReportPhoto& photo) {
    if (!photo.meta.captured) return text(photo.originalName);
    const DateTime captured = *photo.meta.captured;
    return text(Captions::formatDate(captured, DateStyle::medium, "")) + QLatin1Char(' ') +
           text(Captions::formatTime(captured, report.settings.clock24, ""));
}

std::optional<QString> pairBadge(const Report& report, const ReportPhoto& photo) {
    const PhotoPair* pair = report.pairContaining(photo.id);
    if (pair == nullptr) return std::nullopt;
    // A pair has two places, so a paired photo that is not the before one is the after one.
    return pair->before == photo.id ? QStringLiteral("Before") : QStringLiteral("After");
}

}  // namespace lumograph::app::SidebarTexts
