// Sheets, alerts and confirmations: each model field opens its piece, closing it clears
// the field, one piece at a time; the confirmations' buttons, Return and Escape.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTextLayout>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "qt/file_size_limit.h"
#include "qt_desktop.h"
#include "stored_file.h"
#include "shell_fixture.h"
#include "shown_text.h"

namespace lumograph::ui::testing {
namespace {

using Piece = ModalPresenter::Piece;

struct FlagCase {
    Piece piece;
    const char* dialogName;
    std::function<void(app::AppModel&)> raise;
    std::function<bool(const app::AppModel&)> raised;
};

std::vector<FlagCase> flagCases() {
    return {
        {Piece::exportSheet, "exportSheet", [](app::AppModel& m) { m.requestExport(); },
         [](const app::AppModel& m) { return m.exportShown(); }},
        {Piece::templatesSheet, "templatesSheet", [](app::AppModel& m) { m.setTemplatesShown(true); },
         [](const app::AppModel& m) { return m.templatesShown(); }},
        {Piece::sectionsSheet, "sectionsSheet", [](app::AppModel& m) { m.setSectionsShown(true); },
         [](const app::AppModel& m) { return m.sectionsShown(); }},
        {Piece::error, "errorAlert", [](app::AppModel& m) { m.setError(QStringLiteral("Broken <b>x</b>")); },
         [](const app::AppModel& m) { return m.error().has_value(); }},
        {Piece::notice, "noticeAlert", [](app::AppModel& m) { m.setNotice(QStringLiteral("Made 2 pairs.")); },
         [](const app::AppModel& m) { return m.notice().has_value(); }},
        {Piece::newReport, "newReportConfirm", [](app::AppModel& m) { m.setNewReportConfirm(true); },
         [](const app::AppModel& m) { return m.newReportConfirm(); }},
        {Piece::remove, "removeConfirm",
         [](app::AppModel& m) { m.setRemoveConfirm(app::PhotoIDs{m.report().photos.front().id}); },
         [](const app::AppModel& m) { return m.removeConfirm().has_value(); }},
    };
}

TEST(Presenter, EachFlagOpensItsPieceAndClosingClearsIt) {
    ShellFixture shell;
    shell.usePhotos(2);
    for (const FlagCase& c : flagCases()) {
        c.raise(shell.model());
        ASSERT_EQ(shell.app->presenter().current(), c.piece) << c.dialogName;
        QDialog* dialog = shell.app->presenter().dialog();
        ASSERT_NE(dialog, nullptr) << c.dialogName;
        EXPECT_EQ(dialog->objectName(), QString::fromLatin1(c.dialogName));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        dialog->reject();
        EXPECT_FALSE(c.raised(shell.model())) << c.dialogName;
        EXPECT_FALSE(shell.app->presenter().current().has_value());
        spin(1);
    }
}

TEST(Presenter, ClearingTheFieldClosesThePiece) {
    ShellFixture shell;
    shell.usePhotos(2);
    for (const FlagCase& c : flagCases()) {
        c.raise(shell.model());
        QPointer<QDialog> dialog = shell.app->presenter().dialog();
        ASSERT_TRUE(dialog);
        shell.closeAll();
        EXPECT_TRUE(!dialog || !dialog->isVisible()) << c.dialogName;
        EXPECT_FALSE(shell.app->presenter().current().has_value());
    }
}

TEST(Presenter, OnePieceAtATimeInOrder) {
    ShellFixture shell;
    auto& model = shell.model();
    model.setNotice(QStringLiteral("Notice"));
    model.setError(QStringLiteral("Error"));
    // The notice came first and stays; the error waits.
    ASSERT_EQ(shell.app->presenter().current(), Piece::notice);
    auto* notice = qobject_cast<QMessageBox*>(shell.app->presenter().dialog());
    ASSERT_NE(notice, nullptr);
    notice->findChild<QPushButton*>(QStringLiteral("ok"))->click();
    EXPECT_FALSE(model.notice().has_value());
    EXPECT_TRUE(model.error().has_value());
    ASSERT_TRUE(waitUntil([&] { return shell.app->presenter().current() == Piece::error; }, 2000));
    auto* error = qobject_cast<QMessageBox*>(shell.app->presenter().dialog());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), QStringLiteral("Something went wrong"));
    EXPECT_EQ(error->informativeText(), QStringLiteral("Error"));
    error->findChild<QPushButton*>(QStringLiteral("ok"))->click();
    EXPECT_FALSE(model.error().has_value());
}

