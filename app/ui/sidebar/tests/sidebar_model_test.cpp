#include <gtest/gtest.h>

#include <set>

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include "model_fixture.h"
#include "sidebar_model.h"

namespace lumograph::app {
namespace {

using namespace lumograph::app::testing;

// Two sections: Kitchen (photos 1-3) and Bath (photos 4-5).
Report twoSections() {
    Report report = Report::make({}, {testSection(1000, "Kitchen"), testSection(1001, "Bath")});
    for (int i = 1; i <= 3; ++i) report.photos.push_back(testPhoto(i, 1000));
    for (int i = 4; i <= 5; ++i) report.photos.push_back(testPhoto(i, 1001));
    return report;
}

// The tree as text: "Kitchen[1,2,3] Bath[4,5]" (photos by their test number).
std::string shape(const SidebarModel& tree) {
    std::string text;
    for (int s = 0; s < tree.rowCount(); ++s) {
        const QModelIndex section = tree.index(s, 0);
        if (!text.empty()) text += ' ';
        text += tree.sectionName(section).toStdString() + '[';
        for (int r = 0; r < tree.rowCount(section); ++r) {
            const auto id = tree.photoID(tree.index(r, 0, section));
            if (r > 0) text += ',';
            text += id ? std::to_string(id->bytes()[15]) : "?";
        }
        text += ']';
    }
    return text;
}

// Every change the model may make to the report, and the tree each must leave; the
// model tester checks every signal the tree sends on the way.
struct Follow : ::testing::Test {
    ModelFixture fixture{false};
    AppModel& model = *fixture.model;
    SidebarModel tree{model};
    QAbstractItemModelTester tester{&tree, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy resets{&tree, &QAbstractItemModel::modelReset};

    void SetUp() override { model.setReport(twoSections()); }
};

TEST_F(Follow, ReportChangesMoveRowsInPlace) {
    EXPECT_EQ(shape(tree), "Kitchen[1,2,3] Bath[4,5]");
    QPersistentModelIndex photo2 = tree.photoIndex(testID(2));
    QPersistentModelIndex bath = tree.sectionIndex(testID(1001));

    model.movePhotos(testID(1000), {0}, 3);
    EXPECT_EQ(shape(tree), "Kitchen[2,3,1] Bath[4,5]");
    EXPECT_EQ(photo2.row(), 0);

    model.renameSection(testID(1000), QStringLiteral("Kitchen & Pantry"));
    EXPECT_EQ(shape(tree), "Kitchen & Pantry[2,3,1] Bath[4,5]");

    model.moveSections({1}, 0);
    EXPECT_EQ(shape(tree), "Bath[4,5] Kitchen & Pantry[2,3,1]");
    EXPECT_EQ(bath.row(), 0);
    EXPECT_EQ(photo2.parent().row(), 1);

    model.select({testID(3), testID(1)});
    model.moveSelection(testID(1001));
    EXPECT_EQ(shape(tree), "Bath[4,5,3,1] Kitchen & Pantry[2]");

    model.removePhotos({testID(4)});
    EXPECT_EQ(shape(tree), "Bath[5,3,1] Kitchen & Pantry[2]");

    model.deleteSection(testID(1001));
    EXPECT_EQ(shape(tree), "Kitchen & Pantry[2,5,3,1]");
    EXPECT_TRUE(photo2.isValid());
    EXPECT_FALSE(bath.isValid());

    model.addSection(QStringLiteral("Attic"));
    EXPECT_EQ(shape(tree), "Kitchen & Pantry[2,5,3,1] Attic[]");

    model.newReport();
    EXPECT_EQ(tree.rowCount(), 1);
    EXPECT_EQ(tree.rowCount(tree.index(0, 0)), 0);
    EXPECT_EQ(resets.count(), 0);
}

// A caption edit reports the one row whose look changed, and no structure change.
TEST_F(Follow, EditsReportOnlyTheRowsThatChanged) {
    QSignalSpy changed(&tree, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&tree, &QAbstractItemModel::rowsInserted);
    model.setCaption(testID(5), "Tub");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), tree.photoIndex(testID(5)));
    EXPECT_EQ(tree.look(tree.photoIndex(testID(5)))->title, QStringLiteral("Tub"));
    EXPECT_EQ(inserted.count(), 0);

    // Pairing changes the badges of the two and the numbers of every later photo: rows that
    // changed together come as one range.
    changed.clear();
    model.select({testID(1), testID(2)});
    model.pairSelection();
    EXPECT_EQ(tree.look(tree.photoIndex(testID(1)))->badge, QStringLiteral("Before"));
    EXPECT_EQ(tree.look(tree.photoIndex(testID(2)))->badge, QStringLiteral("After"));
    EXPECT_EQ(tree.look(tree.photoIndex(testID(3)))->title, QStringLiteral("Photo 2"));
    std::set<Uuid> reported;
    for (const QList<QVariant>& signal : changed) {
        const auto first = signal.at(0).value<QModelIndex>();
        const auto last = signal.at(1).value<QModelIndex>();
        ASSERT_EQ(first.parent(), last.parent());
        for (int row = first.row(); row <= last.row(); ++row) {
            if (const auto id = tree.photoID(tree.index(row, 0, first.parent()))) reported.insert(*id);
        }
    }
    EXPECT_LE(changed.count(), 2) << "one range a section";
    for (int n : {1, 2, 3}) EXPECT_TRUE(reported.contains(testID(n))) << n;

