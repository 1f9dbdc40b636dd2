/*
 * A button that paints itself as one app row: a tinted tile with a white symbol, a title with an
 * optional detail, and an arrow at the right. The height is found by wrapping the texts with the
 * same fonts and width that painting uses, so the space reserved matches what is drawn. Nothing
 * measured is stored; each height query and each paint lays the texts out again. Hovering and
 * pressing change only the shade behind the content.
 */
#include "sidelist/views/more_apps_row.h"

#include "sidelist/views/symbol_icons.h"

#include <QEnterEvent>
#include <QTextLayout>
#include <QtMath>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace sidelist {

namespace {

constexpr int sideMargin = 12;   // the form row's inset
constexpr int verticalMargin = 8;  // the form row's inset plus the row's 2 points
constexpr int tileSize = 36;
constexpr int tileRadius = 8;
constexpr int glyphSize = 20;  // an 18-point semibold symbol
constexpr int spacing = 12;
constexpr int lineSpacing = 2;
constexpr int arrowSize = 16;

// Lays `layout` out in lines at most `width` wide, broken between words where they fit and
// inside a word only where the word alone is wider than a line, so that a long unbroken
// name or detail stays readable to its last character. Returns the height of the lines.
int wrap(QTextLayout& layout, int width) {
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it must be set before the height is
        // read and the next line is created. Positions count from the layout's own origin; draw
        // adds the place in the row.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    // Rounded up, so a fractional line height does not cut the last line.
    return qCeil(height);
}

}  // namespace

// Names match exactly, and an unknown or empty one gives the blue of the table.
QColor MoreAppsRow::tintColor(const QString& tint) {
    // Our own tile colours, one per tint name the feed may use.
    static const QHash<QString, QColor> colors{
        {QStringLiteral("red"), QColor(235, 68, 58)},      {QStringLiteral("orange"), QColor(245, 146, 27)},
        {QStringLiteral("yellow"), QColor(240, 196, 25)},  {QStringLiteral("green"), QColor(52, 180, 84)},
        {QStringLiteral("mint"), QColor(40, 192, 176)},    {QStringLiteral("teal"), QColor(44, 160, 180)},
        {QStringLiteral("cyan"), QColor(50, 170, 225)},    {QStringLiteral("blue"), QColor(28, 120, 240)},
        {QStringLiteral("indigo"), QColor(90, 86, 214)},   {QStringLiteral("purple"), QColor(170, 82, 220)},
        {QStringLiteral("pink"), QColor(240, 60, 100)},    {QStringLiteral("brown"), QColor(160, 124, 88)},
        {QStringLiteral("gray"), QColor(142, 142, 147)},
    };
    return colors.value(tint, colors.value(QStringLiteral("blue")));
}

MoreAppsRow::MoreAppsRow(const MoreAppsEntry& app, const QString& language, QWidget* parent)
    : MoreAppsRow(app.symbol, tintColor(app.tint), app.localizedName(language), parent) {
    // The delegated constructor has left the detail empty. Setting it afterwards is enough,
    // because heights are computed when asked for.
    detail_ = app.localizedDetail(language);
}

// A symbol without an icon becomes "app.fill" here, so tileSymbol reports the symbol really drawn.
// Used directly, this constructor makes a row with a title only.
MoreAppsRow::MoreAppsRow(const QString& symbol, const QColor& tint, const QString& title, QWidget* parent)
    : QAbstractButton(parent),
      symbol_(SymbolIcons::has(symbol) ? symbol : QStringLiteral("app.fill")),
      tint_(tint),
      title_(title) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Makes layouts ask heightForWidth. Without it they would take the height of sizeHint, which
    // is right for a width of 360 only.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QFont MoreAppsRow::titleFont() const {
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont MoreAppsRow::detailFont() const {
    QFont f = font();
    // Fonts sized in pixels report -1 points and keep their size.
    if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() - 0.5);
    return f;
}

