/*
 * Computes the page preview's sizes, columns and labels from its arguments alone, keeping no state
 * between calls. A zoom is the longer side of a thumbnail in points; thumbnailSize() turns it into
 * a box and pictureSize() turns that box into device pixels. PageCell compares a picture's width
 * with that result to choose between copying and stretching, so a change in the rounding affects
 * both.
 */
#include "page_preview_rules.h"

#include <algorithm>
#include <cmath>

namespace lumograph::app::PagePreviewRules {

namespace {

// Adds "s" for every count but 1, so 0 gives "0 pages"; it suits only nouns with that plural.
QString counted(std::int64_t count, const char* noun) {
    return QStringLiteral("%1 %2%3").arg(count).arg(QString::fromLatin1(noun)).arg(count == 1 ? "" : "s");
}

const QString dot = QStringLiteral(" \u00B7 ");

}  // namespace

double zoomFromSetting(const QVariant& stored) {
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // NaN passes both range comparisons, so it needs the isfinite() test.
    if (!stored.isValid() || !ok || !std::isfinite(value) || value <= 0 || value > largestUsableZoom) {
        return defaultZoom;
    }
    return value;
}

QString summary(const ReportLayout& layout, const ReportSettings& settings) {
    QString text = counted(static_cast<std::int64_t>(layout.pages.size()), "page") + dot +
                   counted(layout.itemCount, "frame") + dot +
                   (settings.paper == Paper::letter ? QStringLiteral("US Letter") : QStringLiteral("A4"));
    if (settings.landscape) text += QStringLiteral(", landscape");
    return text;
}

QSizeF thumbnailSize(const ReportLayout& layout, double zoom) {
    const double width = layout.frame.size.width;
    const double height = layout.frame.size.height;
    const double longer = std::max(width, height);
    if (longer <= 0) return {0, 0};
    // A 600 by 800 frame at zoom 300 has scale 0.375 and gives 225 by 300.
    const double scale = zoom / longer;
    return {width * scale, height * scale};
}

QSize pictureSize(QSizeF thumbnail, double ratio) {
    const long width = std::max(1L, std::lround(thumbnail.width() * ratio));
    // The height follows from the rounded width, not from the thumbnail's height: 225 by 300 at
    // ratio 1.5 gives width 338 (from 337.5) and height 451, where 300 * 1.5 would give 450.
    const double shape = thumbnail.width() > 0 ? thumbnail.height() / thumbnail.width() : 1;
    return {static_cast<int>(width), static_cast<int>(std::max(1L, std::lround(width * shape)))};
}

GridGeometry grid(double width, double cellWidth) {
    GridGeometry geometry;
    const double available = std::max(0.0, width - 2 * gridPadding);
    const double minimum = std::max(1.0, cellWidth);
    // n columns have n - 1 gaps, so one gap is added to the space before dividing. With width 1000
    // and cells of 300, 974 / 322 gives 3 columns.
    geometry.columns = std::max(1, static_cast<int>(std::floor((available + gridSpacing) / (minimum + gridSpacing))));
    const double fill = (available - (geometry.columns - 1) * gridSpacing) / geometry.columns;
    // In a width of 600 a single column of 300 could fill 552 but stops at 340, and left becomes
    // 24 + 212 / 2 = 130. In a width too small for one cell the column keeps its minimum and runs
    // past the right edge.
    geometry.columnWidth = std::clamp(fill, minimum, minimum + 40);
    const double used = geometry.columns * geometry.columnWidth + (geometry.columns - 1) * gridSpacing;
    geometry.left = gridPadding + std::max(0.0, (available - used) / 2);
    return geometry;
}

QString captionText(const ReportPage& page) {
    switch (page.kind) {
        case ReportPage::Kind::cover:
            return QStringLiteral("Cover");
        case ReportPage::Kind::index:
            return QString::number(page.number) + dot + QStringLiteral("photo index");
        case ReportPage::Kind::photos:
            break;
    }
    if (!page.heading) return QString::number(page.number);
    return QString::number(page.number) + dot + QString::fromStdString(*page.heading);
}

QString accessibilityText(const ReportPage& page, const std::string& title) {
    switch (page.kind) {
        case ReportPage::Kind::cover:
            return QStringLiteral("Page 1, the cover: ") + QString::fromStdString(title);
        case ReportPage::Kind::index:
            return QStringLiteral("Page %1, photo index").arg(page.number);
        case ReportPage::Kind::photos:
            break;
    }
    QString text = QStringLiteral("Page %1").arg(page.number);
    if (page.heading) text += QStringLiteral(", ") + QString::fromStdString(*page.heading);
    QStringList numbers;
    // Photos are read out by their slot number, not by their position on the page.
    for (const Slot& slot : page.slots) numbers << QString::number(slot.number);
    return text + QStringLiteral(": photos ") + numbers.join(QStringLiteral(", ")) +
           QStringLiteral(". Double-click to edit.");
}

}  // namespace lumograph::app::PagePreviewRules