// A note on a file that was saved ("The PDF was saved, but the disk reported an error…")
// is titled with what was done, over the export sheet and over the window alike, never
// "Something went wrong"; a plain error after it has the plain title again.
TEST(Presenter, ANoteOnASavedFileIsTitledAsSaved) {
    ShellFixture shell;
    shell.usePhotos(2);
    auto& model = shell.model();
    const QString note = QStringLiteral("The PDF was saved, but the disk reported an error while confirming it: x.");
    const auto shownAlert = [&](QWidget* over) {
        QMessageBox* found = nullptr;
        waitUntil([&] {
            found = over != nullptr ? over->findChild<QMessageBox*>(QStringLiteral("errorAlert"))
                                    : qobject_cast<QMessageBox*>(shell.app->presenter().dialog());
            return found != nullptr && found->isVisible();
        }, 2000);
        return found;
    };
    for (const bool overSheet : {true, false}) {
        SCOPED_TRACE(overSheet ? "over the export sheet" : "over the window");
        if (overSheet) model.requestExport();
        QWidget* sheet = overSheet ? shell.app->presenter().dialog() : nullptr;
        model.setError(note, QStringLiteral("The PDF was saved"));
        QMessageBox* alert = shownAlert(sheet);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), QStringLiteral("The PDF was saved"));
        EXPECT_EQ(alert->informativeText(), note);
        model.setError(QStringLiteral("Couldn't write the ZIP: disk full"));
        EXPECT_EQ(alert->text(), ModalPresenter::errorTitle);
        alert->findChild<QPushButton*>(QStringLiteral("ok"))->click();
        EXPECT_FALSE(model.error().has_value());
        EXPECT_FALSE(model.errorTitle().has_value());
        shell.closeAll();
    }
}

// An error raised while a sheet is open shows at once over the sheet; its OK clears the
// error and leaves the sheet open. Cleared elsewhere, it closes; a sheet closed under an
// error leaves it for its own alert.
TEST(Presenter, AnErrorShowsOverAnOpenSheet) {
    ShellFixture shell;
    shell.usePhotos(2);
    auto& model = shell.model();
    for (const FlagCase& c : flagCases()) {
        if (c.piece != Piece::exportSheet && c.piece != Piece::templatesSheet && c.piece != Piece::sectionsSheet) {
            continue;
        }
        SCOPED_TRACE(c.dialogName);
        c.raise(model);
        QDialog* sheet = shell.app->presenter().dialog();
        ASSERT_NE(sheet, nullptr);
        model.setError(QStringLiteral("Couldn't write the PDF there."));
        EXPECT_EQ(shell.app->presenter().current(), c.piece);
        auto* alert = sheet->findChild<QMessageBox*>(QStringLiteral("errorAlert"));
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        EXPECT_EQ(alert->text(), ModalPresenter::errorTitle);
        EXPECT_EQ(alert->informativeText(), QStringLiteral("Couldn't write the PDF there."));
        model.setError(QStringLiteral("Couldn't write the ZIP: disk full"));
        EXPECT_EQ(alert->informativeText(), QStringLiteral("Couldn't write the ZIP: disk full"));
        alert->findChild<QPushButton*>(QStringLiteral("ok"))->click();
        EXPECT_FALSE(model.error().has_value());
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(c.raised(model));
        const auto alertGone = [&] { return sheet->findChildren<QMessageBox*>().isEmpty(); };
        ASSERT_TRUE(waitUntil(alertGone, 2000));

        model.setError(QStringLiteral("Again"));
        QPointer<QMessageBox> again = sheet->findChild<QMessageBox*>(QStringLiteral("errorAlert"));
        ASSERT_TRUE(again);
        model.setError(std::nullopt);
        EXPECT_TRUE(!again || !again->isVisible());
        ASSERT_TRUE(waitUntil(alertGone, 2000));
        EXPECT_TRUE(sheet->isVisible());

        model.setError(QStringLiteral("Left over"));
        sheet->reject();
        EXPECT_FALSE(c.raised(model));
        ASSERT_TRUE(waitUntil([&] { return shell.app->presenter().current() == Piece::error; }, 2000));
        auto* error = qobject_cast<QMessageBox*>(shell.app->presenter().dialog());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->informativeText(), QStringLiteral("Left over"));
        error->findChild<QPushButton*>(QStringLiteral("ok"))->click();
        EXPECT_FALSE(model.error().has_value());
        spin(1);
    }
}

