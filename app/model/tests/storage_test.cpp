#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include <csignal>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model_fixture.h"
#include "stored_name.h"
#include "support/photo_fixtures.h"

namespace lumograph::app::testing {
namespace {

ino_t inodeOf(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A burst of changes is written once, after the last change has rested.
TEST(Storage, ABurstOfChangesIsWrittenOnceAfterTheLast) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    for (const char* title : {"one", "two", "three"}) {
        model.editReport([&](Report& r) { r.settings.title = title; });
        spin(100);
    }
    EXPECT_FALSE(std::filesystem::exists(fixture.path("Report/report.json")));
    ASSERT_TRUE(waitUntil([&] { return fixture.storedReport().has_value(); }, 3000));
    const ino_t written = inodeOf(fixture.path("Report/report.json"));
    spin(600);
    EXPECT_EQ(inodeOf(fixture.path("Report/report.json")), written);  // no second write
    EXPECT_EQ(fixture.storedReport()->settings.title, "three");
}

TEST(Storage, SaveReportWritesAtOnceAndCancelsThePendingSave) {
    ModelFixture fixture;
    fixture.model->editReport([](Report& r) { r.settings.title = "now"; });
    EXPECT_TRUE(fixture.model->saveReport());
    EXPECT_FALSE(fixture.model->savePending());
    EXPECT_EQ(fixture.storedReport()->settings.title, "now");
}

// A failed save is reported, both to the caller and the user.
TEST(Storage, AReportThatCannotBeWrittenFailsTheSaveWithAMessage) {
    ModelFixture fixture;
    // A folder where the file should be stops any writer, root included.
    std::filesystem::create_directories(fixture.path("Report/report.json"));
    EXPECT_FALSE(fixture.model->saveReport());
    ASSERT_TRUE(fixture.model->error());
    EXPECT_TRUE(fixture.model->error()->startsWith("Couldn't save the report: "));
}

TEST(Storage, TheFolderIsPrivateAndHoldsTheOriginalsFolder) {
    ModelFixture fixture;
    fixture.model->directory();
    EXPECT_TRUE(std::filesystem::is_directory(fixture.originals()));
    EXPECT_EQ(std::filesystem::status(fixture.path("")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST(Storage, ALaunchWithNothingStoredKeepsTheDefaults) {
    ModelFixture fixture;
    QSignalSpy importing(fixture.model.get(), &AppModel::importingChanged);
    fixture.model->load();
    EXPECT_TRUE(fixture.model->report().photos.empty());
    EXPECT_FALSE(fixture.model->error());
    EXPECT_EQ(importing.count(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(fixture.originals()));
}

TEST(Storage, ALaunchReadsEverythingAndWritesItBack) {
    ModelFixture fixture;
    Report stored = reportWithPhotos(2);
    stored.pairs.push_back({testID(1), testID(77)});  // repaired away
    std::filesystem::create_directories(fixture.originals());
    writeFile(fixture.path("Report/report.json"), json::toJson(stored));
    writeFile(fixture.path("company.json"), json::toJson(CompanyProfile{"Acme", "Street 1", std::nullopt}));
    writeFile(fixture.path("templates.json"),
              json::toJson(std::vector<ReportTemplate>{ReportTemplate::fromReport("Mine", stored)}));
    std::filesystem::remove(fixture.path("company.json.tmp"));
    const ino_t companyBefore = inodeOf(fixture.path("company.json"));

    fixture.model->load();
    EXPECT_EQ(fixture.model->company().name, "Acme");
    ASSERT_EQ(fixture.model->userTemplates().size(), 1u);
    EXPECT_TRUE(fixture.model->report().pairs.empty());
    EXPECT_EQ(fixture.model->focusID(), testID(1));
    EXPECT_NE(inodeOf(fixture.path("company.json")), companyBefore);  // written again at once
    EXPECT_TRUE(fixture.model->savePending());                       // the repaired report follows
    EXPECT_TRUE(waitUntil([&] { return fixture.model->importing() == 0; }));
}

// A stored file that cannot be read is set aside and named once, never overwritten.
TEST(Storage, UnreadableFilesAreKeptAsideAndNamed) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Report/report.json", "report"}, {"company.json", "company profile"}, {"templates.json", "templates"}};
    for (const auto& [name, description] : rows) {
        SCOPED_TRACE(name);
        ModelFixture fixture;
        std::filesystem::create_directories(fixture.originals());
        writeFile(fixture.path(name), std::string("{\"damaged"));
        fixture.model->load();
        ASSERT_TRUE(fixture.model->error());
        const QString message = *fixture.model->error();
        EXPECT_TRUE(message.startsWith(QString::fromStdString("Couldn't read the stored " + description +
                                                              "; it was kept as ")))
            << message.toStdString();
        const std::string keptName = message.section(" it was kept as ", 1).chopped(1).toStdString();
        const auto kept = fixture.path(name).parent_path() / keptName;
        EXPECT_EQ(readText(kept), "{\"damaged");
        EXPECT_FALSE(std::filesystem::exists(fixture.path(name)));
        EXPECT_TRUE(fixture.model->report().photos.empty());
    }
}

// The thumbnails of 40 photos arrive in slices of 16, 16 and 8, each slice at once.
TEST(Storage, LaunchThumbnailsArriveInSlices) {
    ModelFixture fixture;
    Report stored = reportWithPhotos(40);
    std::filesystem::create_directories(fixture.originals());
    for (const ReportPhoto& photo : stored.photos) {
        ASSERT_TRUE(writePhoto(fixture.originals() / photo.file, {.width = 40, .height = 30}));
    }
    writeFile(fixture.path("Report/report.json"), json::toJson(stored));
    std::vector<std::size_t> sizes;
    QObject::connect(fixture.model.get(), &AppModel::thumbsChanged,
                     [&] { sizes.push_back(fixture.model->thumbs().size()); });
    fixture.model->load();
    EXPECT_EQ(fixture.model->importing(), 1);
    ASSERT_TRUE(waitUntil([&] { return fixture.model->importing() == 0; }, 30000));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{16, 32, 40}));
    EXPECT_EQ(fixture.model->thumb(testID(40))->width(), 40);
}

TEST(Storage, AnEmptyReportStillCountsOneLoad) {
    ModelFixture fixture;
    std::filesystem::create_directories(fixture.originals());
    writeFile(fixture.path("Report/report.json"), json::toJson(Report::make()));
    QSignalSpy importing(fixture.model.get(), &AppModel::importingChanged);
    fixture.model->load();
    EXPECT_FALSE(fixture.model->focusID());
    EXPECT_TRUE(waitUntil([&] { return importing.count() == 2; }));
    EXPECT_EQ(fixture.model->importing(), 0);
}

// A stored name is only ever a file name inside the storage folder.
TEST(Storage, StoredNamesThatAreNotPlainNamesAreNeverJoined) {
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "../report.json", "a/b.jpg", "/etc/passwd", std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(isPlainFileName(name));
        ModelFixture fixture;
        ReportPhoto photo = testPhoto(1, 1000);
        photo.file = name;
        EXPECT_FALSE(fixture.model->copyFile(photo));
        fixture.model->editCompany([&](CompanyProfile& c) { c.logoFile = name; });
        EXPECT_FALSE(fixture.model->logoFile());
    }
    EXPECT_TRUE(isPlainFileName("0A1B.jpg"));
    EXPECT_TRUE(isPlainFileName("..hidden"));
}

TEST(Storage, DeletingACopyNeverRemovesAFolder) {
    ModelFixture fixture;
    std::filesystem::create_directories(fixture.originals() / "folder.jpg");
    ReportPhoto photo = testPhoto(1, 1000);
    photo.file = "folder.jpg";
    fixture.model->deleteCopy(photo);
    EXPECT_TRUE(std::filesystem::is_directory(fixture.originals() / "folder.jpg"));
}

TEST(Storage, ASecondModelCannotTakeTheLock) {
    ModelFixture fixture;
    EXPECT_TRUE(fixture.model->lockStorage());
    std::unique_ptr<AppModel> second = fixture.makeModel();
    EXPECT_FALSE(second->lockStorage());
    fixture.model.reset();
    EXPECT_TRUE(second->lockStorage());
}

// Killing the program at any moment of a save leaves the previous or the new report.
TEST(Storage, ASaveKilledAtAnyMomentLeavesAWholeReport) {
    ModelFixture fixture;
    Report big = reportWithPhotos(300);
    for (ReportPhoto& photo : big.photos) photo.note = std::string(400, 'n');
    fixture.model->setReport(big);
    ASSERT_TRUE(fixture.model->saveReport());

    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                fixture.model->editReport([&](Report& r) { r.settings.title = std::to_string(i); });
                fixture.model->saveReport();
            }
        }
        ::usleep(std::uniform_int_distribution<int>(2000, 40000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::optional<Report> stored = fixture.storedReport();
        ASSERT_TRUE(stored) << "round " << round;
        EXPECT_EQ(stored->photos.size(), 300u);
    }
}

}  // namespace
}  // namespace lumograph::app::testing
