#include "import_pipeline.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <sys/stat.h>

#include "import_fixtures.h"
#include "qt/file_size_limit.h"
#include "stored_file.h"
#include "support/report_fixtures.h"

namespace lumograph::app::testing {
namespace {

using namespace lumograph::testing;
using ImportPipeline::TimedJob;

QString q(const std::filesystem::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

ImportJob named(const char* name) { return ImportJob{QString("/x/") + name, std::nullopt, std::nullopt, name}; }

// Capture times first, oldest first; then by name with numbers by value; equal times by name.
TEST(ImportOrder, JobOrderTable) {
    struct Case {
        const char* a;
        std::optional<int> aHour;
        const char* b;
        std::optional<int> bHour;
        bool aFirst;
    };
    const Case cases[] = {
        {"z.jpg", 9, "a.jpg", 10, true},          {"a.jpg", 10, "z.jpg", 9, false},
        {"z.jpg", 10, "a.jpg", std::nullopt, true}, {"a.jpg", std::nullopt, "z.jpg", 10, false},
        {"IMG_2.jpg", std::nullopt, "IMG_10.jpg", std::nullopt, true},
        {"IMG_10.jpg", std::nullopt, "IMG_2.jpg", std::nullopt, false},
        {"b.jpg", 9, "a.jpg", 9, false},          {"a.jpg", 9, "B.jpg", 9, true},
        {"same.jpg", std::nullopt, "SAME.jpg", std::nullopt, false},  // equal: neither first
    };
    for (const Case& c : cases) {
        TimedJob a{named(c.a), c.aHour ? std::optional(at(*c.aHour)) : std::nullopt};
        TimedJob b{named(c.b), c.bHour ? std::optional(at(*c.bHour)) : std::nullopt};
        EXPECT_EQ(ImportPipeline::jobOrder(a, b), c.aFirst) << c.a << " vs " << c.b;
    }
}

// The capture-time pass reads the files themselves, and picture data whether held or left
// in its file: 08:00, 09:00, 10:00, then the one without.
TEST(ImportOrder, OrderedReadsCaptureTimesFromFilesAndBytes) {
    TemporaryDirectory dir;
    writePhotoFile(dir / "a.jpg", at(10));
    writePhotoFile(dir / "b.jpg");
    writePhotoFile(dir / "picked", at(8));
    std::vector<ImportJob> jobs{ImportJob{q(dir / "a.jpg"), std::nullopt, std::nullopt, "a.jpg"},
                                ImportJob{q(dir / "b.jpg"), std::nullopt, std::nullopt, "b.jpg"},
                                ImportJob{"/", std::nullopt, PictureData{toQBytes(photoBytes(at(9)))}, "Photo 3"},
                                ImportJob{"/", std::nullopt, PictureData{{}, q(dir / "picked")}, "Photo 4"}};
    std::vector<ImportJob> result = ImportPipeline::ordered(jobs);
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[0].name, "Photo 4");
    result.erase(result.begin());
    EXPECT_EQ(result[0].name, "Photo 3");
    EXPECT_EQ(result[1].name, "a.jpg");
    EXPECT_EQ(result[2].name, "b.jpg");
}

// The image test looks at the last component only: a folder named like a photo is not
// decided here but by the listing.
TEST(ImportFiles, ImageTestOnPaths) {
    EXPECT_TRUE(ImportPipeline::isImageFile("/photos/IMG_0001.JPG"));
    EXPECT_TRUE(ImportPipeline::isImageFile("/photos.pdf/a.heic"));
    EXPECT_FALSE(ImportPipeline::isImageFile("/photos/scan.pdf"));
    EXPECT_FALSE(ImportPipeline::isImageFile("/photos.jpg/notes"));
    EXPECT_FALSE(ImportPipeline::isImageFile("/photos/.jpg"));
}

// A chosen folder: its own images are loose, each top-level subfolder is a section with
// everything below it in path order; non-images, hidden files, a folder named like a photo
// (deep.jpg, which holds a photo of its own) and links to folders add nothing; items go in
// name order.
TEST(ImportFiles, CollectsJobsFromAFolderTree) {
    TemporaryDirectory dir;
    const auto root = dir / "Job";
    writePhotoFile(root / "IMG_10.jpg");
    writePhotoFile(root / "IMG_2.jpg");
    writeFile(root / "notes.txt", "notes");
    writeFile(root / ".hidden.jpg", "hidden");
    writePhotoFile(root / "Kitchen" / "b.jpg");
    writePhotoFile(root / "Kitchen" / "Deeper" / "a.jpg");
    writePhotoFile(root / "Kitchen" / "a.jpg");
    writePhotoFile(root / "Kitchen" / ".cache" / "c.jpg");
    writePhotoFile(root / "Kitchen" / "deep.jpg" / "z.jpg");
    writePhotoFile(root / "bath" / "x.png");
    std::filesystem::create_directories(root / "holiday.jpg");
    writePhotoFile(root / "holiday.jpg" / "inside.jpg");
    std::filesystem::create_directories(dir / "Elsewhere");
    writePhotoFile(dir / "Elsewhere" / "linked.jpg");
    std::filesystem::create_directory_symlink(dir / "Elsewhere", root / "link.jpg");
    std::filesystem::create_directory_symlink(dir / "Elsewhere", root / "Kitchen" / "Linked");

    const std::vector<ImportJob> jobs = ImportPipeline::collectJobs({q(root)});
    std::vector<std::pair<QString, std::optional<QString>>> seen;
    for (const ImportJob& job : jobs) {
        seen.emplace_back(job.name, job.section);
        EXPECT_FALSE(job.data);
        EXPECT_TRUE(job.source.endsWith("/" + job.name));
    }
    using Seen = std::vector<std::pair<QString, std::optional<QString>>>;
    EXPECT_EQ(seen, (Seen{{"x.png", QString("bath")},
                          {"inside.jpg", QString("holiday.jpg")},
                          {"IMG_2.jpg", std::nullopt},
                          {"IMG_10.jpg", std::nullopt},
                          {"a.jpg", QString("Kitchen")},
                          {"b.jpg", QString("Kitchen")},
                          {"z.jpg", QString("Kitchen")},
                          {"a.jpg", QString("Kitchen")}}));
    ASSERT_EQ(jobs.size(), 8u);
    EXPECT_TRUE(jobs[4].source.endsWith("Kitchen/a.jpg"));
    EXPECT_TRUE(jobs[6].source.endsWith("Kitchen/deep.jpg/z.jpg"));
    EXPECT_TRUE(jobs[7].source.endsWith("Kitchen/Deeper/a.jpg"));
}

// Chosen files: images in the given order, a missing path and a PDF add nothing.
TEST(ImportFiles, CollectsChosenFiles) {
    TemporaryDirectory dir;
    writePhotoFile(dir / "z.jpg");
    writePhotoFile(dir / "a.jpg");
    writeFile(dir / "scan.pdf", "%PDF-1.4");
    const auto jobs = ImportPipeline::collectJobs({q(dir / "z.jpg"), q(dir / "missing.jpg"), q(dir / "scan.pdf"), q(dir / "a.jpg")});
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].name, "z.jpg");
    EXPECT_EQ(jobs[1].name, "a.jpg");
    EXPECT_FALSE(jobs[0].section);
    EXPECT_TRUE(ImportPipeline::collectJobs({q(dir / "scan.pdf")}).empty());
}

