// Writes PNGs of a main window with the update bar in each stage, at narrower widths, and
// with the release-notes popover open (short, long and unbroken notes), on the offscreen platform in the Fusion style.
//
//   update_banner_screenshots [output folder]
//
// The texts follow the user's language (LANGUAGE=es for the Spanish bar).
#include "updates/banner/accessible_alert_announcer.h"
#include "updates/banner/dock_badge.h"
#include "updates/banner/update_banner.h"
#include "updates/banner/update_banner_host.h"
#include "updates/banner/update_banner_view.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTextStream>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

using lumograph::UpdateBanner;
using lumograph::UpdateBannerStage;

// Keeps the badge text in memory only, so a run puts no count on the desktop's launcher.
class NoBadge final : public lumograph::DockBadge {
public:
    std::optional<QString> text() const override { return text_; }
    void setText(const std::optional<QString>& text) override { text_ = text; }

private:
    std::optional<QString> text_;
};

// Runs the event loop by hand, since main never calls exec(). Deferred deletions need the explicit
// sendPostedEvents: processEvents does not carry out deleteLater requests made outside a running
// loop, so widgets removed that way would linger into the next picture. Twenty rounds with 2 ms
// pauses give timers and follow-up layout passes at least 40 ms.
void settle() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
}

// The caller owns the window. The splitter, tree and label are created without a parent and get
// one from addWidget or setCentralWidget, so they are deleted with it.
std::unique_ptr<QMainWindow> mainWindow() {
    auto w = std::make_unique<QMainWindow>();
    w->setWindowTitle(QStringLiteral("Lumograph"));
    auto* file = w->menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("New Report"));
    w->menuBar()->addMenu(QStringLiteral("Edit"));
    w->menuBar()->addMenu(QStringLiteral("View"));
    auto* tools = w->addToolBar(QStringLiteral("Toolbar"));
    tools->addAction(QStringLiteral("Add Photos"));
    tools->addAction(QStringLiteral("Export"));
    auto* split = new QSplitter;
    auto* side = new QTreeWidget;
    side->setHeaderHidden(true);
    for (const char* s : {"Site visit", "Kitchen", "Roof"})
        side->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(s)}));
    split->addWidget(side);
    auto* detail = new QLabel(QStringLiteral("Pages"));
    detail->setAlignment(Qt::AlignCenter);
    split->addWidget(detail);
    split->setSizes({290, 800});
    w->setCentralWidget(split);
    w->statusBar()->showMessage(QStringLiteral("Ready"));
    return w;
}

