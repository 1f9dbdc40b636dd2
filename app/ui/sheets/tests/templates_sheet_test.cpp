/*
 * Drives an opened templates sheet with key presses, clicks and signals, then checks what reached
 * the model, the list and the dialog result. Apart from the detail line test, each test works on a
 * new fixture, so templates saved in one do not count in another. Rows are looked up by their text
 * at each use, and no item pointer is kept across a save or a delete.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "model_fixture.h"
#include "name_field.h"
#include "template_row_delegate.h"
#include "templates_sheet.h"

namespace lumograph::app::testing {
namespace {

// The name is fixed because the detail line leaves it out: "T" is in none of the expected texts.
ReportTemplate makeTemplate(PerPage perPage, std::vector<std::string> sections, bool pairs) {
    ReportTemplate t;
    t.name = "T";
    t.perPage = perPage;
    t.sections = std::move(sections);
    t.pairInOrder = pairs;
    return t;
}

// The texts of the list's rows, headings included, in order.
QStringList rowTexts(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Skips headings by their role, so a template that shares a heading's text can still be found. The
// first match wins, and a miss marks the test as failed without ending it and returns null.
QListWidgetItem* rowNamed(QListWidget* list, const QString& name) {
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (item->text() == name && !item->data(TemplateRowDelegate::headingRole).toBool()) return item;
    }
    ADD_FAILURE() << "no row " << name.toStdString();
    return nullptr;
}

// Member order matters: the lookups and the spy use the sheet, so it must be declared before them,
// and the base must already have made the model. The spy is destroyed before the sheet it watches.
struct SheetFixture : ModelFixture {
    TemplatesSheet sheet{*model};
    QListWidget* list = child<QListWidget>(sheet, "templateList");
    NameField* name = child<NameField>(sheet, "templateName");
    QPushButton* save = child<QPushButton>(sheet, "saveTemplate");
    QPushButton* remove = child<QPushButton>(sheet, "deleteTemplate");
    QPushButton* apply = child<QPushButton>(sheet, "apply");
    QSignalSpy finished{&sheet, &QDialog::finished};

    // open() returns at once, where exec() would block until the dialog closed, so the test can go
    // on to send input.
    SheetFixture() { sheet.open(); }

    void choose(const QString& row) { list->setCurrentItem(rowNamed(list, row)); }
    // Clears first because a failed save leaves its text in the field. Saves with Return; the
    // tests that need the button click it themselves.
    void saveTyped(const QString& text) {
        name->clear();
        QTest::keyClicks(name, text);
        QTest::keyClick(name, Qt::Key_Return);
    }
};

QString builtInName(std::size_t i) { return QString::fromStdString(ReportTemplate::builtIns().at(i).name); }

TEST(TemplatesSheet, DetailLine) {
    struct Row {
        ReportTemplate reportTemplate;
        QString expected;
    };
    // An empty section list keeps its separator: with six per page the line ends in a dot and a
    // space, and with pairing two separators follow each other.
    const std::vector<Row> rows = {
        {makeTemplate(PerPage::two, {"A", "B"}, true), "2 per page \u00B7 A, B \u00B7 pairs photos as before/after"},
        {makeTemplate(PerPage::one, {"Roof"}, false), "1 per page \u00B7 Roof"},
        {makeTemplate(PerPage::six, {}, false), "6 per page \u00B7 "},
        {makeTemplate(PerPage::four, {}, true), "4 per page \u00B7  \u00B7 pairs photos as before/after"},
    };
    for (const Row& row : rows) EXPECT_EQ(TemplatesSheet::detail(row.reportTemplate), row.expected);
}

TEST(TemplatesSheet, OpensWithTheBuiltInsAndNothingChosen) {
    SheetFixture f;
    // With no templates saved, the list has one heading and no "Yours".
    QStringList expected{"Built in"};
    for (const ReportTemplate& t : ReportTemplate::builtIns()) expected << QString::fromStdString(t.name);
    EXPECT_EQ(rowTexts(f.list), expected);
    EXPECT_FALSE(f.sheet.chosen());
    EXPECT_FALSE(f.apply->isEnabled());
    // isVisibleTo asks whether the button would show if the sheet did, so the answer does not
    // depend on the sheet being on screen.
    EXPECT_FALSE(f.remove->isVisibleTo(&f.sheet));
    EXPECT_FALSE(f.save->isEnabled());

    f.choose(builtInName(0));
    EXPECT_EQ(f.sheet.chosen(), ReportTemplate::builtIns()[0].id);
    EXPECT_TRUE(f.apply->isEnabled());
    EXPECT_FALSE(f.remove->isVisibleTo(&f.sheet));
}

// A heading is not a template: clicking it keeps the choice.
TEST(TemplatesSheet, ClickingAHeadingKeepsTheChoice) {
    SheetFixture f;
    f.choose(builtInName(3));
    // Item 0 is the "Built in" heading. The click goes to the viewport because visualItemRect
    // gives viewport coordinates.
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.list->visualItemRect(f.list->item(0)).center());
    EXPECT_EQ(f.sheet.chosen(), ReportTemplate::builtIns()[3].id);
    // The same kind of click on a template row does change the choice, which shows that such
    // clicks reach the list and the heading was not just missed.
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {},
                      f.list->visualItemRect(rowNamed(f.list, builtInName(1))).center());
    EXPECT_EQ(f.sheet.chosen(), ReportTemplate::builtIns()[1].id);
}

// Return in the name field saves and goes no further: the chosen template is not applied.
TEST(TemplatesSheet, SavingTrimsTheNameAndStaysOpen) {
    SheetFixture f;
    // A template is chosen first so that Apply is enabled: if Return went on to it, the finished
    // signal and the notice would show it.
    f.choose(builtInName(1));
    f.saveTyped(" \tSite  visit \t ");
    ASSERT_EQ(f.model->userTemplates().size(), 1u);
    EXPECT_EQ(f.model->userTemplates()[0].name, "Site  visit");
    EXPECT_EQ(f.name->text(), QString());
    EXPECT_EQ(f.desktop->announcements, QStringList{"Template saved"});
    EXPECT_EQ(f.finished.count(), 0);
    EXPECT_FALSE(f.model->notice());
    EXPECT_EQ(f.sheet.chosen(), ReportTemplate::builtIns()[1].id);
    EXPECT_TRUE(rowTexts(f.list).contains("Yours"));

    // The first save emptied the field, so this text needs no clearing. The button saves just as
    // Return does.
    QTest::keyClicks(f.name, "Roof job");
    f.save->click();
    EXPECT_EQ(f.model->userTemplates().size(), 2u);
    EXPECT_EQ(f.desktop->announcements.size(), 2);
}

TEST(TemplatesSheet, ANameOfSpacesAndTabsSavesNothing) {
    SheetFixture f;
    QTest::keyClicks(f.name, " \t  ");
    EXPECT_FALSE(f.save->isEnabled());
    // Return is a separate way to save, so it is tried as well as the disabled button.
    QTest::keyClick(f.name, Qt::Key_Return);
    EXPECT_TRUE(f.model->userTemplates().empty());
    EXPECT_TRUE(f.desktop->announcements.isEmpty());
    EXPECT_EQ(f.finished.count(), 0);
    QTest::keyClicks(f.name, "x");
    EXPECT_TRUE(f.save->isEnabled());
}

TEST(TemplatesSheet, SavingUnderAnExistingNameReplacesItAndBuiltInsStay) {
    SheetFixture f;
    f.saveTyped("Kitchen");
    const Uuid first = f.model->userTemplates().at(0).id;
    // Names match regardless of case: the second save keeps the first one's id but takes the new
    // spelling.
    f.saveTyped("KITCHEN");
    ASSERT_EQ(f.model->userTemplates().size(), 1u);
    EXPECT_EQ(f.model->userTemplates()[0].id, first);
    EXPECT_EQ(f.model->userTemplates()[0].name, "KITCHEN");

    const std::vector<ReportTemplate> builtIns = ReportTemplate::builtIns();
    // Only the user's templates are replaced by name. One named like a built-in is added beside
    // it, so the list shows that text twice.
    f.saveTyped(builtInName(0));
    EXPECT_EQ(f.model->userTemplates().size(), 2u);
    EXPECT_EQ(ReportTemplate::builtIns(), builtIns);
    EXPECT_EQ(rowTexts(f.list).count(builtInName(0)), 2);
}

// A template that could not be written is not announced as saved, and its name stays.
TEST(TemplatesSheet, AFailedSaveIsNotAnnounced) {
    SheetFixture f;
    std::filesystem::create_directories(f.path("templates.json"));  // blocks the file
    f.saveTyped("Kitchen");
    // A save that works empties the field and announces itself; here the text stays and the model
    // holds an error instead.
    EXPECT_TRUE(f.desktop->announcements.isEmpty());
    EXPECT_EQ(f.name->text(), QString("Kitchen"));
    EXPECT_TRUE(f.model->error());
}

TEST(TemplatesSheet, TheDeleteKeyDeletesOnlyTheUsersTemplates) {
    SheetFixture f;
    f.saveTyped("Mine");
    f.choose(builtInName(0));
    // The key reaches the list with a built-in chosen, and the user's one template is still there
    // afterwards.
    QTest::keyClick(f.list, Qt::Key_Delete);
    EXPECT_EQ(f.model->userTemplates().size(), 1u);

    f.choose("Mine");
    EXPECT_TRUE(f.remove->isVisibleTo(&f.sheet));
    // The id is copied now because the template is gone after the key press, while the choice is
    // still compared with it.
    const Uuid mine = f.model->userTemplates()[0].id;
    QTest::keyClick(f.list, Qt::Key_Backspace);
    EXPECT_TRUE(f.model->userTemplates().empty());
    EXPECT_FALSE(rowTexts(f.list).contains("Yours"));
    // The choice outlives its template: Apply then applies nothing and closes.
    EXPECT_EQ(f.sheet.chosen(), mine);
    EXPECT_FALSE(f.remove->isVisibleTo(&f.sheet));
    EXPECT_TRUE(f.apply->isEnabled());
    // Read just before the click, so an edit made by Apply would show as a different revision.
    const std::int64_t revision = f.model->revision();
    f.apply->click();
    EXPECT_EQ(f.finished.count(), 1);
    EXPECT_EQ(f.sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(f.model->notice());
    EXPECT_EQ(f.model->revision(), revision);
}

TEST(TemplatesSheet, TheContextMenuDeletesThatRowsTemplate) {
    SheetFixture f;
    f.saveTyped("Mine");
    f.saveTyped("Other");
    // The choice and the clicked row differ on purpose: the menu must delete "Mine", the row under
    // the position, and leave "Other" chosen.
    f.choose("Other");
    const QRect row = f.list->visualItemRect(rowNamed(f.list, "Mine"));
    Q_EMIT f.list->customContextMenuRequested(row.center());
    // Looked up right after the signal, so the menu has to open without blocking.
    auto* menu = f.sheet.findChild<QMenu*>("templateMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QString("Delete Template"));
    menu->actions()[0]->trigger();
    menu->close();
    // The menu may be destroyed only once events run, so the test waits. A leftover menu would
    // also spoil the last check, which expects to find none.
    ASSERT_TRUE(waitUntil([&] { return f.sheet.findChild<QMenu*>("templateMenu") == nullptr; }));
    ASSERT_EQ(f.model->userTemplates().size(), 1u);
    EXPECT_EQ(f.model->userTemplates()[0].name, "Other");
    EXPECT_EQ(f.sheet.chosen(), f.model->userTemplates()[0].id);

    // Built-in rows have no menu.
    Q_EMIT f.list->customContextMenuRequested(f.list->visualItemRect(rowNamed(f.list, builtInName(0))).center());
    spin(10);
    EXPECT_EQ(f.sheet.findChild<QMenu*>("templateMenu"), nullptr);
}

// Unlike the Backspace key, which leaves the deleted template's id chosen, the button clears the
// choice, and so Apply is disabled.
TEST(TemplatesSheet, TheDeleteButtonDeletesAndClearsTheChoice) {
    SheetFixture f;
    f.saveTyped("Mine");
    f.choose("Mine");
    f.remove->click();
    EXPECT_TRUE(f.model->userTemplates().empty());
    EXPECT_FALSE(f.sheet.chosen());
    EXPECT_FALSE(f.apply->isEnabled());
    EXPECT_FALSE(f.remove->isVisibleTo(&f.sheet));
    EXPECT_EQ(f.finished.count(), 0);
}

// Return anywhere but the name field presses Apply; Escape closes without applying.
TEST(TemplatesSheet, ReturnAppliesAndEscapeCloses) {
    {
        SheetFixture f;
        f.choose(builtInName(2));
        QTest::keyClick(f.list, Qt::Key_Return);
        EXPECT_EQ(f.finished.count(), 1);
        EXPECT_EQ(f.sheet.result(), QDialog::Accepted);
        EXPECT_EQ(f.model->notice(),
                  QString("Applied \u201C%1\u201D.").arg(builtInName(2)));
        // The report takes its title from the template, which shows that the template was applied
        // and not just announced.
        EXPECT_EQ(f.model->report().settings.title, ReportTemplate::builtIns()[2].title);
    }
    {
        SheetFixture f;
        QTest::keyClick(f.list, Qt::Key_Return);  // nothing chosen: Apply is disabled
        EXPECT_EQ(f.finished.count(), 0);
        // With a template chosen Apply is enabled, so the rejected result and the missing notice
        // show that Escape went past it.
        f.choose(builtInName(0));
        QTest::keyClick(f.name, Qt::Key_Escape);
        EXPECT_EQ(f.finished.count(), 1);
        EXPECT_EQ(f.sheet.result(), QDialog::Rejected);
        EXPECT_FALSE(f.model->notice());
    }
    {
        // Return on a focused button presses that button, not Apply.
        SheetFixture f;
        // Chosen so that Apply could be pressed; the result then tells the two buttons apart,
        // Rejected for close and Accepted for Apply.
        f.choose(builtInName(0));
        QTest::keyClick(child<QPushButton>(f.sheet, "close"), Qt::Key_Return);
        EXPECT_EQ(f.finished.count(), 1);
        EXPECT_EQ(f.sheet.result(), QDialog::Rejected);
        EXPECT_FALSE(f.model->notice());
    }
}

}  // namespace
}  // namespace lumograph::app::testing