// The copy's extension: the lower-cased extension of a file's name; for bytes, their type.
TEST(ImportCopy, ExtensionTable) {
    struct Case {
        ImportJob job;
        const char* extension;
    };
    const QByteArray png = toQBytes(photoBytes(std::nullopt, ".png"));
    TemporaryDirectory dir;
    writeFile(dir / "png-named.jpg", photoBytes(std::nullopt, ".png"));
    const QByteArray jpeg = toQBytes(photoBytes(std::nullopt, ".jpg"));
    const QByteArray heic = toQBytes(heicFixture());
    const Case cases[] = {
        {named("IMG_0001.JPG"), "jpg"},
        {named("scan.TIFF"), "tiff"},
        {named("noextension"), "jpg"},
        {ImportJob{"/", std::nullopt, PictureData{png}, "Photo 1"}, "png"},
        {ImportJob{"/", std::nullopt, PictureData{jpeg}, "Photo 1"}, "jpg"},
        {ImportJob{"/", std::nullopt, PictureData{heic}, "Photo 2"}, "heic"},
        {ImportJob{"/", std::nullopt, PictureData{QByteArray("not a picture")}, "Photo 1"}, "jpg"},
        {ImportJob{"/", std::nullopt, PictureData{QByteArray()}, "Photo 1"}, "jpg"},
        {ImportJob{"/", std::nullopt, PictureData{{}, q(dir / "png-named.jpg")}, "Photo 1"}, "png"},
    };
    for (const Case& c : cases) EXPECT_EQ(ImportPipeline::copyExtension(c.job), c.extension) << c.job.name.toStdString();
}

