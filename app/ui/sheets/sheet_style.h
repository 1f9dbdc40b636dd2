#pragma once

#include <QFont>
#include <QString>

class QDialog;
class QLabel;
class QLineEdit;
class QWidget;

namespace lumograph::app::sheet_style {

// The text styles of the sheets, scaled from the widget's own font: a title, a headline
// (the body size, semibold), a callout and a caption (smaller).
QFont title(const QFont& body);
QFont headline(const QFont& body);
QFont callout(const QFont& body);
QFont caption(const QFont& body);

// A plain-text label in that font; secondary labels use the dimmed text colour; wrapped
// labels keep their full height at any width.
QLabel* label(const QString& text, const QFont& font, bool secondary = false, bool wrap = false);
void makeSecondary(QWidget* widget);

// The name with spaces and tabs removed from both ends; line breaks stay.
QString trimSpacesAndTabs(const QString& name);

// Shows the text in the field only when it differs, keeping the cursor where it was, so
// a field that writes through on every keystroke can follow the model while typed in.
void setTextKeepingCursor(QLineEdit* field, const QString& text);

// Gives the dialog the fixed width and the height its content needs at that width.
void fitToWidth(QDialog* dialog, int width);

}  // namespace lumograph::app::sheet_style
