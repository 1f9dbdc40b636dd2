#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <mutex>
#include <condition_variable>
#include <stop_token>
#include <vector>

#include "caption_preview.h"
#include "held_decode_budget.h"
#include "model_fixture.h"
#include "photo_box.h"
#include "photo_view.h"
#include "support/photo_fixtures.h"
#include "support/test_images.h"

namespace lumograph::app::testing {
namespace {

// Kitchen: photos 1 to 4, with 2 and 3 a before/after pair; Hall: photo 5.
Report kitchenReport() {
    Report report = Report::make({}, {testSection(1000, "Kitchen"), testSection(1001, "Hall")});
    for (int i = 1; i <= 4; ++i) report.photos.push_back(testPhoto(i, 1000));
    report.photos.push_back(testPhoto(5, 1001));
    report.pairs.push_back({testID(2), testID(3)});
    report.settings.captionTemplate = "{section}";
    return report;
}

// A decoder that answers each file with a picture whose width tells which file it was
// (photo-N.jpg: N pixels wide), and holds back any file named in `held` until released, as
// the decode budget holds a decode back; a decode stopped meanwhile gives up, as a real one
// does.
struct FakeDecoder {
    struct State {
        std::mutex mutex;
        std::condition_variable_any released;
        std::set<std::string> held;
        std::atomic<int> calls{0};
        std::atomic<int> lastPixels{0};  // the long side the newest decode was asked for
        std::vector<int> finished;       // the long sides of the decodes that were not stopped
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    LargeImageLoader::Decoder decoder() const {
        return [state = state](const std::filesystem::path& file, int pixels, std::stop_token stop) {
            state->lastPixels = pixels;
            ++state->calls;
            const std::string name = file.filename().string();
            {
                std::unique_lock lock(state->mutex);
                if (!state->released.wait(lock, stop, [&] { return state->held.count(name) == 0; })) return QImage();
                state->finished.push_back(pixels);
            }
            const int n = std::stoi(name.substr(6));
            QImage image(n, 10, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
            return image;
        };
    }
    std::vector<int> finished() const {
        std::lock_guard lock(state->mutex);
        return state->finished;
    }
    void hold(const std::string& name) {
        std::lock_guard lock(state->mutex);
        state->held.insert(name);
    }
    void release() {
        {
            std::lock_guard lock(state->mutex);
            state->held.clear();
        }
        state->released.notify_all();
    }
};

struct PhotoViewTest : ::testing::Test {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    FakeDecoder decoder;

    void SetUp() override { model.setReport(kitchenReport()); }
    void TearDown() override { decoder.release(); }

