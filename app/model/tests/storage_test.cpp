#include <gtest/gtest.h>

#include <QFile>
#include <QLockFile>
#include <QSignalSpy>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <iterator>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model_fixture.h"
#include "storage_journal.h"
#include "support/test_images.h"
#include "qt/file_size_limit.h"
#include "stored_file.h"
#include "stored_name.h"
#include "support/photo_fixtures.h"
#include "support/sync_faults.h"
#include "support/system_call_trace.h"

namespace lumograph::app::testing {
namespace {

ino_t inodeOf(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Every file and folder below `folder`, as paths relative to it; links are not followed.
std::set<std::string> filesBelow(const std::filesystem::path& folder, const std::filesystem::path& under = {}) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder / under)) {
        const std::filesystem::path name = under / entry.path().filename();
        names.insert(name.string());
        if (std::filesystem::is_directory(std::filesystem::symlink_status(entry.path()))) {
            names.merge(filesBelow(folder, name));
        }
    }
    return names;
}

// Opens each FIFO for writing, and closes it again, while it lives past a minute: a
// reader that waits on one gets its end of file and goes on. `fired` says whether it had
// to.
class FifoWatchdog {
public:
    explicit FifoWatchdog(std::vector<std::filesystem::path> fifos)
        : thread_([this, fifos = std::move(fifos)] {
              std::unique_lock lock(mutex_);
              if (ended_.wait_for(lock, std::chrono::minutes(1), [this] { return done_; })) return;
              fired_ = true;
              while (!done_) {
                  for (const std::filesystem::path& fifo : fifos) {
                      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                      if (fd >= 0) ::close(fd);
                  }
                  ended_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; });
              }
          }) {}
    ~FifoWatchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;
    bool fired() const { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::atomic<bool> fired_ = false;
    std::thread thread_;
};

// Starts the model child program (tests/child) with these arguments; its process id.
pid_t startModelChild(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {MODEL_CHILD};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    return ::posix_spawn(&child, MODEL_CHILD, nullptr, nullptr, argv.data(), environ) == 0 ? child : -1;
}

// Runs `body` in a child process and returns its result as the child's exit status; none
// when the child had not ended after a minute (it is killed then). The child makes its own
// model: the parent's worker threads do not exist in it.
std::optional<int> inChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) ::_exit(body());
    for (int waited = 0; waited < 60000; waited += 10) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return std::nullopt;
}

// Copy-form names in Report/Originals, stem in capitals as the import writes them.
std::string copyName(int n, const char* extension = "jpg") { return testID(n).toString() + "." + extension; }

// The journal as an import writes it, listing these copies.
std::string journalListing(const std::vector<int>& copies) {
    StorageJournal journal;
    for (int n : copies) journal.copies.insert(testID(n).toString());
    return StorageJournal::encode(journal);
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

// Saves that follow edits on a full disk tell their failure once, not at every keystroke
// or pause, even after the alert was dismissed; a save the user asks for tells it again.
// Once there is room, what was typed is stored without a further edit.
TEST(Storage, FailingSavesAreToldOnceAndStoredOnceThereIsRoom) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    model.editReport([](Report& r) { r.settings.title = "before"; });
    ASSERT_TRUE(model.saveReport());
    QStringList told;
    QObject::connect(&model, &AppModel::errorChanged, [&] {
        if (model.error()) told << *model.error();
    });
    const std::string name = "Acme Inspections Group Ltd";
    {
        FileSizeLimit fullDisk(0);
        for (std::size_t typed = 1; typed <= name.size(); ++typed) {
            model.editCompany([&](CompanyProfile& c) { c.name = name.substr(0, typed); });
            model.setError(std::nullopt);  // the alert, dismissed at once
        }
        for (const char* title : {"one", "two", "three"}) {
            model.editReport([&](Report& r) { r.settings.title = title; });
            ASSERT_TRUE(waitUntil([&] { return !model.savePending(); }, 3000));
            model.setError(std::nullopt);
        }
        ASSERT_EQ(told.size(), 2) << told.join(" | ").toStdString();
        EXPECT_TRUE(told[0].startsWith("Couldn't save the company profile: "));
        EXPECT_TRUE(told[1].startsWith("Couldn't save the report: "));
        EXPECT_FALSE(model.saveReport());
        EXPECT_EQ(told.size(), 3);
    }
    EXPECT_EQ(model.company().name, name);
    ASSERT_TRUE(waitUntil(
        [&] {
            return readText(fixture.path("company.json")).find(name) != std::string::npos &&
                   fixture.storedReport() && fixture.storedReport()->settings.title == "three";
        },
        10000));
    EXPECT_EQ(told.size(), 3);
}

