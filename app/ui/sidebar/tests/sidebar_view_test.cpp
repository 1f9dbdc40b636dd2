#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <cstring>
#include <functional>

#include "model_fixture.h"
#include "report_card.h"
#include "sidebar_commands.h"
#include "sidebar_delegate.h"
#include "sidebar_model.h"
#include "sidebar_style.h"
#include "sidebar_view.h"

namespace lumograph::app {
namespace {

using namespace lumograph::app::testing;

Report twoSections() {
    Report report = Report::make({}, {testSection(1000, "Kitchen & Pantry"), testSection(1001, "Bath")});
    for (int i = 1; i <= 3; ++i) report.photos.push_back(testPhoto(i, 1000));
    for (int i = 4; i <= 5; ++i) report.photos.push_back(testPhoto(i, 1001));
    return report;
}

struct Sidebar : ::testing::Test {
    ModelFixture fixture{false};
    AppModel& model = *fixture.model;
    std::unique_ptr<SidebarView> view;

    void SetUp() override {
        model.setReport(twoSections());
        view = std::make_unique<SidebarView>(model);
        view->resize(290, 700);
        view->show();
        QApplication::processEvents();
    }

    QTreeView& list() { return *view->list(); }
    QPoint centreOf(int photo) {
        return list().visualRect(view->listModel()->photoIndex(testID(photo))).center();
    }
    void click(int photo, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(list().viewport(), Qt::LeftButton, modifiers, centreOf(photo));
    }
    PhotoIDs listSelection() {
        PhotoIDs ids;
        for (const QModelIndex& index : list().selectionModel()->selectedIndexes()) {
            if (auto id = view->listModel()->photoID(index)) ids.insert(*id);
        }
        return ids;
    }
    QAction* actionNamed(QMenu& menu, const QString& name) { return menu.findChild<QAction*>(name); }
    std::vector<QAction*> moveEntries(QMenu& menu) {
        std::vector<QAction*> entries;
        for (QAction* action : menu.findChild<QMenu*>(QStringLiteral("moveToSection"))->actions()) entries.push_back(action);
        return entries;
    }
};

TEST_F(Sidebar, ClickingRowsSetsTheModelsSelection) {
    click(2);
    EXPECT_EQ(model.selection(), (PhotoIDs{testID(2)}));
    EXPECT_EQ(model.focusID(), testID(2));
    EXPECT_EQ(model.currentSection(), testID(1000));

    // A second photo joins the selection; focus, section and mode stay.
    model.setMode(ViewMode::pages);
    click(4, Qt::ControlModifier);
    EXPECT_EQ(model.selection(), (PhotoIDs{testID(2), testID(4)}));
    EXPECT_EQ(model.focusID(), testID(2));
    EXPECT_EQ(model.currentSection(), testID(1000));
    EXPECT_EQ(model.mode(), ViewMode::pages);
}

TEST_F(Sidebar, TheModelsSelectionShowsInTheList) {
    model.select({testID(1), testID(5)});
    EXPECT_EQ(listSelection(), (PhotoIDs{testID(1), testID(5)}));
    model.focus(testID(3));
    EXPECT_EQ(listSelection(), (PhotoIDs{testID(3)}));
    // Removing the focused photo selects the photo now at its place.
    model.removePhotos({testID(3)});
    EXPECT_EQ(listSelection(), model.selection());
    EXPECT_EQ(model.selection(), (PhotoIDs{testID(4)}));
    // Moving the selected photo keeps it selected in its new place.
    model.moveSelection(testID(1000));
    EXPECT_EQ(view->listModel()->photoIndex(testID(4)).parent(), view->listModel()->sectionIndex(testID(1000)));
    EXPECT_EQ(listSelection(), (PhotoIDs{testID(4)}));
}

// After a launch the photo shown (the report's first) is the selected row, as after any
// other change of the focus, whether the list exists before the report is read or after.
TEST(SidebarLaunch, TheFirstPhotoIsSelectedAfterTheReportIsRead) {
    for (const bool listFirst : {true, false}) {
        SCOPED_TRACE(listFirst);
        ModelFixture fixture;
        fixture.model->setReport(twoSections());
        ASSERT_TRUE(fixture.model->saveReport());
        fixture.model = fixture.makeModel();
        std::unique_ptr<SidebarView> view;
        auto makeView = [&] {
            view = std::make_unique<SidebarView>(*fixture.model);
            view->resize(290, 700);
            view->show();
        };
        if (listFirst) makeView();
        fixture.model->load();
        if (!listFirst) makeView();
        QApplication::processEvents();
        ASSERT_EQ(fixture.model->focusID(), testID(1));
        EXPECT_EQ(fixture.model->selection(), (PhotoIDs{testID(1)}));
        const QModelIndex first = view->listModel()->photoIndex(testID(1));
        EXPECT_TRUE(view->list()->selectionModel()->isSelected(first));
        EXPECT_EQ(view->list()->selectionModel()->currentIndex(), first);
    }
}

// The row of a photo as the list's delegate draws it, `scale` device pixels a point.
QImage drawnRow(SidebarView& view, int photo, qreal scale, const QFont& body) {
    QStyleOptionViewItem option;
    option.initFrom(view.list()->viewport());
    option.rect = QRect(0, 0, 280, SidebarDelegate::rowHeight);
    option.font = body;
    option.state &= ~QStyle::State_Selected;
    QImage image((QSizeF(option.rect.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.list()->itemDelegate()->paint(&painter, option, view.listModel()->photoIndex(testID(photo)));
    return image;
}

// The pixel rows in which two images differ.
int rowsThatDiffer(const QImage& a, const QImage& b) {
    int rows = 0;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<std::size_t>(a.bytesPerLine())) != 0) ++rows;
    }
    return rows;
}

// The pixel rows an underscore takes in `font` at `scale`, drawn with room all round.
int underscoreRows(const QFont& font, qreal scale) {
    auto draw = [&](const QString& text) {
        QImage image(QSize(60, 60) * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(10, 30), text);
        return image;
    };
    return rowsThatDiffer(draw("a_"), draw("a"));
}

// Both lines of a row show the whole of an underscore (and so of the font's descent), at
// one and two device pixels a point: camera files are named "IMG_0001.jpg", which showed
// as "IMG 0001.jpg" with the "_" cut off below the line.
TEST(SidebarRows, EveryLineHasRoomForTheFontsDescent) {
    for (const qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        for (const bool title : {false, true}) {
            SCOPED_TRACE(title ? "title" : "file name");
            ModelFixture fixture(false);
            Report report = Report::make({}, {testSection(1000, "Photos")});
            for (int i = 1; i <= 2; ++i) {
                ReportPhoto photo = testPhoto(i, 1000);
                photo.meta.captured.reset();
                // The two differ by an underscore at the end, which moves nothing else.
                photo.caption = "Kitchen";
                photo.originalName = "kitchen.jpg";
                (title ? photo.caption : photo.originalName) = i == 1 ? "IMG_0001_" : "IMG_0001";
                report.photos.push_back(photo);
            }
            fixture.model->setReport(report);
            SidebarView view(*fixture.model);
            QApplication::processEvents();
            // Desktop font sizes, up to the largest whose two lines the row's height holds.
            for (double points = 7; points <= 14; points += 0.25) {
                QFont body = view.list()->font();
                body.setPointSizeF(points);
                // As desktops set fonts up (slight hinting): unrounded heights.
                body.setHintingPreference(QFont::PreferNoHinting);
                const QFont font = title ? body : SidebarStyle::caption(body);
                const int expected = underscoreRows(font, scale);
                ASSERT_GT(expected, 0);
                EXPECT_GE(rowsThatDiffer(drawnRow(view, 1, scale, body), drawnRow(view, 2, scale, body)), expected)
                    << points << " pt";
            }
        }
    }
}

TEST_F(Sidebar, DeleteAsksToRemoveTheSelection) {
    list().setFocus();
    QTest::keyClick(&list(), Qt::Key_Delete);
    EXPECT_EQ(model.removeConfirm(), std::nullopt);
    model.select({testID(1), testID(4)});
    QTest::keyClick(&list(), Qt::Key_Backspace);
    EXPECT_EQ(model.removeConfirm(), (PhotoIDs{testID(1), testID(4)}));
    EXPECT_EQ(model.report().photos.size(), 5u);
    model.setRemoveConfirm(std::nullopt);
    QTest::keyClick(&list(), Qt::Key_Delete);
    EXPECT_EQ(model.removeConfirm(), (PhotoIDs{testID(1), testID(4)}));
}

// A drop just above photo 1 with photo 3 dragged moves 3 to the top of Kitchen, and the
// view removes no row of its own.
TEST_F(Sidebar, DroppingARowInItsSectionMovesIt) {
    std::unique_ptr<QMimeData> dragged(view->listModel()->mimeData({view->listModel()->photoIndex(testID(3))}));
    const QRect target = list().visualRect(view->listModel()->photoIndex(testID(1)));
    const QPointF above(target.center().x(), target.top() + 2);
    // Qt delivers a drop to the widget that took the drag's entry.
    QDragEnterEvent enter(above.toPoint(), Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list().viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(above, Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list().viewport(), &drop);
    // Reported unhandled, so that the view removes no row of its own.
    EXPECT_FALSE(drop.isAccepted());
    const auto ids = [&](int section) {
        std::vector<Uuid> found;
        const QModelIndex parent = view->listModel()->index(section, 0);
        for (int r = 0; r < view->listModel()->rowCount(parent); ++r)
            found.push_back(*view->listModel()->photoID(view->listModel()->index(r, 0, parent)));
        return found;
    };
    EXPECT_EQ(ids(0), (std::vector<Uuid>{testID(3), testID(1), testID(2)}));
    EXPECT_EQ(ids(0), idsOf(model.report().photosIn(testID(1000))));
    EXPECT_EQ(ids(1), idsOf(model.report().photosIn(testID(1001))));
}

TEST_F(Sidebar, MoveToSectionMenu) {
    std::unique_ptr<QMenu> menu(view->photoMenu(testID(2)));
    auto entries = moveEntries(*menu);
    ASSERT_EQ(entries.size(), 2u);
    // A section name is data: its "&" is doubled so it shows as typed.
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Kitchen && Pantry"));
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_TRUE(entries[1]->isEnabled());

    // With two photos selected every entry is enabled.
    model.select({testID(1), testID(2)});
    menu.reset(view->photoMenu(testID(2)));
    for (QAction* entry : moveEntries(*menu)) EXPECT_TRUE(entry->isEnabled());

    // On a photo outside the selection the photo moves alone and becomes the selection.
    model.select({testID(1), testID(4)});
    menu.reset(view->photoMenu(testID(2)));
    moveEntries(*menu)[1]->trigger();
    EXPECT_EQ(model.report().photo(testID(2))->sectionID, testID(1001));
    EXPECT_EQ(model.report().photo(testID(1))->sectionID, testID(1000));
    EXPECT_EQ(model.selection(), (PhotoIDs{testID(2)}));
}

TEST_F(Sidebar, PairEntries) {
    model.select({testID(1), testID(3)});
    std::unique_ptr<QMenu> menu(view->photoMenu(testID(3)));
    EXPECT_EQ(actionNamed(*menu, QStringLiteral("pair"))->text(), QStringLiteral("Pair the Two as Before and After"));
    EXPECT_EQ(actionNamed(*menu, QStringLiteral("swapPair")), nullptr);
    // With two other photos selected the clicked photo pairs with the one after it.
    menu.reset(view->photoMenu(testID(4)));
    QAction* pair = actionNamed(*menu, QStringLiteral("pair"));
    EXPECT_EQ(pair->text(), QStringLiteral("Pair with the Next Photo"));
    pair->trigger();
    ASSERT_EQ(model.report().pairs.size(), 1u);
    EXPECT_EQ(model.report().pairs[0], (PhotoPair{testID(4), testID(5)}));
    menu.reset(view->photoMenu(testID(5)));
    EXPECT_EQ(actionNamed(*menu, QStringLiteral("pair")), nullptr);
    actionNamed(*menu, QStringLiteral("swapPair"))->trigger();
    EXPECT_EQ(model.report().pairs[0], (PhotoPair{testID(5), testID(4)}));
    menu.reset(view->photoMenu(testID(5)));
    actionNamed(*menu, QStringLiteral("unpair"))->trigger();
    EXPECT_TRUE(model.report().pairs.empty());
}

TEST_F(Sidebar, CoverAndRemoveEntries) {
    const std::int64_t revision = model.revision();
    std::unique_ptr<QMenu> menu(view->photoMenu(testID(3)));
    actionNamed(*menu, QStringLiteral("useOnCover"))->trigger();
    EXPECT_EQ(model.revision(), revision + 2);
    EXPECT_EQ(model.report().settings.coverPhoto, testID(3));
    EXPECT_TRUE(model.report().settings.coverShowsPhoto);

    model.select({testID(1), testID(2)});
    actionNamed(*menu, QStringLiteral("removeFromReport"))->trigger();
    EXPECT_EQ(model.removeConfirm(), (PhotoIDs{testID(3)}));
    menu.reset(view->photoMenu(testID(2)));
    actionNamed(*menu, QStringLiteral("removeFromReport"))->trigger();
    EXPECT_EQ(model.removeConfirm(), (PhotoIDs{testID(1), testID(2)}));
    EXPECT_EQ(model.report().photos.size(), 5u);
}

TEST_F(Sidebar, SectionMenu) {
    std::unique_ptr<QMenu> menu(view->sectionMenu(testID(1001)));
    QAction* remove = actionNamed(*menu, QStringLiteral("deleteSection"));
    EXPECT_TRUE(remove->isEnabled());
    actionNamed(*menu, QStringLiteral("addPhotosHere"))->trigger();
    EXPECT_EQ(model.currentSection(), testID(1001));
    EXPECT_EQ(fixture.desktop->openPanels.size(), 1u);
    actionNamed(*menu, QStringLiteral("sections"))->trigger();
    EXPECT_TRUE(model.sectionsShown());
    remove->trigger();
    EXPECT_EQ(model.report().sections.size(), 1u);
    EXPECT_EQ(model.report().photosIn(testID(1000)).size(), 5u);
    menu.reset(view->sectionMenu(testID(1000)));
    EXPECT_FALSE(actionNamed(*menu, QStringLiteral("deleteSection"))->isEnabled());
}

TEST_F(Sidebar, ReportCardAndFooter) {
    ReportCard& card = *view->reportCard();
    EXPECT_EQ(card.titleText(), QStringLiteral("Photo Report"));
    EXPECT_TRUE(card.detailText().endsWith(QStringLiteral(" pages \u00B7 4 per page"))) << card.detailText().toStdString();
    EXPECT_TRUE(card.accessibleName().startsWith(QStringLiteral("Whole report, ")));
    model.focus(testID(1));
    QTest::mouseClick(&card, Qt::LeftButton);
    EXPECT_EQ(model.mode(), ViewMode::pages);
    EXPECT_EQ(model.selection(), (PhotoIDs{testID(1)}));
    // Selecting another single photo switches back to the photo.
    click(2);
    EXPECT_EQ(model.mode(), ViewMode::photo);

    auto* count = view->findChild<QLabel*>(QStringLiteral("photoCount"));
    EXPECT_EQ(count->text(), QStringLiteral("5 photos"));
    model.removePhotos({testID(1), testID(2), testID(3), testID(4)});
    EXPECT_EQ(count->text(), QStringLiteral("1 photo"));
    model.removePhotos({testID(5)});
    EXPECT_EQ(count->text(), QStringLiteral("0 photos"));
    EXPECT_EQ(card.detailText(), QStringLiteral("No photos yet"));

    auto* sections = view->findChild<QPushButton*>(QStringLiteral("sectionsButton"));
    EXPECT_EQ(sections->toolTip(), QStringLiteral("Add, rename and reorder sections (Ctrl+Shift+K)"));
    sections->click();
    EXPECT_TRUE(model.sectionsShown());
}

}  // namespace
}  // namespace lumograph::app

namespace lumograph::app {
namespace {

// A picture whose left half is red and right half blue.
Bitmap halvesBitmap(int width, int height) {
    std::optional<Bitmap> bitmap = Bitmap::make(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bitmap->pixels.get() + y * bitmap->stride);
        for (int x = 0; x < width; ++x) row[x] = x < width / 2 ? 0xFFFF0000u : 0xFF0000FFu;
    }
    return std::move(*bitmap);
}

ImageRef halves(int width, int height) { return StoredImage::make(halvesBitmap(width, height)); }

bool reddish(QRgb pixel) { return qRed(pixel) > 180 && qBlue(pixel) < 80; }
bool bluish(QRgb pixel) { return qBlue(pixel) > 180 && qRed(pixel) < 80; }

// A quarter turn right carries the picture's left half to the top of the same frame.
TEST_F(Sidebar, ThumbnailsTurnWithThePhoto) {
    model.applyThumbs({{testID(1), halves(40, 30)}});
    const QRect row = list().visualRect(view->listModel()->photoIndex(testID(1)));
    const int frameLeft = 16;
    const int centreY = row.center().y();
    QImage shown = list().viewport()->grab().toImage();
    EXPECT_TRUE(reddish(shown.pixel(frameLeft + 10, centreY)));
    EXPECT_TRUE(bluish(shown.pixel(frameLeft + 42, centreY)));

    model.update(testID(1), [](ReportPhoto& photo) { photo.quarterTurns = 1; });
    shown = list().viewport()->grab().toImage();
    EXPECT_TRUE(reddish(shown.pixel(frameLeft + 26, centreY - 14)));
    EXPECT_TRUE(bluish(shown.pixel(frameLeft + 26, centreY + 14)));
    // The frame cuts the turned picture: nothing is drawn beside it.
    EXPECT_FALSE(reddish(shown.pixel(frameLeft + 26, centreY - 24)));
}

// A thumbnail held packed is decoded in the background and shows once it is at hand.
TEST_F(Sidebar, PackedThumbnailsShowOnceDecoded) {
    model.applyThumbs({{testID(1), StoredImage::packing(halvesBitmap(40, 30))}});
    ASSERT_FALSE(model.thumb(testID(1))->page);
    const QRect row = list().visualRect(view->listModel()->photoIndex(testID(1)));
    const int frameLeft = 16;
    QImage shown;
    EXPECT_TRUE(waitUntil([&] {
        shown = list().viewport()->grab().toImage();
        return reddish(shown.pixel(frameLeft + 10, row.center().y()));
    }));
    EXPECT_TRUE(bluish(shown.pixel(frameLeft + 42, row.center().y())));
}

// After the list jumps, the rows on screen get their pictures; the rows the list passed on
// the way are not decoded, but for the few already under way.
TEST_F(Sidebar, RowsPassedOnTheWayAreNotDecoded) {
    Report report = reportWithPhotos(240);
    model.setReport(report);
    const ImageRef packed = StoredImage::packing(halvesBitmap(40, 30));
    std::vector<std::pair<Uuid, ImageRef>> thumbs;
    for (const ReportPhoto& photo : report.photos) thumbs.emplace_back(photo.id, StoredImage::fromPacked(packed->packed));
    model.applyThumbs(thumbs);
    const auto shown = [&](int top, int bottom) {
        std::vector<Uuid> ids;
        for (QModelIndex at = list().indexAt(QPoint(1, top)); at.isValid(); at = list().indexBelow(at)) {
            if (list().visualRect(at).top() >= bottom) break;
            if (auto id = view->listModel()->photoID(at)) ids.push_back(*id);
        }
        return ids;
    };
    const auto decoded = [&](const std::vector<Uuid>& ids) {
        return std::count_if(ids.begin(), ids.end(), [&](const Uuid& id) { return model.readyPicture(model.thumb(id)).has_value(); });
    };
    const int height = list().viewport()->height();
    ASSERT_TRUE(waitUntil([&] { return decoded(shown(0, height)) == static_cast<long>(shown(0, height).size()); }));
    spin(100);

    QScrollBar* bar = list().verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const std::vector<Uuid> passed = shown(0, height);
    ASSERT_FALSE(passed.empty());
    bar->setValue(bar->maximum());
    const std::vector<Uuid> atEnd = shown(0, height);
    ASSERT_TRUE(waitUntil([&] { return decoded(atEnd) == static_cast<long>(atEnd.size()); }));
    spin(100);
    EXPECT_LE(decoded(passed), 4);
}

}  // namespace
}  // namespace lumograph::app

