#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "model_fixture.h"
#include "name_field.h"
#include "section_list_model.h"
#include "section_list_view.h"
#include "section_row.h"
#include "sections_sheet.h"

namespace lumograph::app::testing {
namespace {

// Three sections: Outside with photos 1 and 2, Kitchen with photo 3, Roof with none.
Report threeSections() {
    Report report = Report::make({}, {testSection(1000, "Outside"), testSection(1001, "Kitchen"),
                                      testSection(1002, "Roof")});
    report.photos = {testPhoto(1, 1000), testPhoto(2, 1000), testPhoto(3, 1001)};
    return report;
}

struct SheetFixture : ModelFixture {
    explicit SheetFixture(const Report& report) {
        model->setReport(report);
        sheet = std::make_unique<SectionsSheet>(*model);
        sheet->open();
        finished = std::make_unique<QSignalSpy>(sheet.get(), &QDialog::finished);
    }

    // The row widget of each row of the list, in list order (null where none is open).
    std::vector<SectionRow*> rowWidgets() const {
        std::vector<SectionRow*> rows;
        for (int i = 0; i < sheet->rows()->rowCount(); ++i) {
            rows.push_back(qobject_cast<SectionRow*>(sheet->list()->indexWidget(sheet->rows()->index(i))));
        }
        return rows;
    }
    SectionRow* row(int i) const { return rowWidgets().at(static_cast<std::size_t>(i)); }
    QLineEdit* nameField(int i) const { return row(i)->findChild<QLineEdit*>("sectionName"); }
    QToolButton* deleteButton(int i) const { return row(i)->findChild<QToolButton*>("deleteSection"); }

    std::vector<std::string> sectionNames() const {
        std::vector<std::string> names;
        for (const ReportSection& s : model->report().sections) names.push_back(s.name);
        return names;
    }

    // Each row shows its own section, in report order.
    void expectRowsFollowTheReport() const {
        const std::vector<SectionRow*> rows = rowWidgets();
        ASSERT_EQ(rows.size(), model->report().sections.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_NE(rows[i], nullptr) << i;
            EXPECT_EQ(rows[i]->sectionID(), model->report().sections[i].id);
            EXPECT_EQ(rows[i]->findChild<QLineEdit*>("sectionName")->text().toStdString(),
                      model->report().sections[i].name);
        }
    }

