/*
 * Builds and shows the popup that holds a version's release notes. The constructor reads the offer
 * once, lays out title, notes and buttons, and fixes the height of the notes area by asking the
 * text how tall it is at the width it will get. popUp() then sizes the finished popover and places
 * it under its anchor. Return and the install button share install(), which closes the popover
 * before it answers the banner. However the popover goes away, hideEvent() reports it through
 * closed().
 */
#include "updates/banner/update_banner_notes_popover.h"

#include "updates/banner/banner_language.h"
#include "updates/banner/update_banner_view.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <memory>

namespace lumograph {

namespace {

// The notes: selectable plain text that wraps between words where they fit and inside a
// word only where the word alone is wider than a line (a label cannot), so a very long
// word or address is shown whole over as many lines as it needs. It is as tall as its
// text at a given width and leaves the scrolling to the notes area around it.
class NotesText final : public QTextEdit {
public:
    NotesText(const QString& text, const QFont& font) {
        setFont(font);
        document()->setDocumentMargin(0);
        setPlainText(text);
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        // QScrollArea goes by the size policy when it decides whether to ask a widget without a
        // layout for its height at a given width. Without this flag the notes would not grow to
        // their full text, and the end could not be scrolled to.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // The notes never change, so each width is laid out once.
    int heightForWidth(int width) const override {
        if (width != laidOutWidth_) {
            // A clone is measured so that trying a width leaves the layout of the shown document
            // alone. Rounding up keeps the last line whole: 50.2 becomes 51.
            const std::unique_ptr<QTextDocument> copy(document()->clone());
            copy->setTextWidth(width);
            laidOutWidth_ = width;
            laidOutHeight_ = qCeil(copy->size().height());
        }
        return laidOutHeight_;
    }
    QSize minimumSizeHint() const override { return {0, 0}; }
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

protected:
    void changeEvent(QEvent* event) override {
        // The cached height is keyed by width alone, so a new font has to empty the cache; -1
        // matches no real width.
        if (event->type() == QEvent::FontChange) laidOutWidth_ = -1;
        QTextEdit::changeEvent(event);
    }

private:
    mutable int laidOutWidth_ = -1;
    mutable int laidOutHeight_ = 0;
};

}  // namespace

UpdateBannerNotesPopover::UpdateBannerNotesPopover(UpdateBanner& banner,
                                                   const UpdateBanner::Offer& offer,
                                                   QWidget* parent)
    : QFrame(parent, Qt::Popup), banner_(banner) {
    setObjectName(QStringLiteral("updateBannerNotes"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(fixedWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    auto* title = new QLabel(BannerLanguage::text(QStringLiteral("What’s New in %@ %@"),
                                                  {offer.appName, offer.version}));
    title->setObjectName(QStringLiteral("updateBannerNotesTitle"));
    // Name and version come from the offer. Left to guess the format, QLabel would render text
    // that looks like HTML as markup.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    layout->addWidget(title);

    QFont callout = font();
    callout.setPointSizeF(callout.pointSizeF() * 12.0 / 13.0);
    auto* notes = new NotesText(offer.notes, callout);
    notes->setObjectName(QStringLiteral("updateBannerNotesText"));
    // Neither a click nor Tab moves the keyboard focus into the notes, so they do not come before
    // keyPressEvent() for Escape and Return.
    notes->setFocusPolicy(Qt::NoFocus);

    notesArea_ = new QScrollArea;
    notesArea_->setObjectName(QStringLiteral("updateBannerNotesArea"));
    notesArea_->setWidget(notes);
    notesArea_->setWidgetResizable(true);
    notesArea_->setFrameShape(QFrame::NoFrame);
    notesArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notesArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    notesArea_->viewport()->setAutoFillBackground(false);
    const int inner = fixedWidth - 28;
    const int scrollBar = notesArea_->verticalScrollBar()->sizeHint().width();
    int full = notes->heightForWidth(inner);
    // Notes too tall for the area get a scroll bar, which narrows their lines, so they are
    // measured again at the width left beside it. The area then ends up as tall as short notes, or
    // at the maximum: 200 stays 200, 500 becomes 320.
    if (full > maximumNotesHeight) full = notes->heightForWidth(inner - scrollBar);
    notesArea_->setFixedHeight(std::clamp(full, 0, maximumNotesHeight));
    layout->addWidget(notesArea_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (const auto url = offer.openableNotesURL()) {
        auto* open = new QPushButton(BannerLanguage::text(QStringLiteral("Open Release Notes")));
        open->setObjectName(QStringLiteral("updateBannerNotesOpen"));
        open->setFlat(true);
        open->setCursor(Qt::PointingHandCursor);
        QPalette p = open->palette();
        p.setColor(QPalette::ButtonText, p.color(QPalette::Link));
        open->setPalette(p);
        // The address is captured by value, because the offer is only a reference passed to the
        // constructor and may be gone by the time of the click.
        connect(open, &QPushButton::clicked, this, [this, url] { banner_.openURL(*url); });
        buttons->addWidget(open);
    }
    buttons->addStretch(1);
    auto* close = new QPushButton(BannerLanguage::text(QStringLiteral("Close")));
    close->setObjectName(QStringLiteral("updateBannerNotesClose"));
    close->setToolTip(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close);
    auto* install = new QPushButton(UpdateBannerView::buttonText(UpdateBannerView::installTitle(offer)));
    install->setObjectName(QStringLiteral("updateBannerNotesInstall"));
    install->setToolTip(QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText));
    QPalette p = install->palette();
    p.setColor(QPalette::Button, p.color(QPalette::Highlight).darker(125));
    p.setColor(QPalette::ButtonText, p.color(QPalette::HighlightedText));
    install->setPalette(p);
    connect(install, &QPushButton::clicked, this, &UpdateBannerNotesPopover::install);
    buttons->addWidget(install);
    layout->addLayout(buttons);
}

void UpdateBannerNotesPopover::popUp(QWidget* anchor) {
    adjustSize();
    // Half of each width centres the popover: under an anchor 100 wide it starts 50 - 190 = -140
    // from the anchor's left edge.
    QPoint at = anchor->mapToGlobal(QPoint(anchor->width() / 2 - fixedWidth / 2, anchor->height()));
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // Keeps the popover on the screen sideways: with an area from 0 to 1919, x stays within 0
        // to 1539. On a screen narrower than the popover the upper bound would fall below the
        // lower one, which std::clamp does not allow, so std::max raises it to the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - fixedWidth)));
    }
    move(at);
    show();
}

void UpdateBannerNotesPopover::install() {
    // WA_DeleteOnClose deletes through the event loop, not inside close(), so banner_ can still be
    // used on the next line.
    close();
    banner_.finish(UpdateBannerChoice::install);
}

void UpdateBannerNotesPopover::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        install();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void UpdateBannerNotesPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

void UpdateBannerNotesPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline is drawn one pixel past the right and bottom of its rectangle, so the
    // rectangle is shrunk to keep those two edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace lumograph
