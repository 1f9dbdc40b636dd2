#include "file_photo_picker.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "import_pipeline.h"

namespace lumograph::app {

FilePhotoPicker::FilePhotoPicker(std::shared_ptr<PictureDialog> dialog, QString startFolder, QObject* parent)
    : QObject(parent), dialog_(std::move(dialog)), startFolder_(std::move(startFolder)) {
    if (startFolder_.isEmpty()) startFolder_ = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The items load one after the other anyway; one reader is enough.
    pool_.setMaxThreadCount(1);
}

FilePhotoPicker::~FilePhotoPicker() {
    pool_.clear();
    pool_.waitForDone();
}

void FilePhotoPicker::pick(std::function<void(std::vector<PhotoItem>)> done) {
    if (!dialog_) {
        QMetaObject::invokeMethod(this, [done = std::move(done)] { done({}); }, Qt::QueuedConnection);
        return;
    }
    dialog_->choose(startFolder_, ImportPipeline::imageNameFilters(), [done = std::move(done)](QStringList paths) {
        std::vector<PhotoItem> items;
        for (const QString& path : paths) items.push_back(PhotoItem{path});
        done(std::move(items));
    });
}

void FilePhotoPicker::load(const PhotoItem& item, std::function<void(std::optional<QByteArray>)> done) {
    // The destructor waits for the reader, so `this` outlives it; an answer still queued
    // when the picker goes is dropped with it.
    pool_.start([this, path = item.reference, done = std::move(done)]() mutable {
        std::optional<QByteArray> bytes;
        try {
            bytes = readFile(path);
        } catch (...) {
        }
        QMetaObject::invokeMethod(
            this, [bytes = std::move(bytes), done = std::move(done)]() mutable { done(std::move(bytes)); },
            Qt::QueuedConnection);
    });
}

std::optional<QByteArray> FilePhotoPicker::readFile(const QString& path, qint64 limit) {
    // A named pipe or device would never end (or block the reader): regular files only.
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (file.size() > limit) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() > limit) return std::nullopt;
    return bytes;
}

}  // namespace lumograph::app