    // The width of the large picture shown tells its photo.
    static int largeOf(const PhotoView& view) { return view.loader().image().isNull() ? 0 : view.loader().image().width(); }
};

TEST_F(PhotoViewTest, TitleNumbersItemsAndTellsThePairSide) {
    struct Row {
        int photo;
        const char* title;
    };
    const Row rows[] = {
        {1, "Kitchen \u00B7 No. 1 of 4"},
        {2, "Kitchen \u00B7 No. 2 of 4 (before)"},
        {3, "Kitchen \u00B7 No. 2 of 4 (after)"},  // the pair's number, from its before photo
        {5, "Hall \u00B7 No. 4 of 4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.photo);
        EXPECT_EQ(PhotoView::title(model, *model.report().photo(testID(row.photo))), QString::fromUtf8(row.title));
    }
    // A photo the layout does not number and whose section is missing.
    ReportPhoto stray = testPhoto(9, 1999);
    EXPECT_EQ(PhotoView::title(model, stray), QString::fromUtf8(" \u00B7 "));
}

TEST_F(PhotoViewTest, AccessibilityTextNamesCaptionOrNoCaption) {
    ReportPhoto photo = *model.report().photo(testID(1));
    EXPECT_EQ(PhotoView::accessibilityText(model, photo), QString("Photo, no caption. Kitchen"));
    model.setCaption(photo.id, " Crack ");
    photo = *model.report().photo(testID(1));
    EXPECT_EQ(PhotoView::accessibilityText(model, photo), QString("Photo,  Crack . Kitchen"));  // as stored, not trimmed
}

TEST_F(PhotoViewTest, CaptionPreviewLinesAsPrinted) {
    model.editReport([](Report& r) {
        r.photos[0].caption = "  Water stain under the sink ";
        r.photos[0].note = "Dried since";
        r.photos[1].caption = "";
        r.photos[2].caption = "Tiles";
        r.photos[1].note = "one";
        r.photos[2].note = "two";
        r.settings.showNotes = true;
        r.settings.numberPhotos = true;
    });
    using Lines = CaptionPreview::Lines;
    EXPECT_EQ(CaptionPreview::lines(model, *model.report().photo(testID(1))),
              (Lines{"1.  Water stain under the sink", "Kitchen", "Dried since",
                     "Caption as printed: Water stain under the sink. Kitchen. Dried since"}));
    // Both photos of a pair show the pair's caption and number.
    const Lines pair{"2.  Tiles", "Before: Kitchen   After: Kitchen", "one two",
                     "Caption as printed: Tiles. Before: Kitchen   After: Kitchen. one two"};
    EXPECT_EQ(CaptionPreview::lines(model, *model.report().photo(testID(2))), pair);
    EXPECT_EQ(CaptionPreview::lines(model, *model.report().photo(testID(3))), pair);
    // Without a caption the date-and-place line is the headline; numbering and notes off.
    model.editReport([](Report& r) {
        r.settings.showNotes = false;
        r.settings.numberPhotos = false;
        r.photos[3].note = "hidden";
    });
    EXPECT_EQ(CaptionPreview::lines(model, *model.report().photo(testID(4))),
              (Lines{"Kitchen", "", "", "Caption as printed: Kitchen. . hidden"}));
    // The toolbar title keeps its number when the captions have none.
    EXPECT_EQ(PhotoView::title(model, *model.report().photo(testID(4))), QString::fromUtf8("Kitchen \u00B7 No. 3 of 4"));
}

// The view shows the focused photo, its large picture once decoded, and follows the focus
// and rotation; rotating keeps the picture without a new decode.
TEST_F(PhotoViewTest, FollowsFocusAndRotation) {
    model.focus(testID(1));
    PhotoView view(model, nullptr, decoder.decoder());
    view.resize(1064, 1010);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return largeOf(view) == 1; }));
    EXPECT_EQ(view.picture().width(), 1);
    auto* title = view.findChild<QLabel*>("photoTitle");
    EXPECT_EQ(title->text(), QString::fromUtf8("Kitchen \u00B7 No. 1 of 4"));
    auto* box = view.findChild<PhotoBox*>("photoBox");
    EXPECT_EQ(box->quarterTurns(), 0);
    const PhotoFitting::Fit upright = view.fit();
    EXPECT_FALSE(upright.onSide);
    EXPECT_GT(upright.width, upright.height);

    QTest::mouseClick(view.findChild<QToolButton*>("rotateRight"), Qt::LeftButton);
    EXPECT_EQ(model.report().photo(testID(1))->quarterTurns, 1);
    EXPECT_EQ(box->quarterTurns(), 1);
    EXPECT_TRUE(view.fit().onSide);
    EXPECT_DOUBLE_EQ(view.fit().width / view.fit().height, 3.0 / 4.0);
    EXPECT_EQ(largeOf(view), 1);  // the same picture, turned
    QTest::mouseClick(view.findChild<QToolButton*>("rotateLeft"), Qt::LeftButton);
    QTest::mouseClick(view.findChild<QToolButton*>("rotateLeft"), Qt::LeftButton);
    EXPECT_EQ(model.report().photo(testID(1))->quarterTurns, 3);
    EXPECT_EQ(decoder.state->calls.load(), 1);

    QTest::mouseClick(view.findChild<QToolButton*>("nextPhoto"), Qt::LeftButton);
    EXPECT_EQ(model.focusID(), testID(2));
    EXPECT_EQ(view.photo()->id, testID(2));
    EXPECT_EQ(title->text(), QString::fromUtf8("Kitchen \u00B7 No. 2 of 4 (before)"));
    ASSERT_TRUE(waitUntil([&] { return largeOf(view) == 2; }));
    EXPECT_EQ(box->quarterTurns(), 0);

