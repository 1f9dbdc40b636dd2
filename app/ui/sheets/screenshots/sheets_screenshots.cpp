// sheets-screenshots DIR: writes PNGs of the export sheet (before, during and after a PDF
// export), the templates sheet and the sections sheet, with the sample report, on the
// offscreen platform in the Fusion style. Nothing outside a scratch folder is touched.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdlib>
#include <functional>

#include "app_model.h"
#include "export_sheet.h"
#include "recording_desktop.h"
#include "sections_sheet.h"
#include "templates_sheet.h"

namespace {

// Pending events run first, so that a window just shown or changed is laid out before it is
// grabbed. Returns false if the image could not be written.
bool save(QWidget& window, const QString& path) {
    QCoreApplication::processEvents();
    return window.grab().save(path);
}

// Polls instead of blocking, so that events posted to this thread are still delivered while it
// waits. The condition is tested before the deadline, so one that already holds succeeds even with
// no time left.
bool waitFor(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform already set in the environment. It must come before
    // QApplication, which picks the platform when it is built.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir scratch;
    // Here 1 overrides the user's own folders. scratch is declared before the application and the
    // model, so it is destroyed after them and its folder outlives their use.
    setenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))).constData(), 1);
    setenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))).constData(), 1);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    const QStringList args = QCoreApplication::arguments();
    // Read from Qt after QApplication has taken out its own options, which leaves the program name
    // and DIR.
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: sheets-screenshots DIR\n";
        return 2;
    }
    const QDir out(args[1]);
    if (!out.mkpath(QStringLiteral("."))) return 1;

    using namespace lumograph::app;
    auto desktop = std::make_shared<testing::RecordingDesktop>();
    AppModel::Options options;
    options.storageRoot = scratch.filePath(QStringLiteral("Lumograph"));
    options.desktop = desktop;
    AppModel model(options);
    model.loadSample(true);

    // &= evaluates its right side even after a failure, so the later pictures are still taken and
    // the exit code of 1 reports the failed one.
    bool ok = true;
    {
        ExportSheet sheet(model);
        sheet.show();
        ok &= save(sheet, out.filePath(QStringLiteral("sheet-export.png")));
        // Queued before the click, so that the answer is there when the export asks where to save.
        desktop->saveAnswers.push_back(scratch.filePath(QStringLiteral("Sample.pdf")));
        sheet.findChild<QPushButton*>(QStringLiteral("exportPdf"))->click();
        // An empty progress counts as 1.0, so the wait also ends if the export is over before it
        // is seen at 0.3. The result is not counted in ok, unlike the wait for the end below.
        waitFor([&] { return model.exportProgress().value_or(1.0) >= 0.3 || !model.exportProgress(); }, 60000);
        ok &= save(sheet, out.filePath(QStringLiteral("sheet-export-running.png")));
        ok &= waitFor([&] { return !model.exporting(); }, 120000);
        ok &= save(sheet, out.filePath(QStringLiteral("sheet-export-done.png")));
        // After a PDF that left photos out.
        model.setExportedURL(scratch.filePath(QStringLiteral("Sample.pdf")), true);
        ok &= save(sheet, out.filePath(QStringLiteral("sheet-export-partial.png")));
    }
    {
        model.saveTemplate(QStringLiteral("Riverside kitchens"));
        // A template with more sections than one line shows.
        const lumograph::Report before = model.report();
        for (const char* name : {"Upstairs hallway", "Garage and driveway", "Basement utility room", "Garden shed",
                                 "Attic", "Porch"}) {
            model.addSection(QString::fromUtf8(name));
        }
        model.saveTemplate(QStringLiteral("Whole house, every room and outbuilding"));
        model.setReport(before);
        TemplatesSheet sheet(model);
        sheet.show();
        auto* list = sheet.findChild<QListWidget*>(QStringLiteral("templateList"));
        list->setCurrentRow(list->count() - 1);
        ok &= save(sheet, out.filePath(QStringLiteral("sheet-templates.png")));
    }
    {
        SectionsSheet sheet(model);
        sheet.show();
        ok &= save(sheet, out.filePath(QStringLiteral("sheet-sections.png")));
    }
    return ok ? 0 : 1;
}
