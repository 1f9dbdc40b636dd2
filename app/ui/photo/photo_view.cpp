/*
 * Shows the model's focused photo in two stages: a thumbnail at once, then a larger decode when
 * the loader delivers it. Model signals lead to follow(), which copies the focused photo,
 * refreshes the texts, lets showPicture() choose the pixels and layoutArea() place them, and last
 * has requestPicture() ask the loader for a size that suits the area. The loader's own signal
 * leads back to showPicture() alone. The toolbar buttons change only the model, so their effect
 * reaches the screen through those same signals. follow() and requestPicture() do nothing while
 * the view is hidden, so showEvent() has to run follow() again.
 */
#include "photo_view.h"

#include <QEvent>
#include <QHideEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app_commands.h"
#include "caption_preview.h"
#include "photo_box.h"

namespace lumograph::app {

namespace {

// The toolbar's symbols: the desktop theme's icon, and our own copy in the resources
// (":/photo/icons/<name>.svg") for desktops without a theme.
//
// | symbol       | theme icon          |
// |--------------|---------------------|
// | rotate.left  | object-rotate-left  |
// | rotate.right | object-rotate-right |
// | chevron.up   | go-up               |
// | chevron.down | go-down             |
QIcon symbol(const char* name, const char* theme) {
    return QIcon::fromTheme(QString::fromLatin1(theme),
                            QIcon(QStringLiteral(":/photo/icons/") + QString::fromLatin1(name) + QStringLiteral(".svg")));
}

// The caption block is never narrower than this.
constexpr double captionMinimumWidth = 320;
// Between the photo box and the caption.
constexpr int stackSpacing = 14;

}  // namespace

QString PhotoView::title(const AppModel& model, const ReportPhoto& photo) {
    const Report& report = model.report();
    QString text;
    if (const ReportSection* section = report.section(photo.sectionID)) text = QString::fromStdString(section->name);
    text += QStringLiteral(" \u00B7 ");
    const PhotoPair* pair = report.pairContaining(photo.id);
    const ReportLayout& layout = model.layout();
    // Both photos of a pair look up the before photo's id, so they show the same number and only
    // the suffix tells them apart. A photo the layout has not numbered gets a title without the
    // number part.
    const auto number = layout.numbers.find(pair != nullptr ? pair->before : photo.id);
    if (number != layout.numbers.end()) {
        text += QStringLiteral("No. ") + QString::number(number->second) + QStringLiteral(" of ") +
                QString::number(layout.itemCount);
    }
    if (pair != nullptr) text += pair->before == photo.id ? QStringLiteral(" (before)") : QStringLiteral(" (after)");
    return text;
}

QString PhotoView::accessibilityText(const AppModel& model, const ReportPhoto& photo) {
    const QString caption =
        photo.caption.empty() ? QStringLiteral("no caption") : QString::fromStdString(photo.caption);
    return QStringLiteral("Photo, ") + caption + QStringLiteral(". ") + model.stamp(photo);
}

PhotoView::PhotoView(AppModel& model, QWidget* parent, LargeImageLoader::Decoder decoder)
    : QWidget(parent), model_(model), loader_(std::move(decoder)) {
    setObjectName(QStringLiteral("photoView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The toolbar.
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("photoToolbar"));
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    title_ = new QLabel(toolbar);
    title_->setObjectName(QStringLiteral("photoTitle"));
    // Section names are the user's text; as plain text, a name that contains markup characters is
    // shown literally.
    title_->setTextFormat(Qt::PlainText);
    title_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(title_);
    row->addStretch(1);
    const auto button = [&](const char* name, const QString& label, const QIcon& icon, const QString& help,
                            auto action) {
        auto* tool = new QToolButton(toolbar);
        tool->setObjectName(QString::fromLatin1(name));
        tool->setIcon(icon);
        tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
        tool->setAutoRaise(true);
        // The button shows only its icon, so the label reaches assistive technology through the
        // accessible name.
        tool->setAccessibleName(label);
        tool->setToolTip(help);
        connect(tool, &QToolButton::clicked, this, action);
        row->addWidget(tool);
    };
    button("rotateLeft", QStringLiteral("Rotate Left"), symbol("rotate.left", "object-rotate-left"),
           QStringLiteral("Rotate left (%1)").arg(ui::Shortcuts::text(ui::Shortcuts::rotateLeft())),
           [this] { model_.rotate(-1); });
    button("rotateRight", QStringLiteral("Rotate Right"), symbol("rotate.right", "object-rotate-right"),
           QStringLiteral("Rotate right (%1)").arg(ui::Shortcuts::text(ui::Shortcuts::rotateRight())),
           [this] { model_.rotate(1); });
    auto* divider = new QFrame(toolbar);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedSize(1, 18);
    divider->setForegroundRole(QPalette::Mid);
    row->addWidget(divider);
    button("previousPhoto", QStringLiteral("Previous"), symbol("chevron.up", "go-up"),
           QStringLiteral("Previous photo (%1)").arg(ui::Shortcuts::text(ui::Shortcuts::previousPhoto())),
           [this] { model_.moveFocus(-1); });
    button("nextPhoto", QStringLiteral("Next"), symbol("chevron.down", "go-down"),
           QStringLiteral("Next photo (%1)").arg(ui::Shortcuts::text(ui::Shortcuts::nextPhoto())),
           [this] { model_.moveFocus(1); });
    column->addWidget(toolbar);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setForegroundRole(QPalette::Mid);
    column->addWidget(line);

    // The area under the toolbar, on a background a little darker than the window's.
    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("photoArea"));
    area_->setAutoFillBackground(true);
    QPalette shade = area_->palette();
    shade.setColor(QPalette::Window, shade.color(QPalette::Window).darker(106));
    area_->setPalette(shade);
    // The area gets its size from the column layout, so its own resize is watched; the view's
    // resize would not yet tell how much room is left under the toolbar.
    area_->installEventFilter(this);
    column->addWidget(area_, 1);
    // The box and the caption are in no layout: layoutArea() sets their geometry by hand, and must
    // run again whenever the area, the photo or the caption changes.
    box_ = new PhotoBox(area_);
    caption_ = new CaptionPreview(area_);

    connect(&loader_, &LargeImageLoader::imageChanged, this, [this] { showPicture(); });
    // The list can hold these signals because they share one member pointer type; a signal with
    // other parameters needs its own connect.
    for (auto signal : {&AppModel::reportChanged, &AppModel::thumbsChanged, &AppModel::focusIDChanged,
                        &AppModel::unreadableChanged}) {
        connect(&model_, signal, this, [this] { follow(); });
    }
    // A stand-in that had to be made again from its copy has come.
    connect(&model_, &AppModel::picturesPrepared, this, [this] {
        // Only a thumbnail still waiting for its pixels needs a redraw here.
        if (isVisible() && thumb_ && !thumbPicture_) showPicture();
    });
    follow();
}

QImage PhotoView::picture() const {
    // The id check keeps a picture the loader still holds for another photo from being drawn as
    // this one.
    if (!loader_.image().isNull() && photo_ && loader_.photoID() == photo_->id) return loader_.image();
    if (thumbPicture_ && thumbPicture_->pixels() != nullptr) {
        // Wraps the decoded pixels without copying them; thumbPicture_ keeps them alive.
        return QImage(thumbPicture_->pixels(), thumbPicture_->width(), thumbPicture_->height(),
                      static_cast<qsizetype>(thumbPicture_->stride()), QImage::Format_ARGB32_Premultiplied);
    }
    return {};
}

// The view already counts as visible when this event arrives, so follow() passes its own check and
// fills in whatever changed while the view was hidden.
void PhotoView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
}

