#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <mutex>
#include <set>

#include <sys/stat.h>

#include "desktop.h"
#include "qt/file_size_limit.h"
#include "storage_journal.h"
#include "stored_file.h"
#include "import_fixtures.h"
#include "lookup_fakes.h"
#include "model_fixture.h"
#include "photo_picker.h"
#include "support/sync_faults.h"

namespace lumograph::app::testing {
namespace {

QString q(const std::filesystem::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

// A picker that answers each load later from a script (none: the item fails) and
// records how many loads were outstanding at once.
class ScriptedPicker : public PhotoPicker {
public:
    std::deque<std::optional<PictureData>> answers;
    int outstanding = 0;
    int mostOutstanding = 0;
    int loads = 0;

    void pick(std::function<void(std::vector<PhotoItem>)> done) override {
        QTimer::singleShot(0, [done] { done({}); });
    }
    void load(const PhotoItem&, std::function<void(std::optional<PictureData>)> done) override {
        ++loads;
        mostOutstanding = std::max(mostOutstanding, ++outstanding);
        std::optional<PictureData> answer = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty()) answers.pop_front();
        QTimer::singleShot(5, [this, answer, done] {
            --outstanding;
            done(answer);
        });
    }
};

struct ImportFixture : ModelFixture {
    TemporaryDirectory source;

