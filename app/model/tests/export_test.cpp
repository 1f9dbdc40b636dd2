#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>

#include <algorithm>
#include <map>
#include <sys/mount.h>
#include <unistd.h>

#include "model_fixture.h"
#include "panel_folders.h"
#include "qt/file_size_limit.h"
#include "storage_journal.h"
#include "stored_file.h"
#include "support/test_images.h"
#include "support/photo_fixtures.h"
#include "support/programs.h"
#include "support/sync_faults.h"

namespace lumograph::app::testing {
namespace {

// Set in the child process of a test that runs again in a mount namespace of its own.
constexpr const char* inMountNamespace = "LUMOGRAPH_TEST_IN_MOUNT_NAMESPACE";

// Runs the current test again in a child process with a mount namespace of its own (made
// by unshare(1), as root there), where it may mount folders without touching the system's
// mounts; what it wrote and how it ended. None when no such namespace can be made here.
std::optional<RunResult> runInMountNamespace() {
    std::vector<std::string> unshare = {"unshare", "--mount", "--propagation", "private"};
    if (::geteuid() != 0) unshare.push_back("--map-root-user");
    std::vector<std::string> probe = unshare;
    probe.push_back("true");
    if (run(probe).exitCode != 0) return std::nullopt;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> child = unshare;
    child.insert(child.end(), {"env", std::string(inMountNamespace) + "=1", std::filesystem::read_symlink("/proc/self/exe"),
                               std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()});
    return run(child);
}

// `folder` mounted again at `mountPoint`, a second path to the same folder as a bind mount
// or a share mounted twice gives, until it goes.
class BindMount {
public:
    BindMount(const std::filesystem::path& folder, std::filesystem::path mountPoint) : mountPoint_(std::move(mountPoint)) {
        std::filesystem::create_directories(mountPoint_);
        mounted_ = ::mount(folder.c_str(), mountPoint_.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount() {
        if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool mounted() const { return mounted_; }

private:
    std::filesystem::path mountPoint_;
    bool mounted_ = false;
};

// Every regular file below `folder` with its content.
std::map<std::string, std::string> filesBelow(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path().string()] = readText(entry.path());
    }
    return files;
}

// Asks for a PDF and a ZIP export to each destination, and expects each refused with the
// storage folder's sentence, nothing running and nothing saved.
void expectRefused(ModelFixture& fixture, const std::vector<std::filesystem::path>& destinations) {
    for (const bool zip : {false, true}) {
        for (const std::filesystem::path& destination : destinations) {
            SCOPED_TRACE(destination.string() + (zip ? " (ZIP)" : " (PDF)"));
            fixture.model->setError(std::nullopt);
            fixture.desktop->saveAnswers.push_back(QString::fromStdString(destination.string()));
            if (zip) {
                fixture.model->exportOriginals();
            } else {
                fixture.model->exportPDF();
            }
            EXPECT_FALSE(fixture.model->exporting());
            ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
            EXPECT_EQ(fixture.model->error(),
                      QString("The %1 can't be saved in Lumograph's storage folder, which holds the report and its "
                              "photos. Choose another folder.")
                          .arg(zip ? "ZIP" : "PDF"));
            EXPECT_FALSE(fixture.model->exportedURL());
        }
    }
}

TEST(Export, BaseName) {
    struct Row {
        std::string title, client, site, expected;
    };
    const std::vector<Row> rows = {
        {"Inspection", "Acme", "Main St", "Inspection \u2013 Acme"},
        {"Inspection", "", "Main St", "Inspection \u2013 Main St"},
        {"", "", "Main St", "Photo Report \u2013 Main St"},
        {"", "", "", "Photo Report"},
        {"  ", "", "", "Section"},  // a title of spaces counts as set; nothing of it is safe
        {"A/B: C", "", "", "A-B- C"},
    };
    for (const Row& row : rows) {
        ModelFixture fixture(false);
        fixture.model->editReport([&](Report& r) {
            r.settings.title = row.title;
            r.settings.client = row.client;
            r.settings.siteAddress = row.site;
        });
        EXPECT_EQ(fixture.model->exportBaseName().toStdString(), row.expected) << row.title;
    }
}

TEST(Export, RequestOpensTheSheetOnlyWithPhotos) {
    ModelFixture fixture;
    fixture.model->requestExport();
    EXPECT_FALSE(fixture.model->exportShown());
    fillReport(fixture, 1);
    fixture.model->setExportedURL("/old.pdf");
    fixture.model->requestExport();
    EXPECT_TRUE(fixture.model->exportShown());
    EXPECT_FALSE(fixture.model->exportedURL());
}

// The progress rises from 0 as pages are drawn and photos loaded, says when the file is
// being finished, reaches the whole once it is in place and then goes; "PDF saved" follows.
TEST(Export, APdfExportReportsItsProgressThenSaysSaved) {
    ModelFixture fixture;
    fillReport(fixture, 5);
    const auto destination = fixture.scratch / "report.pdf";
    fixture.desktop->saveAnswers.push_back(QString::fromStdString(destination.string()));
    std::vector<double> progress;
    std::optional<std::size_t> finishingAfter;
    QObject::connect(fixture.model.get(), &AppModel::exportProgressChanged, [&] {
        progress.push_back(fixture.model->exportProgress().value_or(-1));
    });
    QObject::connect(fixture.model.get(), &AppModel::exportFinishingChanged, [&] {
        if (fixture.model->exportFinishing()) finishingAfter = progress.size();
    });
    fixture.model->exportPDF();
    ASSERT_EQ(fixture.desktop->savePanels.size(), 1u);
    EXPECT_EQ(fixture.desktop->savePanels[0].suggestedName, QString("Photo Report.pdf"));
    EXPECT_EQ(fixture.desktop->savePanels[0].defaultSuffix, QString("pdf"));
    EXPECT_TRUE(fixture.model->exporting());
    ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
    // 0, a report a page at least, the whole, none.
    ASSERT_GE(progress.size(), 1u + 5u + 2u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end() - 1));
    EXPECT_EQ(progress[progress.size() - 2], 1.0);
    EXPECT_EQ(progress.back(), -1);
    ASSERT_TRUE(finishingAfter);
    EXPECT_EQ(*finishingAfter, progress.size() - 2) << "finishing said after the last page, before the whole";
    EXPECT_FALSE(fixture.model->exportFinishing());
    EXPECT_EQ(fixture.model->exportedURL(), QString::fromStdString(destination.string()));
    EXPECT_EQ(fixture.desktop->announcements, QStringList{"PDF saved"});
    EXPECT_TRUE(run({"qpdf", "--check", destination.string()}).exitCode == 0);
}

// The ZIP says when it is finishing too (the flush of a large archive takes a while), once,
// after its members and before it ends; the next export starts without it.
TEST(Export, AZipSaysWhenItIsFinishing) {
    ModelFixture fixture;
    fillReport(fixture, 3);
    fixture.desktop->saveAnswers.push_back(QString::fromStdString((fixture.scratch / "o.zip").string()));
    std::vector<QString> events;
    QObject::connect(fixture.model.get(), &AppModel::exportProgressChanged, [&] {
        events.push_back(fixture.model->exportProgress() ? QString::number(*fixture.model->exportProgress())
                                                         : QStringLiteral("none"));
    });
    QObject::connect(fixture.model.get(), &AppModel::exportFinishingChanged, [&] {
        events.push_back(fixture.model->exportFinishing() ? QStringLiteral("finishing") : QStringLiteral("done"));
    });
    fixture.model->exportOriginals();
    ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(std::count(events.begin(), events.end(), QStringLiteral("finishing")), 1);
    const std::vector<QString> end(events.end() - 4, events.end());
    EXPECT_EQ(end, (std::vector<QString>{"finishing", "1", "none", "done"}));
    EXPECT_EQ(fixture.desktop->announcements, QStringList{"ZIP saved"});
}

// A PDF that could not draw some photos (a copy gone, one too large to open) is saved but
// not reported as a plain success: the error names the photos left as empty frames.
TEST(Export, PhotosThatCannotBeDrawnAreNamedAfterTheSave) {
    ModelFixture fixture;
    fillReport(fixture, 3);
    std::filesystem::remove(fixture.originals() / fixture.model->report().photos[0].file);
    writeFile(fixture.originals() / fixture.model->report().photos[2].file,
              withClaimedSize(*encodedImage(".jpg[interlace]", 64, 64), 65500, 65500));
    const auto destination = fixture.scratch / "report.pdf";
    fixture.desktop->saveAnswers.push_back(QString::fromStdString(destination.string()));
    fixture.model->exportPDF();
    ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
    EXPECT_EQ(fixture.model->exportedURL(), QString::fromStdString(destination.string()));
    EXPECT_EQ(fixture.model->error(), QString("The PDF was saved, but 2 photos could not be drawn in it and show as "
                                              "an empty frame: photo-1.jpg, photo-3.jpg."));
    EXPECT_EQ(fixture.model->errorTitle(), QString("The PDF was saved"));
    EXPECT_EQ(fixture.desktop->announcements, QStringList{"PDF saved without some photos"});
    EXPECT_TRUE(run({"qpdf", "--check", destination.string()}).exitCode == 0);
}

TEST(Export, ACancelledPanelChangesNothing) {
    ModelFixture fixture;
    fillReport(fixture, 1);
    fixture.model->setExportedURL("/old.pdf");
    fixture.model->exportPDF();
    fixture.model->exportOriginals();
    EXPECT_FALSE(fixture.model->exportProgress());
    EXPECT_EQ(fixture.model->exportedURL(), QString("/old.pdf"));
    EXPECT_FALSE(fixture.model->exporting());
}

// A destination that cannot be written ends in the error sentence with the system's
// reason, with nothing left there and an earlier file untouched: a folder that is gone, and
// a full disk (the file size limit stands in for it).
TEST(Export, AnUnwritableDestinationFailsWithItsSentence) {
    ModelFixture fixture;
    fillReport(fixture, 1);
    const auto missingFolder = fixture.scratch / "gone" / "report.pdf";
    fixture.desktop->saveAnswers.push_back(QString::fromStdString(missingFolder.string()));
    fixture.model->exportPDF();
    ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
    EXPECT_EQ(fixture.model->error(), "Couldn't write the PDF there: " +
                                          describe(std::make_error_code(std::errc::no_such_file_or_directory)) + ".");
    EXPECT_FALSE(fixture.model->exportedURL());
    EXPECT_FALSE(fixture.model->exportProgress());

    fixture.model->setError(std::nullopt);
    const auto full = fixture.scratch / "full.pdf";
    writeFile(full, "earlier");
    fixture.desktop->saveAnswers.push_back(QString::fromStdString(full.string()));
    {
        FileSizeLimit fullDisk(4096);
        fixture.model->exportPDF();
        ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
    }
    EXPECT_EQ(fixture.model->error(),
              "Couldn't write the PDF there: " + describe(std::make_error_code(std::errc::file_too_large)) + ".");
    EXPECT_EQ(readText(full), "earlier");
    for (const auto& entry : std::filesystem::directory_iterator(fixture.scratch.path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".full.pdf.")) << entry.path();
    }

