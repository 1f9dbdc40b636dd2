/*
 * Runs a picture decoder on the global thread pool and brings its result back to the main thread.
 * load() stops the request before it, notes the photo and size, and queues a task with its own
 * copies of what it needs. The result returns through a queued call to deliver(), which compares
 * the task's token with the newest one before it touches the picture.
 */
#include "large_image_loader.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <utility>

#include "lumograph/image/photo_images.h"

namespace lumograph::app {

QImage LargeImageLoader::decode(const std::filesystem::path& file, int pixels, std::stop_token stop) {
    std::optional<Bitmap> bitmap = PhotoImages::thumbnail(file, std::clamp(pixels, 1, maxPixel), std::move(stop));
    if (!bitmap || bitmap->pixels == nullptr) return {};
    // The pixels pass to the QImage without a copy; its cleanup function frees them when the last
    // image sharing them goes.
    std::uint8_t* data = bitmap->pixels.release();
    return QImage(data, bitmap->width, bitmap->height, static_cast<qsizetype>(bitmap->stride),
                  QImage::Format_ARGB32_Premultiplied, [](void* owned) { delete[] static_cast<std::uint8_t*>(owned); },
                  data);
}

LargeImageLoader::LargeImageLoader(Decoder decoder, QObject* parent)
    : QObject(parent), decoder_(std::move(decoder)) {}

LargeImageLoader::~LargeImageLoader() { stop_.request_stop(); }

void LargeImageLoader::dropRunning() {
    ++token_;
    stop_.request_stop();
    // A stop source stays stopped once asked, so the next load needs a new one.
    stop_ = std::stop_source();
}

void LargeImageLoader::load(const Uuid& photoID, const std::optional<std::filesystem::path>& file, int pixels) {
    dropRunning();
    const std::uint64_t token = token_;
    const bool samePhoto = photoID_ == photoID;
    photoID_ = photoID;
    pixels_ = std::clamp(pixels, 1, maxPixel);
    loading_ = file.has_value() && decoder_;
    if (!samePhoto || !loading_) {
        const bool hadImage = !image_.isNull();
        image_ = QImage();
        if (hadImage) Q_EMIT imageChanged();
    }
    if (!loading_) return;
    QPointer<LargeImageLoader> self(this);
    QThreadPool::globalInstance()->start([self, token, file = *file, pixels = pixels_, decoder = decoder_,
                                          stop = stop_.get_token()] {
        // A load replaced before its turn came is not decoded at all.
        if (stop.stop_requested()) return;
        QImage image;
        // No exception may leave a pool thread. After one the image stays null and is delivered as
        // a failed decode.
        try {
            image = decoder(file, pixels, stop);
        } catch (...) {
        }
        if (stop.stop_requested()) return;
        // The loader is looked at on the main thread only, where it may have gone meanwhile.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, token, image = std::move(image)]() mutable {
                if (self) self->deliver(token, std::move(image));
            },
            Qt::QueuedConnection);
    });
}

void LargeImageLoader::cancel() {
    dropRunning();
    photoID_.reset();
    loading_ = false;
    if (image_.isNull()) return;
    image_ = QImage();
    Q_EMIT imageChanged();
}

void LargeImageLoader::deliver(std::uint64_t token, QImage image) {
    // After two quick loads token_ is 2; a result with token 1 returns here and leaves loading_
    // set for the second.
    if (token != token_) return;
    loading_ = false;
    // A larger picture of the same photo that failed leaves the smaller one shown.
    if (image.isNull() && !image_.isNull()) return;
    image_ = std::move(image);
    if (!image_.isNull()) Q_EMIT imageChanged();
}

}  // namespace lumograph::app