    bool waitForImport() {
        return waitUntil([&] { return model->importing() == 0; }, 20000);
    }
    std::vector<std::string> originalsNames() const {
        std::vector<std::string> names;
        if (!std::filesystem::exists(originals())) return names;
        for (const auto& entry : std::filesystem::directory_iterator(originals())) names.push_back(entry.path().filename());
        return names;
    }
    std::string sectionName(const ReportPhoto& photo) const { return model->report().section(photo.sectionID)->name; }
};

// A picture too large to open is refused with the other unreadable files rather than
// added to wait for a thumbnail that never comes; one that shrinks while it loads (a
// baseline JPEG larger than any picture is decoded to) comes in with its thumbnail.
TEST(ImportModel, PicturesThatCannotBeDrawnAreRefused) {
    ImportFixture f;
    writeFile(f.source / "progressive.jpg", withClaimedSize(*encodedImage(".jpg[interlace]", 64, 64), 65500, 65500));
    writeFile(f.source / "interlaced.png", withClaimedSize(*encodedImage(".png[interlace]", 64, 64), 20000, 20000));
    writeFile(f.source / "large.jpg", withClaimedSize(*encodedImage(".jpg", 64, 64), 20000, 20000));
    QSignalSpy importing(f.model.get(), &AppModel::importingChanged);
    f.model->importURLs({q(f.source.path())});
    ASSERT_TRUE(waitUntil([&] { return importing.count() >= 2 && f.model->importing() == 0; }, 30000));
    ASSERT_EQ(f.model->report().photos.size(), 1u);
    const ReportPhoto& photo = f.model->report().photos.front();
    EXPECT_EQ(photo.originalName, "large.jpg");
    EXPECT_TRUE(f.model->thumb(photo.id));
    EXPECT_EQ(f.model->error(), std::optional<QString>("2 files couldn't be read as photos."));
    EXPECT_EQ(f.originalsNames().size(), 1u);
}

// An empty file named as a photo took the process down, and the window with it, before
// any photo of its folder came in: each is counted with the files that are not photos,
// and every photo beside them comes in with its thumbnail. So is a named pipe named as a
// photo, which the folder's scan passed over unseen.
TEST(ImportModel, EmptyFilesAreCountedAsUnreadable) {
    ImportFixture f;
    writeFile(f.source / "a.jpg", photoBytes(at(9)));
    writeFile(f.source / "b.png", photoBytes(at(10), ".png"));
    writeFile(f.source / "c.heic", heicFixture());
    for (const char* empty : {"empty.jpg", "empty.png", "empty.heic"}) writeFile(f.source / empty, Bytes{});
    ASSERT_EQ(::mkfifo((f.source / "pipe.jpg").c_str(), 0600), 0);
    QSignalSpy importing(f.model.get(), &AppModel::importingChanged);
    f.model->importURLs({q(f.source.path())});
    ASSERT_TRUE(waitUntil([&] { return importing.count() >= 2 && f.model->importing() == 0; }, 20000));
    std::set<std::string> names;
    for (const ReportPhoto& photo : f.model->report().photos) {
        names.insert(photo.originalName);
        EXPECT_TRUE(f.model->thumb(photo.id)) << photo.originalName;
    }
    EXPECT_EQ(names, (std::set<std::string>{"a.jpg", "b.png", "c.heic"}));
    EXPECT_EQ(f.model->error(), std::optional<QString>("4 files couldn't be read as photos."));
    EXPECT_EQ(f.originalsNames().size(), 3u);
}

// A folder tree with subfolders, non-images, a text file named .jpg and a HEIC: the first
// subfolder to arrive takes over the empty "Photos" section, the other becomes a new one,
// loose photos go to the first section, photos come in capture order, one failure message.
TEST(ImportModel, FolderTreeIntoSectionsInCaptureOrder) {
    ImportFixture f;
    const auto root = f.source / "Site";
    writePhotoFile(root / "Kitchen" / "k1.jpg", at(10));
    writePhotoFile(root / "Kitchen" / "k2.jpg", at(9));
    writePhotoFile(root / " bath " / "Sub" / "b.jpg");
    writeFile(root / "notes.txt", "notes");
    writeFile(root / "fake.jpg", "not a picture");
    writeFile(root / "x.heic", heicFixture());
    QSignalSpy importing(f.model.get(), &AppModel::importingChanged);

    f.model->importURLs({q(root)});
    ASSERT_TRUE(waitUntil([&] { return importing.count() >= 2 && f.model->importing() == 0; }, 20000));

    std::vector<std::pair<std::string, std::string>> got;
    for (const ReportPhoto& photo : f.model->report().orderedPhotos()) got.emplace_back(photo.originalName, f.sectionName(photo));
    using Got = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(got, (Got{{"k2.jpg", "Kitchen"}, {"k1.jpg", "Kitchen"}, {"x.heic", "Kitchen"}, {"b.jpg", "bath"}}));
    std::vector<std::string> flat;
    for (const ReportPhoto& photo : f.model->report().photos) flat.push_back(photo.originalName);
    EXPECT_EQ(flat, (std::vector<std::string>{"k2.jpg", "k1.jpg", "b.jpg", "x.heic"}));
    ASSERT_EQ(f.model->report().sections.size(), 2u);
    EXPECT_EQ(f.model->error(), std::optional<QString>("1 file couldn't be read as photos."));
    EXPECT_EQ(f.originalsNames().size(), 4u);  // the text file's copy was deleted again
    for (const ReportPhoto& photo : f.model->report().photos) {
        EXPECT_TRUE(std::filesystem::exists(f.originals() / photo.file));
        EXPECT_TRUE(f.model->thumb(photo.id)) << photo.originalName;
        EXPECT_EQ(photo.file, photo.id.toString() + (photo.originalName == "x.heic" ? ".heic" : ".jpg"));
    }
    // The first photo became focus and selection.
    const Uuid first = f.model->report().photos.front().id;
    EXPECT_EQ(f.model->focusID(), first);
    EXPECT_EQ(f.model->selection(), PhotoIDs{first});
    ASSERT_TRUE(waitUntil([&] { return f.storedReport() && f.storedReport()->photos.size() == 4; }, 3000));
}

// Thirteen photos: two slices, so the report is assigned twice, and the last photo in
// import order arrives with the second.
TEST(ImportModel, ThirteenPhotosArriveInTwoSlices) {
    ImportFixture f;
    QStringList files;
    for (int i = 1; i <= 13; ++i) {
        const auto file = f.source / ("IMG_" + std::to_string(i) + ".jpg");
        writePhotoFile(file);
        files << q(file);
    }
    std::vector<std::vector<std::string>> assignments;
    QObject::connect(f.model.get(), &AppModel::revisionChanged, [&] {
        std::vector<std::string> names;
        for (const ReportPhoto& p : f.model->report().photos) names.push_back(p.originalName);
        assignments.push_back(names);
    });
    f.model->importURLs(files);
    ASSERT_TRUE(waitUntil([&] { return assignments.size() == 2 && f.model->importing() == 0; }, 20000));
    spin(50);
    ASSERT_EQ(assignments.size(), 2u);
    EXPECT_EQ(assignments[0].size(), 12u);
    EXPECT_EQ(assignments[0].back(), "IMG_12.jpg");
    EXPECT_EQ(assignments[1].size(), 13u);
    EXPECT_EQ(assignments[1].back(), "IMG_13.jpg");
    EXPECT_FALSE(f.model->error());
}

// Nothing to import (a PDF alone, a missing path): the message, nothing copied, and
// `importing` never moves.
TEST(ImportModel, NoPhotosFoundLeavesImportingAlone) {
    ImportFixture f;
    writeFile(f.source / "scan.pdf", "%PDF-1.4");
    QSignalSpy importing(f.model.get(), &AppModel::importingChanged);
    f.model->importURLs({q(f.source / "scan.pdf"), q(f.source / "missing")});
    ASSERT_TRUE(waitUntil([&] { return f.model->error().has_value(); }));
    EXPECT_EQ(*f.model->error(), "No photos found there. Lumograph adds JPEG, HEIC, PNG and TIFF photos.");
    EXPECT_EQ(importing.count(), 0);
    EXPECT_TRUE(f.originalsNames().empty());
    EXPECT_TRUE(f.model->report().photos.empty());
}

// Dropped bytes keep their metadata and are named by type; an empty drop still runs an
// import without a message; a focused photo keeps focus and selection.
TEST(ImportModel, DroppedDataKeepsMetadataAndFocusStays) {
    ImportFixture f;
    f.model->setReport(reportWithPhotos(1));
    const Uuid focused = f.model->report().photos.front().id;
    f.model->setFocusID(focused);
    f.model->setSelection({focused});

    f.model->importData({toQBytes(photoBytes(at(8), ".png"))});
    ASSERT_TRUE(waitUntil([&] { return f.model->report().photos.size() == 2 && f.model->importing() == 0; }, 20000));
    const ReportPhoto& dropped = f.model->report().photos.back();
    EXPECT_EQ(dropped.originalName, "Photo 1.png");
    EXPECT_EQ(dropped.file, dropped.id.toString() + ".png");
    EXPECT_EQ(dropped.meta.captured, at(8));
    EXPECT_EQ(f.model->focusID(), focused);
    EXPECT_EQ(f.model->selection(), PhotoIDs{focused});

    QSignalSpy importing(f.model.get(), &AppModel::importingChanged);
    f.model->importData({});
    EXPECT_EQ(f.model->importing(), 1);
    ASSERT_TRUE(f.waitForImport());
    EXPECT_EQ(importing.count(), 2);
    EXPECT_FALSE(f.model->error());
}

// Unreadable dropped bytes are written, fail the read, are deleted and counted.
TEST(ImportModel, UnreadableBytesAreCountedAndDeleted) {
    ImportFixture f;
    f.model->importData({QByteArray("garbage"), QByteArray("more garbage")});
    ASSERT_TRUE(waitUntil([&] { return f.model->error().has_value(); }, 20000));
    EXPECT_EQ(*f.model->error(), "2 files couldn't be read as photos.");
    EXPECT_EQ(f.model->importing(), 0);
    EXPECT_TRUE(f.originalsNames().empty());
}

// Copies a full disk stops are told apart from the files that are not photos, with the
// system's reason (the file size limit stands in for the full disk; the journal of the
// import's copies and the text file are small enough to be written, then the text fails
// as a photo).
TEST(ImportModel, CopiesAFullDiskStopsAreToldApartFromUnreadableFiles) {
    ImportFixture f;
    for (int i = 1; i <= 3; ++i) writePhotoFile(f.source.path() / ("IMG_" + std::to_string(i) + ".jpg"), at(9, i));
    writeFile(f.source.path() / "text.jpg", "just text");
    ASSERT_TRUE(f.model->saveReport());
    {
        FileSizeLimit fullDisk(256);
        f.model->importURLs({q(f.source.path())});
        ASSERT_TRUE(waitUntil([&] { return f.model->error().has_value() && f.model->importing() == 0; }, 20000));
    }
    EXPECT_EQ(*f.model->error(), "Couldn't copy 3 photos into Lumograph's storage folder: " +
                                     describe(std::make_error_code(std::errc::file_too_large)) +
                                     ". 1 file couldn't be read as photos.");
    EXPECT_TRUE(f.model->report().photos.empty());
    EXPECT_TRUE(f.originalsNames().empty());
}

// On a file system that cannot sync folders (fsync() of a folder says EINVAL) photos are
// taken in as documents are saved there: every folder flush follows the same rule.
TEST(ImportModel, AFileSystemThatCannotSyncFoldersTakesPhotos) {
    ImportFixture f;
    for (int i = 1; i <= 3; ++i) writePhotoFile(f.source.path() / ("IMG_" + std::to_string(i) + ".jpg"), at(9, i));
    SyncFaults faults;
    faults.failFolderSyncs({}, EINVAL);
    f.model->load();
    QSignalSpy importing(f.model.get(), &AppModel::importingChanged);
    f.model->importURLs({q(f.source.path())});
    ASSERT_TRUE(waitUntil([&] { return importing.count() >= 2 && f.model->importing() == 0; }, 20000));
    EXPECT_FALSE(f.model->error()) << f.model->error()->toStdString();
    EXPECT_EQ(f.model->report().photos.size(), 3u);
    EXPECT_EQ(f.originalsNames().size(), 3u);
    ASSERT_TRUE(f.model->saveReport());
    EXPECT_EQ(f.storedReport().value_or(Report{}).photos.size(), 3u);
}

// Every copy of an import, and of the sample report, is listed in the journal before it
// is written, and it and then its folder are flushed to the disk before any stored report
// names it: a power cut never leaves a stored report naming a copy that is not whole.
TEST(ImportModel, EveryCopyIsListedAndOnTheDiskBeforeAStoredReportNamesIt) {
    for (const bool sample : {false, true}) {
        SCOPED_TRACE(sample ? "the sample report" : "an import");
        ImportFixture f;
        for (int i = 1; i <= 3; ++i) writePhotoFile(f.source.path() / ("IMG_" + std::to_string(i) + ".jpg"), at(9, i));
        // What was flushed, with what the journal listed and the stored report named then.
        struct Synced {
            std::filesystem::path path;
            std::set<std::string> listed;
            std::set<std::string> named;
        };
        std::mutex mutex;
        std::vector<Synced> synced;
        AppModel::Options options;
        options.storageRoot = f.root();
        options.desktop = f.desktop;
        options.synced = [&](const std::filesystem::path& path) {
            Synced seen{path, {}, {}};
            if (auto journal = StorageJournal::decode(readText(f.path("journal.json")))) seen.listed = journal->copies;
            if (std::optional<Report> stored = f.storedReport()) {
                for (const ReportPhoto& photo : stored->photos) seen.named.insert(photo.file);
            }
            std::lock_guard lock(mutex);
            synced.push_back(std::move(seen));
        };
        f.model = std::make_unique<AppModel>(options);
        f.model->load();
        if (sample) {
            f.model->loadSample(false);
        } else {
            f.model->importURLs({q(f.source.path())});
        }
        ASSERT_TRUE(waitUntil([&] { return !f.model->report().photos.empty() && f.model->importing() == 0; }, 60000));
        ASSERT_TRUE(f.model->saveReport());
        const std::vector<ReportPhoto> photos = f.storedReport().value_or(Report{}).photos;
        ASSERT_EQ(photos.size(), sample ? f.model->report().photos.size() : 3u);
        std::lock_guard lock(mutex);
        for (const ReportPhoto& photo : photos) {
            SCOPED_TRACE(photo.file);
            auto copy = std::find_if(synced.begin(), synced.end(),
                                     [&](const Synced& s) { return s.path == f.originals() / photo.file; });
            ASSERT_NE(copy, synced.end());
            EXPECT_TRUE(copy->listed.contains(photo.file.substr(0, 36)));
            EXPECT_FALSE(copy->named.contains(photo.file));
            auto folder = std::find_if(copy, synced.end(), [&](const Synced& s) { return s.path == f.originals(); });
            ASSERT_NE(folder, synced.end());
            EXPECT_FALSE(folder->named.contains(photo.file));
        }
    }
}

// Picked items load one at a time; a failed item keeps its number; the message counts it
// and `importing` stays up from the first load to the end of the import.
TEST(ImportModel, PickedItemsAreNumberedByPosition) {
    ImportFixture f;
    auto picker = std::make_shared<ScriptedPicker>();
    AppModel::Options options;
    options.storageRoot = f.root();
    options.photoPicker = picker;
    AppModel model(options);
    picker->answers = {PictureData{toQBytes(photoBytes(at(9), ".png"))}, std::nullopt,
                       PictureData{toQBytes(photoBytes(at(10)))}};
    model.setPhotoItems({PhotoItem{"a"}, PhotoItem{"b"}, PhotoItem{"c"}});
    std::vector<std::int64_t> levels;
    QObject::connect(&model, &AppModel::importingChanged, [&] { levels.push_back(model.importing()); });

    model.importPhotoItems(model.photoItems());
    EXPECT_TRUE(model.photoItems().empty());
    EXPECT_EQ(picker->loads, 1);  // the next is asked for only when this one has answered
    ASSERT_TRUE(waitUntil([&] { return model.report().photos.size() == 2 && model.importing() == 0; }, 20000));
    EXPECT_EQ(picker->mostOutstanding, 1);
    std::vector<std::string> names;
    for (const ReportPhoto& photo : model.report().photos) names.push_back(photo.originalName);
    EXPECT_EQ(names, (std::vector<std::string>{"Photo 1.png", "Photo 3.jpg"}));
    EXPECT_EQ(model.error(), std::optional<QString>("1 photo couldn't be read."));
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(std::count(levels.begin(), levels.end(), 0), 1);  // only at the very end
    EXPECT_EQ(levels.back(), 0);
}

// Every item failed: the message, and no import.
TEST(ImportModel, AllPickedItemsFailed) {
    ImportFixture f;
    auto picker = std::make_shared<ScriptedPicker>();
    AppModel::Options options;
    options.storageRoot = f.root();
    options.photoPicker = picker;
    AppModel model(options);
    model.importPhotoItems({PhotoItem{"a"}, PhotoItem{"b"}});
    ASSERT_TRUE(waitUntil([&] { return model.importing() == 0; }));
    spin(30);
    EXPECT_EQ(model.error(), std::optional<QString>("2 photos couldn't be read."));
    EXPECT_TRUE(model.report().photos.empty());
    EXPECT_EQ(model.revision(), 0);
    // An empty list does nothing at all.
    QSignalSpy importing(&model, &AppModel::importingChanged);
    model.importPhotoItems({});
    EXPECT_EQ(importing.count(), 0);
}

// The open panel offers files and folders together, several at once, with the texts; a
// cancelled panel does nothing.
TEST(ImportModel, ChoosePhotosAsksForFilesAndFolders) {
    ImportFixture f;
    f.model->choosePhotos();
    ASSERT_EQ(f.desktop->openPanels.size(), 1u);
    const Desktop::OpenPanel& panel = f.desktop->openPanels.front();
    EXPECT_EQ(panel.message, "Choose photos, or a folder of them. Subfolders become sections.");
    EXPECT_EQ(panel.prompt, "Add");
    EXPECT_TRUE(panel.files);
    EXPECT_TRUE(panel.folders);
    EXPECT_TRUE(panel.multiple);
    ASSERT_FALSE(panel.nameFilters.isEmpty());
    EXPECT_TRUE(panel.nameFilters.front().contains("*.heic"));
    spin(30);
    EXPECT_FALSE(f.model->error());
    EXPECT_EQ(f.model->importing(), 0);

    writePhotoFile(f.source / "Folder" / "a.jpg");
    f.desktop->openAnswers.push_back({q(f.source / "Folder")});
    f.model->choosePhotos();
    ASSERT_TRUE(waitUntil([&] { return f.model->report().photos.size() == 1 && f.model->importing() == 0; }, 20000));
}

// Importing the same folder twice: two copies of every photo, sections not doubled.
TEST(ImportModel, SameFolderTwiceMakesTwoCopies) {
    ImportFixture f;
    writePhotoFile(f.source / "Job" / "Kitchen" / "a.jpg");
    f.model->importURLs({q(f.source / "Job")});
    ASSERT_TRUE(waitUntil([&] { return f.model->report().photos.size() == 1 && f.model->importing() == 0; }, 20000));
    f.model->importURLs({q(f.source / "Job")});
    ASSERT_TRUE(waitUntil([&] { return f.model->report().photos.size() == 2 && f.model->importing() == 0; }, 20000));
    EXPECT_EQ(f.model->report().sections.size(), 1u);
    EXPECT_NE(f.model->report().photos[0].file, f.model->report().photos[1].file);
    EXPECT_EQ(f.originalsNames().size(), 2u);
}

// After each import the address lookup starts, only while the report's setting is on.
TEST(ImportModel, AddressLookupStartsAfterTheImport) {
    ImportFixture f;
    auto clock = std::make_shared<VirtualClock>();
    auto geocoder = std::make_shared<FakeGeocoder>(clock);
    AppModel::Options options;
    options.storageRoot = f.root();
    options.geocoder = geocoder;
    options.lookupSleeper = std::make_shared<FakeSleeper>(clock);
    AppModel model(options);
    const Bytes exif = PhotoMetadata::exifBlock(PhotoMetadata::imageProperties(
                                                    at(9), std::nullopt, GPSPoint{48.8584, 2.2945, std::nullopt}, std::nullopt))
                           .value_or(Bytes{});
    const QByteArray placed = toQBytes(encodedImage(".jpg", 32, 24, exif).value_or(Bytes{}));

    model.importData({placed});
    ASSERT_TRUE(waitUntil([&] { return model.report().photos.size() == 1 && model.importing() == 0; }, 20000));
    ASSERT_TRUE(model.report().photos.front().meta.gps);
    spin(50);
    EXPECT_TRUE(geocoder->requests.empty());

    model.editReport([](Report& r) { r.settings.lookUpAddresses = true; });
    model.importData({placed});
    ASSERT_TRUE(waitUntil([&] { return !geocoder->requests.empty(); }, 20000));
    EXPECT_NEAR(geocoder->requests.front().latitude, 48.8584, 1e-6);
}

}  // namespace
}  // namespace lumograph::app::testing