// Takes off both side margins, the tile, the gap beside it, a double gap before the arrow and the
// arrow: 112 in all, so a width of 440 leaves 328 for text. Below 152 the floor of 40 applies,
// which keeps the wrapping width positive.
int MoreAppsRow::textWidth(int width) const {
    return qMax(40, width - 2 * sideMargin - tileSize - spacing - 2 * spacing - arrowSize);
}

int MoreAppsRow::heightForWidth(int width) const {
    const int available = textWidth(width);
    QTextLayout title(title_, titleFont(), this);
    int text = wrap(title, available);
    if (!detail_.isEmpty()) {
        QTextLayout detail(detail_, detailFont(), this);
        text += lineSpacing + wrap(detail, available);
    }
    // The tile sets the least height: texts of 17 and 16 with the gap of 2 make 35, so 36 counts
    // and the row is 52 high.
    return qMax(tileSize, text) + 2 * verticalMargin;
}

QSize MoreAppsRow::sizeHint() const {
    const int width = 360;
    return {width, heightForWidth(width)};
}

// Gives 180 by 52 without measuring the texts; the height needed at a real width comes from
// heightForWidth.
QSize MoreAppsRow::minimumSizeHint() const { return {2 * sideMargin + tileSize + 120, tileSize + 2 * verticalMargin}; }

void MoreAppsRow::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MoreAppsRow::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void MoreAppsRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();

    if (isDown() || hovered_) {
        QColor shade = pal.color(QPalette::Text);
        // Pressing wins over hovering, so a pressed row shows the stronger shade even under the
        // pointer.
        shade.setAlphaF(isDown() ? 0.10 : 0.05);
        painter.fillRect(rect(), shade);
    }

    // The tile: the tint's gradient, lighter at the top, under the white symbol.
    const QRectF tile(sideMargin, (height() - tileSize) / 2.0, tileSize, tileSize);
    QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
    gradient.setColorAt(0, tint_.lighter(118));
    gradient.setColorAt(1, tint_);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, tileRadius, tileRadius);
    painter.fillPath(tilePath, gradient);
    const QPixmap glyph = SymbolIcons::render(symbol_, glyphSize, Qt::white, devicePixelRatioF());
    // The pixmap carries its device pixel ratio, so it covers glyphSize logical points on any
    // screen. Half of glyphSize therefore centres it, where half its pixel width would not on a
    // scaled screen.
    painter.drawPixmap(QPointF(tile.center().x() - glyphSize / 2.0, tile.center().y() - glyphSize / 2.0), glyph);

    // The texts, centred as a block beside the tile.
    const int textLeft = sideMargin + tileSize + spacing;
    const int available = textWidth(width());
    QTextLayout title(title_, titleFont(), this);
    const int titleHeight = wrap(title, available);
    QTextLayout detail(detail_, detailFont(), this);
    // An empty detail is neither laid out nor drawn, and adds no line gap, just as in
    // heightForWidth. The two must change together.
    const int detailHeight = detail_.isEmpty() ? 0 : wrap(detail, available);
    const int block = titleHeight + (detail_.isEmpty() ? 0 : lineSpacing + detailHeight);
    // When the texts are taller than the tile, a row of its computed height leaves exactly
    // verticalMargin above them.
    int y = (height() - block) / 2;
    painter.setPen(pal.color(QPalette::Text));
    title.draw(&painter, QPointF(textLeft, y));
    if (!detail_.isEmpty()) {
        y += titleHeight + lineSpacing;
        painter.setPen(pal.color(QPalette::PlaceholderText));
        detail.draw(&painter, QPointF(textLeft, y));
    }

    // The arrow, in the accent colour.
    const QPixmap arrow = SymbolIcons::render(QStringLiteral("arrow.up.forward.app"), arrowSize,
                                              pal.color(QPalette::Highlight), devicePixelRatioF());
    painter.drawPixmap(QPointF(width() - sideMargin - arrowSize, (height() - arrowSize) / 2.0), arrow);

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

}  // namespace sidelist