namespace lumograph::app {
namespace {

// The arrow keys go from photo to photo over the section headers; the end stops them.
TEST_F(Sidebar, ArrowKeysStepOverHeaders) {
    model.focus(testID(3));
    list().setFocus();
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(model.selection(), (PhotoIDs{testID(4)}));
    EXPECT_EQ(model.focusID(), testID(4));
    QTest::keyClick(&list(), Qt::Key_Up);
    EXPECT_EQ(model.selection(), (PhotoIDs{testID(3)}));
    QTest::keyClick(&list(), Qt::Key_End);
    EXPECT_EQ(model.selection(), (PhotoIDs{testID(5)}));
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(model.selection(), (PhotoIDs{testID(5)}));
    QTest::keyClick(&list(), Qt::Key_Home);
    EXPECT_EQ(model.selection(), (PhotoIDs{testID(1)}));
    QTest::keyClick(&list(), Qt::Key_Up);
    QTest::keyClick(&list(), Qt::Key_Left);
    EXPECT_EQ(model.selection(), (PhotoIDs{testID(1)}));
}

// Home and End bring the top and the bottom of the list into view even when the first or
// last photo is current already and the list has been scrolled away from it.
TEST_F(Sidebar, HomeAndEndShowTheEndsOfAScrolledList) {
    Report report = Report::make({}, {testSection(1000, "Kitchen"), testSection(1001, "Bath")});
    for (int i = 1; i <= 30; ++i) report.photos.push_back(testPhoto(i, i <= 15 ? 1000 : 1001));
    model.setReport(report);
    view->resize(290, 400);
    QScrollBar* bar = list().verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    list().setFocus();

    model.focus(testID(1));
    bar->setValue(bar->maximum());
    QTest::keyClick(&list(), Qt::Key_Home);
    EXPECT_EQ(model.focusID(), testID(1));
    EXPECT_EQ(bar->value(), 0);

    model.focus(testID(30));
    bar->setValue(0);
    QTest::keyClick(&list(), Qt::Key_End);
    EXPECT_EQ(model.focusID(), testID(30));
    EXPECT_EQ(bar->value(), bar->maximum());
}

// A click on a section header keeps the selection.
TEST_F(Sidebar, ClickingAHeaderKeepsTheSelection) {
    model.select({testID(1), testID(2)});
    const QRect header = list().visualRect(view->listModel()->sectionIndex(testID(1001)));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, header.center());
    EXPECT_EQ(model.selection(), (PhotoIDs{testID(1), testID(2)}));
}

// The delegate, counting the times the list asks a row its height.
class CountingDelegate : public SidebarDelegate {
public:
    using SidebarDelegate::SidebarDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++asked;
        return SidebarDelegate::sizeHint(option, index);
    }
    mutable int asked = 0;
};