// While the saves that follow edits fail, `saveFailure` says why, at the first failure
// and not again at each retry; the sentence told names the file that could not be
// written. A save that then goes through clears it, and makes the error it told outdated
// (an alert of it not yet shown would be false), while an error told by a save still
// failing is not.
TEST(Storage, AFailingSaveIsShownUntilASaveGoesThrough) {
    const QString tooLarge = describe(std::make_error_code(std::errc::file_too_large));
    struct Case {
        const char* name;
        const char* file;
        const char* sentence;
        std::function<void(AppModel&)> edit;
    };
    const std::vector<Case> cases = {
        {"the delayed report save", "Report/report.json", "Couldn't save the report: ",
         [](AppModel& m) { m.setCaption(testID(1), "Cracked tile by the door"); }},
        {"the company save", "company.json", "Couldn't save the company profile: ",
         [](AppModel& m) { m.editCompany([](CompanyProfile& c) { c.name = "Acme"; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture;
        AppModel& model = *fixture.model;
        model.setReport(reportWithPhotos(2));
        ASSERT_TRUE(model.saveReport());
        QSignalSpy changes(&model, &AppModel::saveFailureChanged);
        {
            FileSizeLimit fullDisk(0);
            c.edit(model);
            ASSERT_TRUE(waitUntil([&] { return model.saveFailure().has_value(); }, 3000));
            EXPECT_EQ(model.saveFailure(), tooLarge);
            const QString file = QString::fromStdString(fixture.path(c.file).string());
            EXPECT_EQ(model.error(), c.sentence + tooLarge + " (" + file + ")");
            EXPECT_FALSE(model.errorOutdated());
            spin(3500);  // tried again meanwhile, and failed again
            EXPECT_EQ(model.saveFailure(), tooLarge);
            EXPECT_EQ(changes.count(), 1);
            EXPECT_FALSE(model.errorOutdated());
        }
        ASSERT_TRUE(waitUntil([&] { return !model.saveFailure().has_value(); }, 8000));
        EXPECT_EQ(changes.count(), 2);
        ASSERT_TRUE(model.error().has_value());
        EXPECT_TRUE(model.errorOutdated());
        // A new failure makes the same sentence true again.
        {
            FileSizeLimit fullDisk(0);
            model.setCaption(testID(2), "Loose handrail");
            model.editCompany([](CompanyProfile& c) { c.name = "Acme Group"; });
            ASSERT_TRUE(waitUntil([&] { return model.saveFailure().has_value(); }, 3000));
            ASSERT_TRUE(waitUntil([&] { return !model.savePending(); }, 3000));
            EXPECT_FALSE(model.errorOutdated());
        }
        ASSERT_TRUE(waitUntil([&] { return !model.saveFailure().has_value(); }, 8000));
        EXPECT_EQ(fixture.storedReport()->photo(testID(2))->caption, "Loose handrail");
    }
}

// A save the user asks for that fails shows too, and is tried again until it goes through.
TEST(Storage, AFailedSaveReportIsShownUntilTheRetryGoesThrough) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    model.setReport(reportWithPhotos(1));
    std::filesystem::create_directories(fixture.path("Report/report.json/blocked"));
    EXPECT_FALSE(model.saveReport());
    ASSERT_TRUE(model.saveFailure().has_value());
    ASSERT_TRUE(model.error().has_value());
    EXPECT_TRUE(model.error()->endsWith(*model.saveFailure() + " (" +
                                        QString::fromStdString(fixture.path("Report/report.json").string()) + ")"));
    std::filesystem::remove_all(fixture.path("Report/report.json"));
    ASSERT_TRUE(waitUntil([&] { return !model.saveFailure().has_value(); }, 8000));
    EXPECT_TRUE(fixture.storedReport().has_value());
    EXPECT_TRUE(model.errorOutdated());
    model.setError(std::nullopt);
    EXPECT_FALSE(model.errorOutdated());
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

// A launch reads everything and writes back only what it changed: the repaired report,
// never the company profile or the templates as they were (which kept their bytes, final
// newline and all), and a quit with no change writes nothing, so a full disk asks nothing.
TEST(Storage, ALaunchWritesBackOnlyWhatChanged) {
    for (const bool repaired : {true, false}) {
        SCOPED_TRACE(repaired ? "a report that needs repair" : "a sound report");
        ModelFixture fixture;
        Report stored = reportWithPhotos(2);
        if (repaired) stored.pairs.push_back({testID(1), testID(77)});
        std::filesystem::create_directories(fixture.originals());
        writeFile(fixture.path("Report/report.json"), json::toJson(stored) + "\n");
        writeFile(fixture.path("company.json"), json::toJson(CompanyProfile{"Acme", "Street 1", std::nullopt}) + "\n");
        writeFile(fixture.path("templates.json"),
                  json::toJson(std::vector<ReportTemplate>{ReportTemplate::fromReport("Mine", stored)}) + "\n");
        std::map<std::string, std::string> before;
        for (const char* name : {"Report/report.json", "company.json", "templates.json"}) {
            before[name] = readText(fixture.path(name));
        }

        fixture.model->load();
        EXPECT_EQ(fixture.model->company().name, "Acme");
        ASSERT_EQ(fixture.model->userTemplates().size(), 1u);
        EXPECT_TRUE(fixture.model->report().pairs.empty());
        EXPECT_EQ(fixture.model->focusID(), testID(1));
        EXPECT_TRUE(waitUntil([&] { return fixture.model->importing() == 0; }));
        spin(600);  // the delayed save has come and gone
        EXPECT_EQ(readText(fixture.path("company.json")), before["company.json"]);
        EXPECT_EQ(readText(fixture.path("templates.json")), before["templates.json"]);
        if (repaired) {
            EXPECT_TRUE(fixture.storedReport()->pairs.empty());
        } else {
            EXPECT_EQ(readText(fixture.path("Report/report.json")), before["Report/report.json"]);
        }
        const std::string report = readText(fixture.path("Report/report.json"));
        {
            FileSizeLimit fullDisk(0);
            EXPECT_TRUE(fixture.model->saveReport());  // what a quit does
        }
        EXPECT_FALSE(fixture.model->error());
        EXPECT_EQ(readText(fixture.path("Report/report.json")), report);
    }
}

// A stored file that cannot be read is set aside and named once, never overwritten: a
// damaged document, one whose text is not UTF-8 (which would otherwise come back with
// replacement characters and be saved over the user's file), and a symbolic link, set
// aside as the link whether it points to a readable document, nowhere or itself.
TEST(Storage, UnreadableFilesAreKeptAsideAndNamed) {
    struct Row {
        std::string name;
        std::string description;
        std::string valid;  // a document that decodes, holding the marker "CafeX"
    };
    const std::vector<Row> rows = {
        {"Report/report.json", "report",
         [] {
             Report report = Report::make();
             report.settings.title = "CafeX";
             return json::toJson(report);
         }()},
        {"company.json", "company profile", json::toJson(CompanyProfile{"CafeX", "", std::nullopt})},
        {"templates.json", "templates",
         json::toJson(std::vector<ReportTemplate>{ReportTemplate::fromReport("CafeX", Report::make())})},
    };
    // What is put in the document's place: bytes, or a link to this target.
    struct Content {
        std::string bytes;
        std::optional<std::string> linkTo;
    };
    for (const Row& row : rows) {
        std::string notUtf8 = row.valid;
        notUtf8.replace(notUtf8.find("CafeX"), 5, "Caf\xE9");
        const std::string file = std::filesystem::path(row.name).filename().string();
        const std::vector<Content> contents = {
            {"{\"damaged", std::nullopt},
            {notUtf8, std::nullopt},
            {"", file},
            {"", "/media/not-mounted/" + file},
            {row.valid, "elsewhere.json"},
        };
        for (const Content& content : contents) {
            SCOPED_TRACE(row.name + ": " + content.linkTo.value_or(content.bytes));
            ModelFixture fixture;
            std::filesystem::create_directories(fixture.originals());
            if (content.linkTo) {
                if (!content.bytes.empty()) writeFile(fixture.path(row.name).parent_path() / *content.linkTo, content.bytes);
                std::filesystem::create_symlink(*content.linkTo, fixture.path(row.name));
            } else {
                writeFile(fixture.path(row.name), content.bytes);
            }
            fixture.model->load();
            ASSERT_TRUE(fixture.model->error());
            const QString message = *fixture.model->error();
            EXPECT_TRUE(message.startsWith(
                QString::fromStdString("Couldn't read the stored " + row.description + "; it was kept as ")))
                << message.toStdString();
            const std::string keptName = message.section(" it was kept as ", 1).chopped(1).toStdString();
            const auto kept = fixture.path(row.name).parent_path() / keptName;
            if (content.linkTo) {
                EXPECT_EQ(std::filesystem::read_symlink(kept), *content.linkTo);
            } else {
                EXPECT_EQ(readText(kept), content.bytes);
            }
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(fixture.path(row.name))));
            EXPECT_TRUE(fixture.model->report().photos.empty());
            EXPECT_TRUE(fixture.model->company().name.empty());
            EXPECT_TRUE(fixture.model->userTemplates().empty());
        }
    }
}

// A stored file that became a link while the application ran is replaced by the file,
// never written through: the link's target (another disk, another program's file) keeps
// what it held.
TEST(Storage, ASaveReplacesALinkInsteadOfWritingThroughIt) {
    ModelFixture fixture;
    fixture.model->load();
    const std::filesystem::path outside = fixture.scratch.path() / "outside.json";
    writeFile(outside, "someone else's");
    for (const char* name : {"Report/report.json", "company.json", "templates.json"}) {
        std::filesystem::create_symlink(outside, fixture.path(name));
    }
    fixture.model->editReport([](Report& r) { r.settings.title = "Linked"; });
    fixture.model->setCompany(CompanyProfile{"Acme", "", std::nullopt});
    ASSERT_TRUE(fixture.model->saveTemplate("Mine"));
    ASSERT_TRUE(fixture.model->saveReport());
    EXPECT_EQ(readText(outside), "someone else's");
    for (const char* name : {"Report/report.json", "company.json", "templates.json"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(fixture.path(name)))) << name;
    }
    EXPECT_EQ(fixture.storedReport()->settings.title, "Linked");
}

// A logo that cannot be drawn is set aside and named as the documents are, instead of
// leaving the report without a word; one that is simply missing is no message.
TEST(Storage, ADamagedLogoIsKeptAsideAndNamed) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& logo)> make;
        bool setAside;
    };
    const std::vector<Case> cases = {
        {"cut short", [](const std::filesystem::path& logo) { std::filesystem::resize_file(logo, 60); }, true},
        {"random bytes", [](const std::filesystem::path& logo) { writeFile(logo, std::string("\x89\x13\x77\xfe", 4)); }, true},
        {"a FIFO",
         [](const std::filesystem::path& logo) {
             std::filesystem::remove(logo);
             ASSERT_EQ(::mkfifo(logo.c_str(), 0600), 0);
         },
         true},
        {"a folder",
         [](const std::filesystem::path& logo) {
             std::filesystem::remove(logo);
             std::filesystem::create_directories(logo);
         },
         true},
        {"a link to itself",
         [](const std::filesystem::path& logo) {
             std::filesystem::remove(logo);
             std::filesystem::create_symlink("logo.png", logo);
         },
         true},
        {"missing", [](const std::filesystem::path& logo) { std::filesystem::remove(logo); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture;
        const std::filesystem::path picture = fixture.scratch.path() / "logo.jpg";
        ASSERT_TRUE(writePhoto(picture, {.width = 60, .height = 30}));
        ASSERT_TRUE(useLogoAndWait(*fixture.model, picture));
        ASSERT_TRUE(fixture.model->logo());
        fixture.model = fixture.makeModel();
        c.make(fixture.path("logo.png"));

        fixture.model->load();
        EXPECT_FALSE(fixture.model->logo());
        EXPECT_EQ(fixture.model->company().logoFile, std::optional<std::string>("logo.png"));
        const QString message = fixture.model->error().value_or(QString());
        EXPECT_EQ(message.startsWith("Couldn't read the stored logo; it was kept as logo.png.unreadable-"), c.setAside)
            << message.toStdString();
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(fixture.path("logo.png"))));
    }
}