TEST(Presenter, AlertTextsArePlain) {
    ShellFixture shell;
    shell.model().setError(QStringLiteral("Couldn't save the report: <b>disk</b> full"));
    auto* box = qobject_cast<QMessageBox*>(shell.app->presenter().dialog());
    ASSERT_NE(box, nullptr);
    for (QLabel* label : box->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->informativeText(), QStringLiteral("Couldn't save the report: <b>disk</b> full"));
}

// Whether a label shows all of its text: on one line, or wrapped into lines that all fit.
bool showsWholeText(const QLabel& label) {
    if (label.text().isEmpty() || !label.isVisible()) return true;
    if (label.wordWrap()) return label.height() >= label.heightForWidth(label.width());
    return label.width() >= label.fontMetrics().horizontalAdvance(label.text());
}

// Every alert shows its whole text, wrapped as it needs, long unbroken folder names and
// all: the launch's storage alert was cut after "storage folder (".
TEST(Presenter, AlertsShowTheirWholeText) {
    const QString folder = QStringLiteral("/home/alexandra.pemberton-whitfield/.local/share/Lumograph");
    const QString reason = QStringLiteral("No space left on device");
    ShellFixture shell;
    std::vector<QMessageBox*> boxes;
    std::unique_ptr<QMessageBox> storage = ModalPresenter::makeStorageAlert(folder, reason);
    std::unique_ptr<QMessageBox> taken = ModalPresenter::makeStorageAlert(folder, std::nullopt);
    std::unique_ptr<QMessageBox> unreachable = ModalPresenter::makeStorageAlert(
        folder, std::nullopt, ModalPresenter::StorageHolder::unreachableWithLaunchFiles);
    shell.model().setError("Couldn't save the report: " + reason + " (" + folder + "/Report/report.json)");
    for (QMessageBox* box : {storage.get(), taken.get(), unreachable.get(),
                             qobject_cast<QMessageBox*>(shell.app->presenter().dialog())}) {
        ASSERT_NE(box, nullptr);
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            EXPECT_TRUE(showsWholeText(*label)) << label->text().toStdString();
        }
        box->hide();
    }
    EXPECT_TRUE(app::ShownText::withoutBreaks(storage->text()).contains(folder + "): " + reason));
}

// Whether every line of a wrapped label fits its width: a word too long for a line is cut
// at the label's edge.
bool linesFitTheWidth(const QLabel& label) {
    const int width = label.contentsRect().width();
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    bool fit = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (line.naturalTextWidth() > width + 0.5) fit = false;
    }
    layout.endLayout();
    return fit;
}

// A path with a folder name of 123 characters wraps within that name instead of running
// past the alert's edge (where "2026/" and the file's name were never shown); the text
// is the path's own, and copying the alert copies it so.
TEST(Presenter, ALongPathWrapsWithinItsFolderNames) {
    const QString folder = QStringLiteral("/home/sam/") +
                           QStringLiteral("Northwind_Commercial_Property_Group_Quarterly_Site_Inspections_").repeated(2) +
                           QStringLiteral("2026/Lumograph");
    ASSERT_GT(folder.size(), 123);
    const QString message = "Couldn't save the report: No space left on device (" + folder + "/Report/report.json)";
    ShellFixture shell;
    shell.model().setError(message);
    auto* box = qobject_cast<QMessageBox*>(shell.app->presenter().dialog());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
    EXPECT_TRUE(linesFitTheWidth(*informative));
    EXPECT_GE(informative->height(), informative->heightForWidth(informative->width()));
    EXPECT_EQ(app::ShownText::withoutBreaks(informative->text()), message);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith(message));
}

