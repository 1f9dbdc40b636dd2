/*
 * Fits the field's height to its laid-out lines and swaps between the start of a long text and the
 * whole of it. showText() decides which of the two goes in and replaceText() puts it there;
 * showWhole() brings the full text back before focus, keys, input methods or pasted data reach the
 * base class. A change of text or width ends in fitHeight(), which sets the height.
 */
#include "growing_text_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "shown_text.h"

namespace lumograph::app {

GrowingTextEdit::GrowingTextEdit(int minimumLines, int maximumLines, Return onReturn, QWidget* parent)
    : QPlainTextEdit(parent),
      minimumLines_(std::max(1, minimumLines)),
      maximumLines_(std::max(minimumLines_, maximumLines)),
      onReturn_(onReturn) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::fitHeight);
    fitHeight();
}

void GrowingTextEdit::showText(const QString& text) {
    QString shown = text;
    if (!hasFocus()) {
        const int width = viewport()->width() - static_cast<int>(std::ceil(2 * document()->documentMargin()));
        shown = ShownText::forWrapping(text, fontMetrics(), width, maximumLines_ * fontMetrics().lineSpacing());
    }
    cut_ = shown.size() != text.size();
    // whole_ holds a text only while cut_ is set; otherwise the document has the only copy.
    whole_ = cut_ ? text : QString();
    if (toPlainText() != shown) replaceText(shown);
}

void GrowingTextEdit::replaceText(const QString& text) {
    // The blocker also silences the constructor's connection to fitHeight(), hence the direct call
    // at the end.
    const QSignalBlocker blocker(this);
    const int position = textCursor().position();
    setPlainText(text);
    QTextCursor cursor = textCursor();
    // characterCount() includes the final paragraph mark, so the last valid position is one less:
    // position 10 in "abc" (count 4) becomes 3.
    cursor.setPosition(std::min(position, static_cast<int>(document()->characterCount()) - 1));
    setTextCursor(cursor);
    fitHeight();
}

void GrowingTextEdit::showWhole() {
    if (!cut_) return;
    // Cleared before the text goes in: fitting the height can resize the viewport, and with cut_
    // still set resizeEvent() would show whole_, which is empty by then.
    cut_ = false;
    replaceText(std::exchange(whole_, QString()));
}

bool GrowingTextEdit::event(QEvent* event) {
    // Typing into a field that has not taken the focus still edits the whole text.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod) showWhole();
    return QPlainTextEdit::event(event);
}

void GrowingTextEdit::focusInEvent(QFocusEvent* event) {
    showWhole();
    QPlainTextEdit::focusInEvent(event);
}

void GrowingTextEdit::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    // While cut_ is set the document has only the start, which would overwrite whole_.
    if (!cut_) showText(toPlainText());
}

void GrowingTextEdit::insertFromMimeData(const QMimeData* source) {
    showWhole();
    QPlainTextEdit::insertFromMimeData(source);
}

int GrowingTextEdit::heightFor(int lines) const {
    const QMargins margins = contentsMargins();
    const int inner = static_cast<int>(std::ceil(2 * document()->documentMargin()));
    return lines * fontMetrics().lineSpacing() + inner + 2 * frameWidth() + margins.top() + margins.bottom();
}

QSize GrowingTextEdit::sizeHint() const {
    return {QPlainTextEdit::sizeHint().width(), height()};
}

QSize GrowingTextEdit::minimumSizeHint() const {
    return {QPlainTextEdit::minimumSizeHint().width(), heightFor(minimumLines_)};
}

void GrowingTextEdit::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && onReturn_ == Return::commits) {
        // Accepting the key keeps it from travelling on to the parent widgets.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void GrowingTextEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // Another width shows another amount of a long text.
    if (cut_ && event->size().width() != event->oldSize().width()) showText(whole_);
    fitHeight();
}

void GrowingTextEdit::fitHeight() {
    // Counts the lines as laid out at the present width.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        // A block without a layout yet counts as one line.
        lines += layout != nullptr && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    // The scroll bar only when the text is longer than the field grows.
    setVerticalScrollBarPolicy(lines > maximumLines_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // With limits 1 and 3, five lines give the height of three and the scroll bar.
    const int wanted = heightFor(std::clamp(lines, minimumLines_, maximumLines_));
    // setFixedHeight() leads back here through resizeEvent(); the second pass finds the height
    // right and stops.
    if (wanted != height() || minimumHeight() != wanted) {
        setFixedHeight(wanted);
        updateGeometry();
    }
}

}  // namespace lumograph::app
