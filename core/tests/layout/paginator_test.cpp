/*
 * Tests how a report is turned into pages: first the geometry of frame, grid, cells and cover,
 * then the page list that Paginator::layout builds from it. Coordinates are in points with y
 * growing upwards, so headers and top rows have the larger y. Expected rectangles are written as
 * literal numbers, which means that a change to a margin, gap or band height shows up in several
 * tables at once. The layout tests build small reports from fixture photos and check page kinds,
 * numbering, index rows and the maps from photo to page.
 */
#include "lumograph/layout/paginator.h"

#include <gtest/gtest.h>

#include "lumograph/layout/cover_layout.h"
#include "support/report_fixtures.h"

namespace lumograph {
namespace {

using testing::testID;
using testing::testPhoto;
using testing::testSection;

// Settings not named here keep their defaults. In the layout tests those include a cover and index
// pages, which is why some tests switch them off.
ReportSettings settingsWith(PerPage perPage, bool sectionBreaks, bool showNotes = true) {
    ReportSettings s;
    s.perPage = perPage;
    s.sectionBreaks = sectionBreaks;
    s.showNotes = showNotes;
    return s;
}

// The page frame, grid and caption band for every paper, orientation and band choice.
TEST(Paginator, FrameTable) {
    struct Case {
        Paper paper;
        bool landscape, header, footer;
        Size size;
        std::optional<Rect> headerRect, footerRect;
        Rect content;
        int indexRows;
    };
    // The first row shows the arithmetic. With a margin of 36, the 34-point header starts at 792 -
    // 36 - 34 = 722 and the 24-point footer at 36. Content starts 8 above the footer, at 68, and
    // ends 10 below the header, at 712, which makes it 644 high. A band that is switched off gives
    // its space and its gap back to the content.
    const std::vector<Case> cases = {
        {Paper::letter, false, true, true, {612, 792}, Rect{36, 722, 540, 34}, Rect{36, 36, 540, 24},
         {36, 68, 540, 644}, 19},
        {Paper::letter, false, false, false, {612, 792}, std::nullopt, std::nullopt, {36, 36, 540, 720}, 22},
        {Paper::letter, true, true, true, {792, 612}, Rect{36, 542, 720, 34}, Rect{36, 36, 720, 24},
         {36, 68, 720, 464}, 13},
        {Paper::a4, false, true, false, {595.28, 841.89}, Rect{36, 771.89, 523.28, 34}, std::nullopt,
         {36, 36, 523.28, 725.89}, 22},
    };
    for (const Case& c : cases) {
        ReportSettings s;
        s.paper = c.paper;
        s.landscape = c.landscape;
        s.showHeader = c.header;
        s.showFooter = c.footer;
        PageFrame f = PageFrame::make(s);
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.margin, 36);
        EXPECT_EQ(f.header, c.headerRect);
        EXPECT_EQ(f.footer, c.footerRect);
        // The A4 sizes have fractions, so the results of the subtractions are compared with a
        // small tolerance.
        EXPECT_NEAR(f.content.x, c.content.x, 1e-9);
        EXPECT_NEAR(f.content.y, c.content.y, 1e-9);
        EXPECT_NEAR(f.content.width, c.content.width, 1e-9);
        EXPECT_NEAR(f.content.height, c.content.height, 1e-9);
        EXPECT_EQ(f.indexRowsPerPage(), c.indexRows);
    }

