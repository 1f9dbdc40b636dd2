#include "shown_text.h"

#include <QFontMetricsF>
#include <QRect>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>
#include <cmath>

namespace lumograph::app::ShownText {

namespace {

const QChar ellipsis(0x2026);
const QChar zeroWidthSpace(0x200B);
const QChar wordJoiner(0x2060);

// UTF-16 units that can show on one line `width` pixels wide, with a little to spare for
// a character straddling the edge.
qsizetype unitsAcross(int width) { return 2 * static_cast<qsizetype>(std::max(width, 0)) + 16; }

QString head(const QString& text, qsizetype units) {
    if (units > 0 && units < text.size() && text.at(units - 1).isHighSurrogate()) --units;
    return text.left(units);
}

QString tail(const QString& text, qsizetype units) {
    qsizetype from = text.size() - units;
    if (from > 0 && from < text.size() && text.at(from).isLowSurrogate()) ++from;
    return text.mid(from);
}

// `part` with a zero-width space between any two of its characters (grapheme clusters),
// but none before a "/" that ends it.
void appendAnywhere(QString& result, const QString& part) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, part);
    const qsizetype last = part.endsWith(QLatin1Char('/')) ? part.size() - 1 : part.size();
    qsizetype from = 0;
    for (qsizetype to = graphemes.toNextBoundary(); to > 0 && to < last; to = graphemes.toNextBoundary()) {
        result += part.mid(from, to - from);
        result += zeroWidthSpace;
        from = to;
    }
    result += part.mid(from);
}

// `piece` (a name of a long path, with the "/" after it) as it may break: nowhere when it
// fits the width (a word joiner holds together what line breaking would part, after a
// "-" say); where a line may break when it is wider, and anywhere in a part between two
// such places that is wider still.
void appendBreakable(QString& result, const QString& piece, const QFontMetrics& metrics, int width) {
    const bool fits = metrics.horizontalAdvance(piece) <= width;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, piece);
    qsizetype from = 0;
    for (qsizetype to = lines.toNextBoundary(); to > 0; to = lines.toNextBoundary()) {
        const QString part = piece.mid(from, to - from);
        if (fits) {
            if (from > 0) result += wordJoiner;
            result += part;
        } else if (metrics.horizontalAdvance(part) <= width) {
            result += part;
        } else {
            appendAnywhere(result, part);
        }
        from = to;
    }
}

}  // namespace

QString forElision(const QString& text, Qt::TextElideMode mode, int width) {
    const qsizetype units = unitsAcross(width);
    if (text.size() <= 2 * units + 1) return text;
    switch (mode) {
        case Qt::ElideLeft: return ellipsis + tail(text, units);
        case Qt::ElideMiddle: return head(text, units) + ellipsis + tail(text, units);
        case Qt::ElideRight:
        case Qt::ElideNone: break;
    }
    return head(text, units) + ellipsis;
}

QString elided(const QString& text, const QFontMetrics& metrics, Qt::TextElideMode mode, int width) {
    return metrics.elidedText(forElision(text, mode, width), mode, std::max(0, width));
}

QString oneLine(const QString& text, const QFontMetrics& metrics, Qt::TextElideMode mode, int width) {
    QString line = forElision(text, mode, width);
    for (QChar lineBreak : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)}) line.replace(lineBreak, QLatin1Char(' '));
    return elided(line, metrics, mode, width);
}

QString forWrapping(const QString& text, const QFontMetrics& metrics, int width, int height) {
    // No more can show than full lines of the narrowest characters, as many lines as fit;
    // a text without spaces to wrap at stops there.
    const qsizetype lines = std::max(height, 0) / std::max(metrics.lineSpacing(), 1) + 2;
    const qsizetype most = unitsAcross(width) * lines;
    // Twice the height, for the ways of laying out lines that differ a little from this one.
    const QRect room(0, 0, std::max(width, 1), INT_MAX / 4);
    for (qsizetype units = unitsAcross(width); units < std::min(most, text.size()); units *= 2) {
        const QString start = head(text, units);
        if (metrics.boundingRect(room, Qt::TextWordWrap, start).height() > 2 * height) return start + ellipsis;
    }
    if (text.size() <= most) return text;
    return head(text, most) + ellipsis;
}

int lineHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    return static_cast<int>(std::ceil(metrics.ascent() + metrics.descent())) + 1;
}

QString withoutBreaks(QString text) { return text.remove(zeroWidthSpace).remove(wordJoiner); }

QString breakableWords(const QString& text, const QFontMetrics& metrics, int width) {
    const QString plain = withoutBreaks(text);
    QString result;
    result.reserve(plain.size());
    qsizetype at = 0;
    while (at < plain.size()) {
        qsizetype end = at;
        const bool space = plain.at(at).isSpace();
        while (end < plain.size() && plain.at(end).isSpace() == space) ++end;
        const QString run = plain.mid(at, end - at);
        const bool wide = !space && metrics.horizontalAdvance(run) > width;
        if (space || (!wide && !run.contains(QLatin1Char('/')))) {
            result += run;
        } else {
            // A path breaks after a "/", between its names; only a name that is itself
            // too wide breaks between its characters. A path that fits a line has the
            // breaks after its "/"s already, and breaks there where it meets the end of one.
            qsizetype from = 0;
            while (from < run.size()) {
                const qsizetype slash = run.indexOf(QLatin1Char('/'), from);
                const qsizetype to = slash < 0 ? run.size() : slash + 1;
                if (from > 0 && wide) result += zeroWidthSpace;
                appendBreakable(result, run.mid(from, to - from), metrics, width);
                from = to;
            }
        }
        at = end;
    }
    return result;
}

}  // namespace lumograph::app::ShownText
