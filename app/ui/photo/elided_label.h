#pragma once

#include <QLabel>

namespace lumograph::app {

// A one-line plain-text label that shortens its text in the middle ("IMG_20…_0042.jpg")
// when the text is wider than the label.
//
// Threads: main thread only.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString full_;
};

}  // namespace lumograph::app
