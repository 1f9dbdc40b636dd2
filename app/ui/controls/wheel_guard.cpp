/*
 * Stops the wheel from changing a control by filtering its events before the control handles them;
 * guardAll applies this to a whole widget tree.
 */
#include "wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace lumograph::app::wheel_guard {

namespace {

// Lives as a child of the control it filters.
class Filter : public QObject {
public:
    Filter(QWidget& control, WhileFocused whileFocused) : QObject(&control), whileFocused_(whileFocused) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        // Focus is read at each wheel event, so a `turns` control starts and stops reacting as
        // focus moves.
        if (whileFocused_ == WhileFocused::turns && static_cast<QWidget*>(watched)->hasFocus()) return false;
        // Filtered but not accepted: Qt offers the wheel to the parent next.
        event->ignore();
        return true;
    }

private:
    WhileFocused whileFocused_;
};

}  // namespace

void guard(QWidget& control, WhileFocused whileFocused) {
    // StrongFocus accepts Tab and clicks but not the wheel, which could otherwise focus a `turns`
    // control and then change it.
    control.setFocusPolicy(Qt::StrongFocus);
    // A repeated call adds another filter, so an earlier `passes` still blocks after a later
    // `turns`.
    control.installEventFilter(new Filter(control, whileFocused));
}

void guardAll(QWidget& root) {
    // The search is recursive but skips `root` itself and controls added later.
    for (QWidget* control : root.findChildren<QWidget*>()) {
        const bool choosesValue = qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
                                  (qobject_cast<QAbstractSlider*>(control) && !qobject_cast<QScrollBar*>(control));
        if (choosesValue) guard(*control);
    }
}

}  // namespace lumograph::app::wheel_guard
