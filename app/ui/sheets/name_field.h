#pragma once

#include <QLineEdit>

namespace lumograph::app {

// A text field whose Return belongs to it: it emits submitted() and goes no further, so
// the dialog it sits in does not also press its default button. Escape still reaches the
// dialog.
//
// Threads: main thread only.
class NameField : public QLineEdit {
    Q_OBJECT

public:
    explicit NameField(QWidget* parent = nullptr);

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace lumograph::app
