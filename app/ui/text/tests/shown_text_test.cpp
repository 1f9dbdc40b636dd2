#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

#include "shown_text.h"

namespace lumograph::app {
namespace {

// Words in several scripts, a line break, an emoji family and a flag (surrogate pairs).
QString longText(qsizetype units) {
    const QString words = QStringLiteral(
        "Water stain under the sink \u0645\u0627\u0621 \u0627\u0644\u0645\u0637\u0628\u062E caf\u00E9 "
        "\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1E9\U0001F1EA \u6C34\u6F2C\n");
    QString text;
    while (text.size() < units) text += words + QString::number(text.size()) + QLatin1Char(' ');
    return text;
}

bool hasLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate()) {
            if (i + 1 == text.size() || !text.at(i + 1).isLowSurrogate()) return true;
            ++i;
        } else if (text.at(i).isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

// A text that the room can show whole is used as it is: what the user sees of a normal
// text does not change.
TEST(ShownText, ShortTextsAreUnchanged) {
    const QString texts[] = {QString(), QStringLiteral("Kitchen"), longText(200)};
    for (const QString& text : texts) {
        for (auto mode : {Qt::ElideRight, Qt::ElideLeft, Qt::ElideMiddle}) {
            EXPECT_EQ(ShownText::forElision(text, mode, 200), text);
        }
        EXPECT_EQ(ShownText::forWrapping(text, QFontMetrics(QApplication::font()), 2000, 100), text);
    }
}

// Eliding the cut text gives exactly what eliding the whole text gives, for every mode and
// width, while the cut text is far shorter.
TEST(ShownText, ElidingTheCutTextShowsWhatTheWholeTextShows) {
    const QString text = longText(8000);
    const QFontMetrics metrics(QApplication::font());
    for (auto mode : {Qt::ElideRight, Qt::ElideLeft, Qt::ElideMiddle}) {
        for (int width : {0, 1, 40, 173, 600}) {
            const QString cut = ShownText::forElision(text, mode, width);
            EXPECT_LT(cut.size(), text.size()) << mode << " " << width;
            EXPECT_EQ(metrics.elidedText(cut, mode, width), metrics.elidedText(text, mode, width))
                << mode << " " << width;
            EXPECT_EQ(ShownText::elided(text, metrics, mode, width), metrics.elidedText(text, mode, width));
        }
    }
}

// A cut text that could not reach the width still says that something is left out.
TEST(ShownText, TextLeftOutIsMarked) {
    const QFontMetrics metrics(QApplication::font());
    const QString invisible(5000, QChar(0x200B));
    EXPECT_TRUE(ShownText::forElision(invisible, Qt::ElideRight, 100).endsWith(QChar(0x2026)));
    EXPECT_TRUE(ShownText::forElision(invisible, Qt::ElideLeft, 100).startsWith(QChar(0x2026)));
    EXPECT_TRUE(ShownText::forElision(invisible, Qt::ElideMiddle, 100).contains(QChar(0x2026)));
    EXPECT_TRUE(ShownText::forWrapping(invisible, metrics, 100, 50).endsWith(QChar(0x2026)));
}

// Wherever the cut falls, a character written with two UTF-16 units stays whole.
TEST(ShownText, CutsKeepSurrogatePairsWhole) {
    const QFontMetrics metrics(QApplication::font());
    QString faces;
    for (int i = 0; i < 2000; ++i) faces += QStringLiteral("\U0001F600");
    for (const QString& text : {faces, QLatin1Char('x') + faces}) {
        for (int width = 0; width < 8; ++width) {
            for (auto mode : {Qt::ElideRight, Qt::ElideLeft, Qt::ElideMiddle}) {
                EXPECT_FALSE(hasLoneSurrogate(ShownText::forElision(text, mode, width))) << mode << " " << width;
            }
            EXPECT_FALSE(hasLoneSurrogate(ShownText::forWrapping(text, metrics, width, 10))) << width;
        }
    }
}

// The start kept for wrapping fills more than the room, whatever its size and however the
// text breaks its lines.
TEST(ShownText, TheWrappedStartFillsTheRoom) {
    const QFontMetrics metrics(QApplication::font());
    QString shortLines;
    while (shortLines.size() < 50000) shortLines += QStringLiteral("a\n");
    for (const QString& text : {longText(50000), shortLines}) {
        for (const QSize room : {QSize(80, 40), QSize(320, 200), QSize(900, 700)}) {
            const QString cut = ShownText::forWrapping(text, metrics, room.width(), room.height());
            ASSERT_LT(cut.size(), text.size());
            EXPECT_TRUE(text.startsWith(cut.chopped(1)));
            const QRect laid = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 24), Qt::TextWordWrap, cut);
            EXPECT_GT(laid.height(), room.height()) << room.width() << "x" << room.height();
        }
    }
}

