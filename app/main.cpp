// Lumograph: photo reports from a folder of job photos.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>

#include "app_model.h"
#include "lumograph_app.h"
#include "modal_presenter.h"
#include "process_memory.h"
#include "single_instance.h"
#include "update_hook.h"
#include "view_factory.h"

using namespace lumograph;

int main(int argc, char** argv) {
    app::ProcessMemory::limitArenas();
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lumograph"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumograph"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMOGRAPH_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("lumograph"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/shell/icons/lumograph.svg")));

    const QString root = app::AppModel::defaultStorageRoot();
    const QStringList paths =
        ui::SingleInstance::pathsFromArguments(QCoreApplication::arguments().mid(1), QDir::currentPath());

    // A copy is running already: it takes the files and comes forward.
    const std::optional<QString> name = ui::SingleInstance::serverName(root);
    for (const QString& running : ui::SingleInstance::serverNames(name, root)) {
        if (ui::SingleInstance::forward(running, paths)) return 0;
    }

    ui::LumographApp::Options options;
    options.storageRoot = root;
    options.views = ui::makeViews();
    options.startUpdates = [] { ui::UpdateHook::start(); };
    options.checkForUpdates = [] { ui::UpdateHook::checkForUpdates(); };
    ui::LumographApp lumograph(options);

    if (!lumograph.lockStorage()) {
        ui::ModalPresenter::makeStorageAlert(root, lumograph.model().lockFailure())->exec();
        return 1;
    }

    ui::SingleInstance instance;
    if (name) instance.listen(*name);
    QObject::connect(&instance, &ui::SingleInstance::activated, &lumograph, &ui::LumographApp::activate);

    ui::UpdateHook::configure([&lumograph] { return lumograph.model().saveReport(); },
                              [&lumograph] { lumograph.requestQuit(); },
                              [&lumograph](const QString& text) { lumograph.model().announce(text); });
    lumograph.start(paths);
    return application.exec();
}