    // A caption typed elsewhere shows at once.
    model.setCaption(testID(2), "Tiles");
    EXPECT_EQ(view.findChild<QLabel*>("captionHeadline")->text(), QString("2.  Tiles"));
}

TEST_F(PhotoViewTest, PreviousAndNextStopAtTheEnds) {
    model.focus(testID(1));
    PhotoView view(model, nullptr, decoder.decoder());
    view.show();
    QTest::mouseClick(view.findChild<QToolButton*>("previousPhoto"), Qt::LeftButton);
    EXPECT_EQ(model.focusID(), testID(1));
    model.focus(testID(5));
    QTest::mouseClick(view.findChild<QToolButton*>("nextPhoto"), Qt::LeftButton);
    EXPECT_EQ(model.focusID(), testID(5));
    EXPECT_EQ(model.selection(), PhotoIDs{testID(5)});
}

// The large picture is asked at the size the view shows it (either way turned), in steps;
// a larger window asks again, keeping the picture shown meanwhile, a smaller one does not.
TEST_F(PhotoViewTest, AsksForTheSizeItShows) {
    model.focus(testID(1));
    PhotoView view(model, nullptr, decoder.decoder());
    view.resize(700, 600);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return largeOf(view) == 1; }));
    const int asked = decoder.state->lastPixels;
    const PhotoFitting::Fit fit = view.fit();
    const double shown = std::max(fit.width, fit.height) * view.devicePixelRatioF();
    EXPECT_GE(asked, shown);
    EXPECT_LT(asked, shown + 256);
    EXPECT_LT(asked, LargeImageLoader::maxPixel);
    EXPECT_EQ(asked % 256, 0);

    decoder.hold("photo-1.jpg");
    view.resize(3000, 2800);
    ASSERT_TRUE(waitUntil([&] { return decoder.state->calls.load() == 2; }));
    EXPECT_EQ(decoder.state->lastPixels.load(), LargeImageLoader::maxPixel);
    EXPECT_EQ(largeOf(view), 1);  // the smaller picture stays until the larger one comes
    decoder.release();
    ASSERT_TRUE(waitUntil([&] { return !view.loader().loading(); }));

    view.resize(600, 500);
    spin(50);
    EXPECT_EQ(decoder.state->calls.load(), 2);
    EXPECT_EQ(largeOf(view), 1);
}

// Growing the view step by step while the decodes wait for their turn decodes the photo
// once, at the size it ends at: each newer size drops the one asked before.
TEST_F(PhotoViewTest, GrowingInStepsDecodesOnceAtTheLastSize) {
    model.focus(testID(1));
    decoder.hold("photo-1.jpg");
    PhotoView view(model, nullptr, decoder.decoder());
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return decoder.state->calls.load() == 1; }));
    int asked = decoder.state->lastPixels;
    for (int width = 800; width <= 2000; width += 400) {
        view.resize(width, width * 3 / 4);
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] { return view.loader().pixels() == decoder.state->lastPixels.load(); }));
        EXPECT_GT(view.loader().pixels(), asked);
        asked = view.loader().pixels();
    }
    decoder.release();
    ASSERT_TRUE(waitUntil([&] { return largeOf(view) == 1; }));
    spin(100);
    EXPECT_EQ(decoder.finished(), std::vector<int>{asked});
    EXPECT_EQ(view.loader().pixels(), asked);
}

// The stand-in of a photo whose kept thumbnail must be made again from its copy (here a
// progressive JPEG, decoded whole) is made off the main thread: while the decode budget is
// held elsewhere the view shows at once without it, and it comes once the budget is free.
TEST_F(PhotoViewTest, AStandInMadeAgainFromItsCopyNeverWaitsOnTheMainThread) {
    const std::filesystem::path copy = fixture.scratch / "copies" / "photo-1.jpg";
    std::filesystem::create_directories(copy.parent_path());
    writeFile(copy, *encodedImage(".jpg[interlace]", 800, 600));
    model.applyThumbs({{testID(1), StoredImage::kept(copy, 400, 300)}});
    decoder.hold("photo-1.jpg");  // the large picture stays away
    model.focus(testID(1));
    HeldDecodeBudget held;

    PhotoView view(model, nullptr, decoder.decoder());
    view.resize(800, 700);
    view.show();
    spin(50);
    EXPECT_FALSE(held.timedOut());
    EXPECT_TRUE(view.picture().isNull());
    held.letGo();
    ASSERT_TRUE(waitUntil([&] { return !view.picture().isNull(); }));
    EXPECT_EQ(view.picture().size(), QSize(400, 300));
}

// A decode that ends after the focus moved on never replaces the newer photo's picture.
TEST_F(PhotoViewTest, StaleDecodeNeverOverwritesNewerPhoto) {
    decoder.hold("photo-1.jpg");
    model.focus(testID(1));
    PhotoView view(model, nullptr, decoder.decoder());
    view.show();
    ASSERT_TRUE(waitUntil([&] { return decoder.state->calls.load() == 1; }));
    model.focus(testID(4));
    ASSERT_TRUE(waitUntil([&] { return largeOf(view) == 4; }));
    decoder.release();
    ASSERT_TRUE(waitUntil([&] { return decoder.state->calls.load() == 2; }));
    spin(100);
    EXPECT_EQ(largeOf(view), 4);
    EXPECT_EQ(view.picture().width(), 4);
    EXPECT_EQ(view.loader().photoID(), testID(4));
}

