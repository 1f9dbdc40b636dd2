// The bar as the user meets it: its buttons, shortcuts, message variants and notes popover.
#include "banner_fakes.h"
#include "qt/wheel_test_support.h"
#include "updates/banner/first_fit_stack.h"
#include "updates/banner/update_banner_host.h"
#include "updates/banner/update_banner_view.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QtMath>

#include <gtest/gtest.h>

namespace lumograph {
namespace {

using namespace lumograph::testing;

// A model with a bar shown in an active main window.
struct ShownBar : BannerRig {
    std::unique_ptr<QMainWindow> window;
    std::vector<UpdateBannerChoice> answers;

    explicit ShownBar(const UpdateBanner::Offer& o, int width = 1000) {
        window = documentWindow(width, 600);
        EXPECT_TRUE(activate(window.get()));
        banner.present(o, [this](UpdateBannerChoice c) { answers.push_back(c); });
        EXPECT_TRUE(waitUntil([this] { return view() && view()->isVisible(); }));
    }
    UpdateBannerView* view() { return qobject_cast<UpdateBannerView*>(banner.host().bar()); }
    QPushButton* button(const char* name) {
        return view() ? view()->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
    }
    std::vector<QString> buttonTitles() {
        std::vector<std::pair<int, QString>> found;
        for (auto* b : view()->findChildren<QPushButton*>())
            if (b->isVisible()) found.emplace_back(b->x(), b->text());
        std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<QString> titles;
        for (auto& [x, t] : found) titles.push_back(t);
        return titles;
    }
};

TEST(UpdateBannerView, ButtonsPerStageAndNotes) {
    {
        ShownBar shown(offer(UpdateBannerStage::installing));
        EXPECT_EQ(shown.buttonTitles(),
                  (std::vector<QString>{QStringLiteral("Later"), QStringLiteral("Restart to Update")}));
    }
    {
        ShownBar shown(offer(UpdateBannerStage::downloaded, QStringLiteral("Fixes")));
        EXPECT_EQ(shown.buttonTitles(),
                  (std::vector<QString>{QStringLiteral("What’s New"), QStringLiteral("Skip This Version"),
                                        QStringLiteral("Later"), QStringLiteral("Install")}));
        EXPECT_EQ(shown.view()->accessibleName(), QStringLiteral("Update available"));
        auto* skip = shown.button("updateBannerSkip");
        EXPECT_EQ(skip->accessibleDescription(),
                  QStringLiteral("Won’t offer version 2.1 again. Later versions still show here."));
        EXPECT_EQ(skip->toolTip(),
                  QKeySequence(QStringLiteral("Ctrl+Alt+Shift+S")).toString(QKeySequence::NativeText));
        EXPECT_EQ(shown.button("updateBannerInstall")->accessibleDescription(),
                  QStringLiteral("Downloads the update, then restarts Lumograph."));
    }
}

// Each button answers once through the model, and the bar goes.
TEST(UpdateBannerView, ButtonsAnswer) {
    const std::pair<const char*, UpdateBannerChoice> rows[] = {
        {"updateBannerSkip", UpdateBannerChoice::skip},
        {"updateBannerLater", UpdateBannerChoice::later},
        {"updateBannerInstall", UpdateBannerChoice::install},
    };
    for (const auto& [name, choice] : rows) {
        ShownBar shown(offer());
        QPointer<UpdateBannerView> view = shown.view();
        QTest::mouseClick(shown.button(name), Qt::LeftButton);
        EXPECT_EQ(shown.answers, std::vector<UpdateBannerChoice>{choice}) << name;
        EXPECT_FALSE(shown.banner.offer());
        EXPECT_TRUE(waitUntil([&] { return view.isNull(); })) << name;
    }
}

// Ctrl+Alt+Shift+L answers "later" in the window that holds the bar, without the mouse.
TEST(UpdateBannerView, ShortcutAnswersLater) {
    ShownBar shown(offer());
    QTest::keyClick(shown.window.get(), Qt::Key_L, UpdateBannerView::shortcutModifiers);
    EXPECT_EQ(shown.answers, std::vector<UpdateBannerChoice>{UpdateBannerChoice::later});
}

// Notes text: the popover opens with its title, Escape closes it, Return installs.
TEST(UpdateBannerView, NotesPopoverClosesAndInstalls) {
    ShownBar shown(offer(UpdateBannerStage::notDownloaded, QStringLiteral("• Faster export")));
    QTest::mouseClick(shown.button("updateBannerWhatsNew"), Qt::LeftButton);
    ASSERT_TRUE(shown.view()->showNotes());
    auto* popover = shown.view()->popover();
    ASSERT_TRUE(waitUntil([&] { return popover->isVisible(); }));
    EXPECT_EQ(popover->width(), 380);
    EXPECT_EQ(popover->findChild<QLabel*>(QStringLiteral("updateBannerNotesTitle"))->text(),
              QStringLiteral("What’s New in Lumograph 2.1"));
    EXPECT_EQ(popover->findChild<QPushButton*>(QStringLiteral("updateBannerNotesOpen")), nullptr);
    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !shown.view()->showNotes(); }));
    EXPECT_TRUE(shown.answers.empty());

    ASSERT_TRUE(activate(shown.window.get()));
    QTest::keyClick(shown.window.get(), Qt::Key_N, UpdateBannerView::shortcutModifiers);
    ASSERT_TRUE(shown.view()->showNotes());
    QTest::keyClick(shown.view()->popover(), Qt::Key_Return);
    EXPECT_EQ(shown.answers, std::vector<UpdateBannerChoice>{UpdateBannerChoice::install});
}

