// Helpers for widget tests of the mouse wheel: turning it as the window system does, and
// checking that a scrolling panel's controls leave it to the panel.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>

#include <functional>
#include <vector>

namespace lumograph::testing {

// Turns the wheel over the middle of `widget` by `notches` (negative: towards the user,
// which scrolls down). The event is spontaneous, as one from the window system is: only
// those travel on to the parent when a widget leaves them.
inline void turnWheel(QWidget& widget, int notches) {
    const QPoint middle = widget.rect().center();
    QWidget* target = widget.childAt(middle);
    if (target == nullptr) target = &widget;
    const QPoint at = target->mapFrom(&widget, middle);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
}

// The drop-down lists, date and spin boxes and sliders inside `root`, scroll bars left out.
inline std::vector<QWidget*> valueControls(QWidget& root) {
    std::vector<QWidget*> controls;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
            (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w)))
            controls.push_back(w);
    }
    return controls;
}

// Turns the wheel over each value control of the shown, scrolling `panel` in turn, with
// the control brought into view, first without and then with the keyboard focus: the
// panel scrolls and `expectUnchanged` holds each time. Returns how many controls it tried.
inline int expectWheelScrollsPanelOverEachControl(QScrollArea& panel,
                                                  const std::function<void(QWidget&)>& expectUnchanged) {
    QScrollBar* bar = panel.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0) << "the panel must be taller than its view";
    const std::vector<QWidget*> controls = valueControls(panel);
    for (QWidget* control : controls) {
        for (bool focused : {false, true}) {
            SCOPED_TRACE(control->objectName().toStdString() + (focused ? " focused" : ""));
            if (focused) control->setFocus();
            panel.ensureWidgetVisible(control);
            const int before = bar->value();
            turnWheel(*control, before < bar->maximum() ? -1 : 1);
            EXPECT_NE(bar->value(), before);
            expectUnchanged(*control);
        }
    }
    return static_cast<int>(controls.size());
}

}  // namespace lumograph::testing