// A file keeps its name; bytes keep "Photo N" with their type's extension; the copy is
// named by the new identifier and holds the picture.
TEST(ImportCopy, ProcessJobCopiesAndReads) {
    TemporaryDirectory dir;
    writePhotoFile(dir / "IMG_0001.JPG", at(9));
    std::filesystem::create_directories(dir / "out");
    std::optional<ProcessedJob> file =
        ImportPipeline::processJob(ImportJob{q(dir / "IMG_0001.JPG"), QString("Kitchen"), std::nullopt, "IMG_0001.JPG"}, dir / "out");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->file, file->id.toString() + ".jpg");
    EXPECT_EQ(file->name, "IMG_0001.JPG");
    EXPECT_EQ(file->section, std::optional<std::string>("Kitchen"));
    EXPECT_EQ(file->meta.captured, at(9));
    EXPECT_EQ(file->meta.pixelWidth, 32);
    ASSERT_TRUE(file->thumb);
    EXPECT_EQ(readFile(dir / "out" / file->file), readFile(dir / "IMG_0001.JPG"));

    std::optional<ProcessedJob> bytes = ImportPipeline::processJob(
        ImportJob{"/", std::nullopt, PictureData{toQBytes(photoBytes(std::nullopt, ".png"))}, "Photo 3"}, dir / "out");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->name, "Photo 3.png");
    EXPECT_EQ(bytes->file, bytes->id.toString() + ".png");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "out" / bytes->file));

    // Picture data left in a file is named as bytes are, and its copy holds the file's bytes.
    writeFile(dir / "picked.jpg", photoBytes(at(11), ".png"));
    std::optional<ProcessedJob> picked =
        ImportPipeline::processJob(ImportJob{"/", std::nullopt, PictureData{{}, q(dir / "picked.jpg")}, "Photo 5"}, dir / "out");
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->name, "Photo 5.png");
    EXPECT_EQ(picked->file, picked->id.toString() + ".png");
    EXPECT_EQ(readFile(dir / "out" / picked->file), readFile(dir / "picked.jpg"));
    EXPECT_TRUE(picked->thumb);
}

