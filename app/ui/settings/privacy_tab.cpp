/*
 * Supplies the privacy texts and lays them out as one group of wrapped labels, in list order. The
 * constructor takes its rows from texts(), so a text added there gets its own label without a
 * change to the layout code.
 */
#include "settings/privacy_tab.h"

#include "sidelist/views/form_group.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumograph::ui {

namespace {
const QString appName = QStringLiteral("Lumograph");
}

// Each text that names the application fills %1 through its own arg(). The street address text has
// no %1 and so no arg(), which would log a warning for the missing marker.
QStringList PrivacyTab::texts() {
    return {
        QStringLiteral("Your photos stay on this computer. %1 keeps its own copy of each photo you add (in its "
                       "folder on this computer) and never changes the originals. Captions, layout and the PDF "
                       "are all made on this computer. Nothing about your photos is collected.")
            .arg(appName),
        QStringLiteral("Photos come only from the files and folders you choose: %1 reads just those, never "
                       "changes them, and never looks through the rest of your computer.")
            .arg(appName),
        QStringLiteral("Street addresses: only if you turn on \u201CLook up street addresses\u201D, each photo's GPS "
                       "position (not the photo) is sent to the map service to find the address. Off, "
                       "places show as coordinates and no position is sent."),
        QStringLiteral("%1 also goes online to look for updates and, when you open the list of other apps, to "
                       "download that list, at most once a day; it is the same file for everyone.")
            .arg(appName),
    };
}

PrivacyTab::PrivacyTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("privacyTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    // Created without a parent; adding it to the column below makes this tab its owner.
    auto* group = new sidelist::FormGroup;
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(14, 6, 14, 6);
    rows->setSpacing(1);
    const QStringList all = texts();
    for (qsizetype i = 0; i < all.size(); ++i) {
        auto* label = new QLabel(all[i]);
        // Object names count from 1: the text at index 0 is privacyText1.
        label->setObjectName(QStringLiteral("privacyText%1").arg(i + 1));
        // Keeps QLabel from guessing the format and reading a text as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setContentsMargins(0, 9, 0, 9);
        // Only the first text keeps the normal text colour.
        if (i > 0) label->setForegroundRole(QPalette::PlaceholderText);
        rows->addWidget(label);
    }
    column->addWidget(group);
    // The stretch takes the spare height, so the group stays at the top.
    column->addStretch(1);
}

}  // namespace lumograph::ui
