/*
 * Draws a clickable summary of the report and keeps it in step with the model. Signals from the
 * model lead to refresh(), which derives the texts and the page-preview flag anew and stores them;
 * painting uses only these stored values and never asks the model. A click goes through
 * SidebarCommands, and the resulting mode change comes back as a signal that updates the tint.
 */
#include "report_card.h"

#include <QFocusEvent>
#include <QPainter>

#include "app_model.h"
#include "shown_text.h"
#include "sidebar_commands.h"
#include "sidebar_style.h"
#include "sidebar_symbols.h"
#include "sidebar_texts.h"

namespace lumograph::app {

namespace {

// Together these fix the card's height at 40 + 2 * 8 = 56; the symbol of 22 leaves 9 free on each
// side of its box.
constexpr int padding = 8;
constexpr int iconBox = 40;
constexpr int symbolSize = 22;
constexpr int spacing = 10;

}  // namespace

ReportCard::ReportCard(AppModel& model, QWidget* parent) : QAbstractButton(parent), model_(model) {
    setObjectName(QStringLiteral("reportCard"));
    // The card can be reached with Tab, but a mouse click doesn't move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleDescription(QStringLiteral("Shows the pages and the report's settings"));
    connect(this, &QAbstractButton::clicked, this, [this] { SidebarCommands::showPages(model_); });
    // The loop needs the three signals to have the same signature. Since refresh() recomputes
    // everything, the order in which they arrive doesn't matter.
    for (auto signal : {&AppModel::reportChanged, &AppModel::modeChanged, &AppModel::revisionChanged})
        connect(&model_, signal, this, &ReportCard::refresh);
    refresh();
}

void ReportCard::refresh() {
    const std::int64_t pages = static_cast<std::int64_t>(model_.layout().pages.size());
    const QString title = SidebarTexts::reportCardTitle(model_.report());
    const QString detail = SidebarTexts::reportCardDetail(model_.report(), pages);
    const bool pagesShown = model_.mode() == ViewMode::pages;
    const QString name = SidebarTexts::reportCardAccessibleName(pages);
    // Done before the early return, since the accessible name is not among the values compared
    // there. It is set only when it differs, which spares assistive tools needless change notices.
    if (accessibleName() != name) setAccessibleName(name);
    // A repaint is requested only if something drawn has changed, as the signals may come for
    // edits that don't show here.
    if (title == title_ && detail == detail_ && pagesShown == pagesShown_) return;
    title_ = title;
    detail_ = detail;
    pagesShown_ = pagesShown;
    update();
}

QSize ReportCard::sizeHint() const { return {200, iconBox + 2 * padding}; }

QSize ReportCard::minimumSizeHint() const { return {iconBox + 2 * padding, iconBox + 2 * padding}; }

void ReportCard::focusInEvent(QFocusEvent* event) {
    // Focus that comes for another reason, such as the window becoming active again, leaves the
    // ring off.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void ReportCard::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

void ReportCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& palette = this->palette();
    const QColor accent = SidebarStyle::accent(palette);
    if (pagesShown_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(SidebarStyle::withAlpha(accent, 0.18));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    if (hasFocus() && keyboardFocus_) {
        painter.setPen(QPen(accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Moved in by half the pen's width of 1.5, so the whole ring lies inside the widget and
        // isn't clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    }
    // In a card 56 high the box spans 8 to 48 both ways, so its centre is at 28 and the symbol
    // starts at 17.
    const QRectF box(padding, (height() - iconBox) / 2.0, iconBox, iconBox);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SidebarStyle::withAlpha(accent, 0.12));
    painter.drawRoundedRect(box, 8, 8);
    const QPixmap symbol = SidebarSymbols::tinted(QStringLiteral("doc.richtext.fill"), symbolSize, accent, devicePixelRatioF());
    painter.drawPixmap(QPointF(box.center().x() - symbolSize / 2.0, box.center().y() - symbolSize / 2.0), symbol);

    // With the box ending at 48 the text starts at 58; in a card 200 wide, 200 - 8 - 58 = 134
    // remain for it.
    const int textLeft = static_cast<int>(box.right()) + spacing;
    const int textWidth = width() - padding - textLeft;
    const QFont titleFont = SidebarStyle::headline(font());
    const QFont detailFont = SidebarStyle::caption(font());
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics detailMetrics(detailFont);
    // The two lines and the gap of 2 are centred as one block: line heights of 16 and 13 make 31,
    // so in 56 the block starts at 12.
    const int block = titleMetrics.height() + 2 + detailMetrics.height();
    const int top = (height() - block) / 2;
    painter.setFont(titleFont);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     ShownText::oneLine(title_, titleMetrics, Qt::ElideRight, textWidth));
    painter.setFont(detailFont);
    painter.setPen(SidebarStyle::secondary(palette));
    painter.drawText(QRect(textLeft, top + titleMetrics.height() + 2, textWidth, detailMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, detailMetrics.elidedText(detail_, Qt::ElideRight, textWidth));
}

}  // namespace lumograph::app