    // Sets the content area by hand, because none of the papers in the table gives one this low.
    PageFrame tiny;
    tiny.content = {36, 36, 540, 80};
    EXPECT_EQ(tiny.indexRowsPerPage(), 1) << "a content area under 84 points still lists one row";
}

TEST(Paginator, GridAndCaptionTable) {
    struct Case {
        PerPage perPage;
        Paginator::Grid portrait, landscape;
        double caption;
    };
    // The two grid counts swap between portrait and landscape, which makes no difference for one
    // and four photos. Hiding notes takes 14 points off the caption in each mode, for example 76
    // to 62.
    for (const Case& c : std::vector<Case>{{PerPage::one, {1, 1}, {1, 1}, 76},
                                           {PerPage::two, {1, 2}, {2, 1}, 60},
                                           {PerPage::four, {2, 2}, {2, 2}, 54},
                                           {PerPage::six, {2, 3}, {3, 2}, 46}}) {
        EXPECT_EQ(Paginator::grid(c.perPage, false), c.portrait);
        EXPECT_EQ(Paginator::grid(c.perPage, true), c.landscape);
        EXPECT_EQ(Paginator::captionHeight(settingsWith(c.perPage, true, true)), c.caption);
        EXPECT_EQ(Paginator::captionHeight(settingsWith(c.perPage, true, false)), c.caption - 14);
    }
}

TEST(Paginator, CellsOfALetterPage) {
    ReportSettings s = settingsWith(PerPage::four, false);
    std::vector<Paginator::Cell> cells = Paginator::cells(s, PageFrame::make(s));
    ASSERT_EQ(cells.size(), 4u);
    // Four cells share the 540 x 644 content with gaps of 14: (540 - 14) / 2 = 263 wide and (644 -
    // 14) / 2 = 315 high. The caption takes the lower 54 points and the image box the 261 above
    // it. Cells run in reading order, so the first is top left, at y = 68 + 315 + 14 = 397, and
    // the third is bottom left.
    EXPECT_EQ(cells[0].cell, (Rect{36, 397, 263, 315}));
    EXPECT_EQ(cells[0].imageBox, (Rect{36, 451, 263, 261}));
    EXPECT_EQ(cells[0].caption, (Rect{36, 397, 263, 54}));
    EXPECT_EQ(cells[1].cell.x, 313);
    EXPECT_EQ(cells[2].cell.y, 68);
    EXPECT_EQ(cells[3].cell, (Rect{313, 68, 263, 315}));

    ReportSettings withBreaks = settingsWith(PerPage::one, true);
    std::vector<Paginator::Cell> one = Paginator::cells(withBreaks, PageFrame::make(withBreaks));
    // The heading band takes 30 points: 644 - 30 = 614. The cell's lower edge stays at 68.
    EXPECT_EQ(one[0].cell, (Rect{36, 68, 540, 614})) << "section heading band at the top";

    PageFrame shallow;
    // The content is 50 high but the caption alone needs 76, so the plain difference would be
    // negative.
    shallow.content = {0, 0, 200, 50};
    std::vector<Paginator::Cell> squeezed = Paginator::cells(settingsWith(PerPage::one, false), shallow);
    EXPECT_EQ(squeezed[0].imageBox.height, 10) << "a cell shorter than its caption still gets a 10-point image box";
}

TEST(Paginator, AspectFit) {
    Rect box{10, 20, 200, 100};
    // The first argument is width divided by height. At 0.5 the height of 100 is the limit, giving
    // a width of 50 centred at x = 10 + 75; at 4.0 the width of 200 is the limit, giving a height
    // of 50 centred at y = 20 + 25. A ratio of zero or less returns the box unchanged.
    EXPECT_EQ(Paginator::aspectFit(0.5, box), (Rect{85, 20, 50, 100}));
    EXPECT_EQ(Paginator::aspectFit(4.0, box), (Rect{10, 45, 200, 50}));
    EXPECT_EQ(Paginator::aspectFit(0, box), box);
    EXPECT_EQ(Paginator::aspectFit(-1, box), box);
    EXPECT_EQ(Paginator::aspectFit(1, Rect{5, 5, 0, 10}), (Rect{5, 5, 0, 10}));
}

// Both pictures of a pair take the height of the shorter fitted picture, 8 points apart.
TEST(Paginator, ImageRectsOfAPair) {
    Report r{{}, {testSection(1001, "A")}, {testPhoto(1, 1001), testPhoto(2, 1001)}, {}};
    r.photos[1].quarterTurns = 1;  // 3000 x 4000 as shown
    // Chosen to give round halves: (408 - 8) / 2 = 200 wide, and 206 less 3 at the top and bottom
    // = 200 high.
    Rect box{0, 0, 408, 206};
    auto rects = Paginator::imageRects(ReportItem::pair(testID(1), testID(2)), r, box);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].first, testID(1));
    EXPECT_EQ(rects[1].first, testID(2));
    // Half boxes 200 x 200: landscape fits 200 x 150, portrait 150 x 200; both become 150 high.
    EXPECT_DOUBLE_EQ(rects[0].second.height, 150);
    EXPECT_DOUBLE_EQ(rects[1].second.height, 150);
    EXPECT_DOUBLE_EQ(rects[0].second.width, 200);
    // Lowering the portrait picture from 200 to 150 also narrows it, 150 x 3/4 = 112.5. It stays
    // centred in its own half, which runs from 208 to 408, so its middle is at 308.
    EXPECT_DOUBLE_EQ(rects[1].second.width, 112.5);
    EXPECT_DOUBLE_EQ(rects[0].second.midX(), 100);
    EXPECT_DOUBLE_EQ(rects[1].second.midX(), 308);
    EXPECT_DOUBLE_EQ(rects[1].second.midY(), 103);

    // No photo with this id is in the report, yet a rectangle is still returned for it.
    auto single = Paginator::imageRects(ReportItem::single(testID(9)), r, box);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_DOUBLE_EQ(single[0].second.height, 200) << "an unknown photo is fitted as 4:3 in the box inset by 3";
    EXPECT_DOUBLE_EQ(single[0].second.width, 200 * 4.0 / 3.0);
}

