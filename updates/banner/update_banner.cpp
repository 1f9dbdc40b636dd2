/*
 * Carries one update offer from presentation to answer. present() stores the offer and the
 * handler, badges the launcher icon, has the host put a bar into a window and makes the
 * announcement; finish() undoes this and passes the choice to the handler last. The badge
 * functions share badgeIsOurs_, which records whether the text on the icon was put there by this
 * model.
 */
#include "updates/banner/update_banner.h"

#include "updates/banner/accessible_alert_announcer.h"
#include "updates/banner/banner_language.h"
#include "updates/banner/launcher_entry_badge.h"
#include "updates/banner/update_banner_host.h"
#include "updates/banner/update_banner_logic.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>

#include <cerrno>

namespace lumograph {

std::optional<QUrl> UpdateBanner::Offer::openableNotesURL() const {
    // QUrl keeps schemes in lower case, so an address typed with "HTTPS" passes this comparison
    // too. An https address without a host is refused.
    if (notesURL && notesURL->isValid() && notesURL->scheme() == u"https" &&
        !notesURL->host().isEmpty())
        return notesURL;
    return std::nullopt;
}

bool UpdateBanner::Offer::hasNotes() const {
    // An address that openableNotesURL() refuses counts as no notes, so the whatsNew button does
    // not appear without something to show.
    return !notes.isEmpty() || openableNotesURL().has_value();
}

std::vector<UpdateBannerAction> UpdateBanner::Offer::actions() const {
    return UpdateBannerLogic::actions(stage, hasNotes());
}

UpdateBanner& UpdateBanner::shared() {
    static LauncherEntryBadge badge;
    static AccessibleAlertAnnouncer announcer;
    // The model keeps references to the badge and the announcer, so those two are built first. As
    // a child of qApp, the model is destroyed together with the application object.
    static UpdateBanner* instance = new UpdateBanner(badge, announcer, qApp);
    return *instance;
}

UpdateBanner::UpdateBanner(DockBadge& badge, Announcer& announcer, QObject* parent,
                           UrlOpener openUrl)
    : QObject(parent), badge_(badge), announcer_(announcer), openUrl_(std::move(openUrl)) {
    // openURL() calls openUrl_ without testing it, so an empty opener has to be replaced here.
    if (!openUrl_) openUrl_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

UpdateBanner::~UpdateBanner() {
    if (host_) host_->uninstall();
}

UpdateBannerHost& UpdateBanner::host() {
    if (!host_) host_ = std::make_unique<UpdateBannerHost>(*this);
    return *host_;
}

void UpdateBanner::setOffer(const std::optional<Offer>& offer) {
    // The comparison covers each field of Offer, so a change of stage alone still notifies.
    if (offer == offer_) return;
    offer_ = offer;
    Q_EMIT offerChanged();
}

void UpdateBanner::present(const Offer& offer, Handler handler) {
    // The offer has to be in place before the host acts, because the host builds the bar's view on
    // this model.
    setOffer(offer);
    handler_ = std::move(handler);
    setDockBadge();
    if (attachesToWindows_) {
        auto& h = host();
        // attach() replaces an old bar by itself, but it is not reached when there is no target
        // window. Detaching here removes the previous offer's bar in that case as well.
        h.detach();
        h.observeWindows();
        if (QWidget* target = UpdateBannerHost::targetWindow()) h.attach(target);
    }
    if (usesDockBadge_)
        announce(BannerLanguage::text(
            QStringLiteral("%@ %@ is available. The update bar is at the top of the window."),
            {offer.appName, offer.version}));
}

void UpdateBanner::finish(UpdateBannerChoice choice) {
    // A moved-from std::function has an unspecified value, hence the explicit reset. A second
    // finish() without a new handler finds nothing to call.
    Handler kept = std::move(handler_);
    handler_ = nullptr;
    auto& h = host();
    // Read before uninstall(), which detaches the bar and makes the host forget its window.
    QWidget* window = h.window() != nullptr ? h.window() : UpdateBannerHost::targetWindow();
    lastFrame_ = window != nullptr ? std::optional<QRect>(window->frameGeometry()) : std::nullopt;
    // Cleared before the bar comes down, so that a reattachment still queued in the host finds no
    // offer and does nothing.
    setOffer(std::nullopt);
    handler_ = nullptr;
    h.uninstall();
    clearDockBadge();
    if (kept) kept(choice);
}

void UpdateBanner::setDockBadge() {
    if (!usesDockBadge_) return;
    const auto label = UpdateBannerLogic::badgeLabel(badge_.text(), ownBadgeText);
    // Another text is on the icon and stays there; badgeIsOurs_ keeps its value.
    if (!label) return;
    badge_.setText(*label);
    badgeIsOurs_ = true;
}

void UpdateBanner::clearDockBadge() {
    if (!usesDockBadge_) return;
    // If the text was changed after setDockBadge(), say to "7", it is left alone, but the claim on
    // the badge is given up all the same.
    if (UpdateBannerLogic::shouldClearBadge(badge_.text(), ownBadgeText, badgeIsOurs_))
        badge_.setText(std::nullopt);
    badgeIsOurs_ = false;
}

void UpdateBanner::announce(const QString& text) {
    if (announce_)
        announce_(text);
    else
        announcer_.announce(text);
}

bool UpdateBanner::openURL(const QUrl& url) {
    // Borrows the check from Offer, so that the bar's buttons and this method follow one rule
    // about which addresses may be opened.
    Offer probe;
    probe.notesURL = url;
    if (!probe.openableNotesURL()) return false;
    openUrl_(url);
    return true;
}

QString UpdateBanner::appDisplayName() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        // Falls back to the application name by itself.
        const QString display = QGuiApplication::applicationDisplayName();
        if (!display.isEmpty()) return display;
    }
    const QString name = QCoreApplication::applicationName();
    if (!name.isEmpty()) return name;
    const QString path = QCoreApplication::applicationFilePath();
    if (!path.isEmpty()) return QFileInfo(path).fileName();
    // Set by the C library at program start, so it is there even without an application object.
    return QString::fromLocal8Bit(program_invocation_short_name);
}

QString UpdateBanner::currentAppVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

void UpdateBanner::show(const QString& version, const QString& notes) {
    // notesURL stays unset, so the whatsNew button depends on `notes` alone.
    Offer offer;
    offer.appName = appDisplayName();
    offer.version = version;
    offer.currentVersion = currentAppVersion();
    offer.notes = notes;
    offer.stage = UpdateBannerStage::notDownloaded;
    present(offer, [](UpdateBannerChoice) {});
}

}  // namespace lumograph
