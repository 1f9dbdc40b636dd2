/*
 * Makes the update bar's decisions and turns release notes into plain text, without touching a
 * widget. Window choice works on snapshots in the order given, so the caller decides which window
 * wins when none is key or main. For notes, plainText() replaces the markup, has decodeEntities()
 * resolve the character references and then tidies the lines; that order keeps escaped text from
 * being taken for markup. The functions keep no state between calls apart from constant tables and
 * patterns.
 */
#include "updates/banner/update_banner_logic.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <utility>

namespace lumograph::UpdateBannerLogic {

UpdateBannerRoute route(bool userInitiated, bool isCritical, bool isInformationOnly,
                        bool isEnabled, bool hasWindow) {
    // One of these conditions is enough for the standard route; the banner needs all of them to be
    // absent.
    if (userInitiated || isCritical || isInformationOnly || !isEnabled || !hasWindow)
        return UpdateBannerRoute::standard;
    return UpdateBannerRoute::banner;
}

bool isEligible(const UpdateWindowCandidate& c) {
    // The size limits are inclusive, so a window of exactly minimumWidth by minimumHeight passes.
    return c.isVisible && !c.isMiniaturized && (c.isMain || c.canBecomeMain) &&
           c.isNormalLevel && !c.isSheet && !c.isPanel && !c.isUpdaterWindow &&
           c.width >= minimumWidth && c.height >= minimumHeight;
}

std::optional<std::int64_t> chooseWindow(const std::vector<UpdateWindowCandidate>& candidates) {
    // Filtering comes first, so a key window that is not eligible, such as a dialog, cannot win.
    // From eligible A, B (main) and C (key) the choice is C; without C it is B. The pointers refer
    // into `candidates`, which must not change meanwhile.
    std::vector<const UpdateWindowCandidate*> eligible;
    for (const auto& c : candidates)
        if (isEligible(c)) eligible.push_back(&c);
    if (eligible.empty()) return std::nullopt;
    auto key = std::find_if(eligible.begin(), eligible.end(), [](auto* c) { return c->isKey; });
    if (key != eligible.end()) return (*key)->id;
    auto main = std::find_if(eligible.begin(), eligible.end(), [](auto* c) { return c->isMain; });
    if (main != eligible.end()) return (*main)->id;
    return eligible.front()->id;
}

UpdateBannerPlacement placement(bool hasTitleBar) {
    return hasTitleBar ? UpdateBannerPlacement::titlebarAccessory : UpdateBannerPlacement::overlay;
}

std::vector<UpdateBannerAction> actions(UpdateBannerStage stage, bool hasNotes) {
    std::vector<UpdateBannerAction> result;
    if (hasNotes) result.push_back(UpdateBannerAction::whatsNew);
    // While installing, an offer with notes yields whatsNew, later, install; at other stages skip
    // comes after whatsNew.
    if (stage != UpdateBannerStage::installing) result.push_back(UpdateBannerAction::skip);
    result.push_back(UpdateBannerAction::later);
    result.push_back(UpdateBannerAction::install);
    return result;
}

std::optional<QString> badgeLabel(const std::optional<QString>& current, const QString& ours) {
    // A text such as "5" belongs to someone else, and the empty result tells the caller to leave
    // it. A missing or empty badge may be taken over.
    if (!current || current->isEmpty() || *current == ours) return ours;
    return std::nullopt;
}

bool shouldClearBadge(const std::optional<QString>& current, const QString& ours,
                      bool badgeIsOurs) {
    return badgeIsOurs && current && *current == ours;
}

namespace {

// Reads `digits` as an unsigned 32-bit number in `base`; none when a character is not a
// digit of the base or the value does not fit.
std::optional<char32_t> readNumber(QStringView digits, int base) {
    std::uint64_t value = 0;
    for (QChar ch : digits) {
        int d = -1;
        const char16_t u = ch.unicode();
        if (u >= '0' && u <= '9') d = u - '0';
        else if (u >= 'a' && u <= 'f') d = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F') d = u - 'A' + 10;
        // The pattern in decodeNumericReferences() lets hexadecimal digits through for both bases,
        // so "1F" in base 10 is turned down here, as F is 15.
        if (d < 0 || d >= base) return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        // Checked after each digit, so the 64-bit value cannot wrap however long the input is. In
        // base 16, "2019" grows through 0x2, 0x20 and 0x201 to 0x2019.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<char32_t>(value);
}

// Surrogates and values above 0x10FFFF are not characters of their own and must not reach
// fromUcs4().
bool isScalarValue(char32_t v) { return v < 0x110000 && !(v >= 0xD800 && v <= 0xDFFF); }

QString decodeNumericReferences(const QString& text) {
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));
    if (!numeric.isValid()) return text;
    QString out;
    out.reserve(text.size());
    // End of the last reference handled; text from here to the next match is copied as it is. For
    // "a&#65;b" the match spans 1 to 6, so "a" and "A" are written, `copied` becomes 6 and the
    // tail adds "b".
    qsizetype copied = 0;
    auto it = numeric.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(copied, m.capturedStart() - copied);
        const int base = m.capturedView(1) == u"x" ? 16 : 10;
        const auto value = readNumber(m.capturedView(2), base);
        if (value && isScalarValue(*value))
            out += QString::fromUcs4(&*value, 1);
        else
            out += m.capturedView(0);
        copied = m.capturedEnd();
    }
    out += QStringView(text).mid(copied);
    return out;
}