TEST(Paginator, CoverLayoutTable) {
    // The arguments say whether there is a logo and whether there is a photo. Inside a margin of
    // 54, the top band is 72 high at 792 - 54 - 72 = 666, and the logo gets 40% of the 504 width.
    // The literal 201.60000000000002 is the double nearest to that product as computed, not a
    // typing slip. The photo fills what is left between 22 above the details and 18 below the
    // title: 226 to 534.
    CoverLayout regular = CoverLayout::make(true, true, {612, 792});
    EXPECT_EQ(regular.top, (Rect{54, 666, 504, 72}));
    EXPECT_EQ(regular.logo, (Rect{54, 666, 201.60000000000002, 72}));
    EXPECT_EQ(regular.company.x, 54 + 201.60000000000002 + 16);
    EXPECT_EQ(regular.title, (Rect{54, 552, 504, 84}));
    EXPECT_EQ(regular.details, (Rect{54, 54, 504, 150}));
    EXPECT_EQ(regular.photo, (Rect{54, 226, 504, 308}));

    // The landscape page uses tighter sizes: a 60-point title 16 below the top band, and 128
    // points of details. The photo runs from 196 to 400. Without a logo the company takes the
    // whole top band.
    CoverLayout compact = CoverLayout::make(false, true, {792, 612});
    EXPECT_EQ(compact.logo, std::nullopt);
    EXPECT_EQ(compact.company, compact.top);
    EXPECT_EQ(compact.title, (Rect{54, 486 - 16 - 60, 684, 60}));
    EXPECT_EQ(compact.details, (Rect{54, 54, 684, 128}));
    EXPECT_EQ(compact.photo, (Rect{54, 196, 684, 410 - 10 - 196}));

    // With no photo to make room for, the title starts at half the page height, 396, and the
    // details follow 24 below it.
    CoverLayout noPhoto = CoverLayout::make(false, false, {612, 792});
    EXPECT_EQ(noPhoto.photo, std::nullopt);
    EXPECT_EQ(noPhoto.title, (Rect{54, 396, 504, 110}));
    EXPECT_EQ(noPhoto.details, (Rect{54, 396 - 24 - 150, 504, 150}));
}

// Gives the photos consecutive ids from first on, so ranges used in one report must not overlap.
std::vector<ReportPhoto> photosIn(int section, int first, int count) {
    std::vector<ReportPhoto> photos;
    for (int i = 0; i < count; ++i) photos.push_back(testPhoto(first + i, section));
    return photos;
}

TEST(Paginator, EmptyReport) {
    Report r = Report::make();
    ReportLayout withCover = Paginator::layout(r);
    // No index page is made when there are no items, although the index is switched on by default.
    ASSERT_EQ(withCover.pages.size(), 1u);
    EXPECT_EQ(withCover.pages[0].kind, ReportPage::Kind::cover);
    EXPECT_EQ(withCover.itemCount, 0);
    r.settings.includeCover = false;
    EXPECT_TRUE(Paginator::layout(r).pages.empty());
}

// Section breaks: every section starts a page under its heading; later pages are "continued".
TEST(Paginator, SectionBreaks) {
    std::vector<ReportPhoto> photos = photosIn(1001, 1, 5);
    std::vector<ReportPhoto> second = photosIn(1002, 10, 2);
    photos.insert(photos.end(), second.begin(), second.end());
    // The section without photos stands between the two others to show that it gets neither a page
    // nor a heading.
    Report r{settingsWith(PerPage::four, true), {testSection(1001, "Kitchen"), testSection(1003, "Empty"),
                                                 testSection(1002, "")}, photos, {}};
    r.settings.includeCover = false;
    r.settings.includeIndex = false;
    ReportLayout l = Paginator::layout(r);
    ASSERT_EQ(l.pages.size(), 3u);
    EXPECT_EQ(l.pages[0].heading, "Kitchen");
    EXPECT_FALSE(l.pages[0].continued);
    EXPECT_EQ(l.pages[0].slots.size(), 4u);
    EXPECT_EQ(l.pages[1].heading, "Kitchen");
    EXPECT_TRUE(l.pages[1].continued);
    EXPECT_EQ(l.pages[1].slots.size(), 1u) << "the next section starts a fresh page";
    EXPECT_EQ(l.pages[2].heading, std::optional<std::string>("")) << "an empty name is still a heading";
    // Numbers run on across sections: five photos in the kitchen, so the next section starts at 6.
    EXPECT_EQ(l.pages[2].slots[0].number, 6);
    // Index rows are built even though the index pages are switched off.
    EXPECT_EQ(l.index.size(), 7u);
    EXPECT_EQ(l.index[5].section, "");

    r.settings.sectionBreaks = false;
    ReportLayout flowing = Paginator::layout(r);
    ASSERT_EQ(flowing.pages.size(), 2u);
    // Without breaks the seven photos simply fill pages of four, 4 + 3, across the section
    // boundary.
    EXPECT_EQ(flowing.pages[1].slots.size(), 3u);
    for (const ReportPage& p : flowing.pages) {
        EXPECT_EQ(p.heading, std::nullopt);
        EXPECT_FALSE(p.continued);
    }
}

