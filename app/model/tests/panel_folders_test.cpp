#include <gtest/gtest.h>

#include <QSettings>

#include "model_fixture.h"
#include "panel_folders.h"

namespace lumograph::app::testing {
namespace {

QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// A model whose user has a scratch home folder (with or without Pictures and Documents)
// and no remembered panel folders yet.
struct PanelFixture : ModelFixture {
    TemporaryDirectory home;
    QByteArray savedHome = qgetenv("HOME");
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");

    explicit PanelFixture(bool standardFolders) {
        qputenv("HOME", QByteArray::fromStdString(home.path().string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / ".config").string()));
        if (standardFolders) {
            std::filesystem::create_directories(home / "Pictures");
            std::filesystem::create_directories(home / "Documents");
        }
        QSettings().remove(PanelFolders::addKey);
        QSettings().remove(PanelFolders::exportKey);
    }
    ~PanelFixture() {
        qputenv("HOME", savedHome);
        if (savedConfig.isNull()) qunsetenv("XDG_CONFIG_HOME");
        else qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    QString openStart() {
        model->choosePhotos();  // cancelled: no answer queued
        return desktop->openPanels.back().startFolder;
    }
    QString saveStart(void (AppModel::*exportTo)()) {
        (model.get()->*exportTo)();  // cancelled
        return desktop->savePanels.back().startFolder;
    }
    void exportTo(const std::filesystem::path& file) {
        desktop->saveAnswers.push_back(q(file));
        model->exportPDF();
        ASSERT_TRUE(waitUntil([&] { return !model->exporting(); }, 20000));
    }
};

// First time: the open panel starts in Pictures and the save panels in Documents, or in
// the home folder where those are missing; never in the process's working folder.
TEST(PanelFolders, FirstTimeTheUsersOwnFolders) {
    struct Row {
        bool standardFolders;
        std::string open, save;
    };
    for (const Row& row : {Row{true, "Pictures", "Documents"}, Row{false, "", ""}}) {
        PanelFixture f(row.standardFolders);
        const auto inHome = [&](const std::string& name) { return name.empty() ? q(f.home.path()) : q(f.home / name); };
        EXPECT_EQ(f.openStart(), inHome(row.open)) << row.standardFolders;
        EXPECT_EQ(f.saveStart(&AppModel::exportPDF), inHome(row.save));
        EXPECT_EQ(f.saveStart(&AppModel::exportOriginals), inHome(row.save));
    }
}

// The folder photos were last added from and the folder last exported to are where the
// next panels start, also after a relaunch; each panel keeps its own.
TEST(PanelFolders, TheLastFoldersAreRememberedAcrossLaunches) {
    PanelFixture f(true);
    fillReport(f, 1);
    const auto job = f.home / "Jobs" / "Smith";
    std::filesystem::create_directories(job / "Kitchen");
    std::filesystem::create_directories(f.home / "Out");
    f.desktop->openAnswers.push_back({q(job / "Kitchen")});
    f.model->choosePhotos();
    f.exportTo(f.home / "Out" / "report.pdf");
    EXPECT_EQ(f.openStart(), q(job));
    EXPECT_EQ(f.saveStart(&AppModel::exportPDF), q(f.home / "Out"));
    EXPECT_EQ(f.saveStart(&AppModel::exportOriginals), q(f.home / "Out"));

    // A new launch reads them back.
    f.model.reset();
    f.model = f.makeModel();
    EXPECT_EQ(f.openStart(), q(job));
    EXPECT_EQ(f.saveStart(&AppModel::exportPDF), q(f.home / "Out"));

    // A cancelled panel forgets nothing; a folder that is gone gives way to the first-time one.
    std::filesystem::remove_all(f.home / "Out");
    EXPECT_EQ(f.saveStart(&AppModel::exportPDF), q(f.home / "Documents"));
    EXPECT_EQ(f.openStart(), q(job));
}

// An export refused for its folder (inside the storage folder) leaves the folder the next
// panel starts in as it was, both the one remembered from an earlier export and the
// first-time one; the next accepted export is remembered as usual.
TEST(PanelFolders, ARefusedExportFolderIsNotRemembered) {
    for (const bool exportedBefore : {true, false}) {
        SCOPED_TRACE(exportedBefore ? "exported before" : "first time");
        PanelFixture f(true);
        fillReport(f, 1);
        std::filesystem::create_directories(f.home / "Out");
        if (exportedBefore) f.exportTo(f.home / "Out" / "report.pdf");
        const QString start = exportedBefore ? q(f.home / "Out") : q(f.home / "Documents");
        for (void (AppModel::*exportTo)() : {&AppModel::exportPDF, &AppModel::exportOriginals}) {
            f.desktop->saveAnswers.push_back(q(f.path("Report/report.json")));
            (f.model.get()->*exportTo)();
            ASSERT_TRUE(f.model->error());
            EXPECT_FALSE(f.model->exporting());
            EXPECT_EQ(f.saveStart(&AppModel::exportPDF), start);
            EXPECT_EQ(f.saveStart(&AppModel::exportOriginals), start);
        }
        f.model->setError(std::nullopt);
        std::filesystem::create_directories(f.home / "Elsewhere");
        f.exportTo(f.home / "Elsewhere" / "report.pdf");
        EXPECT_FALSE(f.model->error());
        EXPECT_EQ(f.saveStart(&AppModel::exportPDF), q(f.home / "Elsewhere"));
    }
}

// Stored values that are not folders are not used.
TEST(PanelFolders, StoredJunkIsIgnored) {
    PanelFixture f(true);
    for (const QVariant& junk : {QVariant(QStringLiteral("relative/folder")), QVariant(42),
                                 QVariant(q(f.home / "missing")), QVariant(QStringList{q(f.home.path())})}) {
        QSettings().setValue(PanelFolders::addKey, junk);
        EXPECT_EQ(PanelFolders::start(PanelFolders::addKey, QStandardPaths::PicturesLocation), q(f.home / "Pictures"))
            << junk.toString().toStdString();
    }
}

}  // namespace
}  // namespace lumograph::app::testing
