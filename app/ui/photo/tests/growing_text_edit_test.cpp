#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "growing_text_edit.h"

namespace lumograph::app {
namespace {

QString longParagraph() {
    QString text;
    while (text.size() < 20'000) text += QStringLiteral("Water stain under the sink, measured %1 ").arg(text.size());
    return text;
}

// A long text is laid out only as far as the field shows it until the field is edited;
// then the edit starts from the whole text, and the start alone shows again afterwards.
TEST(GrowingTextEdit, ALongTextIsWholeWhileEdited) {
    QWidget window;
    auto* field = new GrowingTextEdit(1, 3, GrowingTextEdit::Return::lineBreak, &window);
    field->setGeometry(0, 0, 240, 60);
    auto* other = new QLineEdit(&window);
    other->setGeometry(0, 100, 100, 20);
    window.show();
    QApplication::setActiveWindow(&window);
    other->setFocus();
    const QString text = longParagraph();
    field->showText(text);
    ASSERT_TRUE(field->showsStart());
    const QString shown = field->toPlainText();
    EXPECT_LT(shown.size(), text.size());
    EXPECT_TRUE(text.startsWith(shown.chopped(1)));
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(field->height(), field->minimumSizeHint().height() + 2 * field->fontMetrics().lineSpacing());

    // A wider field shows another start.
    field->resize(400, field->height());
    EXPECT_TRUE(field->showsStart());
    EXPECT_TRUE(text.startsWith(field->toPlainText().chopped(1)));

    field->setFocus();
    EXPECT_FALSE(field->showsStart());
    EXPECT_TRUE(field->toPlainText() == text);
    other->setFocus();
    EXPECT_TRUE(field->showsStart());

    // Typed into without the focus, the field edits the whole text.
    QSignalSpy changed(field, &QPlainTextEdit::textChanged);
    QTest::keyClick(field, Qt::Key_A);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(field->toPlainText() == QStringLiteral("a") + text);
}

// A text that fits is put in whole, focus or not.
TEST(GrowingTextEdit, AShortTextIsAlwaysWhole) {
    GrowingTextEdit field(2, 6, GrowingTextEdit::Return::lineBreak);
    field.resize(240, 60);
    field.show();
    const QString text = QStringLiteral("Details\nmeasurements\n\nwhat was done");
    field.showText(text);
    EXPECT_FALSE(field.showsStart());
    EXPECT_EQ(field.toPlainText(), text);
    field.resize(60, field.height());
    EXPECT_EQ(field.toPlainText(), text);
}

}  // namespace
}  // namespace lumograph::app
