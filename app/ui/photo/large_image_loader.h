#pragma once

#include <QImage>
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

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
//
// Each load asks for the long side the view shows the photo at; a larger one asked later
// for the same photo keeps the picture at hand until the larger one arrives. Only the
// newest load is decoded: a new load, cancel() and the loader's end stop the one before
// through its stop token, so that one still waiting for its turn (on the pool, or for the
// decode budget) never decodes, and one under way ends at its next read of the file (a
// picture decoded whole too, which otherwise spends seconds in its decoder).
class LargeImageLoader : public QObject {
    Q_OBJECT

public:
    // The longest side a large picture is asked for, in pixels.
    static constexpr int maxPixel = 1800;

    // Reads one file into a picture at most `pixels` on its long side; a null picture when
    // the file cannot be read or `stop` was requested (the picture is no longer wanted).
    // Called on a worker thread.
    using Decoder = std::function<QImage(const std::filesystem::path& file, int pixels, std::stop_token stop)>;

    // The photo copy decoded with its orientation applied, at most `pixels` (no more than
    // `maxPixel`) on its long side; null when it cannot be read or was stopped.
    static QImage decode(const std::filesystem::path& file, int pixels, std::stop_token stop);

    explicit LargeImageLoader(Decoder decoder = decode, QObject* parent = nullptr);
    ~LargeImageLoader() override;

    // Starts decoding `file` for the photo at most `pixels` (1...maxPixel) on its long side
    // (nothing to decode without a file: the picture stays null). The picture of another
    // photo is forgotten at once; this photo's stays until the new one arrives.
    void load(const Uuid& photoID, const std::optional<std::filesystem::path>& file, int pixels = maxPixel);
    // Forgets the photo; a load still running is dropped when it ends.
    void cancel();

    // The photo of the newest load, or none after cancel().
    const std::optional<Uuid>& photoID() const { return photoID_; }
    // The decoded picture of that photo; null until it has arrived.
    const QImage& image() const { return image_; }
    // Whether a decode for the newest load is still running.
    bool loading() const { return loading_; }
    // The long side the newest load asked for.
    int pixels() const { return pixels_; }

Q_SIGNALS:
    void imageChanged();

private:
    void deliver(std::uint64_t token, QImage image);
    // Stops the decode of the newest load, if it still runs, and moves the token on.
    void dropRunning();

    Decoder decoder_;
    std::uint64_t token_ = 0;
    std::stop_source stop_;
    std::optional<Uuid> photoID_;
    QImage image_;
    bool loading_ = false;
    int pixels_ = 0;
};

}  // namespace lumograph::app
