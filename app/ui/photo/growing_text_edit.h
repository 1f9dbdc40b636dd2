#pragma once

#include <QPlainTextEdit>

namespace lumograph::app {

// A text field that grows with its text, from `minimumLines` to `maximumLines` lines
// (wrapped lines count), and scrolls beyond. Return either inserts a line break or, as in
// a one-line field, only commits: the text is already written on every keystroke, so the
// field keeps the focus and what is typed next goes on in it. Tab moves on to the next
// control.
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    int heightFor(int lines) const;

    int minimumLines_;
    int maximumLines_;
    Return onReturn_;
};

}  // namespace lumograph::app
