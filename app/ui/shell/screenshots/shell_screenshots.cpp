// Writes PNGs of the main window (empty, and with the sample report in photo and pages
// mode, on a desktop screen; with the sample report on a 1366 x 768 laptop screen and on a
// 2560 x 1600 screen at twice the scale, each at the size it opens at there; while saves
// fail), the report's settings with a wide logo at both scales, the About box, every alert
// and confirmation and the export sheet while it cancels, under the offscreen platform
// with the Fusion style: lumograph-screenshots DIR
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QMessageBox>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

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

namespace {

// The offscreen platform's screens, side by side: the first is the primary one.
constexpr const char* screens = R"({"screens": [
  {"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "laptop", "x": 1920, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "scaled", "x": 3286, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2}
]})";

QScreen* screenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name) return screen;
    return QGuiApplication::primaryScreen();
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir platform;
    QFile layout(platform.filePath(QStringLiteral("screens.json")));
    if (!layout.open(QIODevice::WriteOnly) || layout.write(screens) < 0) return 1;
    layout.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + layout.fileName().toLocal8Bit());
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

    // The window where it opens on smaller screens, then back on the desktop.
    for (const auto& [screen, mode, name] :
         {std::tuple{"laptop", app::ViewMode::pages, "main-laptop-sample-pages"},
          std::tuple{"scaled", app::ViewMode::photo, "main-scaled-sample-photo"},
          std::tuple{"desktop", app::ViewMode::pages, ""}}) {
        window.setScreen(screenNamed(QString::fromLatin1(screen)));
        window.restorePlacement();
        model.setMode(mode);
        settle();
        if (auto* preview = window.findChild<app::PagesPreview*>()) {
            waitFor([&] { return preview->renderQueue().pending() == 0; });
        }
        if (*name != '\0') ok &= save(&window, folder, QString::fromLatin1(name));
    }

    // The report's settings with a wide logo, a long company name and four lines of
    // details, on the desktop screen and at twice the scale; then as they were.
    {
        const CompanyProfile company = model.company();
        QImage logo(900, 100, QImage::Format_ARGB32_Premultiplied);
        logo.fill(Qt::transparent);
        {
            QPainter painter(&logo);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(0x1f, 0x4e, 0x79));
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(QRectF(4, 4, 92, 92), 18, 18);
            QFont font = painter.font();
            font.setPixelSize(72);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(QColor(0x1f, 0x4e, 0x79));
            painter.drawText(QRectF(120, 0, 780, 100), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("NORTHWIND"));
        }
        logo.save(storage.filePath(QStringLiteral("wide-logo.png")));
        model.useLogo(storage.filePath(QStringLiteral("wide-logo.png")));
        waitFor([&] { return model.logo() != nullptr; });
        model.editCompany([](CompanyProfile& c) {
            c.name = "Northwind Commercial Property Inspection and Restoration Services";
            c.details = "+1 (555) 010-0199 extension 4471\ninspections@northwind-commercial-property.example\n"
                        "https://www.northwind-commercial-property.example/reports\n"
                        "1200 Industrial Parkway, Building C, Suite 410, Springfield";
        });
        for (const auto& [screen, name] : {std::pair{"desktop", "inspector-report-wide-logo"},
                                           std::pair{"scaled", "inspector-report-wide-logo-scaled"}}) {
            window.setScreen(screenNamed(QString::fromLatin1(screen)));
            settle();
            ok &= save(window.inspectorView(), folder, QString::fromLatin1(name));
        }
        window.setScreen(screenNamed(QStringLiteral("desktop")));
        model.removeLogo();
        model.editCompany([&](CompanyProfile& c) { c = company; });
        settle();
    }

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
    shoot([&] { model.setError(QStringLiteral("Couldn't save the report: No space left on device (") +
                                options.storageRoot + QStringLiteral("/Report/report.json)")); },
          QStringLiteral("alert-error"));
    // A path with a folder name far longer than a line wraps within it, on the desktop
    // screen and at twice the scale.
    const QString longPath = QStringLiteral(
        "Couldn't save the report: No space left on device (/home/sam/Northwind_Commercial_Property_Group_"
        "Quarterly_Site_Inspections_Northwind_Commercial_Property_Group_Quarterly_Site_Inspections_2026/"
        "Lumograph/Report/report.json)");
    shoot([&] { model.setError(longPath); }, QStringLiteral("alert-long-path"));
    window.setScreen(screenNamed(QStringLiteral("scaled")));
    settle();
    shoot([&] { model.setError(longPath); }, QStringLiteral("alert-long-path-scaled"));
    window.setScreen(screenNamed(QStringLiteral("desktop")));
    settle();
    shoot([&] { model.setNotice(QStringLiteral("Made 3 before/after pairs.")); }, QStringLiteral("alert-notice"));
    shoot([&] {
        model.setError(QStringLiteral("The PDF was saved, but the disk reported an error while confirming it: "
                                      "Input/output error."),
                       QStringLiteral("The PDF was saved"));
    }, QStringLiteral("alert-saved-unconfirmed"));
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

    // An export being cancelled waits for its end, its button disabled.
    model.requestExport();
    settle();
    if (auto* sheet = qobject_cast<QDialog*>(lumograph.presenter().dialog())) {
        model.setExportProgress(0.6);
        model.setExportFinishing(true);
        sheet->reject();
        settle();
        ok &= save(sheet, folder, QStringLiteral("sheet-export-cancelling"));
        model.setExportFinishing(false);
        model.setExportProgress(std::nullopt);
        settle();
    }

    // A launch that cannot take the storage folder.
    for (const auto& [name, failure, holder] :
         {std::tuple{"storage-cannot-write", std::optional<QString>(QStringLiteral("Read-only file system")),
                     ui::ModalPresenter::StorageHolder::anotherSession},
          std::tuple{"storage-another-session", std::optional<QString>(),
                     ui::ModalPresenter::StorageHolder::anotherSession},
          std::tuple{"storage-unreachable", std::optional<QString>(),
                     ui::ModalPresenter::StorageHolder::unreachableWithLaunchFiles}}) {
        const std::unique_ptr<QMessageBox> alert = ui::ModalPresenter::makeStorageAlert(options.storageRoot, failure, holder);
        alert->show();
        settle();
        ok &= save(alert.get(), folder, QString::fromLatin1(name));
    }
    // Something other than a file where the lock file is, or where the lock that guards its
    // removal is.
    for (const auto& [name, file, kind] :
         {std::tuple{"storage-lock-in-the-way", "/.lock", "a folder"},
          std::tuple{"storage-removal-lock-in-the-way", "/.lock.rmlock", "a named pipe"}}) {
        const std::unique_ptr<QMessageBox> alert = ui::ModalPresenter::makeLockInTheWayAlert(
            options.storageRoot + QString::fromLatin1(file), QString::fromLatin1(kind));
        alert->show();
        settle();
        ok &= save(alert.get(), folder, QString::fromLatin1(name));
    }

    // Saves failing: the status line says so. A folder in the report file's place stops
    // every save of it; the alert the failure raises is dismissed.
    const QString reportFile = options.storageRoot + QStringLiteral("/Report/report.json");
    QFile::remove(reportFile);
    QDir().mkpath(reportFile + QStringLiteral("/blocked"));
    model.setMode(app::ViewMode::photo);
    model.editReport([](Report& report) { report.settings.title += " "; });
    waitFor([&] { return model.saveFailure().has_value(); });
    if (QDialog* dialog = lumograph.presenter().dialog()) dialog->reject();
    settle();
    ok &= save(&window, folder, QStringLiteral("main-sample-photo-not-saved"));
    return ok ? 0 : 1;
}
