#include "file_photo_picker.h"

#include <QStandardPaths>

#include "import_pipeline.h"

namespace lumograph::app {

FilePhotoPicker::FilePhotoPicker(std::shared_ptr<PictureDialog> dialog, QString startFolder, QObject* parent)
    : QObject(parent), dialog_(std::move(dialog)), startFolder_(std::move(startFolder)) {
    if (startFolder_.isEmpty()) startFolder_ = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The items load one after the other anyway; one worker is enough.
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

void FilePhotoPicker::load(const PhotoItem& item, std::function<void(std::optional<PictureData>)> done) {
    // The destructor waits for the worker, so `this` outlives it; an answer still queued
    // when the picker goes is dropped with it.
    pool_.start([this, path = item.reference, done = std::move(done)]() mutable {
        std::optional<PictureData> data;
        if (canReadPictureFile(path)) data = PictureData{{}, path};
        QMetaObject::invokeMethod(
            this, [data = std::move(data), done = std::move(done)]() mutable { done(std::move(data)); },
            Qt::QueuedConnection);
    });
}

}  // namespace lumograph::app