// A text file named .jpg, unreadable bytes, a vanished file and a failed write leave
// nothing behind in the originals folder.
TEST(ImportCopy, FailedJobsLeaveNothing) {
    TemporaryDirectory dir;
    writeFile(dir / "text.jpg", "just text");
    std::filesystem::create_directories(dir / "out");
    EXPECT_FALSE(ImportPipeline::processJob(ImportJob{q(dir / "text.jpg"), std::nullopt, std::nullopt, "text.jpg"}, dir / "out"));
    EXPECT_FALSE(ImportPipeline::processJob(ImportJob{"/", std::nullopt, PictureData{QByteArray("garbage")}, "Photo 1"}, dir / "out"));
    EXPECT_FALSE(ImportPipeline::processJob(ImportJob{q(dir / "gone.jpg"), std::nullopt, std::nullopt, "gone.jpg"}, dir / "out"));
    std::filesystem::create_directories(dir / "fifo-dir");
    ::mkfifo((dir / "fifo-dir" / "pipe.jpg").c_str(), 0600);
    EXPECT_FALSE(ImportPipeline::processJob(ImportJob{q(dir / "fifo-dir" / "pipe.jpg"), std::nullopt, std::nullopt, "pipe.jpg"}, dir / "out"));
    // Picture data whose file went, or is no regular file, by the time its job runs.
    for (const char* name : {"gone.jpg", "fifo-dir/pipe.jpg"}) {
        EXPECT_FALSE(ImportPipeline::processJob(ImportJob{"/", std::nullopt, PictureData{{}, q(dir / name)}, "Photo 1"}, dir / "out"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    // A folder that cannot be written to: the job fails and nothing appears.
    EXPECT_FALSE(ImportPipeline::processJob(ImportJob{q(dir / "text.jpg"), std::nullopt, std::nullopt, "text.jpg"}, dir / "missing-folder"));
}

// A copy or write cut short by a full disk leaves no partial file (the file size limit
// stands in for the full disk).
TEST(ImportCopy, ShortWriteIsRemoved) {
    TemporaryDirectory dir;
    writeFile(dir / "big.jpg", photoBytes(at(9), ".jpg", 600, 400));
    ASSERT_GT(std::filesystem::file_size(dir / "big.jpg"), 1024u);
    const QByteArray bytes = toQBytes(readFile(dir / "big.jpg"));
    std::filesystem::create_directories(dir / "out");
    std::optional<QString> copyError;
    std::optional<QString> writeError;
    bool copied = false;
    bool written = false;
    {
        FileSizeLimit fullDisk(512);
        copied = ImportPipeline::processJob(ImportJob{q(dir / "big.jpg"), std::nullopt, std::nullopt, "big.jpg"},
                                            dir / "out", &copyError)
                     .has_value();
        written = ImportPipeline::processJob(ImportJob{"/", std::nullopt, PictureData{bytes}, "Photo 1"}, dir / "out", &writeError)
                      .has_value();
    }
    EXPECT_FALSE(copied);
    EXPECT_FALSE(written);
    // The reason goes with a copy that could not be written, never with an unreadable one.
    const QString tooLarge = describe(std::make_error_code(std::errc::file_too_large));
    EXPECT_EQ(copyError, tooLarge);
    EXPECT_EQ(writeError, tooLarge);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    std::optional<QString> notAPhoto;
    EXPECT_FALSE(ImportPipeline::processJob(ImportJob{"/", std::nullopt, PictureData{QByteArray("garbage")}, "Photo 2"}, dir / "out",
                                            &notAPhoto));
    EXPECT_FALSE(notAPhoto);
}

// Section choice: named photos join a section by name (case ignored, spaces and tabs
// trimmed), rename the lone default section of an empty report, or add one at the end;
// loose photos go to the current section when it exists, else the first.
TEST(ImportSections, SectionChoiceTable) {
    const ReportSection photos{testID(1), "Photos"};
    const ReportSection kitchen{testID(2), "Kitchen"};
    const ReportSection bath{testID(3), "Bath"};
    struct Case {
        const char* what;
        std::vector<ReportSection> sections;
        bool hasPhotos;
        std::optional<std::string> name;
        std::optional<Uuid> current;
        std::optional<Uuid> expected;  // none: a new section
        std::vector<std::string> namesAfter;
    };
    const Case cases[] = {
        {"match ignoring case and blanks", {photos, kitchen}, true, " \tkitchen \t", std::nullopt, kitchen.id, {"Photos", "Kitchen"}},
        {"default section of an empty report renamed", {photos}, false, "Bath", std::nullopt, photos.id, {"Bath"}},
        {"default section with photos stays", {photos}, true, "Bath", std::nullopt, std::nullopt, {"Photos", "Bath"}},
        {"renamed lone section stays", {kitchen}, false, "Bath", std::nullopt, std::nullopt, {"Kitchen", "Bath"}},
        {"two sections: new one", {photos, kitchen}, false, "Bath", std::nullopt, std::nullopt, {"Photos", "Kitchen", "Bath"}},
        {"blank name is loose", {photos, kitchen}, true, " \t", kitchen.id, kitchen.id, {"Photos", "Kitchen"}},
        {"loose to current", {photos, kitchen, bath}, true, std::nullopt, bath.id, bath.id, {"Photos", "Kitchen", "Bath"}},
        {"loose, current gone", {photos, kitchen}, true, std::nullopt, bath.id, photos.id, {"Photos", "Kitchen"}},
        {"loose into the empty default", {photos}, false, std::nullopt, std::nullopt, photos.id, {"Photos"}},
        {"a line break is not trimmed", {kitchen}, true, "Kitchen\n", std::nullopt, std::nullopt, {"Kitchen", "Kitchen\n"}},
    };
    for (const Case& c : cases) {
        Report report = Report::make({}, c.sections);
        if (c.hasPhotos) {
            report.photos.push_back(testPhoto(50, 1));
            report.photos.back().sectionID = c.sections.front().id;
        }
        const Uuid chosen = ImportPipeline::sectionFor(report, c.name, c.current);
        if (c.expected) {
            EXPECT_EQ(chosen, *c.expected) << c.what;
        } else {
            EXPECT_EQ(chosen, report.sections.back().id) << c.what;
        }
        std::vector<std::string> names;
        for (const ReportSection& s : report.sections) names.push_back(s.name);
        EXPECT_EQ(names, c.namesAfter) << c.what;
    }
}

TEST(ImportMessages, CountsWithSingularAndPlural) {
    EXPECT_EQ(ImportPipeline::failureMessage(1), "1 file couldn't be read as photos.");
    EXPECT_EQ(ImportPipeline::failureMessage(3), "3 files couldn't be read as photos.");
    EXPECT_EQ(ImportPipeline::pickerFailureMessage(1), "1 photo couldn't be read.");
    EXPECT_EQ(ImportPipeline::pickerFailureMessage(2), "2 photos couldn't be read.");
    EXPECT_EQ(ImportPipeline::noPhotosMessage(), "No photos found there. Lumograph adds JPEG, HEIC, PNG and TIFF photos.");
}

// Bytes are numbered by position, 1-based, and always point at the placeholder "/".
TEST(ImportJobs, DataJobsAreNamedByPosition) {
    const auto jobs = ImportPipeline::dataJobs({QByteArray("a"), QByteArray("b")});
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0], (ImportJob{"/", std::nullopt, PictureData{QByteArray("a")}, "Photo 1"}));
    EXPECT_EQ(jobs[1].name, "Photo 2");
}

}  // namespace
}  // namespace lumograph::app::testing
