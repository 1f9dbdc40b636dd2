#pragma once

#include <QFontMetrics>
#include <QString>

namespace lumograph::app {

// The part of a long text that a view can show. Laying out or eliding a text costs time
// and memory in proportion to the whole text, however little of it fits; these functions
// cut a text to what the given room can show first, so that a stored text of megabytes
// costs what a short one does. A text short enough for the room comes back unchanged;
// a longer one is cut between UTF-16 surrogates, and "…" stands for what is left out.
//
// The room in characters assumes that no character shows narrower than half a pixel:
// texts made mostly of invisible or zero-width characters may show less than would fit,
// always with the "…".
//
// Threads: pure functions, any thread (QFontMetrics wherever the caller may use it).
namespace ShownText {

// The ends of `text` that eliding it with `mode` (right, left or middle) to `width`
// pixels can show, joined by "…" where the rest is left out. Eliding the result gives
// what eliding the whole text gives.
QString forElision(const QString& text, Qt::TextElideMode mode, int width);

// metrics.elidedText(text, mode, width), at a cost that grows with `width` instead of the
// text.
QString elided(const QString& text, const QFontMetrics& metrics, Qt::TextElideMode mode, int width);

// `text` on one line: its line breaks become spaces, and it is elided as by elided().
QString oneLine(const QString& text, const QFontMetrics& metrics, Qt::TextElideMode mode, int width);

// The start of `text` that, wrapped at words to `width` pixels in the font of `metrics`,
// fills more than `height` pixels, followed by "…" where the rest is left out. The start
// is found by measuring ever longer starts, each twice the last.
QString forWrapping(const QString& text, const QFontMetrics& metrics, int width, int height);

// `text` as it may break when wrapped at words to `width` pixels in the font of
// `metrics`: a word wider than that (a long path) breaks after a "/", between its names,
// and nowhere inside a name (a word joiner holds together what would break there, after
// a "-" say) unless the name itself is wider: that one breaks where a line may break (after
// a "-"), or between any two characters (grapheme clusters) of a part still wider. A
// path that fits a line keeps its names whole too, and breaks only after a "/" where it
// meets the end of one. Zero-width spaces mark the added breaks; other words are
// unchanged. Breaks and joiners
// already in `text` are dropped first, so that it may be applied again. Words are the
// runs between white space.
QString breakableWords(const QString& text, const QFontMetrics& metrics, int width);

// The height of the rectangle a line of text in `font` is drawn in: its ascent and descent
// unrounded, rounded up, and a pixel more for the parts of glyphs that reach past the
// descent (an underscore at small sizes, hinted at whole pixels). A rectangle only as tall
// as the rounded font height cuts the bottom of "_", "g" and "y".
int lineHeight(const QFont& font);

// `text` without the zero-width spaces and word joiners breakableWords() put in.
QString withoutBreaks(QString text);

}  // namespace ShownText

}  // namespace lumograph::app
