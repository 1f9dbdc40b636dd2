/*
 * Measures and paints the rows of the templates list in two forms, chosen by headingRole: a
 * heading, or a name above its wrapped detail. sizeHint() and paint() must agree, so for a
 * template row both take the same fonts from sheet_style, break the detail with wrapped() and step
 * by detailLineHeight(). Change one and the other has to follow, or text will overlap the next
 * row.
 */
#include "template_row_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

#include "sheet_style.h"
#include "shown_text.h"

namespace lumograph::app {

namespace {

constexpr int padding = 2;    // above and below a row
constexpr int lineGap = 2;    // between the name and the detail
constexpr int inset = 6;      // left and right of the text
constexpr int maxDetailLines = 2;

// Lays the text out in at most `maxLines` lines of that width, the last one elided;
// returns the lines' texts.
QStringList wrapped(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetrics metrics(font);
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last allowed line takes all the text that remains, not just what fits, so that
            // the ellipsis shows when something is cut. With maxLines 2, this happens in the
            // second round, when one line is already stored.
            lines << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // The result has at least one line, so an empty detail still takes up a line's height.
    if (lines.isEmpty()) lines << QString();
    return lines;
}

// The step from one detail line to the next: the font's line spacing, and at least room
// for its descent.
int detailLineHeight(const QFont& font) {
    return std::max(QFontMetrics(font).lineSpacing(), ShownText::lineHeight(font));
}

}  // namespace

int TemplateRowDelegate::textWidth(const QStyleOptionViewItem& option) const {
    int width = option.rect.width();
    // A size hint can be asked for before the row has its final rect, so the view's viewport gives
    // the width when there is one. A viewport of 500 leaves 488 for text, the width paint() gets
    // from a row that spans it.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) width = view->viewport()->width();
    return std::max(40, width - 2 * inset);
}

QSize TemplateRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFont body = option.font;
    if (index.data(headingRole).toBool()) {
        // This is the caption's height plus 12. In paint() the area gives up 4 above and 2 below,
        // and the text sits at its bottom, so the remaining 6 or so become space above the
        // heading.
        return {1, QFontMetrics(sheet_style::caption(body)).height() + 4 * padding + 4};
    }
    const QFont name = sheet_style::headline(body);
    const QFont detail = sheet_style::caption(body);
    const int lines =
        static_cast<int>(wrapped(index.data(detailRole).toString(), detail, textWidth(option), maxDetailLines).size());
    // A name line, a gap of 2 and one or two detail lines. Of the 8 added below, paint() leaves 4
    // above the text and 2 beneath it, with 2 to spare.
    const int height = app::ShownText::lineHeight(name) + lineGap + lines * detailLineHeight(detail);
    // As narrow as can be: a list row is as wide as the list.
    return {1, height + 2 * padding + 4};
}

void TemplateRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // With the text gone the style draws just the row's background and selection; the text is
    // painted by hand below.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect area = option.rect.adjusted(inset, padding + 2, -inset, -padding);
    // The painter is shared with the view's other rows, so both ways out of this method restore
    // it.
    painter->save();
    if (index.data(headingRole).toBool()) {
        painter->setFont(sheet_style::headline(sheet_style::caption(option.font)));
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, index.data().toString());
        painter->restore();
        return;
    }
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette::ColorGroup group =
        option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    const QFont nameFont = sheet_style::headline(option.font);
    const QFont detailFont = sheet_style::caption(option.font);
    const int nameHeight = app::ShownText::lineHeight(nameFont);
    painter->setFont(nameFont);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // The name is elided beforehand, in the font it is drawn with. TextDontClip lets marks that
    // reach outside the line's box show whole.
    painter->drawText(QRect(area.left(), area.top(), area.width(), nameHeight),
                      Qt::AlignLeft | Qt::TextSingleLine | Qt::TextDontClip,
                      QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideRight, area.width()));
    painter->setFont(detailFont);
    painter->setPen(selected ? option.palette.color(group, QPalette::HighlightedText)
                             : option.palette.color(group, QPalette::PlaceholderText));
    int top = area.top() + nameHeight + lineGap;
    const int lineSpacing = detailLineHeight(detailFont);
    for (const QString& line : wrapped(index.data(detailRole).toString(), detailFont, area.width(), maxDetailLines)) {
        painter->drawText(QRect(area.left(), top, area.width(), lineSpacing),
                          Qt::AlignLeft | Qt::TextSingleLine | Qt::TextDontClip, line);
        top += lineSpacing;
    }
    painter->restore();
}

}  // namespace lumograph::app