void PhotoView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window keeps its picture; a view taken off screen drops its decode.
    if (!event->spontaneous()) loader_.cancel();
}

// Layout comes first, then a larger decode if the area has outgrown the last one. The event is
// passed on, so the area still handles its own resize.
bool PhotoView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Resize) {
        layoutArea();
        requestPicture();
    }
    return QWidget::eventFilter(watched, event);
}

void PhotoView::follow() {
    // A view off screen (the pages are shown) catches up when it is shown again.
    if (!isVisible()) return;
    photo_ = model_.focusedPhoto();
    if (!photo_) {
        loader_.cancel();
        thumb_.reset();
        thumbPicture_.reset();
        title_->clear();
        box_->setAccessibleName(QString());
        caption_->setLines({});
        showPicture();
        layoutArea();
        return;
    }
    const ReportPhoto& photo = *photo_;
    // Cancelled only when the photo differs: a turn or a caption edit also comes through here and
    // must keep the large picture already decoded.
    if (loader_.photoID() != photo.id) loader_.cancel();
    title_->setText(title(model_, photo));
    box_->setAccessibleName(accessibilityText(model_, photo));
    caption_->setLines(CaptionPreview::lines(model_, photo));
    showPicture();
    layoutArea();
    requestPicture();
}

int PhotoView::shownPixels() const {
    if (!photo_) return 0;
    const QSize size = area_->size();
    double longSide = 0;
    for (int turns : {0, 1}) {
        // Half turns have the same proportions as none, so 0 and 1 cover every turn. If the two
        // fits were 900 × 675 and 525 × 700, the long side is 900, and a device pixel ratio of 1.5
        // makes it 1350.
        const PhotoFitting::Fit fit =
            PhotoFitting::fit(size.width(), size.height(), photo_->meta.pixelWidth, photo_->meta.pixelHeight, turns);
        longSide = std::max({longSide, fit.width, fit.height});
    }
    return static_cast<int>(std::ceil(longSide * devicePixelRatioF()));
}

