/*
 * Shows a StandardUserDriver's windows and acts on them as a user would, finding labels and
 * buttons by object name and clicking or closing. Callbacks passed to the show functions record
 * what the driver sends back, and driver.window() gives the window currently up. Steps within a
 * test build on each other, because the driver and the recorded answers carry over. The widgets
 * need a QApplication that already exists.
 */
#include "updates/framework/standard_user_driver.h"

#include "updates/framework/updater_window.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

namespace lumograph::updates {
namespace {

// Tags in the version and a script, an entity and a list in the notes let a test tell literal text
// from converted text. The https notes address is what gives the window its releaseNotesButton.
UpdateItem item() {
    UpdateItem item;
    item.version = "2.0";
    item.displayVersion = "<b>2.0</b>";
    item.releaseNotes = "<p>Faster&nbsp;export</p><script>alert(1)</script><ul><li>One</li></ul>";
    item.releaseNotesFormat = "html";
    item.releaseNotesUrl = QUrl("https://example.org/notes");
    return item;
}

// Searches all descendants, not only direct children. A null window gives null too, so one
// ASSERT_NE covers a missing window and a missing button.
QPushButton* button(QDialog* window, const char* name) {
    return window ? window->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
}

// Every window is marked as the updater's, and text from the feed is never rich text.
TEST(StandardUserDriverTest, FoundUpdateWindowIsMarkedAndPlain) {
    StandardUserDriver driver({"Lumograph", {}});
    std::optional<UpdateChoice> answer;
    driver.showUpdateFound(item(), {}, [&](UpdateChoice choice) { answer = choice; });
    QDialog* window = driver.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(isUpdaterWindow(window));
    for (QLabel* label : window->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(window->findChild<QLabel*>("bodyLabel")->text().contains("<b>2.0</b>"));
    // The script goes together with its content, and the list item becomes a bullet on its own
    // line.
    EXPECT_EQ(window->findChild<QPlainTextEdit*>("notesView")->toPlainText(), "Faster export\n\u2022 One");
    ASSERT_NE(button(window, "installButton"), nullptr);
    button(window, "installButton")->click();
    // No event loop runs after the click, so the answer has to arrive during the click itself.
    EXPECT_EQ(answer, UpdateChoice::install);
}

// Closing the window puts the update off; a dismissal from the updater answers nothing.
TEST(StandardUserDriverTest, ClosingAndDismissing) {
    StandardUserDriver driver({"Lumograph", {}});
    std::vector<UpdateChoice> answers;
    driver.showUpdateFound(item(), {}, [&](UpdateChoice choice) { answers.push_back(choice); });
    driver.window()->close();
    EXPECT_EQ(answers, std::vector<UpdateChoice>({UpdateChoice::dismiss}));

    driver.showUpdateFound(item(), {}, [&](UpdateChoice choice) { answers.push_back(choice); });
    driver.dismissUpdateInstallation();
    QApplication::processEvents();
    EXPECT_EQ(driver.window(), nullptr);
    // The single entry is the dismiss from the window closed earlier.
    EXPECT_EQ(answers.size(), 1u);
}

// Release notes open in the browser only over https.
TEST(StandardUserDriverTest, ReleaseNotesButtonOnlyForHttps) {
    QList<QUrl> opened;
    StandardUserDriver driver({"Lumograph", [&](const QUrl& url) {
                                   opened << url;
                                   return true;
                               }});
    driver.showUpdateFound(item(), {}, [](UpdateChoice) {});
    ASSERT_NE(button(driver.window(), "releaseNotesButton"), nullptr);
    button(driver.window(), "releaseNotesButton")->click();
    EXPECT_EQ(opened, QList<QUrl>({QUrl("https://example.org/notes")}));

    UpdateItem unsafe = item();
    unsafe.releaseNotesUrl = QUrl("file:///etc/passwd");
    driver.showUpdateFound(unsafe, {}, [](UpdateChoice) {});
    EXPECT_EQ(button(driver.window(), "releaseNotesButton"), nullptr);
}

// Cancelling the download window cancels once; the updater's next window replaces it
// without cancelling.
TEST(StandardUserDriverTest, ProgressWindows) {
    StandardUserDriver driver({"Lumograph", {}});
    int cancels = 0;
    driver.showDownloadInitiated([&] { ++cancels; });
    driver.showDownloadDidStartExtractingUpdate();
    EXPECT_EQ(cancels, 0);
    // The count is still 0, so a click that also ran the first window's function would give 2.
    driver.showDownloadInitiated([&] { ++cancels; });
    button(driver.window(), "cancelButton")->click();
    EXPECT_EQ(cancels, 1);
}

}  // namespace
}  // namespace lumograph::updates
