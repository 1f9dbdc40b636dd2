/*
 * Sends made-up drag and drop events to a real window with a DropTarget attached, and checks what
 * is accepted and what then reaches the model. The Drops fixture builds the window with two
 * children, and its dragAndDrop plays an enter and a drop and checks the target's highlight state
 * on the way. An accepted drop starts an import that finishes later, so those tests wait until the
 * photos or the error have arrived and importing() is back at zero. The DropContents test needs no
 * window, since canImport and contents are static and judge the data alone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QSignalSpy>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "drop_target.h"
#include "empty_state_view.h"
#include "model_fixture.h"
#include "support/test_images.h"

namespace lumograph::app {
namespace {

using namespace lumograph::app::testing;

QString pathOf(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Gives an empty array when encoding fails, so the caller checks for that before using it. The
// QByteArray constructor copies the bytes, which lets the result outlive the local buffer.
QByteArray jpegBytes() {
    const std::optional<Bytes> bytes = encodedImage(".jpg", 40, 30);
    return bytes ? QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()))
                 : QByteArray();
}

// Creates the parent folders first, so a test can name a nested path straight away. ASSERT_TRUE
// requires a function returning void, and when it fails it leaves only this helper, not the
// calling test.
void writeJpeg(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    const std::optional<Bytes> bytes = encodedImage(".jpg", 40, 30);
    ASSERT_TRUE(bytes);
    writeFile(file, *bytes);
}

// A main window with a list that takes drops of its own, as the sidebar's does.
struct Drops : ::testing::Test {
    // Declared before the window because members are destroyed in reverse order: the window goes
    // first, while the model handed to its target still exists.
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    QMainWindow window;
    // The list and the label belong to the central widget through Qt's parent chain, so nothing
    // here deletes them.
    QTreeView* list = nullptr;
    QLabel* label = nullptr;
    DropTarget* target = nullptr;

    void SetUp() override {
        auto* central = new QWidget(&window);
        auto* layout = new QVBoxLayout(central);
        list = new QTreeView(central);
        // Makes the list a rival for the drop. A test that drops on its viewport then shows that
        // the window's target gets the data even though the child would take drops itself.
        list->setAcceptDrops(true);
        list->setDragDropMode(QAbstractItemView::DragDrop);
        label = new QLabel(QStringLiteral("detail"), central);
        layout->addWidget(list);
        layout->addWidget(label);
        window.setCentralWidget(central);
        target = DropTarget::attach(model, &window);
        window.resize(600, 400);
        window.show();
    }

    // Sends a drag entering `widget`, then the drop; returns whether each was accepted.
    std::pair<bool, bool> dragAndDrop(QWidget* widget, QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        // The event holds only a pointer to the data, so the caller's QMimeData has to live until
        // both events have been sent.
        QDragEnterEvent enter(QPoint(5, 5), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &enter);
        const bool entered = enter.isAccepted();
        // The target counts as targeted exactly when it accepted the drag, so a refused drag shows
        // no highlight.
        EXPECT_EQ(target->targeted(), entered);
        if (entered) {
            // Copy has to be chosen even when the source offers move as well, as the default
            // actions here do; otherwise the source could remove its files.
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        }
        // Sent even after a refused enter, which Qt would not do in a real drag. The drop handler
        // therefore has to refuse on its own, and the second value of the pair proves it.
        QDropEvent drop(QPointF(5, 5), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &drop);
        // The highlight ends with the drop, whether it was accepted or not.
        EXPECT_FALSE(target->targeted());
        if (drop.isAccepted()) {
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        }
        return {entered, drop.isAccepted()};
    }
};

// Attaching again to the same window returns the existing target instead of adding a second one,
// which could import each drop twice.
TEST_F(Drops, TheWindowHasOneTarget) {
    EXPECT_EQ(DropTarget::attach(model, &window), target);
    EXPECT_EQ(DropTarget::of(&window), target);
    EXPECT_TRUE(window.acceptDrops());
}

// Files dropped anywhere on the window, also on a child that takes drops itself, are
// imported, each by its own call.
TEST_F(Drops, FilesAreImportedOneByOne) {
    writeJpeg(fixture.scratch.path() / "in" / "a.jpg");
    writeJpeg(fixture.scratch.path() / "in" / "b.jpg");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(pathOf(fixture.scratch.path() / "in" / "a.jpg")),
                  QUrl::fromLocalFile(pathOf(fixture.scratch.path() / "in" / "b.jpg"))});
    EXPECT_EQ(dragAndDrop(list->viewport(), data), std::make_pair(true, true));
    // Both conditions are needed: the count shows that both files arrived, and importing() at zero
    // shows that no work is still running when the error is checked.
    EXPECT_TRUE(waitUntil([&] { return model.report().photos.size() == 2 && model.importing() == 0; }, 20000));
    EXPECT_EQ(model.error(), std::nullopt);
}

// One dropped folder yields two photos: front.jpg from its top level and sink.jpg from Kitchen,
// whose folder name becomes a section name.
TEST_F(Drops, AFolderBringsItsSubfoldersAsSections) {
    writeJpeg(fixture.scratch.path() / "job" / "front.jpg");
    writeJpeg(fixture.scratch.path() / "job" / "Kitchen" / "sink.jpg");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(pathOf(fixture.scratch.path() / "job"))});
    EXPECT_EQ(dragAndDrop(&window, data), std::make_pair(true, true));
    EXPECT_TRUE(waitUntil([&] { return model.report().photos.size() == 2 && model.importing() == 0; }, 20000));
    bool kitchen = false;
    for (const ReportSection& section : model.report().sections) kitchen |= section.name == "Kitchen";
    EXPECT_TRUE(kitchen);
}

// A text file is accepted as a file; the import then says it found no photos.
TEST_F(Drops, ATextFileIsOfferedToTheImport) {
    writeFile(fixture.scratch.path() / "notes.txt", std::string_view("hello"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(pathOf(fixture.scratch.path() / "notes.txt"))});
    // The label, unlike the list, has not been set to accept drops, so this covers a child with no
    // drop handling of its own.
    EXPECT_EQ(dragAndDrop(label, data), std::make_pair(true, true));
    EXPECT_TRUE(waitUntil([&] { return model.error().has_value() && model.importing() == 0; }, 20000));
    EXPECT_EQ(model.error(), QStringLiteral("No photos found there. Lumograph adds JPEG, HEIC, PNG and TIFF photos."));
}

TEST_F(Drops, PictureBytesAreImportedAsTheyCome) {
    const QByteArray jpeg = jpegBytes();
    ASSERT_FALSE(jpeg.isEmpty());
    QMimeData data;
    // Set first and not a real picture, so choosing by order or taking PNG before JPEG would fail
    // the comparison below.
    data.setData(QStringLiteral("image/png"), QByteArray("not preferred"));
    data.setData(QStringLiteral("image/jpeg"), jpeg);
    // A web page's picture also brings its web address, which is not imported.
    data.setUrls({QUrl(QStringLiteral("https://example.com/a.jpg"))});
    // No files, because the only address is a web one, and the JPEG bytes exactly as offered,
    // without encoding them again.
    EXPECT_EQ(DropTarget::contents(data), (DropTarget::Contents{{}, jpeg}));
    EXPECT_EQ(dragAndDrop(&window, data), std::make_pair(true, true));
    EXPECT_TRUE(waitUntil([&] { return model.report().photos.size() == 1 && model.importing() == 0; }, 20000));
}

// What the target takes, judged from the data alone.
TEST(DropContents, OnlyLocalFilesAndPictures) {
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("http://example.com/photo.jpg"))});
    web.setText(QStringLiteral("http://example.com/photo.jpg"));
    EXPECT_FALSE(DropTarget::canImport(web));
    EXPECT_TRUE(DropTarget::contents(web).empty());

    QMimeData text;
    // A path given as plain text is not a file URL, so it does not count as a file.
    text.setText(QStringLiteral("/home/someone/photo.jpg"));
    EXPECT_FALSE(DropTarget::canImport(text));

    QMimeData mixed;
    // One local file is enough to accept the drop; the web address beside it is left out of the
    // files.
    mixed.setUrls({QUrl(QStringLiteral("http://example.com/a.jpg")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.jpg"))});
    EXPECT_TRUE(DropTarget::canImport(mixed));
    EXPECT_EQ(DropTarget::contents(mixed).files, QStringList{QStringLiteral("/tmp/b.jpg")});

    // Files win over pictures the same drop offers.
    QMimeData both;
    both.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/c.jpg"))});
    both.setData(QStringLiteral("image/jpeg"), QByteArray("bytes"));
    EXPECT_EQ(DropTarget::contents(both), (DropTarget::Contents{{QStringLiteral("/tmp/c.jpg")}, std::nullopt}));

    // A picture offered only decoded is stored as PNG.
    QMimeData decoded;
    QImage image(4, 3, QImage::Format_ARGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::red);
    decoded.setImageData(image);
    EXPECT_TRUE(DropTarget::canImport(decoded));
    const DropTarget::Contents contents = DropTarget::contents(decoded);
    ASSERT_TRUE(contents.image);
    // These are the first four bytes of the PNG signature. The hex escape ends after 89 because P
    // is not a hex digit.
    EXPECT_TRUE(contents.image->startsWith("\x89PNG"));
}

TEST_F(Drops, WebAddressesAndTextAreRefused) {
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/photo.jpg"))});
    EXPECT_EQ(dragAndDrop(&window, web), std::make_pair(false, false));
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_EQ(dragAndDrop(list->viewport(), text), std::make_pair(false, false));
    // Lets queued work run first, so that an import started late by mistake would show up in the
    // checks below.
    QApplication::processEvents();
    EXPECT_EQ(model.importing(), 0);
    EXPECT_EQ(model.error(), std::nullopt);
}

// A source that offers only to move its files is refused: a move would let the file
// manager delete the originals after the drop.
TEST_F(Drops, AMoveOnlyDragIsRefused) {
    writeJpeg(fixture.scratch.path() / "a.jpg");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(pathOf(fixture.scratch.path() / "a.jpg"))});
    EXPECT_EQ(dragAndDrop(&window, data, Qt::MoveAction), std::make_pair(false, false));
    QApplication::processEvents();
    EXPECT_EQ(model.importing(), 0);
    EXPECT_TRUE(model.report().photos.empty());
    EXPECT_TRUE(std::filesystem::exists(fixture.scratch.path() / "a.jpg"));
}

// The view is not part of the window and gets no drag events itself; it learns of the drag over
// the label only through the target it follows.
TEST_F(Drops, TheEmptyScreenShowsTheHighlight) {
    EmptyStateView empty(model);
    empty.follow(target);
    const QColor resting = empty.frameColor();
    // Has to exist before the enter event, or the first of the two expected changes, on at enter
    // and off at leave, would be missed.
    QSignalSpy changes(target, &DropTarget::targetedChanged);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(pathOf(fixture.scratch.path()))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &enter);
    EXPECT_TRUE(empty.targeted());
    EXPECT_NE(empty.frameColor(), resting);
    // Names the Active colour group outright, so the expected colour does not depend on whether a
    // window has the focus.
    EXPECT_EQ(empty.frameColor(), empty.palette().color(QPalette::Active, QPalette::Highlight));
    QDragLeaveEvent leave;
    QApplication::sendEvent(label, &leave);
    EXPECT_FALSE(empty.targeted());
    EXPECT_EQ(empty.frameColor(), resting);
    EXPECT_EQ(changes.count(), 2);
}

}  // namespace
}  // namespace lumograph::app
