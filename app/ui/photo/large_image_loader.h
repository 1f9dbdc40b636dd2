#pragma once

#include <QImage>
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "lumograph/base/uuid.h"

namespace lumograph::app {

// The large picture of the photo the single-photo view shows, decoded on a worker thread
// so that moving from photo to photo never waits for a decode. Each load gets a new token;
// a result whose token is no longer the newest (the view moved on to another photo, or was
// hidden) is dropped, so a late decode never replaces the picture of the photo now shown.
//
// Threads: made, used and destroyed on the main thread. The decoder runs on the global
// thread pool and touches nothing but its file; its result comes back to the main thread
// and is dropped when the loader is gone.
class LargeImageLoader : public QObject {
    Q_OBJECT

public:
    // The long side of the large picture, in pixels.
    static constexpr int maxPixel = 1800;

    // Reads one file into a picture; a null picture when the file cannot be read. Called on
    // a worker thread.
    using Decoder = std::function<QImage(const std::filesystem::path& file)>;

    // The photo copy decoded with its orientation applied, at most `maxPixel` on its long
    // side; null when it cannot be read.
    static QImage decode(const std::filesystem::path& file);

    explicit LargeImageLoader(Decoder decoder = decode, QObject* parent = nullptr);

    // Forgets the picture and starts decoding `file` for the photo (nothing to decode
    // without a file: the picture stays null).
    void load(const Uuid& photoID, const std::optional<std::filesystem::path>& file);
    // Forgets the photo; a load still running is dropped when it ends.
    void cancel();

    // The photo of the newest load, or none after cancel().
    const std::optional<Uuid>& photoID() const { return photoID_; }
    // The decoded picture of that photo; null until it has arrived.
    const QImage& image() const { return image_; }
    // Whether a decode for the newest load is still running.
    bool loading() const { return loading_; }

Q_SIGNALS:
    void imageChanged();

private:
    void deliver(std::uint64_t token, QImage image);

    Decoder decoder_;
    std::uint64_t token_ = 0;
    std::optional<Uuid> photoID_;
    QImage image_;
    bool loading_ = false;
};

}  // namespace lumograph::app
