/*
 * Places its variants by hand, without a layout, and keeps one of them visible. choose() runs
 * after each addition and each resize; variants_ and texts_ share their index.
 */
#include "updates/banner/first_fit_stack.h"

#include <QResizeEvent>

#include <algorithm>

namespace lumograph {

FirstFitStack::FirstFitStack(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FirstFitStack::addVariant(QWidget* variant, const QString& text) {
    variant->setParent(this);
    variants_.push_back(variant);
    texts_.push_back(text);
    updateGeometry();
    choose();
}

QSize FirstFitStack::sizeHint() const {
    if (variants_.empty()) return {0, 0};
    // The tallest variant sets the height, so switching between them does not change the hint.
    int height = 0;
    for (auto* v : variants_) height = std::max(height, v->sizeHint().height());
    return {variants_.front()->sizeHint().width(), height};
}

// The zero width lets a layout squeeze the stack below its first variant, which brings the
// narrower ones into use.
QSize FirstFitStack::minimumSizeHint() const { return {0, sizeHint().height()}; }

void FirstFitStack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    choose();
}

void FirstFitStack::choose() {
    if (variants_.empty()) return;
    // For widths 300, 200 and 100, a stack 220 wide shows the second; at 50 none fits and this
    // last index stays.
    int chosen = static_cast<int>(variants_.size()) - 1;
    for (int i = 0; i < static_cast<int>(variants_.size()); ++i) {
        if (variants_[i]->sizeHint().width() <= width()) {
            chosen = i;
            break;
        }
    }
    for (int i = 0; i < static_cast<int>(variants_.size()); ++i) {
        auto* v = variants_[i];
        if (i == chosen) {
            const int h = v->sizeHint().height();
            v->setGeometry(0, (height() - h) / 2, std::max(width(), 0), h);
            v->show();
        } else {
            v->hide();
        }
    }
    current_ = chosen;
    setAccessibleName(texts_[chosen]);
}

}  // namespace lumograph
