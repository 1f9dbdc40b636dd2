/*
 * Splits a report into numbered pages and works out where each item lands. layout() builds the
 * page frame, divides its content into a grid of cells, then emits the cover, the index pages and
 * the photo pages in that order, filling the item numbers and page lookups as it goes. A page
 * takes its number from the count of pages already stored, so it must be numbered before it is
 * pushed. imageRects() fits pictures into the image box of a slot.
 */
#include "lumograph/layout/paginator.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace lumograph::Paginator {

// Landscape swaps the two counts where they differ; one and four per page are the same either way.
Grid grid(PerPage perPage, bool landscape) {
    switch (perPage) {
        case PerPage::one: return {1, 1};
        case PerPage::two: return landscape ? Grid{2, 1} : Grid{1, 2};
        case PerPage::four: return {2, 2};
        case PerPage::six: return landscape ? Grid{3, 2} : Grid{2, 3};
    }
    return {2, 2};
}

double captionHeight(const ReportSettings& settings) {
    double height = 54;
    switch (settings.perPage) {
        case PerPage::one: height = 76; break;
        case PerPage::two: height = 60; break;
        case PerPage::four: height = 54; break;
        case PerPage::six: height = 46; break;
    }
    // Hiding the notes takes 14 off: four per page then gives 54 - 14 = 40.
    return settings.showNotes ? height : height - 14;
}

std::vector<Cell> cells(const ReportSettings& settings, const PageFrame& frame) {
    Rect area = frame.content;
    // The heading strip comes off the top: minY stays, so only maxY drops.
    if (settings.sectionBreaks) area.height -= sectionHeadingHeight;

    Grid g = grid(settings.perPage, settings.landscape);
    // Gutters lie only between cells: three columns lose two gutters before the width is divided
    // by 3.
    double cellWidth = (area.width - (g.columns - 1) * gutter) / g.columns;
    double cellHeight = (area.height - (g.rows - 1) * gutter) / g.rows;
    double caption = captionHeight(settings);
    // The floor of 10 keeps the image height positive when the caption fills nearly the whole
    // cell.
    double imageHeight = std::max(cellHeight - caption, 10.0);

    std::vector<Cell> result;
    result.reserve(static_cast<std::size_t>(g.columns * g.rows));
    for (int i = 0; i < g.rows; ++i) {
        for (int j = 0; j < g.columns; ++j) {
            double x = area.minX() + j * (cellWidth + gutter);
            // Row 0 gets the highest y. Cells are therefore stored in reading order, which
            // layout() relies on when it picks a cell by slot count.
            double y = area.maxY() - (i + 1) * cellHeight - i * gutter;
            result.push_back({Rect{x, y, cellWidth, cellHeight}, Rect{x, y + caption, cellWidth, imageHeight},
                              Rect{x, y, cellWidth, caption}});
        }
    }
    return result;
}

Rect aspectFit(double aspect, const Rect& box) {
    // The negated comparisons also catch NaN. Such input returns the box unchanged, before
    // anything is divided by the aspect.
    if (!(aspect > 0) || !(box.width > 0) || !(box.height > 0)) return box;
    double w = box.width;
    double h = w / aspect;
    // The full width is tried first, and the height limits only if that is too tall. Aspect 1.5 in
    // a 300 x 100 box gives h = 200, so h becomes 100 and w 150.
    if (box.height < h) {
        h = box.height;
        w = aspect * h;
    }
    return Rect{box.midX() - w / 2, box.midY() - h / 2, w, h};
}

namespace {

double aspectOf(const Report& report, const Uuid& id) {
    const ReportPhoto* photo = report.photo(id);
    // An id the report does not know is laid out as 4:3, so its slot still gets a rectangle.
    return photo != nullptr ? photo->aspect() : 4.0 / 3.0;
}

}  // namespace

std::vector<std::pair<Uuid, Rect>> imageRects(const ReportItem& item, const Report& report, const Rect& box) {
    if (!item.second) {
        return {{item.first, aspectFit(aspectOf(report, item.first), box.insetBy(0, 3))}};
    }
    double halfWidth = (box.width - 8) / 2;
    Rect leftBox = Rect{box.minX(), box.minY(), halfWidth, box.height}.insetBy(0, 3);
    Rect rightBox = Rect{box.maxX() - halfWidth, box.minY(), halfWidth, box.height}.insetBy(0, 3);
    Rect left = aspectFit(aspectOf(report, item.first), leftBox);
    Rect right = aspectFit(aspectOf(report, *item.second), rightBox);
    double h = std::min(left.height, right.height);
    // Both pictures of a pair share the height of the shorter one.
    auto resized = [h](const Rect& fitted, const Rect& half) {
        // Scales the width with the height to keep the aspect: a fitted 120 x 80 picture lowered
        // to h = 60 becomes 90 wide. The lower bound of 1 avoids dividing by a height of zero.
        double w = fitted.width / std::max(fitted.height, 1.0) * h;
        return Rect{half.midX() - w / 2, half.midY() - h / 2, w, h};
    };
    return {{item.first, resized(left, leftBox)}, {*item.second, resized(right, rightBox)}};
}

