#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include <filesystem>
#include <sys/stat.h>

#include "file_photo_picker.h"
#include "import_fixtures.h"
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

// Loading answers once, later, on the main thread: the bytes of a file, none for a missing
// file, a folder or a named pipe (which would never end).
TEST(FilePhotoPicker, LoadsFilesAsBytesLater) {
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
        std::optional<QByteArray> bytes;
        picker.load(PhotoItem{q(c.file)}, [&](std::optional<QByteArray> answer) {
            ++answers;
            bytes = std::move(answer);
        });
        EXPECT_EQ(answers, 0);  // never from inside the call
        ASSERT_TRUE(waitUntil([&] { return answers > 0; }));
        spin(20);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(bytes.has_value(), c.delivered) << c.file;
        if (c.delivered) {
            EXPECT_EQ(*bytes, toQBytes(readFile(c.file)));
        }
    }
}

TEST(FilePhotoPicker, RefusesFilesBeyondTheLimit) {
    TemporaryDirectory dir;
    writeFile(dir / "big.jpg", std::string(100, 'x'));
    EXPECT_TRUE(FilePhotoPicker::readFile(q(dir / "big.jpg"), 100));
    EXPECT_FALSE(FilePhotoPicker::readFile(q(dir / "big.jpg"), 99));
}

}  // namespace
}  // namespace lumograph::app::testing
