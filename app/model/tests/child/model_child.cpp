// The process that the storage tests kill part-way through its work: a model on a storage
// folder that imports a folder of photos, or exports the stored report as a ZIP, and then
// waits to be killed. With `save` it imports the folder, stores every stored document
// once (the report, the journal, the company profile, a template, the first photo as the
// logo) and exits, for a test that watches it under strace. A program of its own, so that
// it shares nothing with the threads of the test that starts it.
//
//   model_child import ROOT FOLDER
//   model_child export ROOT DESTINATION
//   model_child save ROOT FOLDER
#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "app_model.h"
#include "recording_desktop.h"

using namespace lumograph::app;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: model_child import|export|save ROOT PATH\n");
        return 2;
    }
    const QString what = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[3]);
    auto desktop = std::make_shared<testing::RecordingDesktop>();
    AppModel::Options options;
    options.storageRoot = QString::fromLocal8Bit(argv[2]);
    options.desktop = desktop;
    AppModel model(options);
    model.load();
    if (what == QLatin1String("import")) {
        model.importURLs({path});
    } else if (what == QLatin1String("export")) {
        desktop->saveAnswers.push_back(path);
        model.exportOriginals();
    } else if (what == QLatin1String("save")) {
        model.importURLs({path});
        // The rest once the logo, read in the background, is stored.
        auto storeTheRest = [&] {
            model.editCompany([](lumograph::CompanyProfile& company) { company.name = "Traced"; });
            model.saveCompany();
            const bool stored = model.saveTemplate(QStringLiteral("Traced")) && model.saveReport();
            application.exit(stored && !model.error() ? 0 : 1);
        };
        QObject::connect(&model, &AppModel::logoChanged, &application, storeTheRest, Qt::SingleShotConnection);
        QObject::connect(&model, &AppModel::errorChanged, &application, [&] { if (model.error()) application.exit(1); });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (model.importing() != 0 || model.report().photos.empty()) return;
            poll.stop();
            const QStringList photos = QDir(path).entryList(QDir::Files, QDir::Name);
            if (photos.isEmpty()) {
                application.exit(1);
                return;
            }
            model.useLogo(path + "/" + photos.front());
        });
        poll.start(10);
        QTimer::singleShot(120000, &application, [&] { application.exit(1); });
        return application.exec();
    } else {
        return 2;
    }
    // Killed long before this.
    QTimer::singleShot(120000, &application, &QCoreApplication::quit);
    return application.exec();
}