// Typing into a field on a full disk, where the company name is saved at every key and
// every save fails: one error, whose alert waits while the user types, so that every key
// lands in the field; it opens once the keyboard leaves the field. The name is stored once
// there is room.
TEST(Presenter, AnAlertTakesNoKeysTypedIntoAField) {
    ShellFixture shell;
    shell.usePhotos(1);
    // The report is stored before the disk fills: only the company profile fails here.
    ASSERT_TRUE(waitUntil([&] { return !shell.model().savePending(); }, 3000));
    // A field like the inspector's company name, which writes each change to the model.
    auto* name = new QLineEdit(shell.window().centralWidget());
    QObject::connect(name, &QLineEdit::textEdited, [&](const QString& text) {
        shell.model().editCompany([&](CompanyProfile& c) { c.name = text.toStdString(); });
    });
    name->show();
    auto* button = new QPushButton(QStringLiteral("Elsewhere"), shell.window().centralWidget());
    button->show();
    shell.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell.window()));
    name->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == name; }, 2000));
    int told = 0;
    QObject::connect(&shell.model(), &app::AppModel::errorChanged, [&] {
        if (shell.model().error()) ++told;
    });
    {
        FileSizeLimit fullDisk(0);
        // As the keyboard does: to whatever has the focus.
        QTest::keyClicks(nullptr, QStringLiteral("Acme Inspections"));
        spin(100);
        QTest::keyClicks(nullptr, QStringLiteral(" Group Ltd"));
        spin(100);
        EXPECT_EQ(name->text(), QStringLiteral("Acme Inspections Group Ltd"));
        EXPECT_EQ(shell.model().company().name, "Acme Inspections Group Ltd");
        EXPECT_EQ(told, 1);
        EXPECT_EQ(shell.app->presenter().current(), std::nullopt);
        button->setFocus();
        ASSERT_TRUE(waitUntil([&] { return shell.app->presenter().current() == Piece::error; }, 2000));
        EXPECT_TRUE(shell.model().error()->startsWith("Couldn't save the company profile: "));
    }
    ASSERT_TRUE(waitUntil(
        [&] { return readText(shell.path("company.json")).find("Acme Inspections Group Ltd") != std::string::npos; },
        10000));
    EXPECT_EQ(told, 1);
}

// A caption field like the photo inspector's, which writes each change to the model, with
// the keyboard in it, and a button to move the keyboard elsewhere.
struct CaptionField {
    QLineEdit* field = nullptr;
    QPushButton* elsewhere = nullptr;

    explicit CaptionField(ShellFixture& shell) {
        const Uuid photo = shell.photoID(0);
        field = new QLineEdit(shell.window().centralWidget());
        QObject::connect(field, &QLineEdit::textEdited,
                         [&shell, photo](const QString& text) { shell.model().setCaption(photo, text.toStdString()); });
        field->show();
        elsewhere = new QPushButton(QStringLiteral("Elsewhere"), shell.window().centralWidget());
        elsewhere->show();
        shell.window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&shell.window()));
        field->setFocus();
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }, 2000));
    }
};

QString tooLarge() { return app::describe(std::make_error_code(std::errc::file_too_large)); }

// Captions typed on a full disk, the keyboard staying in the field: the status line says
// that changes are not saved, with no alert. Once there is room and the caption is stored,
// the sign goes, and the alert held back meanwhile (now false) does not open when the
// keyboard leaves the field.
TEST(Presenter, FailingSavesShowInTheStatusLineAndAHeldAlertGoesOnceSaved) {
    ShellFixture shell;
    shell.usePhotos(1);
    CaptionField caption(shell);
    QWidget* sign = shell.window().findChild<QWidget*>(QStringLiteral("saveFailure"));
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(sign->isVisible());
    {
        FileSizeLimit fullDisk(0);
        QTest::keyClicks(nullptr, QStringLiteral("Cracked tile"));
        ASSERT_TRUE(waitUntil([&] { return sign->isVisible(); }, 3000));
        EXPECT_EQ(shell.window().saveFailureLabel()->text(),
                  QStringLiteral("Changes not saved: ") + tooLarge() + QStringLiteral(". Trying again…"));
        QTest::keyClicks(nullptr, QStringLiteral(" by the door"));
        spin(3500);  // tried again, and failed again
        EXPECT_TRUE(sign->isVisible());
        EXPECT_EQ(shell.app->presenter().current(), std::nullopt);
        EXPECT_EQ(QApplication::focusWidget(), caption.field);
        EXPECT_TRUE(shell.model().error().has_value());  // held back while the user types
    }
    ASSERT_TRUE(waitUntil([&] { return !sign->isVisible(); }, 8000));
    ASSERT_TRUE(waitUntil([&] { return !shell.model().savePending(); }, 3000));
    const auto stored = json::fromJson<Report>(readText(shell.path("Report/report.json")));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->photos.at(0).caption, "Cracked tile by the door");

    caption.elsewhere->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == caption.elsewhere; }, 2000));
    spin(100);
    EXPECT_EQ(shell.app->presenter().current(), std::nullopt);
    EXPECT_FALSE(shell.model().error().has_value());
}

