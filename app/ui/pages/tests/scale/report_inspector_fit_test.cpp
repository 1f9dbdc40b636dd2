// The report inspector in its 330-point column on screens of scale 1, 1.5 and 2, whatever
// the company's logo, name and details and the report's texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <set>

#include "model_fixture.h"
#include "report_inspector.h"
#include "screen_of_scale.h"

namespace lumograph::app::testing {
namespace {

struct Fill {
    const char* name;
    int logoWidth = 0;  // 0: no logo
    int logoHeight = 0;
    bool longTexts = false;
    bool logoAtLaunch = false;
};

void PrintTo(const Fill& fill, std::ostream* out) { *out << fill.name; }

class InspectorFit : public ::testing::TestWithParam<std::tuple<double, Fill>> {};

// Every control stands whole inside the viewport, and moving the focus through all of them
// scrolls the panel only up and down.
TEST_P(InspectorFit, EveryControlStaysInsideTheColumn) {
    const auto& [ratio, fill] = GetParam();
    QScreen* screen = screenOfScale(ratio);
    ASSERT_NE(screen, nullptr);
    ModelFixture fixture;
    fixture.model->setReport(reportWithPhotos(3));
    if (fill.longTexts) {
        const std::string longText(120, 'W');
        fixture.model->editReport([&](Report& r) {
            r.settings.title = r.settings.client = r.settings.siteAddress = r.settings.preparedBy = longText;
            r.settings.captionTemplate = "{date} {time} {place} " + longText;
            r.settings.footerText = longText;
        });
        fixture.model->editCompany([&](CompanyProfile& c) {
            c.name = "Northwind Commercial Property Inspection and Restoration Services of the Greater Valley";
            c.details = "+1 (555) 010-0199 extension 4471, after hours +1 (555) 010-0100\n"
                        "inspections-and-restoration@northwind-commercial-property.example\n"
                        "https://www.northwind-commercial-property-inspection.example/reports\n"
                        "1200 Industrial Parkway, Building C, Suite 410, Springfield";
        });
    }
    const auto setLogo = [&] {
        const auto file = fixture.scratch / "logo.png";
        ASSERT_TRUE(writePhoto(file, {.width = fill.logoWidth, .height = fill.logoHeight, .suffix = ".png"}));
        ASSERT_TRUE(useLogoAndWait(*fixture.model, file));
        ASSERT_TRUE(fixture.model->logo());
    };
    // A logo stored before the launch is there when the panel is made.
    if (fill.logoWidth > 0 && fill.logoAtLaunch) setLogo();
    ReportInspector inspector(*fixture.model);
    inspector.move(screen->geometry().topLeft() + QPoint(40, 40));
    inspector.resize(330, 500);
    inspector.show();
    inspector.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
    // Else it comes while the panel is shown, as when the user chooses it.
    if (fill.logoWidth > 0 && !fill.logoAtLaunch) {
        setLogo();
        spin(50);
    }
    ASSERT_EQ(inspector.devicePixelRatioF(), ratio);
    ASSERT_TRUE(inspector.verticalScrollBar()->isVisible());  // the panel is taller than its view

    QWidget* viewport = inspector.viewport();
    EXPECT_LE(inspector.widget()->width(), viewport->width());
    EXPECT_EQ(inspector.horizontalScrollBar()->maximum(), 0);
    for (QWidget* w : inspector.widget()->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(&inspector)) continue;
        const QRect shown(w->mapTo(viewport, QPoint(0, 0)), w->size());
        EXPECT_GE(shown.left(), 0) << w->metaObject()->className() << " " << w->objectName().toStdString();
        EXPECT_LE(shown.right(), viewport->width() - 1)
            << w->metaObject()->className() << " " << w->objectName().toStdString();
        const int least = w->minimumWidth() > 0 ? w->minimumWidth() : w->minimumSizeHint().width();
        EXPECT_GE(w->width(), least)  // not squeezed
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }

    // Tab through the whole form and back to the title.
    QWidget* title = child<QWidget>(inspector, "title");
    title->setFocus();
    std::set<QString> reached;
    for (int step = 0; step < 200; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(inspector.horizontalScrollBar()->value(), 0) << focused->objectName().toStdString();
        reached.insert(focused->objectName());
        if (focused == title) break;
    }
    EXPECT_EQ(QApplication::focusWidget(), title);
    for (const char* name : {"footerText", "captionTemplateChoices", "chooseLogo", "paper", "dateStyle"}) {
        EXPECT_TRUE(reached.count(name)) << name;
    }
    if (fill.logoWidth > 0) {
        EXPECT_TRUE(reached.count("removeLogo"));
    }
}

const Fill fills[] = {
    {.name = "NoLogo"},
    {.name = "WideLogoLongTexts", .logoWidth = 900, .logoHeight = 100, .longTexts = true},
    {.name = "TallLogo", .logoWidth = 100, .logoHeight = 900},
    {.name = "WideLogoAtLaunch", .logoWidth = 900, .logoHeight = 100, .logoAtLaunch = true},
};

INSTANTIATE_TEST_SUITE_P(Scales, InspectorFit,
                         ::testing::Combine(::testing::Values(1.0, 1.5, 2.0), ::testing::ValuesIn(fills)),
                         [](const auto& info) {
                             return std::get<1>(info.param).name + std::string("At") +
                                    std::to_string(static_cast<int>(std::get<0>(info.param) * 10));
                         });

// The logo is drawn from as many pixels as the screen shows in its 90 by 32 points.
TEST(InspectorLogo, IsDrawnAtTheScreensPixelRatio) {
    ModelFixture fixture;
    const auto file = fixture.scratch / "logo.png";
    ASSERT_TRUE(writePhoto(file, {.width = 900, .height = 100, .suffix = ".png"}));
    ASSERT_TRUE(useLogoAndWait(*fixture.model, file));
    ReportInspector inspector(*fixture.model);
    inspector.resize(330, 500);
    for (const double ratio : {1.0, 2.0, 1.5, 1.0}) {
        SCOPED_TRACE(ratio);
        QScreen* screen = screenOfScale(ratio);
        ASSERT_NE(screen, nullptr);
        // Shown on the screen, or moved there while shown.
        if (inspector.isVisible()) {
            inspector.windowHandle()->setScreen(screen);
        } else {
            inspector.move(screen->geometry().topLeft() + QPoint(40, 40));
            inspector.show();
        }
        inspector.move(screen->geometry().topLeft() + QPoint(40, 40));
        ASSERT_TRUE(waitUntil([&] { return inspector.devicePixelRatioF() == ratio; }));
        QLabel* logo = child<QLabel>(inspector, "logoImage");
        ASSERT_TRUE(waitUntil([&] { return logo->pixmap().devicePixelRatio() == ratio; }));
        EXPECT_EQ(logo->pixmap().width(), std::lround(90 * ratio));
        EXPECT_EQ(logo->pixmap().height(), std::lround(90 * ratio * 67 / 600));  // the stored logo's shape
    }
}

}  // namespace
}  // namespace lumograph::app::testing
