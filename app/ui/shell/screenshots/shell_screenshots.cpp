// Writes PNGs of the main window (empty, and with the sample report in photo and pages
// mode), the About box and every alert and confirmation, under the offscreen platform
// with the Fusion style: lumograph-screenshots DIR
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <functional>

#include "about_box.h"
#include "screenshot_support.h"
#include "app_model.h"
#include "lumograph_app.h"
#include "main_window.h"
#include "modal_presenter.h"
#include "pages_preview.h"
#include "view_factory.h"

using namespace lumograph;

using screenshots::save;
using screenshots::settle;
using screenshots::waitFor;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QCoreApplication::setOrganizationName(QStringLiteral("LumographScreenshots"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumograph"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMOGRAPH_VERSION));
    if (argc < 2) {
        std::fprintf(stderr, "usage: lumograph-screenshots DIR\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QTemporaryDir storage;

    ui::LumographApp::Options options;
    options.storageRoot = storage.path() + QStringLiteral("/Lumograph");
    options.views = ui::makeViews();
    options.handleSignals = false;
    options.quit = [] {};
    ui::LumographApp lumograph(options);
    lumograph.start({});
    waitFor([&] { return lumograph.loaded(); });
    app::AppModel& model = lumograph.model();
    ui::MainWindow& window = lumograph.mainWindow();
    bool ok = save(&window, folder, QStringLiteral("main-empty"));

    model.loadSample(true);
    waitFor([&] { return model.importing() == 0 && !model.report().photos.empty(); });
    ok &= save(&window, folder, QStringLiteral("main-sample-photo"));
    model.setMode(app::ViewMode::pages);
    settle();
    // The pages are drawn on worker threads: the picture waits for the visible ones.
    if (auto* preview = window.findChild<app::PagesPreview*>()) {
        waitFor([&] { return preview->renderQueue().pending() == 0; });
    }
    ok &= save(&window, folder, QStringLiteral("main-sample-pages"));
    model.setLookupStatus(QStringLiteral("Looking up addresses\u2026"));
    ok &= save(&window, folder, QStringLiteral("main-sample-pages-lookup"));
    model.setLookupStatus(std::nullopt);

    ui::AboutBox* about = ui::AboutBox::show(&window);
    ok &= save(about, folder, QStringLiteral("about"));
    about->close();

    const auto shoot = [&](const std::function<void()>& raise, const QString& name) {
        raise();
        settle();
        ok &= save(lumograph.presenter().dialog(), folder, name);
        if (QDialog* dialog = lumograph.presenter().dialog()) dialog->reject();
        settle();
    };
    shoot([&] { model.setError(QStringLiteral("Couldn't save the report: No space left on device")); },
          QStringLiteral("alert-error"));
    shoot([&] { model.setNotice(QStringLiteral("Made 3 before/after pairs.")); }, QStringLiteral("alert-notice"));
    shoot([&] { model.setNewReportConfirm(true); }, QStringLiteral("confirm-new-report"));
    shoot([&] { model.setRemoveConfirm(app::PhotoIDs{model.report().photos.front().id}); },
          QStringLiteral("confirm-remove-one"));
    shoot(
        [&] {
            app::PhotoIDs ids;
            for (std::size_t i = 0; i < 3 && i < model.report().photos.size(); ++i) ids.insert(model.report().photos[i].id);
            model.setRemoveConfirm(ids);
        },
        QStringLiteral("confirm-remove-three"));
    for (const auto& [name, raise] : std::initializer_list<std::pair<QString, std::function<void()>>>{
             {QStringLiteral("sheet-export"), [&] { model.requestExport(); }},
             {QStringLiteral("sheet-templates"), [&] { model.setTemplatesShown(true); }},
             {QStringLiteral("sheet-sections"), [&] { model.setSectionsShown(true); }}})
        shoot(raise, name);
    return ok ? 0 : 1;
}