// Space separators and tabs; not line breaks.
bool isLineSpace(QChar ch) {
    return ch == u'\t' || ch.category() == QChar::Separator_Space;
}

QString trimLineSpace(const QString& line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isLineSpace(line[begin])) ++begin;
    while (end > begin && isLineSpace(line[end - 1])) --end;
    // For a line of nothing but spaces `begin` has reached `end`, which gives an empty string.
    return line.mid(begin, end - begin);
}

}  // namespace

QString decodeEntities(const QString& text) {
    static const std::array<std::pair<QStringView, QStringView>, 12> named{{
        {u"&quot;", u"\""},
        {u"&apos;", u"'"},
        {u"&lt;", u"<"},
        {u"&gt;", u">"},
        {u"&nbsp;", u" "},
        {u"&ndash;", u"\u2013"},
        {u"&mdash;", u"\u2014"},
        {u"&hellip;", u"\u2026"},
        {u"&rsquo;", u"\u2019"},
        {u"&lsquo;", u"\u2018"},
        {u"&rdquo;", u"\u201D"},
        {u"&ldquo;", u"\u201C"},
    }};
    QString out = text;
    for (const auto& [reference, replacement] : named)
        out.replace(reference.toString(), replacement.toString());
    out = decodeNumericReferences(out);
    // Has to come last. "&amp;lt;" must end as the text "&lt;"; decoding the ampersand first would
    // let the table above turn it into "<".
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return out;
}

QString plainText(const std::optional<QString>& text, const std::optional<QString>& format) {
    if (!text || text->isEmpty()) return {};
    // A missing format is treated as HTML. Any other named format keeps its markup and is just
    // trimmed.
    if (format && format->toLower() != u"html") return text->trimmed();

    // Applied in order. Scripts and styles go with their contents before the last pattern, which
    // strips tags but would leave the code between them as text. Items, breaks and blocks must
    // likewise become line breaks before that pattern removes their tags.
    static const std::array<std::pair<QRegularExpression, QString>, 7> markup{{
        {QRegularExpression(QStringLiteral("(?i)<!\\[CDATA\\[|\\]\\]>")), QString()},
        {QRegularExpression(QStringLiteral("(?is)<(script|style)[^>]*>.*?</\\1>")), QString()},
        {QRegularExpression(QStringLiteral("(?i)<li[^>]*>")), QStringLiteral("\n\u2022 ")},
        {QRegularExpression(QStringLiteral("(?i)<br\\s*/?>")), QStringLiteral("\n")},
        {QRegularExpression(QStringLiteral("(?i)</(p|li|ul|ol|h[1-6]|div)>")), QStringLiteral("\n")},
        {QRegularExpression(QStringLiteral("(?i)<(p|h[1-6]|div)[^>]*>")), QStringLiteral("\n")},
        {QRegularExpression(QStringLiteral("<[^>]+>")), QString()},
    }};
    QString html = *text;
    for (const auto& [pattern, replacement] : markup) html.replace(pattern, replacement);
    // Follows the removal of tags, so that notes containing "&lt;b&gt;" show "<b>" instead of
    // losing it.
    html = decodeEntities(html);

    static const QRegularExpression runs(QStringLiteral("[ \\t\\x{00A0}]+"));
    QStringList lines;
    // Blocks leave surplus line breaks, and dropping empty lines clears them.
    // "<ul><li>One</li><li>Two</li></ul>" has become a break, "• One", two breaks, "• Two" and two
    // breaks; what remains is the two bullet lines.
    for (QString line : html.split(u'\n')) {
        // isLineSpace() does not count a carriage return, so one left by a Windows line ending
        // would survive the trimming and keep an empty line alive.
        if (line.endsWith(u'\r')) line.chop(1);
        line.replace(runs, QStringLiteral(" "));
        line = trimLineSpace(line);
        if (!line.isEmpty()) lines.push_back(line);
    }
    return lines.join(u'\n');
}

}  // namespace lumograph::UpdateBannerLogic