// Headers and photo rows are one height, and the list is told so: it then places rows by
// arithmetic. Rows of two heights made it walk every row's height on each change.
TEST_F(Sidebar, EveryRowIsOneHeightAndTheListKnowsIt) {
    EXPECT_TRUE(list().uniformRowHeights());
    QStyleOptionViewItem option;
    option.initFrom(list().viewport());
    const QAbstractItemModel& rows = *list().model();
    std::vector<QModelIndex> all;
    for (int s = 0; s < rows.rowCount(); ++s) {
        const QModelIndex section = rows.index(s, 0);
        all.push_back(section);
        for (int r = 0; r < rows.rowCount(section); ++r) all.push_back(rows.index(r, 0, section));
    }
    ASSERT_EQ(all.size(), 7u);
    const int height = list().itemDelegate()->sizeHint(option, all.front()).height();
    int top = list().visualRect(all.front()).top();
    for (const QModelIndex& index : all) {
        SCOPED_TRACE(index.data().toString().toStdString());
        EXPECT_EQ(list().itemDelegate()->sizeHint(option, index).height(), height);
        EXPECT_EQ(list().visualRect(index).height(), height);
        EXPECT_EQ(list().visualRect(index).top(), top);
        top += height;
    }
}

// A photo moved to another section, paired and unpaired in a long list: the list asks no
// more rows their height than a screen holds, not every row of the report.
TEST_F(Sidebar, EditsDoNotAskEveryRowItsHeight) {
    Report report = Report::make({}, {testSection(1000, "Kitchen"), testSection(1001, "Bath")});
    for (int i = 1; i <= 600; ++i) report.photos.push_back(testPhoto(i, i <= 300 ? 1000 : 1001));
    model.setReport(report);
    auto& counting = *new CountingDelegate(&list());
    list().setItemDelegate(&counting);
    QApplication::processEvents();
    list().viewport()->repaint();
    const int screen = list().viewport()->height() / list().visualRect(view->listModel()->photoIndex(testID(1))).height() + 1;
    struct Edit {
        const char* what;
        std::function<void()> run;
    };
    const Edit edits[] = {
        {"move", [&] { SidebarCommands::moveToSection(model, testID(2), testID(1001)); }},
        {"pair", [&] { SidebarCommands::pair(model, testID(3)); }},
        {"unpair", [&] { SidebarCommands::unpair(model, testID(3)); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        counting.asked = 0;
        edit.run();
        QApplication::processEvents();
        list().viewport()->repaint();
        EXPECT_LE(counting.asked, screen);
    }
    EXPECT_EQ(model.report().photo(testID(2))->sectionID, testID(1001));
}

}  // namespace
}  // namespace lumograph::app
