#include "sidebar_texts.h"

#include "lumograph/captions/captions.h"

namespace lumograph::app::SidebarTexts {

namespace {

QString number(std::int64_t value) { return QString::number(value); }

QString text(const std::string& value) { return QString::fromStdString(value); }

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
    const PhotoPair* pair = report.pairContaining(photo.id);
    if (pair != nullptr && pair->after == photo.id) {
        const ReportPhoto* before = report.photo(pair->before);
        if (before != nullptr && !before->caption.empty()) return text(before->caption) + QStringLiteral(" (after)");
    }
    const Uuid key = pair != nullptr ? pair->before : photo.id;
    if (auto found = layout.numbers.find(key); found != layout.numbers.end()) {
        return QStringLiteral("Photo ") + number(found->second);
    }
    return text(photo.originalName);
}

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
    return pair->before == photo.id ? QStringLiteral("Before") : QStringLiteral("After");
}

}  // namespace lumograph::app::SidebarTexts