// Hiding the view drops its decode; the thumbnail stands in until a large picture comes.
TEST_F(PhotoViewTest, ThumbnailStandsInAndHidingDropsTheDecode) {
    decoder.hold("photo-1.jpg");
    model.focus(testID(1));
    PhotoView view(model, nullptr, decoder.decoder());
    view.resize(800, 700);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return decoder.state->calls.load() == 1; }));
    EXPECT_TRUE(view.picture().isNull());  // the placeholder
    EXPECT_TRUE(view.findChild<QWidget*>("photoLoading")->isVisible());
    model.applyThumbs({{testID(1), StoredImage::make(*Bitmap::make(7, 5))}});
    EXPECT_EQ(view.picture().size(), QSize(7, 5));  // the thumbnail, as soon as it is loaded
    EXPECT_FALSE(view.findChild<QWidget*>("photoLoading")->isVisible());
    view.hide();
    EXPECT_FALSE(view.loader().loading());
    decoder.release();
    spin(100);
    EXPECT_TRUE(view.loader().image().isNull());
    view.show();  // shown again: a new decode
    ASSERT_TRUE(waitUntil([&] { return largeOf(view) == 1; }));
}

// The real decoder reads the stored copy with its orientation applied; a copy that cannot
// be read leaves the thumbnail (here none: the placeholder) and reports nothing.
TEST_F(PhotoViewTest, DecodesTheStoredCopy) {
    PhotoFixture turned;
    turned.width = 80;
    turned.height = 60;
    turned.orientation = 6;  // on its side: shown 60 x 80
    std::filesystem::create_directories(fixture.originals());
    ASSERT_TRUE(writePhoto(fixture.originals() / "photo-1.jpg", turned));
    model.focus(testID(1));
    PhotoView view(model);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return !view.loader().image().isNull(); }));
    EXPECT_EQ(view.picture().size(), QSize(60, 80));
    model.focus(testID(2));  // no stored copy
    ASSERT_TRUE(waitUntil([&] { return !view.loader().loading(); }));
    EXPECT_TRUE(view.picture().isNull());
    EXPECT_TRUE(model.error() == std::nullopt);
}

// A photo whose picture cannot be drawn (here its copy is gone) says why in place of the
// busy bar, rather than waiting for a picture that never comes.
TEST_F(PhotoViewTest, UnreadablePhotoSaysWhy) {
    model.focus(testID(1));
    PhotoView view(model);
    view.resize(800, 600);
    view.show();
    auto* busy = view.findChild<QWidget*>("photoLoading");
    auto* reason = view.findChild<QLabel*>("photoUnreadable");
    ASSERT_NE(busy, nullptr);
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_FALSE(reason->isVisible());
    model.loadThumbnails(model.report().photos);
    ASSERT_TRUE(waitUntil([&] { return model.unreadableReason(testID(1)).has_value(); }));
    EXPECT_FALSE(busy->isVisible());
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->text(), QString("This photo's copy is missing from Lumograph's storage folder."));
    EXPECT_EQ(reason->textFormat(), Qt::PlainText);
}

// Without a focused photo the view shows nothing and decodes nothing.
TEST_F(PhotoViewTest, NoFocusedPhotoShowsNothing) {
    PhotoView view(model, nullptr, decoder.decoder());
    view.show();
    spin(50);
    EXPECT_FALSE(view.photo().has_value());
    EXPECT_EQ(decoder.state->calls.load(), 0);
    EXPECT_FALSE(view.findChild<PhotoBox*>("photoBox")->isVisible());
}

// The help texts name the menu commands' shortcuts as this desktop writes them.
TEST_F(PhotoViewTest, HelpTextsNameShortcuts) {
    PhotoView view(model, nullptr, decoder.decoder());
    const std::pair<const char*, const char*> rows[] = {
        {"rotateLeft", "Rotate left (Ctrl+Shift+R)"},
        {"rotateRight", "Rotate right (Ctrl+R)"},
        {"previousPhoto", "Previous photo (Ctrl+Up)"},
        {"nextPhoto", "Next photo (Ctrl+Down)"},
    };
    for (const auto& [name, help] : rows) EXPECT_EQ(view.findChild<QToolButton*>(name)->toolTip(), QString(help));
}

}  // namespace
}  // namespace lumograph::app::testing
