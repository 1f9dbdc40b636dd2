#pragma once

#include <QPlainTextEdit>

namespace lumograph::app {

// A text field that grows with its text, from `minimumLines` to `maximumLines` lines
// (wrapped lines count), and scrolls beyond. Return either inserts a line break or, as in
// a one-line field, only commits: the text is already written on every keystroke, so the
// field keeps the focus and what is typed next goes on in it. Tab moves on to the next
// control.
//
// A text far longer than the field can show is laid out only in part while the field is
// not being edited: the start that fills the field (and some more to scroll to), then
// "…". Laying out a paragraph costs as much as the whole paragraph, so a text of
// megabytes would otherwise be laid out again on every change of width. The whole text
// is put in when the field takes the focus or is typed or dropped into, and is what
// every edit starts from.
//
// Threads: main thread only.
class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    enum class Return { lineBreak, commits };

    GrowingTextEdit(int minimumLines, int maximumLines, Return onReturn, QWidget* parent = nullptr);

    // Shows the text; when it differs from what is shown, keeps the cursor where it was (as
    // far as the new text reaches). Emits no textChanged().
    void showText(const QString& text);
    // Whether only the start of the text is in the field now.
    bool showsStart() const { return cut_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void fitHeight();
    int heightFor(int lines) const;
    void replaceText(const QString& text);
    void showWhole();

    // The whole text while only its start is in the field.
    QString whole_;
    bool cut_ = false;

    int minimumLines_;
    int maximumLines_;
    Return onReturn_;
};

}  // namespace lumograph::app
