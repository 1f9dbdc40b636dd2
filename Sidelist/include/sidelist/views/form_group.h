#pragma once

#include <QWidget>

namespace sidelist {

// A grouped-form section: a rounded panel in the base colour holding rows, with a thin
// line between neighbouring rows, starting `separatorIndent` from the rows' left edge.
// Main thread.
class FormGroup : public QWidget {
public:
    explicit FormGroup(int separatorIndent = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int separatorIndent_;
};

}  // namespace sidelist
