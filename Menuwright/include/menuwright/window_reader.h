// Tells a callback which window a widget ends up in.
//
// A WindowReader is an empty, zero-sized child widget placed inside a view. It reports
// its window (the top-level widget above it) when it joins one: when it is given a
// parent, and when it is shown in a window other than the one it reported last. Leaving
// a window reports nothing. update() replaces the callback and reports the current
// window at once.
//
// Threads: main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace menuwright {

class WindowReader : public QWidget {
    Q_OBJECT

public:
    using Found = std::function<void(QWidget* window)>;

    explicit WindowReader(Found found, QWidget* parent = nullptr);

    // Replaces the callback; when the reader is in a window, the new one receives it.
    void update(Found found);

protected:
    bool event(QEvent* event) override;

private:
    QWidget* currentWindow() const;
    void reportIfNew();

    Found found_;
    QPointer<QWidget> reported_;
};

}  // namespace menuwright
