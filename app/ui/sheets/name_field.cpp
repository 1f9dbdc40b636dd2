/*
 * Turns Return and the keypad's Enter into submitted() and leaves other keys to the line edit's
 * own handling.
 */
#include "name_field.h"

#include <QKeyEvent>

namespace lumograph::app {

NameField::NameField(QWidget* parent) : QLineEdit(parent) {}

void NameField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Q_EMIT submitted();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace lumograph::app
