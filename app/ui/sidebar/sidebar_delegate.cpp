/*
 * Paints the sidebar's rows straight from the SidebarModel behind the index rather than through
 * its data roles. A header needs its name and count; a photo row reads one RowLook, which the
 * model may work out on the spot. A photo row is drawn from back to front: selection, thumbnail
 * with its marks, capsule at the right, and last the two text lines in the width left over. The
 * painter's state is saved around the row and again around the thumbnail, whose clip and turn must
 * not reach the text.
 */
#include "sidebar_delegate.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "sidebar_model.h"
#include "shown_text.h"
#include "sidebar_style.h"

namespace lumograph::app {

namespace {

// A photo's content starts rowInset + contentInset = 16 pixels from the list's edge; paintSection
// uses the same sum, so header names line up with the thumbnails below them.
constexpr int rowInset = 8;      // between the list's edge and a row's selection
constexpr int contentInset = 8;  // between the selection's edge and the row's content
constexpr int spacing = 10;

// The picture's pixels as an image, without copying them.
QImage imageOf(const PageImage& picture) {
    if (picture.pixels() == nullptr) return {};
    // The image borrows the picture's memory, so the PageImage must stay alive until the drawing
    // is done. The stride is passed because a line of pixels may be longer than the width needs.
    return QImage(picture.pixels(), picture.width(), picture.height(), picture.stride(),
                  QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

SidebarDelegate::SidebarDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The height is the constant whatever the index, as the list's uniform rows require.
    return {std::max(option.rect.width(), 100), rowHeight};
}

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // An index of another model, such as a proxy put in between, fails this cast and its row stays
    // blank.
    const auto* model = qobject_cast<const SidebarModel*>(index.model());
    if (model == nullptr) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (model->isSection(index)) {
        paintSection(painter, option, *model, index);
    } else {
        paintPhoto(painter, option, *model, index);
    }
    painter->restore();
}

void SidebarDelegate::paintSection(QPainter* painter, const QStyleOptionViewItem& option, const SidebarModel& model,
                                   const QModelIndex& index) const {
    QRect area = option.rect.adjusted(rowInset + contentInset, 0, -(rowInset + contentInset), 0);
    // QRect's bottom() is the last pixel inside, hence the + 1: in a row covering 0 to 45 the band
    // starts at 45 + 1 - 30 = 16 and holds 30 pixels.
    area.setTop(area.bottom() + 1 - sectionBand);
    const QFont font = SidebarStyle::sectionHeader(option.font);
    const QFontMetrics metrics(font);
    painter->setFont(font);
    // The count is measured before the name is laid out, because the name gets only the width the
    // count and the spacing leave and is elided to it.
    const QString count = QString::number(model.sectionCount(index));
    const int countWidth = metrics.horizontalAdvance(count);
    painter->setPen(SidebarStyle::secondary(option.palette));
    const QRect textArea = area.adjusted(0, 6, 0, 0);
    painter->drawText(textArea, Qt::AlignRight | Qt::AlignVCenter, count);
    painter->setPen(SidebarStyle::withAlpha(option.palette.color(QPalette::Text), 0.7));
    const QString name = ShownText::oneLine(model.sectionName(index), metrics, Qt::ElideRight, area.width() - countWidth - spacing);
    painter->drawText(textArea.adjusted(0, 0, -(countWidth + spacing), 0), Qt::AlignLeft | Qt::AlignVCenter, name);
}

void SidebarDelegate::paintPhoto(QPainter* painter, const QStyleOptionViewItem& option, const SidebarModel& model,
                                 const QModelIndex& index) const {
    const SidebarModel::RowLook* look = model.look(index);
    // No look means the index is not a photo row that exists now; nothing is drawn then.
    if (look == nullptr) return;
    const QPalette& palette = option.palette;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool active = option.state.testFlag(QStyle::State_Active);
    const QRect row = option.rect.adjusted(rowInset, 1, -rowInset, -1);
    if (selected) {
        QColor fill = active ? SidebarStyle::accent(palette) : SidebarStyle::withAlpha(palette.color(QPalette::Text), 0.14);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(row, 6, 6);
    }
    // Light-on-accent colours go only with the accent fill. A selected row in an inactive window
    // has the faint fill and keeps the normal text colours.
    const bool inverted = selected && active;
    const QColor primary = inverted ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    const QColor secondary = inverted ? SidebarStyle::withAlpha(primary, 0.8) : SidebarStyle::secondary(palette);

    // The thumbnail, fitted into the frame unturned, then turned about the frame's centre;
    // the frame cuts what a turn carries outside it.
    const QRect content = row.adjusted(contentInset, 0, -contentInset, 0);
    const QRectF frame(content.left(), content.center().y() + 0.5 - thumbHeight / 2.0, thumbWidth, thumbHeight);
    QPainterPath clip;
    clip.addRoundedRect(frame, 3, 3);
    painter->save();
    painter->setClipPath(clip);
    // A thumbnail still being decoded shows as the plain frame for a moment.
    const std::optional<PageImage> picture = look->thumb ? model.picture(*look) : std::nullopt;
    if (picture && picture->width() > 0 && picture->height() > 0) {
        const QImage image = imageOf(*picture);
        // The fit is made before the turn. A 400 by 300 image becomes 52 by 39; turned a quarter
        // it is 39 wide and 52 high, so the 40-pixel frame cuts 6 pixels at the top and at the
        // bottom.
        const QSizeF fitted = QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        // With the origin at the frame's centre, the rotation keeps the picture centred, and the
        // rectangle drawn runs from minus half to plus half its size.
        painter->translate(frame.center());
        painter->rotate(90.0 * look->turns);
        painter->drawImage(QRectF(-fitted.width() / 2, -fitted.height() / 2, fitted.width(), fitted.height()), image);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(SidebarStyle::withAlpha(palette.color(QPalette::Text), 0.15));
        painter->drawRoundedRect(frame, 3, 3);
    }
    if (look->unreadable) {
        // A picture that cannot be drawn: an exclamation mark in a ring, never the busy mark.
        const QRectF ring(frame.center().x() - 6, frame.center().y() - 6, 12, 12);
        QPen pen(SidebarStyle::secondary(palette), 1.4);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(ring);
        painter->drawLine(QPointF(ring.center().x(), ring.top() + 2.5), QPointF(ring.center().x(), ring.center().y() + 1.5));
        painter->drawPoint(QPointF(ring.center().x(), ring.bottom() - 2.5));
    } else if (!look->thumb) {
        // The small busy mark: a three-quarter ring turning in steps.
        const QRectF ring(frame.center().x() - 6, frame.center().y() - 6, 12, 12);
        QPen pen(SidebarStyle::secondary(palette), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign
        // turns the mark clockwise by 30 degrees a phase: twelve phases make a full turn.
        painter->drawArc(ring, -busyPhase_ * 30 * 16, 270 * 16);
    }
    // Drops the thumbnail's clip, translation and rotation; the capsule and the text below are
    // placed in the row's own coordinates.
    painter->restore();

    // The last pixel column free for text. A capsule moves it left, so that the title and subtitle
    // are elided before they reach it.
    int right = content.right();
    if (look->badge) {
        const QFont font = SidebarStyle::caption2(option.font);
        const QFontMetrics metrics(font);
        // The 10 extra pixels are 5 of padding on either side. With a right edge of 200 and a
        // width of 40 the capsule starts at 161, and the text may run to 161 - 10 = 151.
        const int width = metrics.horizontalAdvance(*look->badge) + 10;
        const int height = metrics.height() + 2;
        const QRectF capsule(right - width + 1, content.center().y() + 0.5 - height / 2.0, width, height);
        painter->setPen(Qt::NoPen);
        painter->setBrush(SidebarStyle::withAlpha(inverted ? primary : SidebarStyle::accent(palette), 0.18));
        painter->drawRoundedRect(capsule, height / 2.0, height / 2.0);
        painter->setFont(font);
        painter->setPen(primary);
        painter->drawText(capsule, Qt::AlignCenter, *look->badge);
        right = static_cast<int>(capsule.left()) - spacing;
    }

    const int textLeft = static_cast<int>(frame.right()) + spacing;
    const int textWidth = right - textLeft;
    const QFont titleFont = option.font;
    const QFont subtitleFont = SidebarStyle::caption(option.font);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    // Each line's rectangle holds the font's descent; the two lines keep the gap between
    // them that the rounded font heights gave.
    const int titleHeight = ShownText::lineHeight(titleFont);
    const int subtitleHeight = ShownText::lineHeight(subtitleFont);
    // Two pixels, corrected by what the line rectangle adds to the font's height: a font height of
    // 16 in a rectangle of 17 leaves a gap of 1. It is held at 0 or more so that the lines cannot
    // overlap.
    const int gap = std::max(0, 2 + titleMetrics.height() - titleHeight);
    const int blockHeight = titleHeight + gap + subtitleHeight;
    const int top = content.center().y() + 1 - blockHeight / 2;
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    painter->setFont(titleFont);
    // A title that is not the photo's own caption is drawn in the secondary colour, to tell it
    // from one that was typed.
    painter->setPen(look->captioned ? primary : secondary);
    painter->drawText(QRect(textLeft, top, textWidth, titleHeight), flags,
                      ShownText::oneLine(look->title, titleMetrics, Qt::ElideRight, textWidth));
    painter->setFont(subtitleFont);
    painter->setPen(secondary);
    painter->drawText(QRect(textLeft, top + titleHeight + gap, textWidth, subtitleHeight), flags,
                      ShownText::oneLine(look->subtitle, subtitleMetrics, Qt::ElideRight, textWidth));
}

}  // namespace lumograph::app