// A save failure still standing when the keyboard leaves the field opens its alert, which
// names the file that could not be written; the status line keeps its sign meanwhile.
TEST(Presenter, TheSaveAlertNamesTheFile) {
    ShellFixture shell;
    shell.usePhotos(1);
    CaptionField caption(shell);
    FileSizeLimit fullDisk(0);
    QTest::keyClicks(nullptr, QStringLiteral("Cracked tile"));
    ASSERT_TRUE(waitUntil([&] { return shell.model().saveFailure().has_value(); }, 3000));
    EXPECT_EQ(shell.app->presenter().current(), std::nullopt);
    caption.elsewhere->setFocus();
    ASSERT_TRUE(waitUntil([&] { return shell.app->presenter().current() == Piece::error; }, 2000));
    auto* box = qobject_cast<QMessageBox*>(shell.app->presenter().dialog());
    ASSERT_NE(box, nullptr);
    const QString file = QString::fromStdString(shell.path("Report/report.json").string());
    EXPECT_EQ(app::ShownText::withoutBreaks(box->informativeText()),
              "Couldn't save the report: " + tooLarge() + " (" + file + ")");
    EXPECT_TRUE(shell.window().saveFailureLabel()->isVisible());
}

// The status line holds the photo count, announcements and the sign of failing saves side
// by side: each shows its own text, none covers another.
TEST(Presenter, TheSaveSignAndAnnouncementsShareTheStatusLine) {
    ShellFixture shell;
    shell.usePhotos(2);
    QtDesktop desktop(std::chrono::seconds(60));
    desktop.setAnnouncementLabel(shell.window().announcementLabel());
    QLabel* subtitle = shell.window().subtitleLabel();
    QLabel* announcement = shell.window().announcementLabel();
    QLabel* sign = shell.window().saveFailureLabel();
    {
        FileSizeLimit fullDisk(0);
        shell.model().setCaption(shell.photoID(0), "Cracked tile");
        ASSERT_TRUE(waitUntil([&] { return sign->isVisible(); }, 3000));
        desktop.announce(QStringLiteral("ZIP saved"));
        spin(50);
        EXPECT_TRUE(announcement->isVisible());
        EXPECT_EQ(announcement->text(), QStringLiteral("ZIP saved"));
        EXPECT_FALSE(subtitle->text().isEmpty());
        const auto area = [&](QWidget* widget) {
            return QRect(widget->mapTo(&shell.window(), QPoint()), widget->size());
        };
        for (QLabel* label : {subtitle, announcement, sign}) {
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
        }
        EXPECT_FALSE(area(sign).intersects(area(announcement)));
        EXPECT_FALSE(area(sign).intersects(area(subtitle)));
        shell.model().setError(std::nullopt);
    }
    ASSERT_TRUE(waitUntil([&] { return !sign->isVisible(); }, 8000));
    EXPECT_EQ(announcement->text(), QStringLiteral("ZIP saved"));
}

TEST(Presenter, RemovalTitles) {
    EXPECT_EQ(ModalPresenter::removeTitle(1), QStringLiteral("Remove this photo from the report?"));
    EXPECT_EQ(ModalPresenter::removeTitle(2), QStringLiteral("Remove 2 photos from the report?"));
    EXPECT_EQ(ModalPresenter::removeTitle(3), QStringLiteral("Remove 3 photos from the report?"));
}