    std::unique_ptr<SectionsSheet> sheet;
    std::unique_ptr<QSignalSpy> finished;
};

TEST(SectionsSheet, RowsShowNamesPluralCountsAndDeleteButtons) {
    SheetFixture f(threeSections());
    f.expectRowsFollowTheReport();
    const QStringList counts = {"2 photos", "1 photos", "0 photos"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.row(i)->findChild<QLabel*>("sectionCount")->text(), counts[i]);
        EXPECT_TRUE(f.deleteButton(i)->isEnabled());
        EXPECT_EQ(f.nameField(i)->accessibleName(), QString("Section name"));
        EXPECT_EQ(f.nameField(i)->placeholderText(), QString("Name"));
    }
    EXPECT_EQ(f.deleteButton(1)->accessibleName(), QString("Delete section Kitchen"));
}

TEST(SectionsSheet, TheOnlySectionCannotBeDeleted) {
    SheetFixture f(Report::make({}, {testSection(1000, "Photos")}));
    EXPECT_FALSE(f.deleteButton(0)->isEnabled());
    EXPECT_EQ(f.deleteButton(0)->accessibleName(), QString("Delete section Photos"));
    child<NameField>(*f.sheet, "newSection")->setText("Second");
    child<QPushButton>(*f.sheet, "addSection")->click();
    EXPECT_TRUE(f.deleteButton(0)->isEnabled());
    EXPECT_TRUE(f.deleteButton(1)->isEnabled());
}

// Every keystroke renames; a change from elsewhere shows without moving the cursor.
TEST(SectionsSheet, NameFieldsWriteThroughOnEveryKeystroke) {
    SheetFixture f(threeSections());
    QLineEdit* field = f.nameField(1);
    field->setCursorPosition(field->text().size());
    const std::int64_t revision = f.model->revision();
    QTest::keyClicks(field, " 2");
    EXPECT_EQ(f.model->report().sections[1].name, "Kitchen 2");
    EXPECT_EQ(f.model->revision(), revision + 2);
    EXPECT_EQ(f.nameField(1), field);  // a rename keeps the rows

    field->setCursorPosition(3);
    f.model->renameSection(f.model->report().sections[1].id, "Kitchen 2");
    EXPECT_EQ(field->cursorPosition(), 3);
    f.model->renameSection(f.model->report().sections[1].id, "Galley");
    EXPECT_EQ(field->text(), QString("Galley"));

    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(f.model->report().sections[1].name, "");  // stored untrimmed, even empty
    EXPECT_EQ(field->text(), QString());
}

TEST(SectionsSheet, DeletingMovesPhotosToTheSectionAbove) {
    SheetFixture f(threeSections());
    f.deleteButton(1)->click();  // Kitchen: its photo goes to Outside
    EXPECT_EQ(f.sectionNames(), (std::vector<std::string>{"Outside", "Roof"}));
    EXPECT_EQ(f.model->report().photos[2].sectionID, testID(1000));
    ASSERT_TRUE(waitUntil([] { return true; }));  // the old rows go
    f.expectRowsFollowTheReport();
    EXPECT_EQ(f.row(0)->findChild<QLabel*>("sectionCount")->text(), QString("3 photos"));

    f.deleteButton(0)->click();  // the first: its photos go to the next one
    EXPECT_EQ(f.sectionNames(), (std::vector<std::string>{"Roof"}));
    EXPECT_EQ(f.row(0)->findChild<QLabel*>("sectionCount")->text(), QString("3 photos"));
    EXPECT_FALSE(f.deleteButton(0)->isEnabled());
}

// Return in "New section" adds and goes no further; the sheet stays open.
TEST(SectionsSheet, AddingTrimsTheNameAndStaysOpen) {
    SheetFixture f(threeSections());
    auto* name = child<NameField>(*f.sheet, "newSection");
    auto* add = child<QPushButton>(*f.sheet, "addSection");
    EXPECT_FALSE(add->isEnabled());
    QTest::keyClicks(name, " \t ");
    EXPECT_FALSE(add->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(f.model->report().sections.size(), 3u);
    EXPECT_EQ(f.finished->count(), 0);

    name->clear();
    QTest::keyClicks(name, "\t Attic  room ");
    EXPECT_TRUE(add->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(f.sectionNames(), (std::vector<std::string>{"Outside", "Kitchen", "Roof", "Attic  room"}));
    EXPECT_EQ(f.model->currentSection(), f.model->report().sections[3].id);
    EXPECT_EQ(name->text(), QString());
    EXPECT_EQ(f.finished->count(), 0);
    f.expectRowsFollowTheReport();

    QTest::keyClicks(name, "Basement");
    add->click();
    EXPECT_EQ(f.model->report().sections.back().name, "Basement");
    EXPECT_TRUE(f.desktop->announcements.isEmpty());
}

// A drop moves the sections through the model, reports that the list moved nothing, and
// every row is open again on its own section.
TEST(SectionsSheet, DroppingARowMovesTheSections) {
    SheetFixture f(threeSections());
    SectionListModel* rows = f.sheet->rows();
    std::unique_ptr<QMimeData> last(rows->mimeData({rows->index(2)}));
    EXPECT_TRUE(rows->canDropMimeData(last.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_FALSE(rows->dropMimeData(last.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(f.sectionNames(), (std::vector<std::string>{"Roof", "Outside", "Kitchen"}));
    f.expectRowsFollowTheReport();
    EXPECT_EQ(f.model->layout().pages.empty(), false);

    struct Row {
        std::set<int> from;
        int row;  // -1: below the last row
        std::vector<std::string> expected;
    };
    const std::vector<Row> drops = {
        {{0}, -1, {"Outside", "Kitchen", "Roof"}},
        {{0}, 2, {"Kitchen", "Outside", "Roof"}},
        {{0, 2}, 1, {"Kitchen", "Roof", "Outside"}},
    };
    for (const Row& drop : drops) {
        QModelIndexList indexes;
        for (int r : drop.from) indexes << rows->index(r);
        std::unique_ptr<QMimeData> data(rows->mimeData(indexes));
        EXPECT_FALSE(rows->dropMimeData(data.get(), Qt::MoveAction, drop.row, 0, {}));
        EXPECT_EQ(f.sectionNames(), drop.expected);
        f.expectRowsFollowTheReport();
    }

    // A drop onto its own place, another action or foreign data change nothing.
    const std::int64_t revision = f.model->revision();
    std::unique_ptr<QMimeData> first(rows->mimeData({rows->index(1)}));
    EXPECT_FALSE(rows->dropMimeData(first.get(), Qt::MoveAction, 1, 0, {}));
    EXPECT_FALSE(rows->dropMimeData(first.get(), Qt::MoveAction, 2, 0, {}));
    EXPECT_FALSE(rows->dropMimeData(first.get(), Qt::CopyAction, 0, 0, {}));
    QMimeData foreign;
    foreign.setData(SectionListModel::mimeType, "7");
    EXPECT_FALSE(rows->canDropMimeData(&foreign, Qt::MoveAction, 0, 0, {}));
    EXPECT_FALSE(rows->dropMimeData(&foreign, Qt::MoveAction, 0, 0, {}));
    foreign.setText("1");
    EXPECT_EQ(f.model->revision(), revision);
}

// A row is dragged by its handle or its count, as a hand does it: press, move past the
// drag distance. The drag carries that row, and dropping it moves the section. Pressing
// in the name field selects text instead.
TEST(SectionsSheet, RowsAreDraggedByTheirHandleOrCount) {
    struct Row {
        const char* part;
        bool drags;
    };
    const Row rows[] = {{"dragHandle", true}, {"sectionCount", true}, {"sectionName", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.part);
        SheetFixture f(threeSections());
        QWidget* part = f.row(2)->findChild<QWidget*>(row.part);
        ASSERT_NE(part, nullptr);
        ASSERT_TRUE(waitUntil([&] { return part->isVisible() && part->width() > 0; }));
        const QPoint start = part->rect().center();
        const QPoint away = start - QPoint(0, 3 * QApplication::startDragDistance());
        QTest::mousePress(part, Qt::LeftButton, {}, start);
        QTest::mouseMove(part, start - QPoint(0, 1));
        QTest::mouseMove(part, away);
        // The offscreen platform ends a drag at once; its QDrag lives until deleted later.
        const QList<QDrag*> drags = f.sheet->list()->findChildren<QDrag*>();
        QTest::mouseRelease(part, Qt::LeftButton, {}, away);
        if (!row.drags) {
            EXPECT_TRUE(drags.isEmpty());
            continue;
        }
        ASSERT_EQ(drags.size(), 1);
        QMimeData* carried = drags.front()->mimeData();
        ASSERT_NE(carried, nullptr);
        std::unique_ptr<QMimeData> third(f.sheet->rows()->mimeData({f.sheet->rows()->index(2)}));
        EXPECT_EQ(carried->data(SectionListModel::mimeType), third->data(SectionListModel::mimeType));
        EXPECT_FALSE(f.sheet->rows()->dropMimeData(carried, Qt::MoveAction, 0, 0, {}));
        EXPECT_EQ(f.sectionNames(), (std::vector<std::string>{"Roof", "Outside", "Kitchen"}));
    }
}

// Return in any field but "New section" presses Done; Escape closes from every field.
TEST(SectionsSheet, ReturnAndEscape) {
    struct Row {
        const char* field;  // "row" for a row's name field
        Qt::Key key;
        int result;
    };
    const std::vector<Row> rows = {
        {"row", Qt::Key_Return, QDialog::Accepted},
        {"row", Qt::Key_Escape, QDialog::Rejected},
        {"newSection", Qt::Key_Escape, QDialog::Rejected},
        {"sectionList", Qt::Key_Return, QDialog::Accepted},
        {"done", Qt::Key_Escape, QDialog::Rejected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.field) + (row.key == Qt::Key_Return ? " Return" : " Escape"));
        SheetFixture f(threeSections());
        QWidget* target = std::string(row.field) == "row" ? f.nameField(0) : child<QWidget>(*f.sheet, row.field);
        QTest::keyClick(target, row.key);
        EXPECT_EQ(f.finished->count(), 1);
        EXPECT_EQ(f.sheet->result(), row.result);
        EXPECT_EQ(f.sectionNames(), (std::vector<std::string>{"Outside", "Kitchen", "Roof"}));
    }
}

}  // namespace
}  // namespace lumograph::app::testing
