#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "lumograph/layout/report_layout.h"
#include "lumograph/model/report.h"

namespace lumograph::app {

// The words the sidebar shows: the report card, the footer, the section headers and the
// photo rows. Titles, names and captions come from data and are used verbatim; page counts
// in the card always say "pages", also for one.
//
// Threads: pure functions, any thread.
namespace SidebarTexts {

// The report's title, or "Untitled Report" when it is empty (spaces are kept).
QString reportCardTitle(const Report& report);
// "12 pages · 4 per page", or "No photos yet" for a report without photos.
QString reportCardDetail(const Report& report, std::int64_t pages);
// "Whole report, 12 pages".
QString reportCardAccessibleName(std::int64_t pages);
// "1 photo", "12 photos".
QString photoCount(std::int64_t count);
// "Section Kitchen, 1 photos": the noun stays plural.
QString sectionAccessibleName(const QString& name, std::int64_t count);

// The row's title: the photo's caption; an uncaptioned after photo's before caption with
// " (after)"; "Photo " and the number of the photo (of its pair) in the layout; the file name.
QString photoTitle(const Report& report, const ReportLayout& layout, const ReportPhoto& photo);
// The number a "Photo " title shows; none when the title is a caption or the file name.
std::optional<std::int64_t> photoTitleNumber(const Report& report, const ReportLayout& layout, const ReportPhoto& photo);
// "Photo 12".
QString numberedTitle(std::int64_t number);
// Whether the title is the photo's own caption (shown in the primary colour).
bool titleIsCaption(const ReportPhoto& photo);
// The capture date (medium style) and time (the report's clock) in the user's locale, or
// the file name when the capture time is unknown.
QString photoSubtitle(const Report& report, const ReportPhoto& photo);
// "Before" or "After" for a paired photo; none otherwise.
std::optional<QString> pairBadge(const Report& report, const ReportPhoto& photo);

}  // namespace SidebarTexts

}  // namespace lumograph::app
