#include "elided_label.h"

#include <QResizeEvent>

#include "shown_text.h"

namespace lumograph::app {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    elide();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    // Line breaks in a file name would make a second line; the label has one.
    const QString shown = ShownText::oneLine(full_, fontMetrics(), Qt::ElideMiddle, std::max(0, contentsRect().width()));
    if (text() != shown) setText(shown);
}

}  // namespace lumograph::app
