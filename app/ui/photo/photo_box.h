#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;

namespace lumograph::app {

// The photo of the single-photo view in its fitted box, with a soft shadow around it:
// the picture framed width by height (exchanged for a photo on its side) and turned
// clockwise by its quarter turns about the box's centre so that it covers the box; without
// a picture, a faint fill with a busy indicator, or with the reason the picture cannot be
// drawn when it cannot. The widget is the box plus the shadow's margin on every side. The
// screen reader sees it as one element named by the view.
//
// Threads: main thread only.
class PhotoBox : public QWidget {
    Q_OBJECT

public:
    // Room for the shadow around the box.
    static constexpr int shadowMargin = 6;

    explicit PhotoBox(QWidget* parent = nullptr);

    // The picture to show (null: the placeholder) and the photo's quarter turns (0...3).
    void setPicture(const QImage& image, int quarterTurns);
    // Places the box (without the shadow's margin) in the parent.
    void setBox(const QRectF& box);
    // Why the picture cannot be drawn (none: it is on its way), shown without a picture in
    // place of the busy indicator.
    void setUnreadable(const std::optional<QString>& reason);

    const QImage& picture() const { return image_; }
    int quarterTurns() const { return turns_; }
    // The box in the parent's coordinates.
    const QRectF& box() const { return box_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The busy indicator or the reason, whichever the box shows without a picture.
    void placeMarks();

    QImage image_;
    int turns_ = 0;
    QRectF box_;
    QProgressBar* busy_ = nullptr;
    QLabel* unreadable_ = nullptr;
    // The picture scaled to the frame, for as long as the picture and the frame stay.
    QPixmap scaled_;
    qint64 scaledKey_ = 0;
};

}  // namespace lumograph::app
