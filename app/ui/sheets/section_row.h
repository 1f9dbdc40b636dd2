#pragma once

#include <QWidget>

#include "app_model.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace lumograph::app {

// One row of the sections sheet: a drag handle; the section's name, edited in place and
// written to the model on every keystroke; its photo count; and its delete button, enabled
// while the report has more than one section. It follows the model itself, keeping the
// cursor of a name being typed. Presses on the handle, the count or between the controls
// reach the list beneath, so the row is dragged from there.
//
// Threads: main thread only.
class SectionRow : public QWidget {
    Q_OBJECT

public:
    SectionRow(AppModel& model, const Uuid& sectionID, QWidget* parent = nullptr);

    const Uuid& sectionID() const { return sectionID_; }

    // "3 photos" (the noun stays plural).
    static QString countText(std::size_t count);

private:
    void follow();

    AppModel& model_;
    Uuid sectionID_;
    QLineEdit* name_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* delete_ = nullptr;
};

}  // namespace lumograph::app