// A stored logo name that is not a logo's (a stored document or folder, a hidden file, a
// path) or that names a folder of the user's is dropped from the profile with a message;
// nothing is moved, and the next launch finds nothing to say.
TEST(Storage, ALogoNameThatIsNotALogosIsDroppedAndNothingMoves) {
    for (const char* name : {"Report", "journal.json", "company.json", "templates.json", ".lock", "../logo.png",
                             "Report/report.json", "Backups"}) {
        SCOPED_TRACE(name);
        ModelFixture fixture;
        fillReport(fixture, 3);
        ASSERT_TRUE(fixture.model->saveReport());
        fixture.model->editCompany([&](CompanyProfile& company) {
            company.name = "Acme";
            company.logoFile = name;
        });
        ASSERT_FALSE(fixture.model->error());
        fixture.model.reset();
        writeFile(fixture.path("journal.json"), journalListing({}));
        writeFile(fixture.path("templates.json"), "[]");
        std::filesystem::create_directories(fixture.path("Backups/old"));
        const std::set<std::string> before = filesBelow(fixture.path(""));
        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE("launch " + std::to_string(launch));
            std::unique_ptr<AppModel> model = fixture.makeModel();
            model->load();
            ASSERT_TRUE(waitUntil([&] { return model->importing() == 0; }));
            EXPECT_EQ(model->error(), launch == 1 ? std::optional<QString>("Couldn't read the stored logo.") : std::nullopt);
            EXPECT_EQ(model->company().name, "Acme");
            EXPECT_FALSE(model->company().logoFile);
            EXPECT_FALSE(model->logo());
            EXPECT_EQ(model->report().photos.size(), 3u);
            model.reset();
            std::set<std::string> after = filesBelow(fixture.path(""));
            after.erase("Report/Thumbnails");
            std::erase_if(after, [](const std::string& n) { return n.starts_with("Report/Thumbnails/"); });
            std::set<std::string> expected = before;
            expected.erase("Report/Thumbnails");
            EXPECT_EQ(after, expected);
        }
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

// A launch whose photos cannot all be drawn (a copy too large to open, one that is no
// picture, one gone, a named pipe in a copy's place) notes each with its reason, so that
// the views say so rather than wait for their thumbnails for ever; the others load as
// usual.
TEST(Storage, PhotosThatCannotBeDrawnAreNotedWithTheReason) {
    ModelFixture fixture;
    Report stored = reportWithPhotos(5);
    std::filesystem::create_directories(fixture.originals());
    ASSERT_TRUE(writePhoto(fixture.originals() / stored.photos[0].file, {.width = 40, .height = 30}));
    writeFile(fixture.originals() / stored.photos[1].file,
              withClaimedSize(*encodedImage(".jpg[interlace]", 64, 64), 65500, 65500));
    writeFile(fixture.originals() / stored.photos[2].file, std::string_view("not a picture"));
    ASSERT_EQ(::mkfifo((fixture.originals() / stored.photos[4].file).c_str(), 0600), 0);
    writeFile(fixture.path("Report/report.json"), json::toJson(stored));
    fixture.model->load();
    ASSERT_TRUE(waitUntil([&] { return fixture.model->unreadable().size() == 4; }, 30000));
    EXPECT_TRUE(fixture.model->thumb(testID(1)));
    EXPECT_EQ(fixture.model->unreadableReason(testID(1)), std::nullopt);
    EXPECT_EQ(fixture.model->unreadableReason(testID(2)),
              QStringLiteral("This photo is too large to open (65500 \u00D7 65500 pixels)."));
    EXPECT_EQ(fixture.model->unreadableReason(testID(3)), QStringLiteral("This photo's file can't be read as a picture."));
    EXPECT_EQ(fixture.model->unreadableReason(testID(4)),
              QStringLiteral("This photo's copy is missing from Lumograph's storage folder."));
    EXPECT_EQ(fixture.model->unreadableReason(testID(5)), QStringLiteral("This photo's file can't be read as a picture."));
}

// An empty copy whose kept thumbnail is gone, or an empty logo, took every launch down: the
// copies are noted as photos that cannot be drawn, the logo is set aside as a damaged one,
// and the rest loads.
TEST(Storage, EmptyStoredPicturesAreUnreadable) {
    ModelFixture fixture;
    Report stored = reportWithPhotos(3);
    stored.photos[2].file = copyName(3, "heic");
    std::filesystem::create_directories(fixture.originals());
    ASSERT_TRUE(writePhoto(fixture.originals() / stored.photos[0].file, {.width = 40, .height = 30}));
    writeFile(fixture.originals() / stored.photos[1].file, Bytes{});
    writeFile(fixture.originals() / stored.photos[2].file, Bytes{});
    writeFile(fixture.path("Report/report.json"), json::toJson(stored));
    writeFile(fixture.path("company.json"), json::toJson(CompanyProfile{"Acme", "", std::string("logo.png")}));
    writeFile(fixture.path("logo.png"), Bytes{});
    fixture.model->load();
    ASSERT_TRUE(waitUntil([&] { return fixture.model->importing() == 0 && fixture.model->unreadable().size() == 2; },
                          30000));
    EXPECT_TRUE(fixture.model->thumb(testID(1)));
    for (const int n : {2, 3}) {
        EXPECT_EQ(fixture.model->unreadableReason(testID(n)), QStringLiteral("This photo's file can't be read as a picture."))
            << stored.photos[n - 1].file;
    }
    EXPECT_FALSE(fixture.model->logo());
    EXPECT_EQ(fixture.model->company().name, "Acme");
    const QString message = fixture.model->error().value_or(QString());
    EXPECT_TRUE(message.startsWith("Couldn't read the stored logo; it was kept as logo.png.unreadable-"))
        << message.toStdString();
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

// A full disk fails each save with the system's reason and leaves every stored file as it
// was, with no temporary file behind (the file size limit stands in for the full disk).
TEST(Storage, AFullDiskLeavesEveryStoredFileWhole) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    model.setReport(reportWithPhotos(2));
    ASSERT_TRUE(model.saveReport());
    model.setCompany(CompanyProfile{"Acme", "Street 1", std::nullopt});
    ASSERT_TRUE(model.setUserTemplates({ReportTemplate::fromReport("Mine", model.report())}));
    const std::filesystem::path picture = fixture.scratch.path() / "logo.jpg";
    ASSERT_TRUE(writePhoto(picture, {.width = 60, .height = 30}));
    ASSERT_TRUE(useLogoAndWait(model, picture));
    ASSERT_FALSE(model.error());
    const std::vector<std::string> stored = {"Report/report.json", "company.json", "templates.json", "logo.png"};
    std::map<std::string, std::string> before;
    for (const std::string& name : stored) before[name] = readText(fixture.path(name));
    const std::set<std::string> filesBefore = filesBelow(fixture.path(""));

    const QString tooLarge = describe(std::make_error_code(std::errc::file_too_large));
    {
        FileSizeLimit fullDisk(16);
        model.editReport([](Report& r) { r.settings.title = "Lost"; });
        EXPECT_FALSE(model.saveReport());
        EXPECT_EQ(model.error(), "Couldn't save the report: " + tooLarge + " (" +
                                     QString::fromStdString(fixture.path("Report/report.json").string()) + ")");
        model.setError(std::nullopt);
        model.editCompany([](CompanyProfile& c) { c.name = "Lost"; });
        EXPECT_EQ(model.error(), "Couldn't save the company profile: " + tooLarge + " (" +
                                     QString::fromStdString(fixture.path("company.json").string()) + ")");
        model.setError(std::nullopt);
        EXPECT_FALSE(model.saveTemplate("Lost"));
        EXPECT_EQ(model.error(), "Couldn't save the template: " + tooLarge);
        EXPECT_EQ(model.userTemplates().size(), 1u);
        ASSERT_TRUE(useLogoAndWait(model, picture));
        EXPECT_EQ(model.error(), "Couldn't save the logo: " + tooLarge);
    }
    for (const std::string& name : stored) EXPECT_EQ(readText(fixture.path(name)), before[name]) << name;
    EXPECT_EQ(filesBelow(fixture.path("")), filesBefore);
}

// A lock file that cannot be written is told apart from a running copy that holds the
// lock, with the system's reason.
TEST(Storage, ALockThatCannotBeWrittenSaysWhy) {
    ModelFixture fixture;
    fixture.model->directory();
    {
        FileSizeLimit fullDisk(0);
        EXPECT_FALSE(fixture.model->lockStorage());
    }
    EXPECT_EQ(fixture.model->lockFailure(), describe(std::make_error_code(std::errc::file_too_large)));
    EXPECT_TRUE(fixture.model->lockStorage());
    EXPECT_FALSE(fixture.model->lockFailure());
    std::unique_ptr<AppModel> second = fixture.makeModel();
    EXPECT_FALSE(second->lockStorage());
    EXPECT_FALSE(second->lockFailure());
}

// A failed lock tells whether it may settle within moments, so that a launch knows when
// waiting for the holder makes sense: a running process of this computer (a copy that
// listens soon), or a lock file whose contents are not there yet (being written); never a
// process of another computer, nor a folder that cannot be written.
TEST(Storage, AFailedLockSaysWhetherItMaySettle) {
    struct Row {
        const char* what;
        std::function<void(ModelFixture&, std::unique_ptr<AppModel>&)> hold;
        bool maySettle;
        bool failure;
    };
    const auto writeLock = [](ModelFixture& fixture, const std::string& text) {
        std::filesystem::create_directories(fixture.path(""));
        std::FILE* file = std::fopen(fixture.path(".lock").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    };
    const Row rows[] = {
        {"a running copy of this computer",
         [](ModelFixture& fixture, std::unique_ptr<AppModel>& holder) {
             holder = fixture.makeModel();
             ASSERT_TRUE(holder->lockStorage());
         },
         true, false},
        {"a lock file being written",
         [&](ModelFixture& fixture, std::unique_ptr<AppModel>&) { writeLock(fixture, ""); }, true, true},
        {"a process of another computer",
         [&](ModelFixture& fixture, std::unique_ptr<AppModel>&) {
             writeLock(fixture, "4242\nlumograph\nanother-computer.invalid\n");
         },
         false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ModelFixture fixture;
        std::unique_ptr<AppModel> holder;
        row.hold(fixture, holder);
        EXPECT_FALSE(fixture.model->lockStorage());
        EXPECT_EQ(fixture.model->lockMaySettle(), row.maySettle);
        EXPECT_EQ(fixture.model->lockFailure().has_value(), row.failure);
    }

    // A folder that cannot be written does not settle by waiting; a lock taken is settled.
    ModelFixture fixture;
    fixture.model->directory();
    {
        FileSizeLimit fullDisk(0);
        EXPECT_FALSE(fixture.model->lockStorage());
    }
    EXPECT_TRUE(fixture.model->lockFailure());
    EXPECT_FALSE(fixture.model->lockMaySettle());
    EXPECT_TRUE(fixture.model->lockStorage());
    EXPECT_FALSE(fixture.model->lockMaySettle());
}

// A lock file left over from a crash (empty, unreadable, or naming a process that runs now
// but does not hold it: a number reused after a restart, another Lumograph's) is removed
// and taken once a launch has waited for it (it gives the moment it began), when nobody
// holds it and it was not changed since that moment; a time to come (a clock set back
// after the crash) counts as long ago. Otherwise the launch learns the truth: a running
// process holds it (the flock on it), or it was left so after the launch began; and
// before the wait is over nothing is removed.
TEST(Storage, ALockFileLeftOverFromACrashIsTakenAfterTheWait) {
    using std::chrono::system_clock;
    enum class Changed { beforeLaunch, sinceLaunch, anHourAhead };
    // What a running Lumograph of another storage folder writes: this process, alive.
    TemporaryDirectory elsewhere;
    QLockFile otherFolder(QString::fromStdString((elsewhere.path() / ".lock").string()));
    ASSERT_TRUE(otherFolder.tryLock(0));
    const std::string running = readText(elsewhere.path() / ".lock");
    struct Row {
        const char* what;
        std::string contents;
        bool held;
        Changed changed;
        bool taken;
        std::optional<QString> failure;
    };
    const Row rows[] = {
        {"empty", "", false, Changed::beforeLaunch, true, std::nullopt},
        {"unreadable", "\x01garbage", false, Changed::beforeLaunch, true, std::nullopt},
        {"empty, dated an hour ahead", "", false, Changed::anHourAhead, true, std::nullopt},
        {"naming a running process that does not hold it", running, false, Changed::beforeLaunch, true,
         std::nullopt},
        {"empty, held by a running process", "", true, Changed::beforeLaunch, false, std::nullopt},
        {"empty, left so after the launch began", "", false, Changed::sinceLaunch, false,
         QStringLiteral("Its lock file was left unfinished moments ago.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ModelFixture fixture;
        fixture.model->directory();
        const std::filesystem::path file = fixture.path(".lock");
        {
            std::FILE* written = std::fopen(file.c_str(), "wb");
            ASSERT_NE(written, nullptr);
            std::fwrite(row.contents.data(), 1, row.contents.size(), written);
            std::fclose(written);
        }
        if (row.changed == Changed::anHourAhead) {
            std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
        }
        const int holder = row.held ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (row.held) {
            ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        }
        const system_clock::time_point launchBegan =
            system_clock::now() + (row.changed == Changed::sinceLaunch ? -std::chrono::minutes(1) : std::chrono::minutes(1));

        EXPECT_FALSE(fixture.model->lockStorage());
        EXPECT_EQ(readText(file), row.contents);
        EXPECT_EQ(fixture.model->lockStorage(launchBegan), row.taken);
        EXPECT_EQ(fixture.model->lockFailure(), row.failure);
        EXPECT_FALSE(fixture.model->lockHeldElsewhere());
        if (row.taken) {
            std::unique_ptr<AppModel> second = fixture.makeModel();
            EXPECT_FALSE(second->lockStorage(launchBegan));
            EXPECT_FALSE(second->lockFailure());
        } else {
            EXPECT_EQ(readText(file), row.contents);
        }
        if (holder >= 0) ::close(holder);
    }
}

// What QLockFile writes for a process of this computer that is gone: QLockFile takes such
// a lock file for stale, and removes it under a lock of its own beside it.
std::string goneProcessLock() {
    TemporaryDirectory folder;
    QLockFile lock(QString::fromStdString((folder.path() / ".lock").string()));
    if (!lock.tryLock(0)) return {};
    const std::string contents = readText(folder.path() / ".lock");
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    return std::to_string(gone) + contents.substr(contents.find('\n'));
}

// Anything but a regular file in the lock file's place fails every launch at once, named
// for its alert, and is left as it is: a folder, a link (to a file that is there or not),
// and a FIFO, which is never opened (that would wait for a writer for good; the launch
// runs in a child process, killed if it hangs). So does a FIFO where QLockFile reads the
// lock that guards the removal of a lock file naming a process that is gone, and that
// one's own when it is left over too.
TEST(Storage, AnythingButAFileAtTheLockFailsAtOnce) {
    const std::string stale = goneProcessLock();
    ASSERT_FALSE(stale.empty());
    const auto fifo = [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); };
    struct Row {
        const char* what;
        // Stale lock files at ".lock" and each ".rmlock" after it, then this in the last place.
        int staleLocks;
        std::function<void(const std::filesystem::path&)> make;
        QString kind;
    };
    const Row rows[] = {
        {"a folder", 0, [](const std::filesystem::path& at) { std::filesystem::create_directory(at); }, "a folder"},
        {"a link to a file", 0, [](const std::filesystem::path& at) {
             writeFile(at.parent_path() / "elsewhere", "");
             std::filesystem::create_symlink("elsewhere", at);
         }, "a link"},
        {"a dangling link", 0, [](const std::filesystem::path& at) { std::filesystem::create_symlink("gone", at); },
         "a link"},
        {"a FIFO", 0, fifo, "a named pipe"},
        {"a FIFO beside a stale lock file", 1, fifo, "a named pipe"},
        {"a folder beside a stale lock file", 1,
         [](const std::filesystem::path& at) { std::filesystem::create_directory(at); }, "a folder"},
        {"a FIFO beside a stale lock file and its stale removal lock", 2, fifo, "a named pipe"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ModelFixture fixture;
        fixture.model->directory();
        std::string name = ".lock";
        for (int n = 0; n < row.staleLocks; ++n, name += ".rmlock") {
            writeFile(fixture.path(name), stale);
            std::filesystem::last_write_time(fixture.path(name),
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        }
        const std::filesystem::path inTheWay = fixture.path(name);
        row.make(inTheWay);
        const std::optional<int> status = inChild([&] {
            std::unique_ptr<AppModel> model = fixture.makeModel();
            const bool refused = !model->lockStorage() && !model->lockStorage(std::chrono::system_clock::now() +
                                                                              std::chrono::minutes(1));
            return refused && !model->lockMaySettle() && model->lockFailure() && model->lockInTheWay() == row.kind &&
                           model->lockInTheWayFile() == QString::fromStdString(inTheWay.string())
                       ? 0
                       : 2;
        });
        ASSERT_TRUE(status) << "the launch blocked";
        EXPECT_EQ(*status, 0);
        EXPECT_TRUE(std::filesystem::symlink_status(inTheWay).type() != std::filesystem::file_type::not_found);
    }
}

// Stored files that are not regular files never block a launch: a FIFO or a link to
// /dev/zero in place of a document is set aside and named; the logo and a photo copy as
// FIFOs are unreadable, and the thumbnails and the model's end still come. Each launch
// first runs in a child process, which is killed if it hangs; what it did is checked there
// and in the folder.
TEST(Storage, StoredFilesThatAreNotRegularFilesNeverBlock) {
    const std::vector<std::string> documents = {"Report/report.json", "company.json", "templates.json"};
    for (const bool fifoFirst : {true, false}) {
        SCOPED_TRACE(fifoFirst ? "FIFO, zero, FIFO" : "zero, FIFO, zero");
        ModelFixture fixture;
        std::filesystem::create_directories(fixture.originals());
        for (std::size_t i = 0; i < documents.size(); ++i) {
            if ((i % 2 == 0) == fifoFirst) {
                ASSERT_EQ(::mkfifo(fixture.path(documents[i]).c_str(), 0600), 0);
            } else {
                std::filesystem::create_symlink("/dev/zero", fixture.path(documents[i]));
            }
        }
        const std::optional<int> status = inChild([&] {
            std::unique_ptr<AppModel> model = fixture.makeModel();
            model->load();
            const QString message = model->error().value_or(QString());
            bool named = true;
            for (const char* what : {"report", "company profile", "templates"}) {
                named = named && message.contains(QString("Couldn't read the stored %1; it was kept as ").arg(what));
            }
            return named ? 0 : 2;
        });
        ASSERT_TRUE(status) << "the launch blocked";
        EXPECT_EQ(*status, 0);
        for (const std::string& name : documents) {
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(fixture.path(name)))) << name;
        }
    }

    ModelFixture fixture;
    std::filesystem::create_directories(fixture.originals());
    Report stored = reportWithPhotos(2);
    ASSERT_EQ(::mkfifo((fixture.originals() / stored.photos[0].file).c_str(), 0600), 0);
    ASSERT_TRUE(writePhoto(fixture.originals() / stored.photos[1].file, {.width = 40, .height = 30}));
    writeFile(fixture.path("Report/report.json"), json::toJson(stored));
    writeFile(fixture.path("company.json"), json::toJson(CompanyProfile{"Acme", "", std::string("logo.png")}));
    ASSERT_EQ(::mkfifo(fixture.path("logo.png").c_str(), 0600), 0);
    // libvips' worker threads do not survive a fork: this launch runs here, watched.
    FifoWatchdog watchdog({fixture.originals() / stored.photos[0].file, fixture.path("logo.png")});
    fixture.model->load();
    EXPECT_TRUE(waitUntil([&] { return fixture.model->importing() == 0; }, 20000));
    EXPECT_EQ(fixture.model->company().name, "Acme");
    EXPECT_FALSE(fixture.model->logo());
    EXPECT_FALSE(fixture.model->thumb(stored.photos[0].id));
    EXPECT_TRUE(fixture.model->thumb(stored.photos[1].id));
    fixture.model.reset();  // the end of a model waits for its workers
    EXPECT_FALSE(watchdog.fired()) << "the launch or the end of the model blocked";
}

// The launch's clean-up of copies removes a copy only when the journal lists it and a
// report read whole names no photo with it, nor does any report set aside, which must all
// decode whole: one that does not (empty, random bytes, cut in half, a folder, a FIFO, too
// large) keeps every listed copy. Whatever else is in the folder, and everything when the
// report or the journal is missing, damaged or a link, stays.
TEST(Storage, ALaunchRemovesOnlyListedCopiesBesideAReportReadWhole) {
    enum class Stored { readable, damaged, missing, danglingLink, linkLoop };
    enum class SetAside { naming4, tooLarge, empty, randomBytes, half, folder, fifo };
    enum class Journal { listing, missing, damaged, link };
    struct Case {
        const char* what;
        Stored stored;
        Journal journal;
        std::set<std::string> removed;
        SetAside setAside = SetAside::naming4;
    };
    const std::vector<Case> cases = {
        {"a readable report", Stored::readable, Journal::listing, {copyName(2), copyName(3, "heic")}},
        {"a damaged report", Stored::damaged, Journal::listing, {}},
        {"no report", Stored::missing, Journal::listing, {}},
        {"a report that is a dangling link", Stored::danglingLink, Journal::listing, {}},
        {"a report that is a link to itself", Stored::linkLoop, Journal::listing, {}},
        {"a set-aside report too large to read", Stored::readable, Journal::listing, {}, SetAside::tooLarge},
        {"an empty set-aside report", Stored::readable, Journal::listing, {}, SetAside::empty},
        {"a set-aside report of random bytes", Stored::readable, Journal::listing, {}, SetAside::randomBytes},
        {"a set-aside report cut in half", Stored::readable, Journal::listing, {}, SetAside::half},
        {"a set-aside folder", Stored::readable, Journal::listing, {}, SetAside::folder},
        {"a set-aside FIFO", Stored::readable, Journal::listing, {}, SetAside::fifo},
        {"no journal", Stored::readable, Journal::missing, {}},
        {"a damaged journal", Stored::readable, Journal::damaged, {}},
        {"a journal that is a link", Stored::readable, Journal::link, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture;
        const std::filesystem::path folder = fixture.originals();
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(fixture.path("Report/Thumbnails"));
        Report stored = reportWithPhotos(1);
        stored.photos[0].file = copyName(1);
        // Named by the report; listed (two); listed but mentioned by a set-aside report (in
        // lower case); neither named nor listed; names or kinds that are not copies.
        for (const std::string& name : std::vector<std::string>{copyName(1), copyName(2), copyName(3, "heic"), copyName(4),
                                                                copyName(5), "notes.txt", "IMG_0001.jpg", copyName(6, "txt"),
                                                                testID(7).toString() + ".jpg.part"}) {
            writeFile(folder / name, "bytes");
        }
        // Kept thumbnails of a named and of a listed copy: each goes with its copy.
        for (int n : {1, 2}) writeFile(fixture.path("Report/Thumbnails") / (copyName(n) + ".thumb"), "thumbnail");
        std::filesystem::create_directories(folder / copyName(8));
        std::filesystem::create_symlink(folder / "notes.txt", folder / copyName(9));
        // A report set aside earlier: it names copy 4 (in lower case).
        Report earlier = reportWithPhotos(3);
        for (int n = 0; n < 3; ++n) earlier.photos[static_cast<std::size_t>(n)].file = copyName(n == 0 ? 4 : 11 + n);
        for (char& ch : earlier.photos[0].file) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::filesystem::path setAsideFile = fixture.path("Report/report.json.unreadable-20260101-000000");
        const std::string earlierText = json::toJson(earlier);
        switch (c.setAside) {
            case SetAside::naming4: writeFile(setAsideFile, earlierText); break;
            case SetAside::tooLarge:
                // A sparse file: larger than any stored document is allowed to be.
                writeFile(setAsideFile, earlierText);
                std::filesystem::resize_file(setAsideFile, 1ull << 30);
                break;
            case SetAside::empty: writeFile(setAsideFile, ""); break;
            case SetAside::randomBytes: writeFile(setAsideFile, std::string("\x8f\x02\xc7\x00\x51\xee", 6)); break;
            case SetAside::half: writeFile(setAsideFile, earlierText.substr(0, earlierText.size() / 2)); break;
            case SetAside::folder: std::filesystem::create_directories(setAsideFile / "inside"); break;
            case SetAside::fifo: ASSERT_EQ(::mkfifo(setAsideFile.c_str(), 0600), 0); break;
        }
        const std::string listing = journalListing({1, 2, 3, 4, 6, 8, 9, 10});
        switch (c.journal) {
            case Journal::listing: writeFile(fixture.path("journal.json"), listing); break;
            case Journal::missing: break;
            case Journal::damaged: writeFile(fixture.path("journal.json"), listing.substr(0, listing.size() / 2)); break;
            case Journal::link:
                writeFile(fixture.scratch.path() / "elsewhere.json", listing);
                std::filesystem::create_symlink(fixture.scratch.path() / "elsewhere.json", fixture.path("journal.json"));
                break;
        }
        switch (c.stored) {
            case Stored::readable: writeFile(fixture.path("Report/report.json"), json::toJson(stored)); break;
            case Stored::damaged: writeFile(fixture.path("Report/report.json"), std::string("{\"dam")); break;
            case Stored::missing: break;
            case Stored::danglingLink:
                std::filesystem::create_symlink("/media/not-mounted/report.json", fixture.path("Report/report.json"));
                break;
            case Stored::linkLoop:
                std::filesystem::create_symlink("report.json", fixture.path("Report/report.json"));
                break;
        }
        const std::set<std::string> before = filesBelow(fixture.path(""));

        fixture.model->load();
        EXPECT_TRUE(waitUntil([&] { return fixture.model->importing() == 0; }));
        std::set<std::string> expected;
        for (const std::string& name : before) {
            const std::string file = std::filesystem::path(name).filename().string();
            const bool removedCopy = name.starts_with("Report/Originals/") && c.removed.contains(file);
            const bool removedThumbnail = name.starts_with("Report/Thumbnails/") && file.ends_with(".thumb") &&
                                          c.removed.contains(file.substr(0, file.size() - 6));
            if (!removedCopy && !removedThumbnail) expected.insert(name);
        }
        std::set<std::string> after = filesBelow(fixture.path(""));
        // What the launch itself changed besides the copies: the report it set aside, the
        // journal it rewrote.
        const bool setAside = c.stored == Stored::damaged || c.stored == Stored::danglingLink || c.stored == Stored::linkLoop;
        std::erase_if(after, [&](const std::string& n) {
            return setAside && n.starts_with("Report/report.json.unreadable-2") &&
                   n != "Report/report.json.unreadable-20260101-000000";
        });
        if (setAside) after.insert("Report/report.json");
        // A journal that is a link is set aside.
        if (c.journal == Journal::link) {
            EXPECT_EQ(std::erase_if(after, [](const std::string& n) { return n.starts_with("journal.json.unreadable-"); }), 1u);
            after.insert("journal.json");
        }
        EXPECT_EQ(after, expected);
        if (c.stored == Stored::danglingLink || c.stored == Stored::linkLoop) {
            ASSERT_TRUE(fixture.model->error());
            EXPECT_TRUE(fixture.model->error()->startsWith("Couldn't read the stored report; it was kept as "));
        }
        // A journal that was read whole keeps only what is still undone.
        // Copies still there that a set-aside report may name stay listed.
        if (c.journal == Journal::listing && c.stored == Stored::readable) {
            const std::optional<StorageJournal> journal = StorageJournal::decode(readText(fixture.path("journal.json")));
            ASSERT_TRUE(journal);
            const std::set<std::string> stillListed =
                c.setAside == SetAside::naming4
                    ? std::set<std::string>{testID(4).toString()}
                    : std::set<std::string>{testID(2).toString(), testID(3).toString(), testID(4).toString()};
            EXPECT_EQ(journal->copies, stillListed);
        }
        // A second launch finds nothing more to remove.
        const std::set<std::string> first = filesBelow(fixture.path(""));
        fixture.model = fixture.makeModel();
        fixture.model->load();
        EXPECT_TRUE(waitUntil([&] { return fixture.model->importing() == 0; }));
        std::set<std::string> second = filesBelow(fixture.path(""));
        // Only a report set aside again (a link saved over since is not) may be new.
        std::erase_if(second, [&](const std::string& n) { return !first.contains(n) && n.find(".unreadable-") != std::string::npos; });
        EXPECT_EQ(second, first);
    }
}

// What a user can still rescue outlives a lost report: every copy stays through a launch
// that meets the damage and the next one, and a report that was a link is never written
// through it.
TEST(Storage, EveryCopyOutlivesALostReport) {
    using Damage = std::function<void(const std::filesystem::path& file, const std::string& bytes)>;
    struct Case {
        const char* what;
        Damage damage;
        bool setAside;
    };
    auto link = [](std::string target) {
        return [target](const std::filesystem::path& file, const std::string&) {
            std::filesystem::remove(file);
            std::filesystem::create_symlink(target, file);
        };
    };
    auto bytes = [](std::function<std::string(const std::string&)> make) {
        return [make](const std::filesystem::path& file, const std::string& stored) { writeFile(file, make(stored)); };
    };
    const std::vector<Case> cases = {
        {"a dangling link", link("/media/not-mounted/Report/report.json"), true},
        {"a link to itself", link("report.json"), true},
        {"a link to /dev/zero", link("/dev/zero"), true},
        {"random bytes", bytes([](const std::string&) { return std::string("\x8f\x02\xc7\x00\x51\xee", 6); }), true},
        {"an empty file", bytes([](const std::string&) { return std::string(); }), true},
        {"cut in half", bytes([](const std::string& s) { return s.substr(0, s.size() / 2); }), true},
        {"a folder",
         [](const std::filesystem::path& file, const std::string&) {
             std::filesystem::remove(file);
             std::filesystem::create_directories(file / "inside");
         },
         true},
        {"names the loader refuses",
         bytes([](const std::string& s) {
             Report report = *json::fromJson<Report>(s);
             const char* names[] = {"../x", "/etc/passwd", "a/b.jpg"};
             for (std::size_t i = 0; i < report.photos.size(); ++i) report.photos[i].file = names[i % 3];
             return json::toJson(report);
         }),
         false},
    };
    TemporaryDirectory source;
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(writePhoto(source.path() / ("P" + std::to_string(i) + ".jpg"), {}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture;
        fixture.model->importURLs({QString::fromStdString(source.path().string())});
        ASSERT_TRUE(waitUntil([&] { return fixture.model->report().photos.size() == 3 && fixture.model->importing() == 0; }));
        ASSERT_TRUE(fixture.model->saveReport());
        fixture.model.reset();
        const std::set<std::string> copies = filesBelow(fixture.originals());
        ASSERT_EQ(copies.size(), 3u);
        const std::filesystem::path reportFile = fixture.path("Report/report.json");
        c.damage(reportFile, readText(reportFile));

        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE("launch " + std::to_string(launch));
            std::unique_ptr<AppModel> model = fixture.makeModel();
            model->load();
            EXPECT_TRUE(waitUntil([&] { return model->importing() == 0; }));
            if (launch == 1) {
                EXPECT_EQ(model->error().value_or("").startsWith("Couldn't read the stored report; it was kept as "),
                          c.setAside);
                // A change, saved as a quit saves it: to a file of its own where the link was.
                model->editReport([](Report& r) { r.settings.title = "After the damage"; });
            }
            ASSERT_TRUE(model->saveReport());
            EXPECT_EQ(filesBelow(fixture.originals()), copies);
        }
        std::error_code error;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(reportFile, error)));
        EXPECT_FALSE(std::filesystem::exists("/media/not-mounted/Report/report.json", error));
    }
}

// An import killed part-way leaves copies no saved report names; the next launch removes
// them (the journal lists them) and keeps every copy the report names: killed as soon as
// the journal lists the import's copies, and once some are written, after an earlier
// import and when the killed import was the first one into the folder.
TEST(Storage, ALaunchRemovesTheCopiesOfAnImportKilledPartWay) {
    struct Case {
        const char* what;
        bool earlierImport;
        bool copiesWritten;  // killed once some copies exist, else once the journal lists them
    };
    const std::vector<Case> cases = {
        {"after an earlier import, some copies written", true, true},
        {"the first import, some copies written", false, true},
        {"after an earlier import, the copies just listed", true, false},
    };
    TemporaryDirectory first;
    TemporaryDirectory second;
    for (int i = 1; i <= 2; ++i) ASSERT_TRUE(writePhoto(first.path() / ("A" + std::to_string(i) + ".jpg"), {}));
    for (int i = 1; i <= 40; ++i) ASSERT_TRUE(writePhoto(second.path() / ("B" + std::to_string(i) + ".jpg"), {}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture;
        if (c.earlierImport) {
            fixture.model->importURLs({QString::fromStdString(first.path().string())});
            ASSERT_TRUE(waitUntil([&] { return fixture.model->report().photos.size() == 2 && fixture.model->importing() == 0; }));
            ASSERT_TRUE(fixture.model->saveReport());
        }
        fixture.model.reset();
        const auto copies = [&] {
            std::set<std::string> names;
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(fixture.originals(), error)) {
                names.insert(entry.path().filename().string());
            }
            return names;
        };
        const auto named = [&] {
            std::set<std::string> names;
            for (const ReportPhoto& photo : fixture.storedReport().value_or(Report{}).photos) names.insert(photo.file);
            return names;
        };
        const auto listed = [&] {
            std::error_code error;
            if (!std::filesystem::is_regular_file(fixture.path("journal.json"), error)) return std::size_t{0};
            return StorageJournal::decode(readText(fixture.path("journal.json"))).value_or(StorageJournal{}).copies.size();
        };

        const pid_t child = startModelChild({"import", fixture.root().toStdString(), second.path().string()});
        ASSERT_GE(child, 0);
        const bool reached = waitUntil(
            [&] { return c.copiesWritten ? copies().size() >= named().size() + 3 : listed() >= 40; }, 60000);
        // Stopped before anything is looked at, so that nothing moves meanwhile; then killed.
        ::kill(child, SIGSTOP);
        std::set<std::string> orphans;
        std::ranges::set_difference(copies(), named(), std::inserter(orphans, orphans.end()));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_TRUE(reached);
        if (c.copiesWritten) {
            ASSERT_FALSE(orphans.empty());
        }

        std::unique_ptr<AppModel> launched = fixture.makeModel();
        launched->load();
        std::set<std::string> kept;
        for (const ReportPhoto& photo : launched->report().photos) kept.insert(photo.file);
        EXPECT_EQ(copies(), kept);
        if (c.earlierImport) {
            EXPECT_GE(kept.size(), 2u);
        }
        EXPECT_TRUE(waitUntil([&] { return launched->importing() == 0; }));
    }
}

// Removing photos, or a new report, whose save fails keeps the copies the stored report
// still names (listed in the journal): a launch on that report keeps them, and a removal
// that is stored deletes them.
TEST(Storage, CopiesStayWhileTheStoredReportNamesThem) {
    for (const bool newReport : {false, true}) {
        SCOPED_TRACE(newReport ? "a new report" : "removed photos");
        ModelFixture fixture;
        fillReport(fixture, 2);
        ASSERT_TRUE(fixture.model->saveReport());
        const Report stored = fixture.model->report();
        const std::filesystem::path copy = fixture.originals() / stored.photos[0].file;
        {
            FileSizeLimit fullDisk(0);
            if (newReport) {
                fixture.model->newReport();
            } else {
                fixture.model->removePhotos({stored.photos[0].id});
            }
            ASSERT_TRUE(waitUntil([&] { return !fixture.model->savePending(); }));
        }
        ASSERT_TRUE(fixture.model->error());
        EXPECT_TRUE(std::filesystem::exists(copy));
        EXPECT_EQ(fixture.storedReport(), stored);

        // Launched on the report that still names it: kept.
        fixture.model = fixture.makeModel();
        fixture.model->load();
        EXPECT_TRUE(waitUntil([&] { return fixture.model->importing() == 0; }));
        EXPECT_TRUE(std::filesystem::exists(copy));
        // Removed again, stored this time, and launched: gone.
        fixture.model->removePhotos({stored.photos[0].id});
        ASSERT_TRUE(waitUntil([&] { return !fixture.model->savePending(); }));
        ASSERT_FALSE(fixture.model->error());
        EXPECT_FALSE(std::filesystem::exists(copy));
    }
}

// Keeps every thread of the model's pool busy until it is let go (or goes): work the model
// starts meanwhile waits for its turn, as behind a long export. More tasks than the pool
// has threads, so that the model's own work queues behind some of them.
class BusyPool {
public:
    explicit BusyPool(AppModel& model) {
        // Shared with the tasks: those still queued start after this is gone.
        for (int i = 0; i < 2 * std::max(4, QThread::idealThreadCount()) + 8; ++i) {
            model.runInBackground<bool>(
                [state = state_] {
                    std::unique_lock lock(state->mutex);
                    state->released.wait(lock, [&] { return state->free; });
                    return true;
                },
                [](bool) {});
        }
    }
    ~BusyPool() { release(); }
    BusyPool(const BusyPool&) = delete;
    BusyPool& operator=(const BusyPool&) = delete;
    void release() {
        {
            std::lock_guard lock(state_->mutex);
            state_->free = true;
        }
        state_->released.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        bool free = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A stored report of photos 1 to 3 in one section, each with its copy under a copy's name,
// on a model that calls `removalSaved` once a report that drops removed photos is stored.
struct StoredThree {
    ModelFixture fixture;
    std::function<void()> removalSaved;

    StoredThree() {
        fixture.model.reset();
        AppModel::Options options;
        options.storageRoot = fixture.root();
        options.desktop = fixture.desktop;
        options.removalSaved = [this] {
            if (removalSaved) removalSaved();
        };
        fixture.model = std::make_unique<AppModel>(options);
        Report report = reportWithPhotos(3);
        for (int n = 1; n <= 3; ++n) report.photos[static_cast<std::size_t>(n - 1)].file = copyName(n);
        fixture.model->setReport(report);
        fixture.model->directory();
        for (int n = 1; n <= 3; ++n) writeFile(copy(n), "x");
        EXPECT_TRUE(fixture.model->saveReport());
    }
    AppModel& model() { return *fixture.model; }
    std::filesystem::path copy(int n) const { return fixture.originals() / copyName(n); }
    // The photos (by number) that the stored report names.
    std::vector<int> stored() const {
        std::vector<int> numbers;
        for (const ReportPhoto& photo : fixture.storedReport().value_or(Report{}).photos) {
            for (int n = 1; n <= 3; ++n) {
                if (photo.id == testID(n)) numbers.push_back(n);
            }
        }
        return numbers;
    }
    // The photos whose copy exists.
    std::vector<int> copies() const {
        std::vector<int> numbers;
        for (int n = 1; n <= 3; ++n) {
            if (std::filesystem::exists(copy(n))) numbers.push_back(n);
        }
        return numbers;
    }
    // Whether every copy the stored report names exists.
    bool storedCopiesExist() const {
        const std::vector<int> have = copies();
        return std::ranges::all_of(stored(), [&](int n) { return std::ranges::count(have, n) == 1; });
    }
    // The copies journal.json lists, by photo number.
    std::vector<int> listed() const {
        const StorageJournal journal =
            StorageJournal::decode(readText(fixture.path("journal.json"))).value_or(StorageJournal{});
        std::vector<int> numbers;
        for (int n = 1; n <= 3; ++n) {
            if (journal.copies.contains(testID(n).toString())) numbers.push_back(n);
        }
        return numbers;
    }
    // Runs the event loop until no save is pending, checking at every turn that no moment
    // leaves the stored report naming a deleted copy.
    bool settle() {
        bool whole = true;
        const bool settled = waitUntil([&] {
            whole = whole && storedCopiesExist();
            return !fixture.model->savePending();
        });
        EXPECT_TRUE(whole) << "the stored report named a deleted copy";
        return settled;
    }
};

// A removal answers at once: the main thread lists the copy and writes no report, the
// report that drops the photo is stored on the pool (here once its turn comes), and only
// then the copy goes. Whatever comes while that save waits never leaves the stored report
// naming a deleted copy, nor a dropped copy behind: nothing; a quit's save or a New Report,
// stored at once on the main thread and never written over by the older save; a later
// edit; a second removal, whose copy the first save (which still names its photo) keeps.
TEST(Storage, ARemovalIsStoredOnThePoolAndItsCopyGoesAfter) {
    struct Case {
        const char* what;
        std::function<void(AppModel&)> meanwhile;
        // `meanwhile` stores the report on the main thread: what it drops goes at once.
        bool storedAtOnce;
        std::vector<int> storedAfter;
    };
    const std::vector<Case> cases = {
        {"nothing", [](AppModel&) {}, false, {2, 3}},
        {"a quit", [](AppModel& model) { EXPECT_TRUE(model.saveReport()); }, true, {2, 3}},
        {"a new report", [](AppModel& model) { model.newReport(); }, true, {}},
        {"a later edit", [](AppModel& model) { model.setCaption(testID(2), "later"); }, false, {2, 3}},
        {"a second removal", [](AppModel& model) { model.removePhotos({testID(2)}); }, false, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoredThree three;
        {
            BusyPool busy(three.model());
            three.model().removePhotos({testID(1)});
            EXPECT_EQ(three.model().report().photos.size(), 2u);
            EXPECT_EQ(three.stored(), (std::vector<int>{1, 2, 3}));
            EXPECT_EQ(three.copies(), (std::vector<int>{1, 2, 3}));
            EXPECT_EQ(three.listed(), std::vector<int>{1});
            c.meanwhile(three.model());
            const std::vector<int> now = c.storedAtOnce ? c.storedAfter : std::vector<int>{1, 2, 3};
            EXPECT_EQ(three.stored(), now);
            EXPECT_EQ(three.copies(), now);
            EXPECT_TRUE(three.storedCopiesExist());
        }
        ASSERT_TRUE(three.settle());
        EXPECT_EQ(three.stored(), c.storedAfter);
        EXPECT_EQ(three.copies(), c.storedAfter);
        EXPECT_EQ(three.listed(), std::vector<int>{});
        EXPECT_EQ(three.fixture.storedReport(), three.model().report());
        EXPECT_FALSE(three.model().error());
    }
}

// A removal whose save fails keeps its copy, listed, and the status line says why; the
// save is tried again, and once there is room the copy goes. So does a second removal
// whose save fails after the first one's went through: that stored report still names
// its photo.
TEST(Storage, ARemovalsCopyStaysWhileItsSaveFails) {
    for (const bool secondFails : {false, true}) {
        SCOPED_TRACE(secondFails ? "the second removal's save fails" : "the removal's save fails");
        StoredThree three;
        std::optional<FileSizeLimit> fullDisk;
        const std::vector<int> removed = secondFails ? std::vector<int>{1, 2} : std::vector<int>{1};
        {
            BusyPool busy(three.model());
            // Each removal's save starts in the next turn, and waits for the pool.
            for (int n : removed) {
                three.model().removePhotos({testID(n)});
                spin(1);
            }
            EXPECT_EQ(three.stored(), (std::vector<int>{1, 2, 3}));
            if (secondFails) {
                // The disk fills once the first removal is stored.
                three.removalSaved = [&fullDisk, filled = false]() mutable {
                    if (!filled) fullDisk.emplace(0);
                    filled = true;
                };
            } else {
                fullDisk.emplace(0);
            }
        }
        ASSERT_TRUE(three.settle());
        const std::vector<int> kept = secondFails ? std::vector<int>{2, 3} : std::vector<int>{1, 2, 3};
        EXPECT_EQ(three.stored(), kept);
        EXPECT_EQ(three.copies(), kept);
        EXPECT_EQ(std::ranges::count(three.listed(), removed.back()), 1);
        ASSERT_TRUE(three.model().saveFailure());
        EXPECT_TRUE(three.model().error());

        // Room again: the retry stores the report and lets the copy go.
        fullDisk.reset();
        ASSERT_TRUE(waitUntil([&] { return !three.model().saveFailure() && !three.model().savePending(); }, 10000));
        const std::vector<int> left = secondFails ? std::vector<int>{3} : std::vector<int>{2, 3};
        EXPECT_EQ(three.stored(), left);
        EXPECT_EQ(three.copies(), left);
        EXPECT_EQ(three.listed(), std::vector<int>{});
    }
}

// A removal whose copy the journal cannot list (the disk fails the journal's save; the
// report's folder still takes writes): neither the delayed save nor a quit's stores the
// report that drops the photo, so that no crash after it can leave a copy that nothing
// names or lists. Once the journal is stored, the report follows and the copy goes.
TEST(Storage, AReportDropsACopyOnlyOnceTheJournalListsIt) {
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "a quit's save" : "the delayed save");
        StoredThree three;
        {
            SyncFaults faults;
            faults.failFolderSyncs(three.fixture.path(""), EIO);
            three.model().removePhotos({testID(1)});
            ASSERT_TRUE(waitUntil([&] { return three.model().saveFailure().has_value(); }, 10000));
            if (quit) {
                EXPECT_FALSE(three.model().saveReport());
            }
            EXPECT_EQ(three.stored(), (std::vector<int>{1, 2, 3}));
            EXPECT_EQ(three.copies(), (std::vector<int>{1, 2, 3}));
        }
        if (quit) {
            EXPECT_TRUE(three.model().saveReport());
        } else {
            ASSERT_TRUE(waitUntil([&] { return !three.model().saveFailure() && !three.model().savePending(); }, 10000));
        }
        EXPECT_EQ(three.stored(), (std::vector<int>{2, 3}));
        EXPECT_EQ(three.copies(), (std::vector<int>{2, 3}));
        EXPECT_EQ(three.listed(), std::vector<int>{});
    }
}

// A stored report whose entries repeat a copy or an id (a hand edit, a sync tool's merge,
// a restore from two backups): a removal of one photo removes that photo alone, and a copy
// goes only when no photo left in the report names it.
TEST(Storage, ARemovalKeepsTheCopiesAndPhotosOfTheEntriesThatStay) {
    struct Case {
        const char* what;
        // The third entry: the copy it names and its id, each as photo 1's or its own.
        bool sameCopy;
        bool sameID;
        std::set<std::string> copiesLeft;
    };
    const std::vector<Case> cases = {
        {"a second entry names photo 1's copy", true, false, {copyName(1), copyName(2)}},
        {"a second entry has photo 1's id", false, true, {copyName(2), copyName(3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture;
        fixture.model.reset();
        Report stored = reportWithPhotos(3);
        for (int n = 1; n <= 3; ++n) stored.photos[static_cast<std::size_t>(n - 1)].file = copyName(n);
        if (c.sameCopy) stored.photos[2].file = copyName(1);
        if (c.sameID) stored.photos[2].id = stored.photos[0].id;
        std::filesystem::create_directories(fixture.originals());
        for (int n = 1; n <= 3; ++n) {
            if (c.sameCopy && n == 3) continue;
            ASSERT_TRUE(writePhoto(fixture.originals() / copyName(n), {.width = 64, .height = 48}));
        }
        writeFile(fixture.path("Report/report.json"), json::toJson(stored));

        fixture.model = fixture.makeModel();
        fixture.model->load();
        ASSERT_TRUE(waitUntil([&] { return fixture.model->importing() == 0; }));
        const Report launched = fixture.model->report();
        ASSERT_EQ(launched.photos.size(), 3u);
        ASSERT_NE(launched.photos[0].id, launched.photos[2].id) << "every row is one photo";

        fixture.model->removePhotos({launched.photos[0].id});
        ASSERT_TRUE(waitUntil([&] { return !fixture.model->savePending(); }));
        ASSERT_FALSE(fixture.model->error());
        EXPECT_EQ(fixture.model->report().photos.size(), 2u);
        EXPECT_EQ(filesBelow(fixture.originals()), c.copiesLeft);
        const std::optional<Report> after = fixture.storedReport();
        ASSERT_TRUE(after);
        EXPECT_EQ(after->photos, (std::vector<ReportPhoto>{launched.photos[1], launched.photos[2]}));
        EXPECT_EQ(StorageJournal::decode(readText(fixture.path("journal.json"))).value_or(StorageJournal{}),
                  StorageJournal{});

        // The next launch finds every photo's copy.
        fixture.model = fixture.makeModel();
        fixture.model->load();
        ASSERT_TRUE(waitUntil([&] { return fixture.model->importing() == 0; }));
        EXPECT_EQ(fixture.model->report().photos.size(), 2u);
        EXPECT_EQ(filesBelow(fixture.originals()), c.copiesLeft);
        for (const ReportPhoto& photo : fixture.model->report().photos) {
            EXPECT_TRUE(fixture.model->thumb(photo.id)) << photo.file;
        }
    }
}

// A journal.json that is not a regular file is set aside at launch with a message, and
// one put there while the application runs is set aside when the journal is next written:
// imports go on. A journal that cannot be written says so, by name.
TEST(Storage, AJournalThatIsNotAFileNeverBlocksImports) {
    TemporaryDirectory source;
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(writePhoto(source.path() / ("P" + std::to_string(i) + ".jpg"), {}));
    const QString from = QString::fromStdString(source.path().string());
    enum class When { atLaunch, whileRunning };
    for (const When when : {When::atLaunch, When::whileRunning}) {
        for (const char* kind : {"a folder", "a FIFO"}) {
            SCOPED_TRACE(std::string(kind) + (when == When::atLaunch ? " at launch" : " while running"));
            ModelFixture fixture;
            fixture.model->directory();
            const auto makeIt = [&] {
                if (std::string_view(kind) == "a folder") {
                    std::filesystem::create_directories(fixture.path("journal.json/inside"));
                } else {
                    ASSERT_EQ(::mkfifo(fixture.path("journal.json").c_str(), 0600), 0);
                }
            };
            if (when == When::atLaunch) makeIt();
            for (int launch = 1; launch <= 2; ++launch) {
                SCOPED_TRACE("launch " + std::to_string(launch));
                fixture.model = fixture.makeModel();
                fixture.model->load();
                ASSERT_TRUE(waitUntil([&] { return fixture.model->importing() == 0; }));
                if (when == When::whileRunning && launch == 1) makeIt();
                const bool told = launch == 1;
                if (when == When::atLaunch) {
                    EXPECT_EQ(fixture.model->error().value_or("").startsWith(
                                  "Couldn't read the stored journal; it was kept as journal.json.unreadable-"),
                              told);
                }
                fixture.model->setError(std::nullopt);
                fixture.model->importURLs({from});
                ASSERT_TRUE(waitUntil([&] {
                    return fixture.model->report().photos.size() == 3u * static_cast<std::size_t>(launch) &&
                           fixture.model->importing() == 0;
                }));
                // A FIFO put there is simply replaced by the next journal.
                if (when == When::whileRunning && std::string_view(kind) == "a folder") {
                    EXPECT_EQ(fixture.model->error().value_or("").startsWith(
                                  "Couldn't read the stored journal; it was kept as journal.json.unreadable-"),
                              told);
                }
                ASSERT_TRUE(fixture.model->saveReport());
                EXPECT_EQ(filesBelow(fixture.originals()).size(), 3u * static_cast<std::size_t>(launch));
                std::error_code error;
                EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(fixture.path("journal.json"), error)));
            }
        }
    }
    // A journal that cannot be written is named.
    ModelFixture fixture;
    fixture.model->load();
    fixture.model->editReport([](Report& report) { report.settings.title = "Jobs"; });
    ASSERT_TRUE(fixture.model->saveReport());
    ASSERT_TRUE(std::filesystem::exists(fixture.path("Report/report.json")));
    {
        FileSizeLimit fullDisk(0);
        fixture.model->importURLs({from});
        ASSERT_TRUE(waitUntil([&] { return fixture.model->error().has_value() && fixture.model->importing() == 0; }));
    }
    EXPECT_EQ(fixture.model->error(), std::optional<QString>("Couldn't copy 3 photos into Lumograph's storage folder: "
                                                             "journal.json couldn't be written (File too large)."));
    EXPECT_TRUE(fixture.model->report().photos.empty());
}

// A kill while a stored document is renamed into place leaves its partial file beside it;
// the next launch removes those of its own documents (unlocked, of their exact shape) and
// nothing else.
TEST(Storage, ALaunchRemovesThePartialFilesOfItsStoredDocuments) {
    ModelFixture fixture;
    fillReport(fixture, 1);
    ASSERT_TRUE(fixture.model->saveReport());
    fixture.model.reset();
    const std::vector<std::string> leftovers = {".report.json.0123abcd.part", "../.company.json.89abcdef.part",
                                                "../.templates.json.00ff00ff.part", "../.journal.json.a1b2c3d4.part",
                                                "../.logo.png.5e6f7a8b.part"};
    const std::vector<std::string> others = {".report.json.0123abcd.partial", ".report.json.xyz.part", "notes.part",
                                             "../.other.json.0123abcd.part", ".report.json.0123abcd.part.kept"};
    for (const std::string& name : leftovers) writeFile(fixture.path("Report") / name, "cut short");
    for (const std::string& name : others) writeFile(fixture.path("Report") / name, "the user's");
    fixture.model = fixture.makeModel();
    fixture.model->load();
    ASSERT_TRUE(waitUntil([&] { return fixture.model->importing() == 0; }));
    for (const std::string& name : leftovers) EXPECT_FALSE(std::filesystem::exists(fixture.path("Report") / name)) << name;
    for (const std::string& name : others) EXPECT_EQ(readText(fixture.path("Report") / name), "the user's") << name;
}

// A removal killed once the report that drops the photos is stored, before their copies
// are deleted (removed photos, a new report): the journal lists them, so the next launch
// removes those copies and their thumbnails, and keeps every copy the report names.
TEST(Storage, ALaunchRemovesTheCopiesOfARemovalKilledAfterItsSave) {
    for (const bool newReport : {false, true}) {
        SCOPED_TRACE(newReport ? "a new report" : "removed photos");
        ModelFixture fixture;
        Report report = reportWithPhotos(3);
        for (int n = 1; n <= 3; ++n) report.photos[static_cast<std::size_t>(n - 1)].file = copyName(n);
        fixture.model->setReport(report);
        ASSERT_TRUE(fixture.model->saveReport());
        fixture.model.reset();
        std::filesystem::create_directories(fixture.path("Report/Thumbnails"));
        for (const ReportPhoto& photo : report.photos) {
            ASSERT_TRUE(writePhoto(fixture.originals() / photo.file, {.width = 64, .height = 48}));
            writeFile(fixture.path("Report/Thumbnails") / (photo.file + ".thumb"), "thumbnail");
        }
        const std::optional<int> ended = inChild([&] {
            AppModel::Options options;
            options.storageRoot = fixture.root();
            options.desktop = fixture.desktop;
            options.removalSaved = [] { ::kill(::getpid(), SIGKILL); };
            AppModel model(options);
            model.setReport(report);
            if (newReport) {
                model.newReport();
            } else {
                model.removePhotos({report.photos[0].id, report.photos[1].id});
            }
            // The removal's save ends on the pool.
            waitUntil([] { return false; }, 20000);
            return 2;  // never: killed once the removal is stored
        });
        ASSERT_EQ(ended, std::optional<int>(-1));
        const std::set<std::string> named = [&] {
            std::set<std::string> names;
            const std::optional<Report> stored = fixture.storedReport();
            for (const ReportPhoto& photo : stored.value_or(Report{}).photos) names.insert(photo.file);
            return names;
        }();
        ASSERT_EQ(named.size(), newReport ? 0u : 1u);
        ASSERT_EQ(filesBelow(fixture.originals()).size(), 3u);

        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE("launch " + std::to_string(launch));
            std::unique_ptr<AppModel> model = fixture.makeModel();
            model->load();
            ASSERT_TRUE(waitUntil([&] { return model->importing() == 0; }));
            EXPECT_EQ(filesBelow(fixture.originals()), named);
            std::set<std::string> thumbnails;
            for (const std::string& name : named) thumbnails.insert(name + ".thumb");
            EXPECT_EQ(filesBelow(fixture.path("Report/Thumbnails")), thumbnails);
            EXPECT_EQ(StorageJournal::decode(readText(fixture.path("journal.json"))), StorageJournal{});
        }
    }
}

// An export killed part-way leaves its hidden partial file beside the destination; the
// next launch removes it (the journal lists the destination), and nothing else there.
TEST(Storage, ALaunchRemovesThePartialFileOfAKilledExport) {
    ModelFixture fixture;
    fillReport(fixture, 3);
    // Copies large enough that the archive is still being written when it is killed.
    for (const ReportPhoto& photo : fixture.model->report().photos) {
        writeFile(fixture.originals() / photo.file, std::string(48 << 20, 'x'));
    }
    ASSERT_TRUE(fixture.model->saveReport());
    fixture.model.reset();
    const std::filesystem::path out = fixture.scratch.path() / "Exports";
    std::filesystem::create_directories(out);
    const std::filesystem::path destination = out / "Job.zip";
    // Other programs' files of the same form, beside a destination we never wrote and
    // beside this one's (unlocked: no writer holds them).
    writeFile(out / ".Other.zip.0123abcd.part", "someone else's");
    writeFile(out / ".Job.zip.1234abcd.part", "someone else's too");
    const auto partials = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".Job.zip.") && name != ".Job.zip.1234abcd.part") names.insert(name);
        }
        return names;
    };

    const pid_t child = startModelChild({"export", fixture.root().toStdString(), destination.string()});
    ASSERT_GE(child, 0);
    const bool writing = waitUntil([&] { return !partials().empty(); }, 60000);
    // The export's own partial file is listed by its full name while it is written.
    const std::optional<StorageJournal> listing = StorageJournal::decode(readText(fixture.path("journal.json")));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(writing);
    ASSERT_FALSE(std::filesystem::exists(destination));
    ASSERT_TRUE(listing);
    std::set<std::string> listed;
    for (const std::string& partial : listing->partials) listed.insert(std::filesystem::path(partial).filename().string());
    EXPECT_EQ(listed, partials());
    EXPECT_EQ(readText(out / ".Job.zip.1234abcd.part"), "someone else's too");

    std::unique_ptr<AppModel> launched = fixture.makeModel();
    launched->load();
    EXPECT_TRUE(partials().empty());
    EXPECT_FALSE(std::filesystem::exists(destination));
    EXPECT_EQ(readText(out / ".Other.zip.0123abcd.part"), "someone else's");
    EXPECT_EQ(readText(out / ".Job.zip.1234abcd.part"), "someone else's too");
    const std::optional<StorageJournal> journal = StorageJournal::decode(readText(fixture.path("journal.json")));
    ASSERT_TRUE(journal);
    EXPECT_TRUE(journal->partials.empty());
    EXPECT_TRUE(waitUntil([&] { return launched->importing() == 0; }));
}