    fixture.model->setError(std::nullopt);
    std::filesystem::create_directories(fixture.scratch / "blocked.zip");
    fixture.desktop->saveAnswers.push_back(QString::fromStdString((fixture.scratch / "blocked.zip").string()));
    fixture.model->exportOriginals();
    ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
    ASSERT_TRUE(fixture.model->error());
    EXPECT_TRUE(fixture.model->error()->startsWith("Couldn't write the ZIP: ")) << fixture.model->error()->toStdString();
    EXPECT_TRUE(std::filesystem::is_directory(fixture.scratch / "blocked.zip"));
}

// What the disk says at the end of an export is what the user is told. A PDF or ZIP moved
// into place whose folder's sync then failed is saved and announced so, with a note that
// the disk reported an error while confirming it. A write-back failure of a ZIP's early
// bytes, reported once to a wait while it is written, fails it and keeps the earlier file.
TEST(Export, TheEndOfAnExportAsTheDiskTellsIt) {
    ModelFixture fixture;
    fillReport(fixture, 2);
    const QString ioError = describe(std::make_error_code(std::errc::io_error));
    struct Row {
        const char* what;
        bool zip;
        bool writeBack;  // else the folder's sync fails
        QString error;
        QString announced;  // empty: the export failed
        std::optional<QString> title;  // none: "Something went wrong"
    };
    const Row rows[] = {
        {"a PDF", false, false,
         "The PDF was saved, but the disk reported an error while confirming it: " + ioError + ".", "PDF saved",
         "The PDF was saved"},
        {"a ZIP", true, false,
         "The ZIP was saved, but the disk reported an error while confirming it: " + ioError + ".", "ZIP saved",
         "The ZIP was saved"},
        {"a ZIP's write-back", true, true, "Couldn't write the ZIP: " + ioError + ".", {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto destination = fixture.scratch / (row.zip ? "originals.zip" : "report.pdf");
        const std::string earlier = "an earlier file\n";
        writeFile(destination, earlier);
        fixture.model->setError(std::nullopt);
        fixture.desktop->announcements.clear();
        fixture.desktop->saveAnswers.push_back(QString::fromStdString(destination.string()));
        {
            SyncFaults faults;
            if (row.writeBack) {
                // A member past two flush steps, so that writing waits for the first.
                std::filesystem::resize_file(fixture.originals() / fixture.model->report().photos[1].file, 40 << 20);
                faults.failWriteBackOnce(EIO, 20 << 20);
            } else {
                faults.failFolderSyncs(fixture.scratch.path(), EIO);
            }
            row.zip ? fixture.model->exportOriginals() : fixture.model->exportPDF();
            ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
        }
        EXPECT_EQ(fixture.model->error(), row.error);
        EXPECT_EQ(fixture.model->errorTitle(), row.title);
        const bool saved = !row.announced.isEmpty();
        EXPECT_EQ(fixture.desktop->announcements, saved ? QStringList{row.announced} : QStringList{});
        EXPECT_EQ(fixture.model->exportedURL(),
                  saved ? std::optional(QString::fromStdString(destination.string())) : std::nullopt);
        EXPECT_EQ(readText(destination) == earlier, !saved);
        for (const auto& entry : std::filesystem::directory_iterator(fixture.scratch.path())) {
            EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << entry.path();
        }
    }
}

// An export into the storage folder is refused with a sentence, and nothing there is
// written: a photo copy, the report, a new file, whether named directly, through "..",
// or through a link to the storage folder or to a copy. A folder whose name merely starts
// like the storage folder's is not inside it.
TEST(Export, ADestinationInsideTheStorageFolderIsRefused) {
    ModelFixture fixture;
    fillReport(fixture, 2);
    ASSERT_TRUE(fixture.model->saveReport());
    const ReportPhoto photo = fixture.model->report().photos[0];
    std::filesystem::create_symlink(fixture.path(""), fixture.scratch / "Shortcut");
    std::filesystem::create_symlink(fixture.originals() / photo.file, fixture.scratch / "linked.pdf");
    const std::vector<std::filesystem::path> refused = {
        fixture.originals() / photo.file,
        fixture.path("Report/report.json"),
        fixture.path("new.pdf"),
        fixture.path("Report/Originals/../../company.zip"),
        fixture.scratch / "Shortcut" / "Report" / "Originals" / photo.file,
        fixture.scratch / "linked.pdf",
        fixture.scratch / "Lumograph",
    };
    const auto before = filesBelow(fixture.path(""));
    expectRefused(fixture, refused);
    EXPECT_EQ(filesBelow(fixture.path("")), before);
    EXPECT_EQ(fixture.model->report().photos.size(), 2u);

    std::filesystem::create_directories(fixture.scratch / "Lumograph2");
    const std::filesystem::path beside = fixture.scratch / "Lumograph2" / "report.pdf";
    fixture.model->setError(std::nullopt);
    fixture.desktop->saveAnswers.push_back(QString::fromStdString(beside.string()));
    fixture.model->exportPDF();
    ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
    EXPECT_FALSE(fixture.model->error());
    EXPECT_TRUE(std::filesystem::is_regular_file(beside));
}

// The storage folder reached by a second path (a bind mount here; a share mounted twice or
// a portal's path alike) is the storage folder too: an export there is refused, whether
// named directly or through a link, report.json stays byte for byte, and the folder the
// next save panel starts in stays as it was.
TEST(Export, ADestinationOnASecondMountOfTheStorageFolderIsRefused) {
    if (!qEnvironmentVariableIsSet(inMountNamespace)) {
        const std::optional<RunResult> child = runInMountNamespace();
        if (!child) GTEST_SKIP() << "no mount namespace can be made here";
        if (child->exitCode == 0 && child->out.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << child->out;
        EXPECT_EQ(child->exitCode, 0) << child->out << child->err;
        return;
    }
    ModelFixture fixture;
    fillReport(fixture, 2);
    ASSERT_TRUE(fixture.model->saveReport());
    const std::filesystem::path share = fixture.scratch / "Share";
    const BindMount mount(fixture.path(""), share);
    if (!mount.mounted()) GTEST_SKIP() << "the storage folder could not be mounted again";
    ASSERT_NE(std::filesystem::weakly_canonical(share / "Report"), std::filesystem::weakly_canonical(fixture.path("Report")));
    std::filesystem::create_symlink(share / "Report" / "report.json", fixture.scratch / "linked.zip");
    const QVariant startFolder = QSettings().value(PanelFolders::exportKey);
    const auto before = filesBelow(fixture.path(""));
    expectRefused(fixture, {
                               share / "Report" / "report.json",
                               share / "Report" / "Originals" / fixture.model->report().photos[0].file,
                               share / "new.pdf",
                               share,
                               fixture.scratch / "linked.zip",
                           });
    EXPECT_EQ(filesBelow(fixture.path("")), before);
    EXPECT_EQ(QSettings().value(PanelFolders::exportKey), startFolder);
}

TEST(Export, AZipAndAPdfOneAfterTheOther) {
    ModelFixture fixture;
    fillReport(fixture, 3);
    const auto zip = fixture.scratch / "originals.zip";
    const auto pdf = fixture.scratch / "report.pdf";
    fixture.desktop->saveAnswers.push_back(QString::fromStdString(zip.string()));
    fixture.desktop->saveAnswers.push_back(QString::fromStdString(pdf.string()));
    fixture.model->exportOriginals();
    EXPECT_EQ(fixture.desktop->savePanels[0].suggestedName, QString::fromUtf8("Photo Report \u2013 originals.zip"));
    ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
    EXPECT_EQ(fixture.model->exportedURL(), QString::fromStdString(zip.string()));
    fixture.model->exportPDF();
    ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
    EXPECT_EQ(fixture.model->exportedURL(), QString::fromStdString(pdf.string()));
    EXPECT_EQ(fixture.desktop->announcements, (QStringList{"ZIP saved", "PDF saved"}));
    EXPECT_EQ(run({"unzip", "-tq", zip.string()}).exitCode, 0);
    EXPECT_EQ(run({"qpdf", "--check", pdf.string()}).exitCode, 0);
}

// A photo removed while an export runs is still drawn in that export; its copy goes after.
TEST(Export, APhotoRemovedDuringAnExportIsInThatExportAndGoneAfter) {
    ModelFixture fixture;
    fillReport(fixture, 40);
    const auto pdf = fixture.scratch / "report.pdf";
    fixture.desktop->saveAnswers.push_back(QString::fromStdString(pdf.string()));
    fixture.model->exportPDF();
    fixture.model->removePhotos({testID(40)});
    EXPECT_TRUE(std::filesystem::exists(fixture.originals() / "photo-40.jpg"));
    ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting() && !fixture.model->savePending(); }, 120000));
    EXPECT_FALSE(std::filesystem::exists(fixture.originals() / "photo-40.jpg"));
    EXPECT_EQ(fixture.model->exportedURL(), QString::fromStdString(pdf.string()));
    // Every page holds a photo: the last page's image is no placeholder.
    std::optional<std::string> images = runProgram({"pdfimages", "-list", pdf.string()});
    ASSERT_TRUE(images);
    EXPECT_EQ(std::count(images->begin(), images->end(), '\n'), 2 + 40);
}

// "Cancel" while an export runs, the PDF's and the ZIP's: the export ends soon, leaves no
// file and no partial file, keeps the file that was at its destination byte for byte,
// tells nothing and is no longer listed in the journal; the next export runs as usual.
TEST(Export, CancelStopsARunningExportAndLeavesNothing) {
    ModelFixture fixture;
    fillReport(fixture, 24);
    // Photos large enough that an export takes far longer than the cancel needs; the ZIP's
    // copies are large files (sparse, so they cost no disk).
    for (const ReportPhoto& photo : fixture.model->report().photos) {
        ASSERT_TRUE(writePhoto(fixture.originals() / photo.file, {.width = 3000, .height = 2000}));
    }
    const std::string earlier = "an earlier file, kept byte for byte\n";
    const std::vector<bool> pdfs = {true, false};
    for (const bool pdf : pdfs) {
        SCOPED_TRACE(pdf ? "PDF" : "ZIP");
        if (!pdf) {
            for (const ReportPhoto& photo : fixture.model->report().photos) {
                std::filesystem::resize_file(fixture.originals() / photo.file, 64 << 20);
            }
        }
        const auto destination = fixture.scratch / (pdf ? "report.pdf" : "originals.zip");
        writeFile(destination, earlier);
        fixture.desktop->saveAnswers.push_back(QString::fromStdString(destination.string()));
        pdf ? fixture.model->exportPDF() : fixture.model->exportOriginals();
        ASSERT_TRUE(fixture.model->exporting());
        fixture.model->cancelExport();
        ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 20000));

