/*
 * Draws the update bar and turns presses into answers. Whenever the banner reports a changed
 * offer, rebuild() discards the whole row and makes a new one from the current offer, so no widget
 * is updated in place. Each button has a shortcut that clicks it, which gives mouse and keyboard
 * one path: skip, later and install go to the banner's finish(), while the fourth action goes to
 * showWhatsNew(). That either opens the notes address or creates a popover, which the view tracks
 * through a QPointer because it deletes itself on closing.
 */
#include "updates/banner/update_banner_view.h"

#include "updates/banner/banner_language.h"
#include "updates/banner/first_fit_stack.h"
#include "updates/banner/update_banner_notes_popover.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSvgRenderer>

#include <cmath>

// Icons: a freedesktop theme name, with a drawing of our own when no theme has it.
//
// | symbol             | theme name                 | bundled                                   |
// |--------------------|----------------------------|-------------------------------------------|
// | arrow.down.circle  | software-update-available  | :/update_banner/arrow-down-circle.svg     |

namespace lumograph {

namespace {

constexpr int iconSize = 16;

// Text of lesser weight: the window's text colour, faded halfway to the window.
QColor secondaryColor(const QPalette& palette) {
    // Mixing gives an opaque colour: each channel is 55% text and 45% window, so black text on a
    // white window comes out at 0.45, a mid grey.
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    QColor mixed;
    mixed.setRgbF(text.redF() * 0.55f + window.redF() * 0.45f,
                  text.greenF() * 0.55f + window.greenF() * 0.45f,
                  text.blueF() * 0.55f + window.blueF() * 0.45f);
    return mixed;
}

QFont calloutFont(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 12.0 / 13.0);
    return font;
}

QFont mediumFont(QFont font) {
    font.setWeight(QFont::Medium);
    return font;
}

QPixmap arrowIcon(const QColor& color, qreal ratio) {
    const QIcon themed = QIcon::fromTheme(QStringLiteral("software-update-available"));
    // A theme icon keeps its own colours; only the bundled drawing takes the colour passed in.
    if (!themed.isNull()) return themed.pixmap(QSize(iconSize, iconSize), ratio);
    BannerLanguage::ensureResources();
    QFile file(QStringLiteral(":/update_banner/arrow-down-circle.svg"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray svg = file.readAll();
    // The drawing is recoloured as text before it is parsed, with the colour written in the form
    // #rrggbb.
    svg.replace("currentColor", color.name().toLatin1());
    QSvgRenderer renderer(svg);
    // Rendered in device pixels and rounded up, so a fractional ratio loses no edge: 16 at ratio
    // 1.3 is 20.8, hence 21 pixels. The ratio set on the pixmap below makes it count as about 16
    // again in the layout.
    const int side = static_cast<int>(std::ceil(iconSize * ratio));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// The label has no parent yet; it belongs to the caller until a layout or the message takes it.
// The fixed format keeps names and versions from being read as HTML.
QLabel* plainLabel(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

}  // namespace

UpdateBannerView::UpdateBannerView(UpdateBanner& banner, QWidget* parent)
    : QWidget(parent), banner_(banner) {
    setObjectName(QStringLiteral("UpdateBanner"));
    setAccessibleName(BannerLanguage::text(QStringLiteral("Update available")));
    setFont(calloutFont(font()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(12, 5, 12, 5);
    row_->setSpacing(8);
    connect(&banner_, &UpdateBanner::offerChanged, this, &UpdateBannerView::rebuild);
    // The signal only tells of later changes, so an offer that is already there is shown here.
    // This has to follow setFont(), since rebuild() derives its fonts from font().
    rebuild();
}

QString UpdateBannerView::buttonText(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

// Shared with the notes popover, so that both install buttons read the same at every stage.
QString UpdateBannerView::installTitle(const UpdateBanner::Offer& offer) {
    return BannerLanguage::text(offer.stage == UpdateBannerStage::installing
                                    ? QStringLiteral("Restart to Update")
                                    : QStringLiteral("Install"));
}

QKeySequence UpdateBannerView::shortcut(UpdateBannerAction action) {
    Qt::Key key = Qt::Key_I;
    switch (action) {
    case UpdateBannerAction::whatsNew: key = Qt::Key_N; break;
    case UpdateBannerAction::skip: key = Qt::Key_S; break;
    case UpdateBannerAction::later: key = Qt::Key_L; break;
    case UpdateBannerAction::install: key = Qt::Key_I; break;
    }
    return QKeySequence(QKeyCombination(shortcutModifiers, key));
}

QSize UpdateBannerView::sizeHint() const {
    const QSize content = row_->sizeHint();
    // The row is at least 30 high: content of 24 gives 30, content of 36 gives 36. An empty row
    // has only its margins and still asks for 30.
    return {content.width(), std::max(30, content.height())};
}

// The bar never widens the window it is put in; a narrow window clips its row.
QSize UpdateBannerView::minimumSizeHint() const { return {0, sizeHint().height()}; }

void UpdateBannerView::rebuild() {
    if (popover_) popover_->close();
    // A button may be mid-press (finish() empties the offer): delete later.
    for (const auto& w : content_) {
        if (!w) continue;
        // Hidden at once because deletion waits for the event loop. Until then the old widgets
        // would show beside the new ones, and their shortcuts would compete with the same keys on
        // the new buttons.
        w->hide();
        w->deleteLater();
    }
    content_.clear();
    // A raw pointer to a widget about to be deleted; cleared here so that message() returns null
    // while there is no offer.
    message_ = nullptr;
    while (QLayoutItem* item = row_->takeAt(0)) delete item;

    const auto& offer = banner_.offer();
    if (!offer) {
        updateGeometry();
        return;
    }

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("updateBannerIcon"));
    const QColor secondary = secondaryColor(palette());
    icon->setPixmap(arrowIcon(secondary, devicePixelRatioF()));
    icon->setFixedSize(iconSize, iconSize);
    icon->setAccessibleName(QString());
    row_->addWidget(icon);
    content_.push_back(icon);

    const QFont medium = mediumFont(font());
    const QString available =
        BannerLanguage::text(QStringLiteral("%@ %@ is available"), {offer->appName, offer->version});
    const QString current =
        BannerLanguage::text(QStringLiteral("You have version %@."), {offer->currentVersion});
    const QString shortest = BannerLanguage::text(QStringLiteral("Version %@"), {offer->version});

    message_ = new FirstFitStack;
    message_->setObjectName(QStringLiteral("updateBannerMessage"));
    auto* longRow = new QWidget;
    auto* longLayout = new QHBoxLayout(longRow);
    longLayout->setContentsMargins(0, 0, 0, 0);
    longLayout->setSpacing(4);
    longLayout->addWidget(plainLabel(available, medium));
    auto* currentLabel = plainLabel(current, font());
    QPalette dim = currentLabel->palette();
    dim.setColor(QPalette::WindowText, secondary);
    dim.setColor(QPalette::ButtonText, secondary);  // the role labels take in a tool bar
    currentLabel->setPalette(dim);
    longLayout->addWidget(currentLabel);
    longLayout->addStretch(1);
    // The same news in three lengths, longest first, such as "App 2.1 is available You have
    // version 2.0.", "App 2.1 is available" and "Version 2.1". The first is made of two labels, so
    // its full text is passed joined.
    message_->addVariant(longRow, available + u' ' + current);
    message_->addVariant(plainLabel(available, medium), available);
    message_->addVariant(plainLabel(shortest, medium), shortest);
    // The stretch gives all spare width to the message and pushes the buttons to the far end.
    row_->addWidget(message_, 1);
    content_.push_back(message_);
    row_->addSpacing(6);

    for (UpdateBannerAction action : offer->actions()) {
        auto* b = button(action, *offer);
        row_->addWidget(b);
        content_.push_back(b);
    }
    updateGeometry();
}

QPushButton* UpdateBannerView::button(UpdateBannerAction action, const UpdateBanner::Offer& offer) {
    QString title;
    QString name;
    QString hint;
    switch (action) {
    case UpdateBannerAction::whatsNew:
        title = BannerLanguage::text(QStringLiteral("What’s New"));
        name = QStringLiteral("updateBannerWhatsNew");
        hint = BannerLanguage::text(QStringLiteral("Shows what changed in version %@."), {offer.version});
        break;
    case UpdateBannerAction::skip:
        title = BannerLanguage::text(QStringLiteral("Skip This Version"));
        name = QStringLiteral("updateBannerSkip");
        hint = BannerLanguage::text(
            QStringLiteral("Won’t offer version %@ again. Later versions still show here."),
            {offer.version});
        break;
    case UpdateBannerAction::later:
        title = BannerLanguage::text(QStringLiteral("Later"));
        name = QStringLiteral("updateBannerLater");
        hint = BannerLanguage::text(QStringLiteral("Hides this until the next check."));
        break;
    case UpdateBannerAction::install:
        title = installTitle(offer);
        name = QStringLiteral("updateBannerInstall");
        hint = BannerLanguage::text(QStringLiteral("Downloads the update, then restarts %@."),
                                    {offer.appName});
        break;
    }
    auto* b = new QPushButton(buttonText(title));
    b->setObjectName(name);
    b->setAccessibleDescription(hint);
    const QKeySequence keys = shortcut(action);
    b->setToolTip(keys.toString(QKeySequence::NativeText));
    // Reachable with Tab, but a click leaves the keyboard focus where the user was working in the
    // window.
    b->setFocusPolicy(Qt::TabFocus);
    QPalette p = b->palette();
    if (action == UpdateBannerAction::whatsNew) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        p.setColor(QPalette::ButtonText, p.color(QPalette::Link));
    } else if (action == UpdateBannerAction::install) {
        // darker(125) divides the brightness by 1.25, so 250 becomes 200, which sets the main
        // button apart from a plain highlight.
        p.setColor(QPalette::Button, p.color(QPalette::Highlight).darker(125));
        p.setColor(QPalette::ButtonText, p.color(QPalette::HighlightedText));
    }
    b->setPalette(p);

    // Captures the action but not the offer, whose reference may not outlive button(); the notes
    // case asks the banner for the current one. finish() can lead back into rebuild() while this
    // button's click is still being handled, which is why rebuild() defers deletion.
    auto press = [this, action] {
        switch (action) {
        case UpdateBannerAction::whatsNew:
            if (const auto& o = banner_.offer()) showWhatsNew(*o);
            break;
        case UpdateBannerAction::skip: banner_.finish(UpdateBannerChoice::skip); break;
        case UpdateBannerAction::later: banner_.finish(UpdateBannerChoice::later); break;
        case UpdateBannerAction::install: banner_.finish(UpdateBannerChoice::install); break;
        }
    };
    connect(b, &QPushButton::clicked, this, press);
    // Owned by the button, so it goes away with it. The window context lets the keys work wherever
    // the focus is in the bar's window.
    auto* key = new QShortcut(keys, b, nullptr, nullptr, Qt::WindowShortcut);
    key->setObjectName(name + QStringLiteral("Shortcut"));
    connect(key, &QShortcut::activated, b, &QPushButton::click);
    return b;
}

void UpdateBannerView::showWhatsNew(const UpdateBanner::Offer& offer) {
    // With neither notes nor an address the popover still opens, with its title and an empty text.
    if (offer.notes.isEmpty() && offer.openableNotesURL()) {
        banner_.openURL(*offer.openableNotesURL());
        return;
    }
    if (showNotes()) return;
    // Found by the object name button() gave it. If the offer has no such button, the popover
    // hangs from the bar itself.
    auto* anchor = findChild<QPushButton*>(QStringLiteral("updateBannerWhatsNew"));
    popover_ = new UpdateBannerNotesPopover(banner_, offer, this);
    popover_->popUp(anchor != nullptr ? static_cast<QWidget*>(anchor) : this);
}

void UpdateBannerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor window = palette().color(QPalette::Window);
    const QColor base = palette().color(QPalette::Base);
    // A bar a shade apart from the window, like a translucent material.
    QColor material;
    // Three parts window to one part base: channels of 0.9 and 1.0 give (2.7 + 1.0) / 4 = 0.925.
    material.setRgbF((window.redF() * 3 + base.redF()) / 4, (window.greenF() * 3 + base.greenF()) / 4,
                     (window.blueF() * 3 + base.blueF()) / 4);
    painter.fillRect(rect(), material);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

}  // namespace lumograph
