#include "link_button.h"

#include <QStyle>
#include <QStyleOptionButton>

#include "shown_text.h"

namespace lumograph::app {

LinkButton::LinkButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // As wide as the layout gives it, whatever the title.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 0; color: palette(link); }"));
}

void LinkButton::setFullText(const QString& text) {
    full_ = text;
    setToolTip(full_);
    setAccessibleName(full_);
    elide();
}

void LinkButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    elide();
}

void LinkButton::elide() {
    QStyleOptionButton option;
    initStyleOption(&option);
    const int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    // A caption's line breaks would make a second line; the link has one. Only what fits is
    // laid out, however long the caption.
    QString shown = ShownText::oneLine(full_, fontMetrics(), Qt::ElideRight, std::max(0, room));
    // An "&" would mark a mnemonic.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (text() != shown) setText(shown);
}

}  // namespace lumograph::app
