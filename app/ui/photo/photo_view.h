#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

#include "app_model.h"
#include "large_image_loader.h"
#include "photo_fitting.h"

class QLabel;
class QToolButton;

namespace lumograph::app {

class CaptionPreview;
class PhotoBox;

// The detail pane in photo mode: the model's focused photo as large as the pane allows,
// turned by its quarter turns, with its caption underneath as the PDF prints it, under a
// slim toolbar that tells where the photo stands in the report and offers rotate left,
// rotate right, previous and next. Everything shown is read from the model, every button
// calls one model operation; the view's only state of its own is the large picture of the
// photo, decoded in the background while the model's thumbnail stands in for it.
//
// The view follows the model: another focused photo starts a new decode (a late result
// for the previous photo is dropped), and every change of the report or the thumbnails
// redraws the title, the box, the turn and the caption at once; turning a photo keeps its
// picture. Hiding the view drops the running decode and stops it following the model;
// showing it again catches up and starts a new decode.
//
// Threads: main thread only; the decode runs on a worker (LargeImageLoader).
class PhotoView : public QWidget {
    Q_OBJECT

public:
    explicit PhotoView(AppModel& model, QWidget* parent = nullptr,
                       LargeImageLoader::Decoder decoder = LargeImageLoader::decode);

    // "Kitchen · No. 3 of 12 (after)": section, number in the layout, place in its pair.
    static QString title(const AppModel& model, const ReportPhoto& photo);
    // "Photo, <caption or “no caption”>. <date-and-place line>".
    static QString accessibilityText(const AppModel& model, const ReportPhoto& photo);

    // The photo shown (none without a focused photo), its fit and its large picture.
    const std::optional<ReportPhoto>& photo() const { return photo_; }
    PhotoFitting::Fit fit() const { return fit_; }
    const LargeImageLoader& loader() const { return loader_; }
    // The picture drawn: the large picture when it has arrived, else the thumbnail, else null.
    QImage picture() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void showPicture();
    void layoutArea();
    // Starts the decode of the photo's large picture when none was asked for it yet or the
    // view now shows it larger than was asked.
    void requestPicture();
    // The long side in device pixels the photo is shown at, turned either way (so that a
    // turn needs no new decode); 0 while the area is too small to show it.
    int shownPixels() const;

    AppModel& model_;
    LargeImageLoader loader_;
    std::optional<ReportPhoto> photo_;
    // The thumbnail shown until the large picture arrives, and its decoded pixels, which the
    // picture wraps and which are kept alive while it is shown.
    ImageRef thumb_;
    std::optional<PageImage> thumbPicture_;
    PhotoFitting::Fit fit_;

    QLabel* title_ = nullptr;
    QWidget* area_ = nullptr;
    PhotoBox* box_ = nullptr;
    CaptionPreview* caption_ = nullptr;
};

}  // namespace lumograph::app
