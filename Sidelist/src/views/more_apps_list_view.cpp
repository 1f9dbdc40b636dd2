/*
 * Shows the apps of a list model as clickable rows in a scroll area, with a footer below and, in
 * direct builds, a last row for the maker's whole range. The model drives the view: its
 * appsChanged signal makes the view delete its rows and build them anew, and showing the view asks
 * the model to refresh. A click on a row goes through open to a single callback, which by default
 * hands https links to the desktop.
 */
#include "sidelist/views/more_apps_list_view.h"

#include "feed/utm_token.h"
#include "sidelist/feed/more_apps_hosts.h"
#include "sidelist/language/more_apps_strings.h"
#include "sidelist/views/more_apps_row.h"
#include "sidelist/views/form_group.h"

#include <QDesktopServices>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace sidelist {

namespace {

void openInDesktop(const QUrl& url) {
    // A link with another scheme is dropped without a message. QUrl keeps schemes in lower case,
    // so "HTTPS" passes too.
    if (url.scheme() == QStringLiteral("https")) QDesktopServices::openUrl(url);
}

}  // namespace

QUrl MoreAppsListView::seeAllURL(const QString& utmSource) {
    // The token is joined into the query as it stands, so one that fails the check is replaced by
    // "mac-app" instead of being escaped.
    const QString token = isValidUtmToken(utmSource) ? utmSource : QStringLiteral("mac-app");
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(MoreAppsHosts::makerSite());
    url.setPath(QStringLiteral("/mac"));
    url.setQuery(QStringLiteral("utm_source=") + token +
                 QStringLiteral("&utm_medium=mac-app&utm_campaign=more-apps&utm_content=all"));
    return url;
}

// The model is made without a parent, so the constructor below adopts it, and the empty callback
// selects openInDesktop.
MoreAppsListView::MoreAppsListView(const MoreAppsConfig& config, QWidget* parent)
    : MoreAppsListView(new MoreAppsList(config, MoreAppsLoader{}, true), SidelistLanguage::resolve(), {},
                       parent) {}

MoreAppsListView::MoreAppsListView(MoreAppsList* list, const QString& language, OpenURL openURL,
                                   QWidget* parent)
    : QScrollArea(parent), list_(list), language_(language), openURL_(std::move(openURL)) {
    // A model without a parent is deleted with the view. One that already has a parent stays with
    // it and must live as long as the view uses it.
    if (!list_->parent()) list_->setParent(this);
    if (!openURL_) openURL_ = openInDesktop;

    setObjectName(QStringLiteral("moreAppsList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("moreAppsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(6);

    // Separators start under the text, as in a grouped form.
    group_ = new FormGroup(60);
    rows_ = new QVBoxLayout(group_);
    rows_->setContentsMargins(0, 4, 0, 4);
    rows_->setSpacing(1);
    column->addWidget(group_);

    footer_ = new QLabel;
    footer_->setObjectName(QStringLiteral("moreAppsFooter"));
    footer_->setTextFormat(Qt::PlainText);
    footer_->setWordWrap(true);
    footer_->setContentsMargins(10, 0, 10, 0);
    QFont small = footer_->font();
    // A font sized in pixels reports -1 points and is left at its size.
    if (small.pointSizeF() > 0) small.setPointSizeF(small.pointSizeF() - 1);
    footer_->setFont(small);
    footer_->setForegroundRole(QPalette::PlaceholderText);
    footer_->setText(MoreAppsStrings::footer(list_->config().isDirect, language_));
    column->addWidget(footer_);
    column->addStretch(1);
    setWidget(content);

    // The signal covers later changes only. Apps the model already holds bring no signal, hence
    // the direct call after it.
    connect(list_, &MoreAppsList::appsChanged, this, &MoreAppsListView::rebuildRows);
    rebuildRows();
}

void MoreAppsListView::open(const QUrl& url) { openURL_(url); }

void MoreAppsListView::rebuildRows() {
    // takeAt gives up the layout item but leaves its widget a child of the group, so both are
    // deleted. Otherwise old rows would stay visible under the new ones.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const MoreAppsConfig& config = list_->config();
    for (const MoreAppsEntry& app : list_->apps()) {
        const auto link = app.link(config.utmSource);
        // An entry whose address yields no link gets no row, since a click on it could open
        // nothing.
        if (!link) continue;
        auto* row = new MoreAppsRow(app, language_);
        row->setObjectName(QStringLiteral("moreAppsRow:") + app.id);
        const QString name = app.localizedName(language_);
        row->setAccessibleName(app.isAppStore()    ? MoreAppsStrings::opensInAppStore(name, language_)
                               : app.isMakerSite() ? MoreAppsStrings::opensOnMakerSite(name, language_)
                                                   : MoreAppsStrings::opensInBrowser(name, language_));
        row->setAccessibleDescription(app.localizedDetail(language_));
        // The address is copied into the handler because the local link ends with this pass of the
        // loop.
        connect(row, &QAbstractButton::clicked, this, [this, url = *link] { open(url); });
        rows_->addWidget(row);
    }
    if (config.isDirect) {
        const QString title = MoreAppsStrings::seeAllTitle(language_);
        auto* row = new MoreAppsRow(QStringLiteral("square.grid.2x2.fill"), MoreAppsRow::tintColor(QStringLiteral("gray")),
                                    title);
        row->setObjectName(QStringLiteral("seeAllRow"));
        row->setAccessibleName(title);
        connect(row, &QAbstractButton::clicked, this,
                [this, url = seeAllURL(config.utmSource)] { open(url); });
        rows_->addWidget(row);
    }
    // An empty group would still paint its panel, 8 points high from the layout's margins, so it
    // is hidden.
    group_->setVisible(rows_->count() > 0);
}

void MoreAppsListView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Only a show made by the program starts a refresh.
    if (!event->spontaneous()) list_->refresh();
}

}  // namespace sidelist
