/*
 * Shared helpers for the look and behaviour of the sheets: fonts scaled from a body font, labels,
 * trimmed names, text updates in a field being typed in, and dialog sizing. They keep no state
 * between calls.
 */
#include "sheet_style.h"

#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

namespace lumograph::app::sheet_style {

namespace {

QFont scaled(const QFont& body, double factor, QFont::Weight weight) {
    QFont font = body;
    if (body.pointSizeF() > 0) {
        font.setPointSizeF(body.pointSizeF() * factor);
    } else if (body.pixelSize() > 0) {
        // A font sized in pixels reports no point size, so its pixels are scaled and rounded
        // instead: 13 at 0.85 is 11.05, plus 0.5 is 11.55, cut to 11. It never falls below 1.
        font.setPixelSize(std::max(1, static_cast<int>(body.pixelSize() * factor + 0.5)));
    }
    font.setWeight(weight);
    return font;
}

}  // namespace

// Title 17 and callout 12 on a 13-point body; the caption stays a little larger than 10
// so that it still reads on the smaller body fonts of Linux desktops.
QFont title(const QFont& body) { return scaled(body, 17.0 / 13.0, QFont::DemiBold); }
QFont headline(const QFont& body) { return scaled(body, 1.0, QFont::DemiBold); }
QFont callout(const QFont& body) { return scaled(body, 12.0 / 13.0, body.weight()); }
QFont caption(const QFont& body) { return scaled(body, 0.85, body.weight()); }

void makeSecondary(QWidget* widget) { widget->setForegroundRole(QPalette::PlaceholderText); }

QLabel* label(const QString& text, const QFont& font, bool secondary, bool wrap) {
    auto* label = new QLabel(text);
    // The default format would interpret text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (secondary) makeSecondary(label);
    if (wrap) {
        label->setWordWrap(true);
        // With the Minimum policy a layout may not squeeze the label below the height its wrapped
        // lines need.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
    }
    return label;
}

QString trimSpacesAndTabs(const QString& name) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && blank(name[start])) ++start;
    while (end > start && blank(name[end - 1])) --end;
    return name.mid(start, end - start);
}

void setTextKeepingCursor(QLineEdit* field, const QString& text) {
    if (field->text() == text) return;
    // Without this, textChanged would send the text just shown back out as if it were an edit.
    const QSignalBlocker blocker(field);
    const int cursor = field->cursorPosition();
    field->setText(text);
    // setText() moves the cursor to the end. It is put back, or stops at the end of a shorter
    // text: from 8 it goes to 5 in a text of five characters.
    field->setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
}

void fitToWidth(QDialog* dialog, int width) {
    QLayout* layout = dialog->layout();
    if (!layout) return;
    layout->invalidate();
    layout->activate();
    // Wrapped labels make the height depend on the width, which the plain size hint does not take
    // into account.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->totalSizeHint().height();
    dialog->setFixedSize(width, height);
}

}  // namespace lumograph::app::sheet_style