// Every file below `folder` (links not followed) with its content; a link by its target.
std::map<std::string, std::string> contentsBelow(const std::filesystem::path& folder) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : filesBelow(folder)) {
        const std::filesystem::path file = folder / name;
        const std::filesystem::file_status status = std::filesystem::symlink_status(file);
        if (std::filesystem::is_symlink(status)) {
            contents[name] = "-> " + std::filesystem::read_symlink(file).string();
        } else if (std::filesystem::is_regular_file(status)) {
            contents[name] = readText(file);
        } else {
            contents[name] = "(folder)";
        }
    }
    return contents;
}

// The storage folder's own folders are used only when they are folders: a link there (to
// the copies, to the storage folder itself, to a folder of the user's) or a file is set
// aside at launch with a message, and a new folder made; no launch deletes or writes
// anything through it. Each state is launched twice.
TEST(Storage, TheStorageFoldersOwnFoldersAreNeverUsedThroughALink) {
    enum class Kind { linkToOriginals, linkToStorage, linkToUserFolder, file };
    struct Case {
        const char* what;
        const char* folder;  // below the storage folder
        Kind kind;
    };
    const std::vector<Case> cases = {
        {"thumbnails linked to the copies", "Report/Thumbnails", Kind::linkToOriginals},
        {"thumbnails linked to the storage folder", "Report/Thumbnails", Kind::linkToStorage},
        {"thumbnails linked to a folder of the user's", "Report/Thumbnails", Kind::linkToUserFolder},
        {"a file at the thumbnails", "Report/Thumbnails", Kind::file},
        {"copies linked to a folder of the user's", "Report/Originals", Kind::linkToUserFolder},
        {"the report folder linked to a folder of the user's", "Report", Kind::linkToUserFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture;
        fillReport(fixture, 3);
        ASSERT_TRUE(fixture.model->saveReport());
        fixture.model->editCompany([](CompanyProfile& company) { company.name = "Acme"; });
        fixture.model.reset();
        writeFile(fixture.path("logo.png"), "logo");
        // The journal lists a copy of the user's folder that no report names.
        const std::filesystem::path user = fixture.scratch.path() / "User";
        std::filesystem::create_directories(user / "Originals");
        for (const std::string& name : std::vector<std::string>{"notes.txt", copyName(20), "stray.jpg.thumb",
                                                                "Originals/" + copyName(21), "report.json"}) {
            writeFile(user / name, "the user's " + name);
        }
        writeFile(fixture.path("journal.json"), journalListing({20, 21}));
        const std::filesystem::path at = fixture.path(c.folder);
        std::filesystem::remove_all(at);
        switch (c.kind) {
            case Kind::linkToOriginals: std::filesystem::create_symlink("Originals", at); break;
            case Kind::linkToStorage: std::filesystem::create_symlink(fixture.path(""), at); break;
            case Kind::linkToUserFolder: std::filesystem::create_symlink(user, at); break;
            case Kind::file: writeFile(at, "a file"); break;
        }
        const auto userBefore = contentsBelow(user);
        const auto storageBefore = contentsBelow(fixture.path(""));
        const bool copiesAside = std::string_view(c.folder) != "Report/Thumbnails";

        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE("launch " + std::to_string(launch));
            std::unique_ptr<AppModel> model = fixture.makeModel();
            model->load();
            ASSERT_TRUE(waitUntil([&] { return model->importing() == 0; }));
            if (launch == 1) {
                ASSERT_TRUE(model->error());
                EXPECT_TRUE(model->error()->startsWith("Couldn't read the stored ")) << model->error()->toStdString();
                EXPECT_TRUE(model->error()->contains("; it was kept as ")) << model->error()->toStdString();
            } else {
                EXPECT_FALSE(model->error());
            }
            ASSERT_TRUE(model->saveReport());
            model.reset();
            EXPECT_EQ(contentsBelow(user), userBefore);
            // The folder is a folder of its own now; what stood there is kept beside it.
            std::error_code error;
            EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(at, error)));
            std::size_t keptAside = 0;
            for (const auto& entry : std::filesystem::directory_iterator(at.parent_path())) {
                if (entry.path().filename().string().starts_with(at.filename().string() + ".unreadable-")) ++keptAside;
            }
            EXPECT_EQ(keptAside, 1u);
            // Every stored file and copy stays as it was, unless it was behind what was set
            // aside.
            const auto storageAfter = contentsBelow(fixture.path(""));
            for (const auto& [name, content] : storageBefore) {
                if (name.starts_with("Report/Thumbnails/") || name == "journal.json") continue;
                if (copiesAside && name.starts_with(std::string(c.folder) + "/")) continue;
                if (name == c.folder) continue;
                const auto found = storageAfter.find(name);
                EXPECT_TRUE(found != storageAfter.end() && found->second == content) << name;
            }
        }
    }
}