// Cover and index pages come first; index rows already know the photo pages' numbers.
TEST(Paginator, PageNumbersCountCoverAndIndex) {
    Report r{settingsWith(PerPage::six, false), {testSection(1001, "A")}, photosIn(1001, 1, 25), {}};
    ReportLayout l = Paginator::layout(r);
    // One cover, two index pages for 25 rows at 19 a page, and five pages for 25 photos at six a
    // page. The first photo page is therefore number 4 and the last is 8. Index ranges leave out
    // their end, so 19 closes the first and opens the second.
    ASSERT_EQ(l.pages.size(), 1u + 2u + 5u);
    EXPECT_EQ(l.pages[1].kind, ReportPage::Kind::index);
    EXPECT_EQ(l.pages[1].indexRange, (IndexRange{0, 19}));
    EXPECT_EQ(l.pages[2].indexRange, (IndexRange{19, 25}));
    EXPECT_EQ(l.pages[3].number, 4);
    EXPECT_EQ(l.index[0].page, 4);
    EXPECT_EQ(l.index[24].page, 8);
    for (std::size_t i = 0; i < l.pages.size(); ++i) EXPECT_EQ(l.pages[i].number, static_cast<std::int64_t>(i + 1));
}

TEST(Paginator, PairsAndOrphans) {
    // Photos 1 and 2 form a pair, and photo 4 names a section that the report does not have.
    Report r{settingsWith(PerPage::four, false), {testSection(1001, "A")},
             {testPhoto(1, 1001), testPhoto(2, 1001), testPhoto(3, 1001), testPhoto(4, 1099)},
             {{testID(1), testID(2)}}};
    ReportLayout l = Paginator::layout(r);
    // A pair is one item with one number, listed under its first photo, while the page map knows
    // both photos. The orphan still counts in photoCount but gets no number and no page.
    EXPECT_EQ(l.itemCount, 2);
    EXPECT_EQ(l.photoCount, 4);
    EXPECT_EQ(l.index.size(), 2u);
    EXPECT_EQ(l.numbers.at(testID(1)), 1);
    EXPECT_FALSE(l.numbers.contains(testID(2)));
    EXPECT_EQ(l.numbers.at(testID(3)), 2);
    EXPECT_EQ(l.pageOf.at(testID(1)), 3);
    EXPECT_EQ(l.pageOf.at(testID(2)), 3);
    EXPECT_FALSE(l.pageOf.contains(testID(4)));
    EXPECT_FALSE(l.numbers.contains(testID(4)));
}

TEST(Paginator, ImageBoxesKeepTheLargestDrawnSize) {
    Report r{settingsWith(PerPage::one, false), {testSection(1001, "A")}, {testPhoto(1, 1001)}, {}};
    // The slot's picture (540 wide) is larger than the cover's (504 x 308 area).
    EXPECT_DOUBLE_EQ(Paginator::layout(r).imageBoxes(r).at(testID(1)).width, 540);

    // The same 4:3 photo drawn 200 x 150, then smaller, then larger.
    ReportLayout l;
    // Builds the pages by hand to control the order of sizes. The box height includes 3 points of
    // inset above and below, so 156 leaves 150 for the picture.
    l.pages.resize(3);
    l.pages[0].slots.push_back({ReportItem::single(testID(1)), 1, {}, Rect{0, 0, 200, 156}, {}});
    // A tall box does not count for more: at 150 wide, the 4:3 picture is just 112.5 high, so the
    // earlier 200 x 150 stays.
    l.pages[1].slots.push_back({ReportItem::single(testID(1)), 1, {}, Rect{0, 0, 150, 1000}, {}});
    EXPECT_EQ(l.imageBoxes(r).at(testID(1)), (Size{200, 150}));
    l.pages[2].slots.push_back({ReportItem::single(testID(1)), 1, {}, Rect{0, 0, 400, 306}, {}});
    EXPECT_EQ(l.imageBoxes(r).at(testID(1)), (Size{400, 300}));
}

}  // namespace
}  // namespace lumograph
