#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include <filesystem>
#include <sys/stat.h>

#include "file_photo_picker.h"
#include "import_fixtures.h"
#include "model_fixture.h"
#include "qt/qt_test_support.h"

namespace lumograph::app::testing {
namespace {

using namespace lumograph::testing;

QString q(const std::filesystem::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

// A dialog that records how it was opened and answers later with a queued choice.
class FakeDialog : public PictureDialog {
public:
    QStringList answer;
    QString startFolder;
    QStringList nameFilters;
    int opened = 0;

    void choose(const QString& start, const QStringList& filters, std::function<void(QStringList)> done) override {
        ++opened;
        startFolder = start;
        nameFilters = filters;
        QMetaObject::invokeMethod(qApp, [done, chosen = answer] { done(chosen); }, Qt::QueuedConnection);
    }
};

// The dialog opens at the Pictures folder offering pictures; the picked items are the
// chosen files in the dialog's order.
TEST(FilePhotoPicker, PicksFilesFromThePicturesFolder) {
    auto dialog = std::make_shared<FakeDialog>();
    dialog->answer = {"/tmp/b.jpg", "/tmp/a.png"};
    FilePhotoPicker picker(dialog);
    std::optional<std::vector<PhotoItem>> picked;
    picker.pick([&](std::vector<PhotoItem> items) { picked = std::move(items); });
    ASSERT_TRUE(waitUntil([&] { return picked.has_value(); }));
    EXPECT_EQ(dialog->startFolder, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    EXPECT_TRUE(dialog->nameFilters.join(' ').contains("*.jpg"));
    EXPECT_EQ(*picked, (std::vector<PhotoItem>{PhotoItem{"/tmp/b.jpg"}, PhotoItem{"/tmp/a.png"}}));
}

// Loading answers once, later, on the main thread: a file as picture data left in the file
// (the import copies it when it comes to it), none for a missing file, a folder or a named
// pipe (which would never end).
TEST(FilePhotoPicker, LoadsFilesAsDataLater) {
    TemporaryDirectory dir;
    writePhotoFile(dir / "a.jpg");
    ::mkfifo((dir / "pipe.jpg").c_str(), 0600);
    FilePhotoPicker picker(std::make_shared<FakeDialog>(), q(dir.path()));
    struct Case {
        std::filesystem::path file;
        bool delivered;
    };
    for (const Case& c : {Case{dir / "a.jpg", true}, Case{dir / "missing.jpg", false}, Case{dir.path(), false},
                          Case{dir / "pipe.jpg", false}}) {
        int answers = 0;
        std::optional<PictureData> data;
        picker.load(PhotoItem{q(c.file)}, [&](std::optional<PictureData> answer) {
            ++answers;
            data = std::move(answer);
        });
        EXPECT_EQ(answers, 0);  // never from inside the call
        ASSERT_TRUE(waitUntil([&] { return answers > 0; }));
        spin(20);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(data.has_value(), c.delivered) << c.file;
        if (c.delivered) {
            EXPECT_EQ(*data, (PictureData{{}, q(c.file)}));  // nothing of the picture held
        }
    }
}

// Picked files go through the import as picture data: numbered by position, named by their
// picture type, in capture order, their copies holding the files' bytes; a file gone before
// its load is counted by the picker's message.
TEST(FilePhotoPicker, PickedFilesImportAsNumberedPhotos) {
    ModelFixture fixture;
    TemporaryDirectory dir;
    writeFile(dir / "late.jpg", photoBytes(at(10)));
    writeFile(dir / "early.jpg", photoBytes(at(9), ".png"));
    AppModel::Options options;
    options.storageRoot = fixture.root();
    options.photoPicker = std::make_shared<FilePhotoPicker>(std::make_shared<FakeDialog>(), q(dir.path()));
    AppModel model(options);

    model.importPhotoItems({PhotoItem{q(dir / "late.jpg")}, PhotoItem{q(dir / "gone.jpg")}, PhotoItem{q(dir / "early.jpg")}});
    ASSERT_TRUE(waitUntil([&] { return model.report().photos.size() == 2 && model.importing() == 0; }, 20000));
    EXPECT_EQ(model.error(), std::optional<QString>("1 photo couldn't be read."));
    std::vector<std::string> names;
    for (const ReportPhoto& photo : model.report().photos) names.push_back(photo.originalName);
    EXPECT_EQ(names, (std::vector<std::string>{"Photo 3.png", "Photo 1.jpg"}));
    EXPECT_EQ(readFile(fixture.originals() / model.report().photos[0].file), readFile(dir / "early.jpg"));
    EXPECT_EQ(readFile(fixture.originals() / model.report().photos[1].file), readFile(dir / "late.jpg"));
}

TEST(PictureData, RefusesFilesBeyondTheLimit) {
    TemporaryDirectory dir;
    writeFile(dir / "big.jpg", std::string(100, 'x'));
    EXPECT_TRUE(canReadPictureFile(q(dir / "big.jpg"), 100));
    EXPECT_FALSE(canReadPictureFile(q(dir / "big.jpg"), 99));
}

// The bytes that tell a picture's type: held bytes whole, a file's head, none for what is
// no regular file.
TEST(PictureData, HeadOfHeldBytesAndOfFiles) {
    TemporaryDirectory dir;
    const std::string large(100 * 1024, 'x');
    writeFile(dir / "large.jpg", large);
    ::mkfifo((dir / "pipe.jpg").c_str(), 0600);
    EXPECT_EQ(pictureHead(PictureData{QByteArray(large.data(), 100 * 1024)})->size(), 100 * 1024);
    EXPECT_EQ(pictureHead(PictureData{{}, q(dir / "large.jpg")}), QByteArray(large.data(), 64 * 1024));
    EXPECT_FALSE(pictureHead(PictureData{{}, q(dir / "pipe.jpg")}));
    EXPECT_FALSE(pictureHead(PictureData{{}, q(dir / "missing.jpg")}));
}

}  // namespace
}  // namespace lumograph::app::testing
