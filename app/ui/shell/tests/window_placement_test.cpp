// The main window's opening size, minimum and fit, on screens of every common size.
#include <gtest/gtest.h>

#include <cstdlib>

#include "window_placement.h"

namespace lumograph::ui {
namespace {

using namespace WindowPlacement;

const QMargins titleBar{1, 30, 1, 1};

// The window opens at 1360 x 860 where that fits, else reduced to the screen's free area
// with its frame; it never goes below 1100 x 680 unless the screen itself is smaller.
TEST(WindowPlacement, OpeningGeometryFitsTheFreeArea) {
    struct Case {
        const char* screen;
        QRect available;
        QSize size;
    };
    const Case cases[] = {
        {"1920 x 1080 with a bottom panel", {0, 0, 1920, 1040}, {1360, 860}},
        {"1366 x 768 with a bottom panel", {0, 0, 1366, 728}, {1350, 680}},
        {"1366 x 768 with a top bar and a dock", {64, 32, 1302, 736}, {1286, 688}},
        {"2560 x 1600 at scale 2 with a panel", {0, 0, 1280, 776}, {1264, 728}},
        {"a second screen to the left", {-1440, 0, 1440, 900}, {1360, 852}},
        {"1024 x 600, smaller than the minimum", {0, 0, 1024, 576}, {1008, 528}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const QMargins f = frame(titleBar);
        const QRect opened = openingGeometry(c.available, f);
        EXPECT_EQ(opened.size(), c.size);
        EXPECT_TRUE(c.available.contains(opened.marginsAdded(f)));
        EXPECT_TRUE(fits(opened, f, {QRect(5000, 0, 800, 600), c.available}));
        // Centred in the free area.
        EXPECT_LE(std::abs(opened.marginsAdded(f).center().x() - c.available.center().x()), 1);
        const QSize smallest = minimumSize(c.available, f);
        EXPECT_TRUE(c.available.size().expandedTo(smallest.grownBy(f)) == c.available.size());
        if (c.available.height() >= 768 - 40) {
            EXPECT_EQ(smallest, QSize(1100, 680));
        }
    }
}

// A frame the window manager has drawn counts where it is larger than the one reckoned
// with; a smaller one (or none yet) does not shrink the reckoning.
TEST(WindowPlacement, TheFrameIsNeverReckonedSmaller) {
    EXPECT_EQ(frame({}), likelyFrame);
    EXPECT_EQ(frame({2, 2, 2, 2}), likelyFrame);
    EXPECT_EQ(frame({12, 48, 2, 12}), QMargins(12, 48, 8, 12));
}

// A kept geometry fits only when it lies wholly on one screen's free area, frame included.
TEST(WindowPlacement, FitsOnlyWhollyOnOneScreen) {
    const QList<QRect> screens{{0, 0, 1366, 728}, {1366, 0, 1920, 1040}};
    EXPECT_TRUE(fits({100, 100, 1100, 600}, titleBar, screens));
    EXPECT_TRUE(fits({1500, 100, 1360, 860}, titleBar, screens));
    EXPECT_FALSE(fits({1000, 100, 1360, 860}, titleBar, screens));  // across both
    EXPECT_FALSE(fits({0, 0, 1100, 600}, titleBar, screens));       // title bar above the top
    EXPECT_FALSE(fits({100, 100, 1360, 860}, titleBar, screens.mid(0, 1)));
}

// A window opened over the main window (Settings) is centred on it, and kept wholly on the
// screen's free area, its title bar first, when the main window is near an edge.
TEST(WindowPlacement, OverCentresOnTheOwnerWithinTheFreeArea) {
    struct Case {
        const char* where;
        QRect owner;  // framed
        QRect available;
        QRect expected;
    };
    const QSize size{560, 460};
    const Case cases[] = {
        {"in the middle", {100, 50, 1362, 891}, {0, 0, 1920, 1040}, {501, 280, 560, 460}},
        {"past the right edge", {1500, 100, 1362, 891}, {0, 0, 1920, 1040}, {1359, 330, 560, 460}},
        {"above the top of a second screen", {-1200, -300, 1000, 500}, {-1440, 0, 1440, 900}, {-979, 30, 560, 460}},
        {"on a screen smaller than the window", {0, 0, 500, 400}, {0, 0, 400, 300}, {1, 30, 560, 460}},
    };
    for (const Case& c : cases) EXPECT_EQ(over(c.owner, size, titleBar, c.available), c.expected) << c.where;
}

}  // namespace
}  // namespace lumograph::ui
