#pragma once

#include <QWidget>

namespace sidelist {

// A grouped-form section: a rounded panel in the base colour holding rows, with a thin
// line between neighbouring rows. Main thread.
class FormGroup : public QWidget {
public:
    explicit FormGroup(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace sidelist
