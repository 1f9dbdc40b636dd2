#pragma once

#include <QImage>
#include <QWidget>

#include "app_model.h"
#include "lumograph/layout/report_page.h"
#include "page_preview_rules.h"

namespace lumograph::app {

// One page of the page preview: the page's picture (white until the first drawing
// arrives, the previous picture until a newer one does, white again once the preview has
// let it go) with its shadow, and its caption under it. A double-click opens the page's
// first photo.
//
// Threads: main thread only; the picture is drawn elsewhere and handed in.
class PageCell : public QWidget {
    Q_OBJECT

public:
    PageCell(AppModel& model, QWidget* parent = nullptr);

    // The page, the thumbnail size in points and the key of the picture it should show.
    void setPage(const ReportPage& page, QSizeF thumbnail, const PagePreviewRules::RenderKey& key);

    const ReportPage& page() const { return page_; }
    const PagePreviewRules::RenderKey& wanted() const { return wanted_; }

    // Takes a drawn picture; one drawn for an older key is dropped.
    void takePicture(const PagePreviewRules::RenderKey& key, QImage image);
    // Lets the picture go: the page shows white until it is drawn again.
    void dropPicture();
    const QImage& picture() const { return picture_; }
    const std::optional<PagePreviewRules::RenderKey>& shown() const { return shown_; }
    // Whether the picture shown is the one wanted.
    bool drawn() const { return shown_ && *shown_ == wanted_; }

    // The cell's full height for a thumbnail of this size: picture, gap, caption.
    static double heightFor(QSizeF thumbnail, const QFont& font);

    // Opens the first photo of the page (nothing on the cover and index pages).
    void openFirstPhoto();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QRectF thumbnailRect() const;

    AppModel& model_;
    ReportPage page_;
    QSizeF thumbnail_;
    PagePreviewRules::RenderKey wanted_;
    QImage picture_;
    std::optional<PagePreviewRules::RenderKey> shown_;
};

}  // namespace lumograph::app
