// The whole window with a stored report whose texts run to megabytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "lumograph_app.h"
#include "main_window.h"
#include "model_fixture.h"
#include "no_address_geocoder.h"
#include "photo_view.h"
#include "view_factory.h"

namespace lumograph::app {
namespace {

using namespace lumograph::app::testing;

// About a megabyte of words: one paragraph, or a line break after every few words.
std::string hugeText(bool lines) {
    std::string text;
    while (text.size() < (std::size_t{1} << 20)) {
        text += "Water stain under the sink, measured ";
        text += std::to_string(text.size());
        text += lines && text.size() % 7 == 0 ? "\n" : " ";
    }
    return text;
}

// Each view shows only as much of a stored text as it has room for: the window starts,
// shows the photo with its caption and inspector, the sidebar and the report card, and
// closes, instead of laying out megabytes on every resize and paint.
TEST(HugeTexts, TheWindowStartsShowsThePhotoAndCloses) {
    ModelFixture fixture(false);
    Report report = reportWithPhotos(2);
    report.settings.title = hugeText(false);
    report.photos[0].caption = hugeText(false);
    report.photos[0].note = hugeText(true);
    report.photos[0].stampOverride = hugeText(false);
    report.photos[1].caption = "Tiles";
    std::filesystem::create_directories(fixture.originals());
    for (const ReportPhoto& photo : report.photos) {
        ASSERT_TRUE(writePhoto(fixture.originals() / photo.file, {.width = 64, .height = 48}));
    }
    writeFile(fixture.path("Report/report.json"), json::toJson(report));

    ui::LumographApp::Options options;
    options.storageRoot = fixture.root();
    options.views = ui::makeViews();
    options.desktop = fixture.desktop;
    options.handleSignals = false;
    options.quit = [] {};
    options.startUpdates = [] {};
    options.checkForUpdates = [] {};
    options.geocoder = std::make_shared<app::testing::NoAddressGeocoder>();
    options.moreApps = sidelist::MoreAppsConfig::make(QStringLiteral("lumograph"), std::nullopt, true, std::nullopt, false);
    ui::LumographApp app(options);
    app.start({});
    QTRY_VERIFY_WITH_TIMEOUT(app.loaded(), 30000);
    AppModel& model = app.model();
    ASSERT_EQ(model.report(), report);

    auto* photoView = app.mainWindow().findChild<PhotoView*>();
    ASSERT_NE(photoView, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(photoView->isVisible() && !photoView->loader().image().isNull(), 30000);
    for (const QSize size : {QSize(1400, 900), QSize(1200, 760), QSize(1500, 1000)}) {
        app.mainWindow().resize(size);
        QApplication::processEvents();
    }
    // Another photo and back: the fields and the caption take the texts again.
    model.setFocusID(report.photos[1].id);
    QApplication::processEvents();
    model.setFocusID(report.photos[0].id);
    QApplication::processEvents();

    app.mainWindow().close();
    QApplication::processEvents();
    EXPECT_FALSE(app.mainWindow().isVisible());
    // Showing was all: the stored texts are as they were.
    EXPECT_EQ(model.report(), report);
}

}  // namespace
}  // namespace lumograph::app