// No notes text but an address: "What's New" opens the address, no popover.
TEST(UpdateBannerView, NotesAddressOpensInTheBrowser) {
    auto o = offer();
    o.notesURL = QUrl(QStringLiteral("https://example.com/notes/2.1"));
    ShownBar shown(o);
    QTest::mouseClick(shown.button("updateBannerWhatsNew"), Qt::LeftButton);
    EXPECT_FALSE(shown.view()->showNotes());
    EXPECT_EQ(shown.opened, std::vector<QUrl>{*o.notesURL});
}

// With notes and an https address the popover offers "Open Release Notes"; a plain http
// address is never offered.
TEST(UpdateBannerView, PopoverOpensOnlyHttpsNotes) {
    auto o = offer(UpdateBannerStage::notDownloaded, QStringLiteral("Notes"));
    o.notesURL = QUrl(QStringLiteral("https://example.com/notes"));
    ShownBar shown(o);
    shown.view()->showWhatsNew(o);
    auto* open = shown.view()->popover()->findChild<QPushButton*>(QStringLiteral("updateBannerNotesOpen"));
    ASSERT_NE(open, nullptr);
    open->click();
    EXPECT_EQ(shown.opened, std::vector<QUrl>{*o.notesURL});
    EXPECT_TRUE(shown.view()->showNotes());

    auto plain = o;
    plain.notesURL = QUrl(QStringLiteral("http://example.com/notes"));
    ShownBar other(plain);
    other.view()->showWhatsNew(plain);
    EXPECT_EQ(other.view()->popover()->findChild<QPushButton*>(QStringLiteral("updateBannerNotesOpen")),
              nullptr);

    auto noText = plain;
    noText.notes.clear();
    ShownBar none(noText);
    EXPECT_EQ(none.button("updateBannerWhatsNew"), nullptr);
}

// Long notes scroll inside 320 pixels; the popover stays 380 wide.
TEST(UpdateBannerView, LongNotesScroll) {
    QString notes;
    for (int i = 0; i < 80; ++i) notes += QStringLiteral("• Line %1 of the release notes\n").arg(i);
    ShownBar shown(offer(UpdateBannerStage::notDownloaded, notes));
    shown.view()->showWhatsNew(*shown.banner.offer());
    auto* popover = shown.view()->popover();
    ASSERT_TRUE(waitUntil([&] { return popover->isVisible(); }));
    EXPECT_EQ(popover->notesArea()->height(), 320);
    EXPECT_EQ(popover->width(), 380);
    EXPECT_GT(popover->notesArea()->widget()->height(), 320);
}

// A word longer than a line (30,000 characters, or a long address in a sentence) wraps
// inside itself: every line fits the notes' width and the text scrolls down to its end.
TEST(UpdateBannerView, UnbrokenNotesWrapAnywhere) {
    const QString address = QStringLiteral("https://example.org/") + QString(300, QLatin1Char('a'));
    const QString rows[] = {QString(30000, QLatin1Char('x')),
                            QStringLiteral("Read ") + address + QStringLiteral(" for the details.")};
    for (const QString& notes : rows) {
        ShownBar shown(offer(UpdateBannerStage::notDownloaded, notes));
        shown.view()->showWhatsNew(*shown.banner.offer());
        auto* popover = shown.view()->popover();
        ASSERT_TRUE(waitUntil([&] { return popover->isVisible(); }));
        EXPECT_EQ(popover->width(), 380);
        auto* text = popover->findChild<QTextEdit*>(QStringLiteral("updateBannerNotesText"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->toPlainText(), notes);
        const int width = popover->notesArea()->viewport()->width();
        EXPECT_LE(text->width(), width);
        // Laid out at its width, the text has several lines, none wider than the width,
        // and the widget is as tall as all of them.
        QTextDocument* document = text->document();
        int lines = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                EXPECT_LE(layout->lineAt(i).naturalTextWidth(), width + 0.5);
                ++lines;
            }
        }
        EXPECT_GT(lines, 1);
        EXPECT_GE(text->height(), qFloor(document->size().height()));
    }
    // 30,000 characters need far more than 320 pixels: the area scrolls.
    ShownBar shown(offer(UpdateBannerStage::notDownloaded, rows[0]));
    shown.view()->showWhatsNew(*shown.banner.offer());
    ASSERT_TRUE(waitUntil([&] { return shown.view()->popover()->isVisible(); }));
    auto* area = shown.view()->popover()->notesArea();
    EXPECT_EQ(area->height(), 320);
    EXPECT_GT(area->widget()->height(), 320);
    // The wheel over the text scrolls the notes.
    auto* text = area->findChild<QTextEdit*>(QStringLiteral("updateBannerNotesText"));
    lumograph::testing::turnWheel(*text->viewport(), -1);
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
}

// Narrower windows show shorter messages; the buttons keep their place at the right edge.
TEST(UpdateBannerView, MessageShortensWithTheWidth) {
    auto o = offer();
    o.appName = QStringLiteral("Lumograph Photo Reports");
    ShownBar shown(o, 1100);
    auto* message = shown.view()->message();
    ASSERT_TRUE(waitUntil([&] { return message->current() == 0; }));
    auto* install = shown.button("updateBannerInstall");
    auto rightGap = [&] { return shown.view()->width() - install->geometry().right(); };
    const int gap = rightGap();

    int lastVariant = 0;
    for (int width : {800, 700, 600, 520}) {
        shown.window->resize(width, 600);
        ASSERT_TRUE(waitUntil([&] { return shown.view()->width() == width; }));
        EXPECT_GE(message->current(), lastVariant) << width;
        lastVariant = message->current();
        EXPECT_EQ(rightGap(), gap) << width;
    }
    EXPECT_EQ(lastVariant, 2);
    EXPECT_EQ(message->accessibleName(), QStringLiteral("Version 2.1"));
}

}  // namespace
}  // namespace lumograph
