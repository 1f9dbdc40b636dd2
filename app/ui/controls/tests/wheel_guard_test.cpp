#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include "qt/wheel_test_support.h"
#include "wheel_guard.h"

namespace lumograph::app::testing {
namespace {

using lumograph::testing::turnWheel;
using wheel_guard::WhileFocused;

// A panel shorter than its column of controls, each set to a middle value the wheel
// could move either way.
struct Panel {
    Panel() {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        combo = new QComboBox;
        combo->addItems({"A", "B", "C"});
        combo->setCurrentIndex(1);
        spin = new QSpinBox;
        spin->setValue(50);
        date = new QDateEdit(QDate(2026, 10, 14));
        slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        for (QWidget* w : {static_cast<QWidget*>(combo), static_cast<QWidget*>(spin), static_cast<QWidget*>(date),
                           static_cast<QWidget*>(slider)}) {
            column->addWidget(w);
            column->addSpacing(300);
        }
        scroll.setWidget(body);
        scroll.setWidgetResizable(true);
        scroll.resize(200, 200);
        scroll.show();
        scroll.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&scroll));
    }
    QString values() const {
        return QStringLiteral("%1 %2 %3 %4").arg(combo->currentIndex()).arg(spin->value()).arg(date->date().toString(Qt::ISODate)).arg(slider->value());
    }

    QScrollArea scroll;
    QComboBox* combo = nullptr;
    QSpinBox* spin = nullptr;
    QDateEdit* date = nullptr;
    QSlider* slider = nullptr;
};

// A guarded control keeps its value and the panel scrolls instead, focused or not, except
// a control that turns while focused.
TEST(WheelGuard, TheWheelScrollsThePanelInsteadOfChangingTheControl) {
    struct Row {
        const char* what;
        WhileFocused whileFocused;
        bool focused;
        bool changes;
    };
    const Row rows[] = {
        {"not focused", WhileFocused::passes, false, false},
        {"focused", WhileFocused::passes, true, false},
        {"turns, not focused", WhileFocused::turns, false, false},
        {"turns, focused", WhileFocused::turns, true, true},
    };
    for (const Row& row : rows) {
        Panel panel;
        for (QWidget* control : lumograph::testing::valueControls(panel.scroll)) {
            wheel_guard::guard(*control, row.whileFocused);
            SCOPED_TRACE(std::string(row.what) + " " + control->metaObject()->className());
            EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus);
            panel.scroll.ensureWidgetVisible(control);
            // The window gave the first control the focus when it opened.
            if (row.focused) {
                control->setFocus();
            } else {
                control->clearFocus();
            }
            const QString values = panel.values();
            const int scrolled = panel.scroll.verticalScrollBar()->value();
            turnWheel(*control, -1);
            EXPECT_EQ(panel.values() != values, row.changes);
            EXPECT_EQ(panel.scroll.verticalScrollBar()->value() != scrolled, !row.changes);
            // The wheel gave no control the focus.
            if (!row.focused) {
                EXPECT_FALSE(control->hasFocus());
            }
        }
    }
}

// Unguarded, the wheel changes each control: what the guard is for.
TEST(WheelGuard, UnguardedControlsTakeTheWheel) {
    Panel panel;
    for (QWidget* control : lumograph::testing::valueControls(panel.scroll)) {
        SCOPED_TRACE(control->metaObject()->className());
        panel.scroll.ensureWidgetVisible(control);
        const QString values = panel.values();
        turnWheel(*control, -1);
        EXPECT_NE(panel.values(), values);
    }
}

// Every value control inside is guarded; the panel's own scroll bars are not.
TEST(WheelGuard, GuardAllLeavesScrollBars) {
    Panel panel;
    wheel_guard::guardAll(panel.scroll);
    for (QWidget* control : lumograph::testing::valueControls(panel.scroll)) {
        SCOPED_TRACE(control->metaObject()->className());
        panel.scroll.ensureWidgetVisible(control);
        const QString values = panel.values();
        turnWheel(*control, -1);
        EXPECT_EQ(panel.values(), values);
    }
    QScrollBar* bar = panel.scroll.verticalScrollBar();
    bar->setValue(0);
    turnWheel(*bar, -1);
    EXPECT_GT(bar->value(), 0);
}

}  // namespace
}  // namespace lumograph::app::testing
