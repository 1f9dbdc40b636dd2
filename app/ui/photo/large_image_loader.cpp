#include "large_image_loader.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <utility>

#include "lumograph/image/photo_images.h"

namespace lumograph::app {

QImage LargeImageLoader::decode(const std::filesystem::path& file) {
    std::optional<Bitmap> bitmap = PhotoImages::thumbnail(file, maxPixel);
    if (!bitmap || bitmap->pixels == nullptr) return {};
    std::uint8_t* pixels = bitmap->pixels.release();
    return QImage(pixels, bitmap->width, bitmap->height, static_cast<qsizetype>(bitmap->stride),
                  QImage::Format_ARGB32_Premultiplied, [](void* data) { delete[] static_cast<std::uint8_t*>(data); },
                  pixels);
}

LargeImageLoader::LargeImageLoader(Decoder decoder, QObject* parent)
    : QObject(parent), decoder_(std::move(decoder)) {}

void LargeImageLoader::load(const Uuid& photoID, const std::optional<std::filesystem::path>& file) {
    const std::uint64_t token = ++token_;
    photoID_ = photoID;
    loading_ = file.has_value() && decoder_;
    const bool hadImage = !image_.isNull();
    image_ = QImage();
    if (hadImage) Q_EMIT imageChanged();
    if (!loading_) return;
    QPointer<LargeImageLoader> self(this);
    QThreadPool::globalInstance()->start([self, token, file = *file, decoder = decoder_] {
        QImage image;
        try {
            image = decoder(file);
        } catch (...) {
        }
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
    ++token_;
    photoID_.reset();
    loading_ = false;
    if (image_.isNull()) return;
    image_ = QImage();
    Q_EMIT imageChanged();
}

void LargeImageLoader::deliver(std::uint64_t token, QImage image) {
    if (token != token_) return;
    loading_ = false;
    image_ = std::move(image);
    if (!image_.isNull()) Q_EMIT imageChanged();
}

}  // namespace lumograph::app
