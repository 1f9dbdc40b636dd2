/*
 * Builds the About dialog and keeps at most one on screen. The constructor stacks its labels and
 * the OK button in one column. The static show() makes the dialog when none is alive, then raises
 * it; closing deletes it, which clears the pointer show() keeps.
 */
#include "about_box.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace lumograph::ui {

// The compiler joins these literals into one string, so each piece needs its own trailing space.
QString AboutBox::credits() {
    return QStringLiteral(
        "Turns a folder of job photos into a clean, captioned PDF photo report: a cover with your logo, a photo "
        "index, 1, 2, 4 or 6 photos a page with the date, time and place from each photo, before/after pairs, "
        "and a ZIP of the originals renamed by section. Lumograph lays out reports; it doesn't take photos or "
        "vouch for what they show.\n\n"
        "Privacy: your photos stay on this computer. Lumograph goes online only to look for updates, to "
        "download the list of the maker's other apps when you open it (at most once a day, the same file for "
        "everyone) and, only when you turn it on, to look up street addresses for GPS positions with the map "
        "service. Nothing about your photos is collected.");
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("About Lumograph"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/shell/icons/lumograph.svg")).pixmap(72, 72));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);

    auto* name = new QLabel(QStringLiteral("Lumograph"), this);
    name->setObjectName(QStringLiteral("name"));
    QFont nameFont = name->font();
    nameFont.setBold(true);
    // Scaled from the inherited font: at 10 points the name becomes 12.5 and the credits below
    // 8.5.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.25);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);

    const QString version = QApplication::applicationVersion();
    auto* versionLabel = new QLabel(QStringLiteral("Version ") + version, this);
    versionLabel->setObjectName(QStringLiteral("version"));
    versionLabel->setAlignment(Qt::AlignCenter);
    // Without an application version the line would read just "Version ", so it is hidden.
    versionLabel->setVisible(!version.isEmpty());
    layout->addWidget(versionLabel);

    auto* text = new QLabel(credits(), this);
    text->setObjectName(QStringLiteral("credits"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    QFont small = text->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    text->setFont(small);
    // A fixed width tells the word wrap where to break, and the height follows from it.
    text->setFixedWidth(380);
    layout->addWidget(text);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

AboutBox* AboutBox::show(QWidget* parent) {
    static QPointer<AboutBox> box;
    // QPointer turns null when the box is deleted, by closing or with its parent. While a box
    // lives, a later call's parent is ignored.
    if (!box) {
        box = new AboutBox(parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Qualified because the static show(QWidget*) hides the inherited one.
    box->QDialog::show();
    box->raise();
    box->activateWindow();
    return box;
}

}  // namespace lumograph::ui
