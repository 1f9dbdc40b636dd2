// Lumograph: photo reports from a folder of job photos.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>

#include <memory>

#include "app_model.h"
#include "launch_claim.h"
#include "lumograph_app.h"
#include "modal_presenter.h"
#include "process_memory.h"
#include "quit_signals.h"
#include "single_instance.h"
#include "update_hook.h"
#include "view_factory.h"

using namespace lumograph;

int main(int argc, char** argv) {
    // Before any thread starts, so that each inherits the quit signals held for the main
    // thread.
    ui::QuitSignals::hold();
    app::ProcessMemory::setUp();
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lumograph"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumograph"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMOGRAPH_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("lumograph"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/shell/icons/lumograph.svg")));

    const QString root = app::AppModel::defaultStorageRoot();
    const QStringList paths =
        ui::SingleInstance::pathsFromArguments(QCoreApplication::arguments().mid(1), QDir::currentPath());

    // A copy is running already: it takes the files and comes forward. The whole wait for
    // it, here and in the claim, ends at one bound.
    const ui::LaunchClaim::Bound bound;
    {
        // Until the application takes them, a quit signal ends the launch: it ends the
        // hand-over's wait, and the launch stops there.
        std::unique_ptr<QSocketNotifier> quitSignal;
        if (ui::QuitSignals::descriptor() >= 0) {
            quitSignal = std::make_unique<QSocketNotifier>(ui::QuitSignals::descriptor(), QSocketNotifier::Read);
            QObject::connect(quitSignal.get(), &QSocketNotifier::activated, [] { QCoreApplication::exit(1); });
        }
        if (ui::LaunchClaim::handOver(root, paths, bound.deadline)) return 0;
        if (ui::QuitSignals::take()) return 1;
    }

    ui::LumographApp::Options options;
    options.storageRoot = root;
    options.views = ui::makeViews();
    options.startUpdates = [] { ui::UpdateHook::start(); };
    options.checkForUpdates = [] { ui::UpdateHook::checkForUpdates(); };
    ui::LumographApp lumograph(options);

    ui::SingleInstance instance;
    lumograph.receiveHandOvers(instance);
    switch (ui::LaunchClaim::claim(lumograph.model(), instance, root, paths, bound)) {
    case ui::LaunchClaim::Outcome::Running:
        break;
    case ui::LaunchClaim::Outcome::HandedOver:
        return 0;
    case ui::LaunchClaim::Outcome::Refused: {
        if (const std::optional<QString>& kind = lumograph.model().lockInTheWay()) {
            ui::ModalPresenter::makeLockInTheWayAlert(lumograph.model().lockInTheWayFile(), *kind)->exec();
            return 1;
        }
        using Holder = ui::ModalPresenter::StorageHolder;
        Holder holder = paths.isEmpty() ? Holder::unreachable : Holder::unreachableWithLaunchFiles;
        if (lumograph.model().lockHeldElsewhere()) holder = Holder::anotherSession;
        ui::ModalPresenter::makeStorageAlert(root, lumograph.model().lockFailure(), holder)->exec();
        return 1;
    }
    case ui::LaunchClaim::Outcome::Stopped:
        return 1;
    }

    ui::UpdateHook::configure([&lumograph] { return lumograph.model().saveReport(); },
                              [&lumograph] { lumograph.requestQuit(); },
                              [&lumograph](const QString& text) { lumograph.model().announce(text); });
    lumograph.start(paths);
    return application.exec();
}