// Every name the storage folder gets reaches the disk. Each folder made (the storage
// folder, the missing one above it, Report, Originals, Thumbnails) is synced, and so is the
// folder it was made in; after each rename of a stored document (the report, the journal,
// the company profile, the templates, the logo) the thread that made it syncs the folder it
// was renamed into. Watched under strace in the child program: the syncs cannot be seen
// from inside.
TEST(Storage, NewFoldersAndRenamedDocumentsAreSynced) {
    switch (tracing()) {
        case Tracing::possible: break;
        case Tracing::missing: FAIL() << "strace is missing: scripts/install-deps installs it";
        case Tracing::forbidden: GTEST_SKIP() << "strace may not trace programs here";
    }
    TemporaryDirectory scratch;
    const std::filesystem::path top = std::filesystem::canonical(scratch.path());
    const std::filesystem::path root = top / "data" / "Lumograph";
    const std::filesystem::path photos = top / "Job";
    std::filesystem::create_directory(photos);
    for (const char* name : {"A.jpg", "B.jpg"}) ASSERT_TRUE(writePhoto(photos / name, {}));

    const std::vector<SystemCall> calls =
        traceSystemCalls({MODEL_CHILD, "save", root.string(), photos.string()},
                         "mkdir,mkdirat,rename,renameat,renameat2,fsync,fdatasync", {"ASAN_OPTIONS=detect_leaks=0"})
            .value_or(std::vector<SystemCall>{});
    ASSERT_FALSE(calls.empty());
    // The n-th string argument of a call that returned 0, or nothing.
    const auto argument = [&](std::size_t call, std::size_t n) {
        const std::vector<std::string> strings = calls[call].strings();
        return calls[call].succeeded() && strings.size() > n ? strings[n] : std::string();
    };

    for (const std::filesystem::path& folder :
         {top / "data", root, root / "Report", root / "Report/Originals", root / "Report/Thumbnails"}) {
        SCOPED_TRACE(folder.string());
        std::size_t made = 0;
        while (made < calls.size() && !(calls[made].name.starts_with("mkdir") && argument(made, 0) == folder.string())) {
            ++made;
        }
        ASSERT_LT(made, calls.size());
        EXPECT_TRUE(syncedAfter(calls, made, folder));
        EXPECT_TRUE(syncedAfter(calls, made, folder.parent_path()));
    }

    for (const char* document : {"Report/report.json", "journal.json", "company.json", "templates.json", "logo.png"}) {
        SCOPED_TRACE(document);
        const std::filesystem::path file = root / document;
        int renames = 0;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (!calls[i].name.starts_with("rename") || argument(i, 1) != file.string()) continue;
            ++renames;
            EXPECT_TRUE(syncedAfter(calls, i, file.parent_path())) << "rename " << renames;
        }
        EXPECT_GT(renames, 0);
    }
}

}  // namespace
}  // namespace lumograph::app::testing