// Prints the outcome for each path and also returns it, so main can carry on after a failed write
// and still end with exit code 1.
bool save(const QPixmap& pixmap, const QString& path) {
    const bool ok = pixmap.save(path);
    QTextStream(stdout) << (ok ? "wrote " : "failed ") << path << '\n';
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform plugin when it is constructed. The
    // final 0 leaves a value already in the environment alone, so a caller can still choose
    // another platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumograph"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    NoBadge badge;
    lumograph::AccessibleAlertAnnouncer announcer;
    // The badge and the announcer are declared first, so they are destroyed after the banner that
    // is built on them. The empty function at the end receives addresses to open and does nothing
    // with them.
    UpdateBanner banner(badge, announcer, nullptr, [](const QUrl&) {});

    // Leaves notesURL at its default; the long-notes popover below sets it on its own copy.
    auto offerFor = [](UpdateBannerStage stage, const QString& notes) {
        UpdateBanner::Offer o;
        o.appName = QStringLiteral("Lumograph");
        o.version = QStringLiteral("2.1");
        o.currentVersion = QStringLiteral("2.0.3");
        o.notes = notes;
        o.stage = stage;
        return o;
    };
    const QString notes = QStringLiteral(
        "Faster PDF export for large reports.\n• Captions keep their line breaks\n"
        "• Photos from the Pictures folder open quicker\n• Fixes a crash when a section was empty");

    bool ok = true;
    auto window = mainWindow();
    window->resize(1100, 700);
    window->show();
    window->activateWindow();
    // The host puts the bar in the active window, so this one is made active before the first
    // offer is presented.
    QApplication::setActiveWindow(window.get());
    settle();

    struct Shot { const char* name; UpdateBannerStage stage; bool withNotes; int width; };
    const Shot shots[] = {
        {"bar-not-downloaded", UpdateBannerStage::notDownloaded, true, 1100},
        {"bar-downloaded-no-notes", UpdateBannerStage::downloaded, false, 1100},
        {"bar-installing", UpdateBannerStage::installing, false, 1100},
        {"bar-medium-width", UpdateBannerStage::notDownloaded, true, 720},
        {"bar-narrow", UpdateBannerStage::notDownloaded, true, 560},
    };
    // The order within a shot matters. The window gets its width before the bar arrives, settle()
    // lets the layout finish before the grab, and finish() followed by another settle() takes the
    // bar down, so the next shot starts from a window without one.
    for (const auto& s : shots) {
        window->resize(s.width, 700);
        banner.present(offerFor(s.stage, s.withNotes ? notes : QString()), {});
        settle();
        // The &= calls save() even when ok is already false, so one failed file does not keep the
        // later pictures from being written.
        ok &= save(window->grab(), folder + QStringLiteral("/%1.png").arg(QLatin1String(s.name)));
        banner.finish(lumograph::UpdateBannerChoice::later);
        settle();
    }

    // The popover, drawn over the window where it opens: short notes, then long notes with
    // an address to read them in full.
    QString longNotes;
    for (int i = 1; i <= 40; ++i)
        longNotes += QStringLiteral("• Change number %1 in this release, described at some length\n").arg(i);
    auto withAddress = offerFor(UpdateBannerStage::downloaded, longNotes);
    withAddress.notesURL = QUrl(QStringLiteral("https://example.com/lumograph/2.1"));
    // Words longer than a line: a 30,000-character word, and a long address in a sentence.
    const QString unbroken = QStringLiteral("Read https://example.com/lumograph/releases/2.1/") +
                             QString(120, QLatin1Char('n')) + QStringLiteral(" for the details.\n") +
                             QString(30000, QLatin1Char('x'));
    const std::pair<const char*, UpdateBanner::Offer> popovers[] = {
        {"bar-popover", offerFor(UpdateBannerStage::notDownloaded, notes)},
        {"bar-popover-long-notes", withAddress},
        {"bar-popover-long-word", offerFor(UpdateBannerStage::notDownloaded, unbroken)},
    };
    window->resize(1100, 700);
    for (const auto& [name, offer] : popovers) {
        banner.present(offer, {});
        settle();
        // The bar exists only once an offer has been presented, so the view is looked up again in
        // each round and not kept from the one before.
        auto* view = qobject_cast<lumograph::UpdateBannerView*>(banner.host().bar());
        view->showWhatsNew(*banner.offer());
        settle();
        // Grabbing the window draws only its own widgets, and the popover is a window of its own,
        // so it is grabbed separately and painted on top. Its position is global and has to be
        // mapped: with the window's content at (100, 80), a popover at (150, 200) is drawn at (50,
        // 120). The painter is confined to the inner block, so it has finished with the pixmap
        // before save() reads it.
        QPixmap composed = window->grab();
        if (auto* popover = view->popover()) {
            QPainter painter(&composed);
            painter.drawPixmap(window->mapFromGlobal(popover->pos()), popover->grab());
        }
        ok &= save(composed, folder + QStringLiteral("/%1.png").arg(QLatin1String(name)));
        banner.finish(lumograph::UpdateBannerChoice::later);
        settle();
    }

    // A fixed-size window without a main window's layout.
    QWidget settings;
    settings.setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(&settings);
    layout->addWidget(new QLabel(QStringLiteral("Privacy settings")), 1);
    settings.setFixedSize(520, 360);
    settings.show();
    settings.activateWindow();
    // The main window is still open at this point, so the settings window has to become the active
    // one for the bar to land in it.
    QApplication::setActiveWindow(&settings);
    settle();
    banner.present(offerFor(UpdateBannerStage::downloaded, notes), {});
    settle();
    ok &= save(settings.grab(), folder + QStringLiteral("/bar-fixed-size-window.png"));
    banner.finish(lumograph::UpdateBannerChoice::later);
    settle();
    return ok ? 0 : 1;
}
