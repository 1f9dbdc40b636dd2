#pragma once

#include "updates/banner/update_banner_action.h"
#include "updates/banner/update_banner_choice.h"
#include "updates/banner/update_banner_stage.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumograph {

class Announcer;
class DockBadge;
class UpdateBannerHost;

// The one model behind the in-window update bar. The update driver hands it an offer and a
// handler; the model shows the bar in a window through its host, badges the launcher icon,
// asks the screen reader to announce the update and, when the user answers, takes the bar
// down and tells the handler once.
//
// Only `offer` is observed (offerChanged); the other fields are plain. Setting an offer
// equal to the current one notifies nobody.
//
// Threading: main thread only, like every widget. The handler is called synchronously from
// finish(), after the model's own state has been cleared, so it may present a new offer.
class UpdateBanner final : public QObject {
    Q_OBJECT

public:
    // What the bar shows.
    struct Offer {
        QString appName;         // the application's display name
        QString version;         // the display version of the update
        QString currentVersion;  // the version now running; may be empty
        QString notes;           // release notes as plain text; may be empty
        std::optional<QUrl> notesURL;  // where the full notes can be read in a browser
        UpdateBannerStage stage = UpdateBannerStage::notDownloaded;

        // The notes address when it may be opened: only https addresses are.
        std::optional<QUrl> openableNotesURL() const;
        // Notes text, or an address that may be opened.
        bool hasNotes() const;
        std::vector<UpdateBannerAction> actions() const;

        friend bool operator==(const Offer&, const Offer&) = default;
    };

    using Handler = std::function<void(UpdateBannerChoice)>;
    // Opens an address in the default browser.
    using UrlOpener = std::function<void(const QUrl&)>;

    // The badge text the model sets.
    static inline const QString ownBadgeText = QStringLiteral("1");

    // The process-wide instance, made on first use with the launcher-entry badge and the
    // accessible-alert announcer. Needs a QApplication.
    static UpdateBanner& shared();

    // `badge` and `announcer` are not owned and must outlive the model. Without an opener,
    // addresses go to QDesktopServices.
    UpdateBanner(DockBadge& badge, Announcer& announcer, QObject* parent = nullptr,
                 UrlOpener openUrl = {});
    ~UpdateBanner() override;

    // Shows the bar for `offer`; `handler` replaces any previous one without calling it.
    void present(const Offer& offer, Handler handler);
    // Ends the offer, records the frame of the bar's window and calls the handler once.
    void finish(UpdateBannerChoice choice);

    void setDockBadge();
    void clearDockBadge();
    // Asks the screen reader to speak `text`: through the announcement function when one
    // is set, else through the announcer.
    void announce(const QString& text);
    // The application's own announcements, used instead of the announcer, so that the
    // update's news shows and leaves like every other announcement of the application.
    using AnnounceFunction = std::function<void(const QString&)>;
    void setAnnounceFunction(AnnounceFunction announce) { announce_ = std::move(announce); }
    // Opens an https address in the default browser; refuses any other. Returns whether it
    // was passed on.
    bool openURL(const QUrl& url);

    // The application's display name: QGuiApplication::applicationDisplayName(), else
    // QCoreApplication::applicationName(), else the process name.
    static QString appDisplayName();
    // The version of the running build, "1.0" when it has none.
    static QString currentAppVersion();

    // Presents an offer for `version` built from the running application, with a handler
    // that ignores the answer.
    void show(const QString& version, const QString& notes);

    const std::optional<Offer>& offer() const { return offer_; }
    void setOffer(const std::optional<Offer>& offer);
    bool isEnabled() const { return isEnabled_; }
    void setEnabled(bool enabled) { isEnabled_ = enabled; }
    bool attachesToWindows() const { return attachesToWindows_; }
    void setAttachesToWindows(bool attaches) { attachesToWindows_ = attaches; }
    bool usesDockBadge() const { return usesDockBadge_; }
    void setUsesDockBadge(bool uses) { usesDockBadge_ = uses; }
    const Handler& handler() const { return handler_; }
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // The frame of the window the bar was in (or would have been in) when the last offer
    // was finished.
    const std::optional<QRect>& lastFrame() const { return lastFrame_; }
    bool badgeIsOurs() const { return badgeIsOurs_; }

    // The window host, made on first use.
    UpdateBannerHost& host();

Q_SIGNALS:
    void offerChanged();

private:
    std::optional<Offer> offer_;
    bool isEnabled_ = true;
    bool attachesToWindows_ = true;
    Handler handler_;
    std::unique_ptr<UpdateBannerHost> host_;
    std::optional<QRect> lastFrame_;
    bool badgeIsOurs_ = false;
    bool usesDockBadge_ = true;
    DockBadge& badge_;
    Announcer& announcer_;
    AnnounceFunction announce_;
    UrlOpener openUrl_;
};

}  // namespace lumograph