ReportLayout layout(const Report& report) {
    const ReportSettings& settings = report.settings;
    ReportLayout result;
    result.frame = PageFrame::make(settings);
    const std::vector<Cell> grid = cells(settings, result.frame);

    auto nextNumber = [&result] { return static_cast<std::int64_t>(result.pages.size()) + 1; };
    if (settings.includeCover) {
        ReportPage cover;
        cover.number = nextNumber();
        cover.kind = ReportPage::Kind::cover;
        result.pages.push_back(std::move(cover));
    }

    struct SectionItems {
        const ReportSection* section;
        std::vector<ReportItem> items;
    };
    std::vector<SectionItems> collected;
    std::int64_t itemCount = 0;
    // Read below with the index of report.sections, so both must agree in length and order.
    std::vector<std::vector<ReportItem>> bySection = report.itemsBySection();
    for (std::size_t s = 0; s < report.sections.size(); ++s) {
        std::vector<ReportItem>& items = bySection[s];
        if (items.empty()) continue;
        itemCount += static_cast<std::int64_t>(items.size());
        // Keeps a pointer into report.sections, which must not change while the layout runs.
        collected.push_back({&report.sections[s], std::move(items)});
    }

    if (settings.includeIndex && itemCount > 0) {
        const std::int64_t perPage = result.frame.indexRowsPerPage();
        // Rounds up: 41 items at 20 rows per page need (41 + 19) / 20 = 3 pages, the last with the
        // range 40 to 41, end excluded.
        const std::int64_t indexPages = (itemCount + perPage - 1) / perPage;
        for (std::int64_t k = 0; k < indexPages; ++k) {
            ReportPage page;
            page.number = nextNumber();
            page.kind = ReportPage::Kind::index;
            page.indexRange = {k * perPage, std::min((k + 1) * perPage, itemCount)};
            result.pages.push_back(std::move(page));
        }
    }

    // The photo page being filled is always the last page; a section break or a full page
    // closes it.
    bool pageOpen = false;
    std::int64_t number = 0;
    result.index.reserve(static_cast<std::size_t>(itemCount));
    result.numbers.reserve(static_cast<std::size_t>(itemCount));
    result.pageOf.reserve(report.photos.size());
    for (const SectionItems& entry : collected) {
        if (settings.sectionBreaks) pageOpen = false;
        bool placedInSection = false;
        for (const ReportItem& item : entry.items) {
            ++number;
            // pageOpen is tested first because pages may still be empty, and back() needs an
            // element.
            if (!pageOpen || result.pages.back().slots.size() >= grid.size()) {
                ReportPage page;
                page.number = nextNumber();
                page.kind = ReportPage::Kind::photos;
                if (settings.sectionBreaks) page.heading = entry.section->name;
                // Set only when the section already has an item on an earlier page; without
                // section breaks it stays false.
                page.continued = settings.sectionBreaks && placedInSection;
                result.pages.push_back(std::move(page));
                pageOpen = true;
            }
            ReportPage& page = result.pages.back();
            // The slot count is also the index of the next free cell; the check above keeps it
            // below grid.size().
            const Cell& cell = grid[page.slots.size()];
            page.slots.push_back({item, number, cell.cell, cell.imageBox, cell.caption});
            result.numbers[item.id()] = number;
            result.pageOf[item.first] = page.number;
            if (item.second) result.pageOf[*item.second] = page.number;
            result.index.push_back({number, item, entry.section->name, page.number});
            placedInSection = true;
        }
    }

    // Counted from the photo list, not the placed items: a pair is one item but two photos.
    result.photoCount = static_cast<std::int64_t>(report.photos.size());
    std::unordered_set<Uuid> sectionsOfPhotos;
    for (const ReportPhoto& photo : report.photos) sectionsOfPhotos.insert(photo.sectionID);
    result.photoSections = static_cast<std::int64_t>(sectionsOfPhotos.size());
    result.itemCount = itemCount;
    return result;
}

}  // namespace lumograph::Paginator