// Return and Escape both choose "Cancel"; only the destructive button acts.
TEST(Presenter, ConfirmationsDefaultAndEscapeAreCancel) {
    ShellFixture shell;
    auto& model = shell.model();
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        shell.usePhotos(3);
        model.setRemoveConfirm(app::PhotoIDs{shell.photoID(0), shell.photoID(1)});
        auto* box = qobject_cast<QMessageBox*>(shell.app->presenter().dialog());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Remove 2 photos from the report?"));
        EXPECT_EQ(box->defaultButton()->objectName(), QStringLiteral("cancel"));
        EXPECT_EQ(box->escapeButton()->objectName(), QStringLiteral("cancel"));
        QTest::keyClick(box, static_cast<Qt::Key>(key));
        EXPECT_FALSE(model.removeConfirm().has_value());
        EXPECT_EQ(model.report().photos.size(), 3u);
        spin(1);

        model.setNewReportConfirm(true);
        box = qobject_cast<QMessageBox*>(shell.app->presenter().dialog());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), ModalPresenter::newReportTitle);
        EXPECT_EQ(box->defaultButton()->objectName(), QStringLiteral("cancel"));
        EXPECT_EQ(box->escapeButton()->objectName(), QStringLiteral("cancel"));
        QTest::keyClick(box, static_cast<Qt::Key>(key));
        EXPECT_FALSE(model.newReportConfirm());
        EXPECT_EQ(model.report().photos.size(), 3u);
        spin(1);
    }
}

TEST(Presenter, ConfirmedRemovalRemovesExactlyTheSet) {
    ShellFixture shell;
    auto& model = shell.model();
    shell.usePhotos(4);
    const Uuid kept1 = shell.photoID(0), gone1 = shell.photoID(1), gone2 = shell.photoID(2), kept2 = shell.photoID(3);
    model.setRemoveConfirm(app::PhotoIDs{gone1, gone2});
    auto* box = qobject_cast<QMessageBox*>(shell.app->presenter().dialog());
    ASSERT_NE(box, nullptr);
    box->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
    EXPECT_FALSE(model.removeConfirm().has_value());
    ASSERT_EQ(model.report().photos.size(), 2u);
    EXPECT_EQ(model.report().photos[0].id, kept1);
    EXPECT_EQ(model.report().photos[1].id, kept2);
}

TEST(Presenter, ConfirmedNewReportEmptiesTheReport) {
    ShellFixture shell;
    auto& model = shell.model();
    shell.usePhotos(2);
    model.setNewReportConfirm(true);
    auto* box = qobject_cast<QMessageBox*>(shell.app->presenter().dialog());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText(), ModalPresenter::newReportMessage);
    box->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
    EXPECT_FALSE(model.newReportConfirm());
    EXPECT_TRUE(model.report().photos.empty());
}

// Ctrl+Q quits while a sheet or an alert covers the window, as the menu's Quit does: an
// alert over the window, and one over a sheet (an export's note).
TEST(Presenter, QuitWorksWhileADialogIsUp) {
    for (const bool overSheet : {false, true}) {
        SCOPED_TRACE(overSheet ? "an alert over the export sheet" : "an alert over the window");
        ShellFixture shell;
        shell.usePhotos(2);
        shell.window().show();
        if (overSheet) shell.model().requestExport();
        shell.model().setError(QStringLiteral("Something to say."));
        QDialog* box = shell.app->presenter().dialog();
        ASSERT_NE(box, nullptr);
        if (overSheet) box = box->findChild<QMessageBox*>(QStringLiteral("errorAlert"));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        QTest::keyClick(box, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_TRUE(waitUntil([&] { return shell.quits == 1; }, 3000));
    }
}

TEST(Presenter, ExportSheetNeedsPhotos) {
    ShellFixture shell;
    shell.usePhotos(0);
    shell.model().requestExport();
    EXPECT_FALSE(shell.app->presenter().current().has_value());
}

TEST(Presenter, PicturePickerClearsItsFlagWhenClosed) {
    ShellFixture shell;
    shell.window().show();
    shell.model().setPhotosPickerShown(true);
    EXPECT_EQ(shell.app->presenter().current(), Piece::picker);
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = shell.window().findChild<QFileDialog*>(QStringLiteral("pictureDialog"));
        return dialog && dialog->isVisible();
    }, 3000));
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return !shell.model().photosPickerShown(); }, 3000));
    EXPECT_FALSE(shell.app->presenter().current().has_value());
}

}  // namespace
}  // namespace lumograph::ui::testing