// The lines `text` is laid out in at `width`, without the breaks put in.
QStringList linesOf(const QString& text, int width) {
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << ShownText::withoutBreaks(text.mid(line.textStart(), line.textLength())).trimmed();
    }
    layout.endLayout();
    return lines;
}

// A long path in an alert broke inside a name ("…/share/Lumogra" / "ph/Report/…"): it
// breaks after a "/" now, and only a name too wide for a line breaks inside itself.
TEST(ShownText, ALongPathBreaksAfterItsSlashes) {
    const QFontMetrics metrics(QApplication::font());
    const QString path = QStringLiteral("(/home/someone-with-a-long-name/.local/share/Lumograph/Report/report.json)");
    const QString longName = QString(60, QLatin1Char('x'));
    const int width = metrics.horizontalAdvance(QStringLiteral("/someone-with-a-long-name/."));
    const QString longHyphened = QStringLiteral("/a-folder-name-much-too-long-for-one-line-of-the-alert/b.json");
    for (const QString& text :
         {path, QStringLiteral("Saved: ") + path, QStringLiteral("/a/") + longName + "/b.json", longHyphened}) {
        const QString breakable = ShownText::breakableWords(text, metrics, width);
        EXPECT_EQ(ShownText::withoutBreaks(breakable), text);
        EXPECT_EQ(ShownText::breakableWords(breakable, metrics, width), breakable) << "applied twice, the same";
        const QStringList lines = linesOf(breakable, width);
        ASSERT_GT(lines.size(), 1) << text.toStdString();
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            // Only a name too wide for a line breaks inside itself: after a "-" where it has
            // one, anywhere where it has none.
            const bool inLongName = lines[i].endsWith(QLatin1Char('x')) && lines[i + 1].startsWith(QLatin1Char('x'));
            const bool atHyphen = text == longHyphened && lines[i].endsWith(QLatin1Char('-'));
            EXPECT_TRUE(lines[i].endsWith(QLatin1Char('/')) || inLongName || atHyphen || lines[i].endsWith(QLatin1Char(':')))
                << lines.join(QLatin1Char('|')).toStdString();
        }
    }
}

// A path that fits a line broke at a "-" inside a name where it met the end of a line
// ("(/tmp/Lumograph-" / "gDXKuz/Lumograph)"): it breaks after a "/" there.
TEST(ShownText, APathThatFitsALineBreaksOnlyAfterASlash) {
    const QFontMetrics metrics(QApplication::font());
    const QString path = QStringLiteral("(/tmp/Lumograph-gDXKuz/Lumograph):");
    const int width = metrics.horizontalAdvance(path) * 3 / 2;
    // Words before it put it at every place on a line.
    for (int words = 1; words <= 12; ++words) {
        const QString text = QStringLiteral("word ").repeated(words) + path + QStringLiteral(" done");
        const QString breakable = ShownText::breakableWords(text, metrics, width);
        EXPECT_EQ(ShownText::withoutBreaks(breakable), text);
        const QStringList lines = linesOf(breakable, width);
        for (const QString& line : lines) {
            EXPECT_FALSE(line.endsWith(QLatin1Char('-'))) << lines.join(QLatin1Char('|')).toStdString();
        }
    }
    // A word with a "/" and no break inside a name is left as it is.
    const QString markup = QStringLiteral("<b>disk</b>");
    EXPECT_EQ(ShownText::breakableWords(markup, metrics, width), markup);
}

}  // namespace
}  // namespace lumograph::app