    // A thumbnail arriving replaces the placeholder of its row.
    changed.clear();
    std::optional<Bitmap> bitmap = Bitmap::make(8, 6);
    ASSERT_TRUE(bitmap);
    model.applyThumbs({{testID(4), StoredImage::make(std::move(*bitmap))}});
    EXPECT_TRUE(tree.look(tree.photoIndex(testID(4)))->thumb != nullptr);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), tree.photoIndex(testID(4)));
}

TEST_F(Follow, HeadersAndRowsHaveTheirAccessibleNames) {
    EXPECT_EQ(tree.data(tree.sectionIndex(testID(1001)), Qt::AccessibleTextRole).toString(),
              QStringLiteral("Section Bath, 2 photos"));
    model.setCaption(testID(1), "Sink");
    EXPECT_EQ(tree.data(tree.photoIndex(testID(1)), Qt::AccessibleTextRole).toString(),
              QStringLiteral("Sink, photo-1.jpg"));
    // Only photos can be selected or dragged.
    EXPECT_FALSE(tree.flags(tree.sectionIndex(testID(1000))) & Qt::ItemIsSelectable);
    EXPECT_TRUE(tree.flags(tree.photoIndex(testID(1))) & Qt::ItemIsSelectable);
    EXPECT_TRUE(tree.flags(tree.photoIndex(testID(1))) & Qt::ItemIsDragEnabled);
}

// Dragging rows 1 and 3 of Kitchen in front of row 1 gives movePhotos({0, 2}, 0): the
// offsets are the rows within the section, as dragged; the drop reports itself unhandled
// so the view removes nothing.
// A photo whose picture cannot be drawn shows why in place of its subtitle and in its
// tooltip, and waits for no thumbnail.
TEST_F(Follow, UnreadablePhotosSayWhy) {
    const QModelIndex first = tree.index(0, 0, tree.index(0, 0));
    ASSERT_NE(tree.look(first), nullptr);
    EXPECT_FALSE(tree.look(first)->unreadable);
    model.loadThumbnails(model.report().photos);
    ASSERT_TRUE(waitUntil([&] { return tree.look(first)->unreadable.has_value(); }));
    const QString reason = QStringLiteral("This photo's copy is missing from Lumograph's storage folder.");
    EXPECT_EQ(tree.look(first)->unreadable, reason);
    EXPECT_EQ(tree.look(first)->subtitle, reason);
    EXPECT_EQ(tree.data(first, Qt::ToolTipRole).toString(), reason);
    EXPECT_TRUE(tree.data(first, Qt::AccessibleTextRole).toString().contains(reason));
}

TEST_F(Follow, DropWithinTheSectionMovesThePhotos) {
    const QModelIndex kitchen = tree.sectionIndex(testID(1000));
    std::unique_ptr<QMimeData> dragged(tree.mimeData({tree.photoIndex(testID(3)), tree.photoIndex(testID(1))}));
    ASSERT_NE(dragged, nullptr);
    EXPECT_TRUE(tree.canDropMimeData(dragged.get(), Qt::MoveAction, 0, 0, kitchen));
    EXPECT_FALSE(tree.dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, kitchen));
    EXPECT_EQ(shape(tree), "Kitchen[1,3,2] Bath[4,5]");

    std::unique_ptr<QMimeData> last(tree.mimeData({tree.photoIndex(testID(1))}));
    EXPECT_FALSE(tree.dropMimeData(last.get(), Qt::MoveAction, 3, 0, kitchen));
    EXPECT_EQ(shape(tree), "Kitchen[3,2,1] Bath[4,5]");
    // Onto the header: to the top.
    EXPECT_FALSE(tree.dropMimeData(last.get(), Qt::MoveAction, -1, 0, kitchen));
    EXPECT_EQ(shape(tree), "Kitchen[1,3,2] Bath[4,5]");
}

TEST_F(Follow, DropsOutsideTheSectionAreRefused) {
    const QModelIndex bath = tree.sectionIndex(testID(1001));
    std::unique_ptr<QMimeData> dragged(tree.mimeData({tree.photoIndex(testID(1))}));
    const std::int64_t revision = model.revision();
    EXPECT_FALSE(tree.canDropMimeData(dragged.get(), Qt::MoveAction, 0, 0, bath));
    EXPECT_FALSE(tree.canDropMimeData(dragged.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_FALSE(tree.canDropMimeData(dragged.get(), Qt::MoveAction, -1, 0, tree.photoIndex(testID(2))));
    EXPECT_FALSE(tree.canDropMimeData(dragged.get(), Qt::CopyAction, 0, 0, tree.sectionIndex(testID(1000))));
    EXPECT_FALSE(tree.dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, bath));
    EXPECT_EQ(model.revision(), revision);
    // Rows of two sections are not dragged at all.
    EXPECT_EQ(tree.mimeData({tree.photoIndex(testID(1)), tree.photoIndex(testID(4))}), nullptr);
    // Foreign data is refused.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_FALSE(tree.canDropMimeData(&text, Qt::MoveAction, 0, 0, tree.sectionIndex(testID(1000))));
}

}  // namespace
}  // namespace lumograph::app