void PhotoView::requestPicture() {
    if (!photo_ || !isVisible()) return;
    // Asked in steps, so that dragging the window's edge does not decode at every pixel; an
    // area too small to show the photo yet asks for the smallest.
    constexpr int step = 256;
    const int shown = std::max(shownPixels(), 1);
    // Rounds up to the next multiple of 256, capped at the loader's maximum: 1350 becomes 1536,
    // and 1 becomes 256.
    const int asked = std::min(LargeImageLoader::maxPixel, (shown + step - 1) / step * step);
    // A smaller area, or growth within the same step, keeps the present decode; only a larger step
    // or another photo starts a new one.
    if (loader_.photoID() == photo_->id && asked <= loader_.pixels()) return;
    loader_.load(photo_->id, model_.copyFile(*photo_), asked);
}

void PhotoView::showPicture() {
    ImageRef thumb = photo_ ? model_.thumb(photo_->id) : nullptr;
    const bool large = photo_ && !loader_.image().isNull() && loader_.photoID() == photo_->id;
    if (!thumb) {
        thumbPicture_.reset();
    } else if (thumb != thumb_ || (!thumbPicture_ && !large)) {
        // One small picture, decoded here when it is not at hand: the stand-in shows at once.
        thumbPicture_ = large ? model_.readyPicture(thumb) : model_.thumbPictureNow(photo_->id);
    }
    // Stored only now, because the test above compares the new thumbnail with the previous one.
    thumb_ = std::move(thumb);
    // A thumbnail that failed only now is explained by the model, asked until it is.
    if (thumb_ && !thumbPicture_ && !large && model_.pictureFailed(thumb_) && !model_.unreadableReason(photo_->id)) {
        model_.explainFailedPicture(thumb_);
    }
    box_->setUnreadable(photo_ ? model_.unreadableReason(photo_->id) : std::nullopt);
    // The pixels go over unturned with the turns beside them, so rotating reuses the same picture.
    box_->setPicture(picture(), photo_ ? photo_->turns() : 0);
}

void PhotoView::layoutArea() {
    const QSize size = area_->size();
    if (!photo_) {
        fit_ = {};
        box_->setBox({});
        caption_->hide();
        return;
    }
    fit_ = PhotoFitting::fit(size.width(), size.height(), photo_->meta.pixelWidth, photo_->meta.pixelHeight,
                             photo_->turns());
    // As wide as the photo but at least 320, and never wider than the area: a photo 200 wide gets
    // a caption of 320, or of 280 in an area 280 wide.
    const double captionWidth = std::min<double>(std::max(fit_.width, captionMinimumWidth), size.width());
    const int captionPixels = std::max(0, static_cast<int>(std::lround(captionWidth)));
    caption_->setRoom(captionPixels, size.height());
    int captionHeight = caption_->heightForWidth(captionPixels);
    // A negative height means the widget's height does not depend on its width, so the size hint
    // decides.
    if (captionHeight < 0) captionHeight = caption_->sizeHint().height();
    const double stackHeight = fit_.height + stackSpacing + captionHeight;
    // Centres photo, gap and caption as one block: in an area 700 high, a photo of 400 and a
    // caption of 46 make 460, so the photo starts at 120 and the caption at 534. A block taller
    // than the area starts at 0, so it is the caption's end that gets cut off.
    const double top = std::max(0.0, (size.height() - stackHeight) / 2);
    box_->setBox(QRectF((size.width() - fit_.width) / 2, top, fit_.width, fit_.height));
    caption_->setGeometry(static_cast<int>(std::lround((size.width() - captionWidth) / 2)),
                          static_cast<int>(std::lround(top + fit_.height + stackSpacing)), captionPixels, captionHeight);
    caption_->show();
}

}  // namespace lumograph::app
