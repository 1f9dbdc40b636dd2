/*
 * Builds the start screen as one centred column and paints a dashed frame behind it. The buttons
 * hold no logic of their own: each click calls the model, either to start an action or to set the
 * flag of a picker or sheet. The one piece of state is whether a drag is over the window; it
 * arrives through follow() or setTargeted(), and a change repaints the frame in another colour.
 */
#include "empty_state_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "app_model.h"
#include "drop_target.h"
#include "sidebar_style.h"
#include "sidebar_symbols.h"

namespace lumograph::app {

namespace {

// A maximumWidth of 0 means a single unwrapped line with no width limit; a positive one turns on
// word wrap. The text is shown as plain text, so characters that look like markup appear as they
// are.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, int maximumWidth, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(maximumWidth > 0);
    if (maximumWidth > 0) label->setMaximumWidth(maximumWidth);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

EmptyStateView::EmptyStateView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("emptyReport"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(40, 40, 40, 40);
    stack->setSpacing(18);
    // This stretch and the equal one at the end share the spare height, which keeps the column
    // centred vertically.
    stack->addStretch(1);

    const QColor accent = SidebarStyle::accent(palette());
    const QColor secondary = SidebarStyle::secondary(palette());

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("emptyIcon"));
    icon->setPixmap(SidebarSymbols::tinted(QStringLiteral("doc.richtext"), 54, accent, devicePixelRatioF()));
    icon->setAccessibleName(QString());
    icon->setAlignment(Qt::AlignCenter);
    stack->addWidget(icon, 0, Qt::AlignHCenter);

    stack->addWidget(textLabel(QStringLiteral("Turn a folder of photos into a clean report"),
                               SidebarStyle::title2(font()), palette().color(QPalette::WindowText), 0, this),
                     0, Qt::AlignHCenter);
    // A wrapped text takes the width it is given up to its maximum, centred between two
    // stretches, and is as tall as its lines need.
    const auto centred = [&](QLabel* label) {
        // The label's factor of 1000 against 1 and 1 gives it nearly the whole row until it
        // reaches its maximum; the rest is then split evenly. In a row 900 wide, a label limited
        // to 500 gets about 200 free on each side.
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(label, 1000);
        row->addStretch(1);
        stack->addLayout(row);
    };
    centred(textLabel(QStringLiteral("Add the photos from a job, walkthrough or site visit. Lumograph "
                                              "captions each one with the date, time and place it was taken, groups "
                                              "them by room or area, and lays out a PDF with your logo, a cover and "
                                              "a photo index."),
                      font(), secondary, 500, this));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const auto button = [&](const QString& name, const QString& title) {
        auto* b = new QPushButton(title, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* add = button(QStringLiteral("addFolderOrPhotos"), QStringLiteral("Add Folder or Photos\u2026"));
    // The default flag makes Return press a button only within a dialog; the shortcuts at the end
    // of the constructor do it in an ordinary window.
    add->setDefault(true);
    QPushButton* pictures = button(QStringLiteral("addFromPictures"), QStringLiteral("Add from Pictures Folder\u2026"));
    QPushButton* sample = button(QStringLiteral("trySample"), QStringLiteral("Try a Sample Report"));
    stack->addLayout(buttons);
    // Aligning the row as a whole keeps the buttons together at their own widths in the middle,
    // instead of spreading them over the column.
    buttons->setAlignment(Qt::AlignHCenter);

    auto* templateLink = new QPushButton(QStringLiteral("Start from a Template\u2026"), this);
    templateLink->setObjectName(QStringLiteral("startFromTemplate"));
    templateLink->setFlat(true);
    templateLink->setCursor(Qt::PointingHandCursor);
    QPalette linkPalette = templateLink->palette();
    linkPalette.setColor(QPalette::ButtonText, palette().color(QPalette::Link));
    templateLink->setPalette(linkPalette);
    stack->addWidget(templateLink, 0, Qt::AlignHCenter);

    centred(textLabel(QStringLiteral("Or drop photos or a folder here. Subfolders (Kitchen, Bathroom, "
                                              "Exterior\u2026) become sections."),
                      SidebarStyle::callout(font()), secondary, 440, this));
    stack->addStretch(1);

    connect(add, &QPushButton::clicked, this, [this] { model_.choosePhotos(); });
    connect(pictures, &QPushButton::clicked, this, [this] { model_.setPhotosPickerShown(true); });
    connect(sample, &QPushButton::clicked, this, [this] { model_.loadSample(false); });
    connect(templateLink, &QPushButton::clicked, this, [this] { model_.setTemplatesShown(true); });

    // The default button: Return anywhere in the window while the screen is shown.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        // Qt treats Return and the keypad's Enter as different keys, so each gets its own
        // shortcut. Activation goes through click(), the same path as the mouse. A shortcut whose
        // parent widget is hidden doesn't fire, so Return is free for other uses once the screen
        // is gone.
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, add, &QPushButton::click);
    }
}

void EmptyStateView::setTargeted(bool targeted) {
    if (targeted_ == targeted) return;
    targeted_ = targeted;
    update();
}

void EmptyStateView::follow(DropTarget* target) {
    if (target == nullptr) return;
    // The signal reports changes only, so the present state is read first; otherwise a drag
    // already over the window would go unnoticed until it left.
    setTargeted(target->targeted());
    connect(target, &DropTarget::targetedChanged, this, &EmptyStateView::setTargeted);
}

QColor EmptyStateView::frameColor() const {
    // Worked out from the palette on each call, so every repaint uses the current colours.
    return targeted_ ? SidebarStyle::accent(palette()) : SidebarStyle::withAlpha(SidebarStyle::secondary(palette()), 0.35);
}

void EmptyStateView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double lineWidth = 2;
    // Stroked inside the shape, which is inset by 24 from the screen's edges.
    const QRectF shape = QRectF(rect()).adjusted(24, 24, -24, -24);
    // A pen is centred on its path, so half its width lies outside. Moving the path in by 1 puts
    // it 25 from the edges and the stroke between 24 and 26, clear of the contents, whose margin
    // is 40.
    const QRectF path = shape.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPen pen(frameColor(), lineWidth);
    // Dash lengths are counted in pen widths: 8 / 2 = 4 and 6 / 2 = 3 give dashes of 8 pixels with
    // gaps of 6.
    pen.setDashPattern({8 / lineWidth, 6 / lineWidth});
    pen.setDashOffset(0);
    // QPen's default square cap would lengthen each dash by half the pen width at both ends,
    // making 10 on and 4 off.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The path's radius is smaller by the same half width, 15, so the stroke's outer edge has a
    // radius of 16.
    painter.drawRoundedRect(path, 16 - lineWidth / 2, 16 - lineWidth / 2);
}

}  // namespace lumograph::app