        EXPECT_TRUE(readText(destination) == earlier) << "the earlier file was replaced";
        for (const auto& entry : std::filesystem::directory_iterator(fixture.scratch.path())) {
            EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << entry.path();
        }
        EXPECT_TRUE(fixture.desktop->announcements.isEmpty());
        EXPECT_FALSE(fixture.model->error());
        EXPECT_FALSE(fixture.model->exportedURL());
        EXPECT_FALSE(fixture.model->exportProgress());
        const std::optional<StorageJournal> journal =
            StorageJournal::decode(readText(fixture.path("journal.json")));
        ASSERT_TRUE(journal);
        EXPECT_TRUE(journal->partials.empty());
    }

    // A cancel with nothing running changes nothing, and stops no later export.
    fixture.model->cancelExport();
    for (const ReportPhoto& photo : fixture.model->report().photos) {
        ASSERT_TRUE(writePhoto(fixture.originals() / photo.file, {.width = 64, .height = 48}));
    }
    const auto pdf = fixture.scratch / "report.pdf";
    fixture.desktop->saveAnswers.push_back(QString::fromStdString(pdf.string()));
    fixture.model->exportPDF();
    ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
    EXPECT_EQ(fixture.desktop->announcements, QStringList{"PDF saved"});
    EXPECT_EQ(run({"qpdf", "--check", pdf.string()}).exitCode, 0);
}

TEST(Export, OpenSettingsStoresTheTabAndAsksEveryTime) {
    ModelFixture fixture;
    fixture.model->openSettings("moreApps");
    fixture.model->openSettings("moreApps");
    EXPECT_EQ(fixture.model->settingsRequest(), 2);
    EXPECT_EQ(QSettings().value("settingsTab").toString(), QString("moreApps"));
    EXPECT_EQ(fixture.desktop->activations, 2);
}

}  // namespace
}  // namespace lumograph::app::testing
