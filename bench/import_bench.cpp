// lumograph-bench import --photos N [--dir D] [--repeat R] [--picker]
//
// Imports N generated photos (as the export benchmark makes them) into a temporary storage
// folder through the application model and its import pipeline, as chosen files or, with
// `--picker`, as pictures picked in the picture picker, and prints photos/s and
// the peak resident memory, with what the kept 400-pixel thumbnails account for. Measured
// in the same run on the same files, before and after the import: the limit, the same
// work per photo (metadata read from the file, copy, metadata read from the copy,
// 400-pixel thumbnail) on as many workers as the import keeps in flight, without a model;
// its copies stay until it ends, as the import's do.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fmt/format.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app_model.h"
#include "bench_flags.h"
#include "event_loop_wait.h"
#include "file_photo_picker.h"
#include "import_pipeline.h"
#include "lumograph/base/uuid.h"
#include "lumograph/image/photo_images.h"
#include "lumograph/metadata/photo_metadata.h"
#include "synthetic_photos.h"

using namespace lumograph;

namespace {

namespace fs = std::filesystem;

int importUsage() {
    std::fputs("usage: lumograph-bench import --photos N [--dir D] [--repeat R] [--picker]\n", stderr);
    return 2;
}

double peakMiB() { return bench::statusMiB("VmHWM:"); }

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The import's work for one photo, without the model. False when a step failed.
bool importWork(const fs::path& file, const fs::path& folder) {
    if (!PhotoMetadata::read(file)) return false;
    const fs::path copy = folder / (Uuid::random().toString() + ".jpg");
    std::error_code error;
    if (!fs::copy_file(file, copy, fs::copy_options::none, error) || error) return false;
    std::optional<PhotoMeta> meta = PhotoMetadata::read(copy);
    std::optional<Bitmap> thumb = PhotoImages::thumbnail(copy, PhotoImages::previewPixels);
    return meta && meta->pixelWidth > 0 && thumb;
}

// Writes out what earlier phases left to write, so that no phase pays for another.
void settle() {
    ::sync();
    malloc_trim(0);
}

// Photos per second of that work on `workers` threads. The copies stay until the run has
// been timed, as the import's stay, and are removed afterwards.
double limitPhotosPerSecond(const std::vector<fs::path>& files, const fs::path& folder, int workers) {
    fs::create_directories(folder);
    settle();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) {
        threads.emplace_back([&] {
            for (std::size_t j = next++; j < files.size(); j = next++) {
                if (!importWork(files[j], folder)) ok = false;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::error_code error;
    fs::remove_all(folder, error);
    return ok ? static_cast<double>(files.size()) / seconds : 0;
}

// One import of `files` into a new storage folder under `root`, timed, with the peak
// memory it reached and what its thumbnails take; false when it failed.
struct ImportRun {
    double seconds = 0;
    double peakMiB = 0;
    double thumbsMiB = 0;
};

// Starts the import of `paths` as chosen files, or as the items the picture picker gives
// when they are picked (the picker's dialog is not shown).
void startImport(app::AppModel& model, const QStringList& paths, bool picked) {
    if (!picked) {
        model.importURLs(paths);
        return;
    }
    std::vector<app::PhotoItem> items;
    for (const QString& path : paths) items.push_back(app::PhotoItem{path});
    model.importPhotoItems(std::move(items));
}

std::optional<ImportRun> importOnce(const std::vector<fs::path>& files, const QString& root, bool picked) {
    settle();
    resetPeak();
    app::AppModel::Options options;
    options.storageRoot = root;
    if (picked) options.photoPicker = std::make_shared<app::FilePhotoPicker>(nullptr);
    app::AppModel model(options);
    QStringList paths;
    for (const fs::path& file : files) paths << QFile::decodeName(QByteArray::fromStdString(file.native()));
    const auto start = std::chrono::steady_clock::now();
    startImport(model, paths, picked);
    // The import has ended when every photo is in or a message came, and nothing runs.
    const bool done = bench::runUntil(
        [&] { return (model.report().photos.size() >= files.size() || model.error()) && model.importing() == 0; }, 3600);
    ImportRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = peakMiB();
    if (!done || model.report().photos.size() != files.size()) return std::nullopt;
    double thumbBytes = 0;
    for (const auto& [id, thumb] : model.thumbs()) {
        if (thumb) thumbBytes += thumb->page ? static_cast<double>(thumb->width()) * thumb->height() * 4 : thumb->packed.size();
    }
    run.thumbsMiB = thumbBytes / (1024.0 * 1024.0);
    return run;
}

}  // namespace

int runImportBench(int argc, char** argv) {
    int photos = 50;
    int repeat = 1;
    fs::path dir = fs::temp_directory_path() / "lumograph-bench";
    const bool picked = bench::takeSwitch(argc, argv, "--picker");
    const bool read = bench::readFlags(argc, argv,
                                       {{"--photos", [&](const std::string& v) { photos = std::atoi(v.c_str()); }},
                                        {"--dir", [&](const std::string& v) { dir = v; }},
                                        {"--repeat", [&](const std::string& v) { repeat = std::atoi(v.c_str()); }}});
    if (!read || photos <= 0 || repeat <= 0) return importUsage();

    const std::vector<fs::path> files = bench::syntheticPhotos(dir / "photos", photos);
    if (files.empty()) {
        std::fputs("could not make the photos\n", stderr);
        return 1;
    }
    int qtArgc = 1;
    QCoreApplication application(qtArgc, argv);
    QTemporaryDir scratch(QFile::decodeName(QByteArray::fromStdString(dir.native())) + "/import-XXXXXX");
    if (!scratch.isValid()) {
        std::fputs("could not make the storage folder\n", stderr);
        return 1;
    }
    const fs::path limitFolder = fs::path(QFile::encodeName(scratch.path()).toStdString()) / "limit";
    const int workers = static_cast<int>(app::ImportPipeline::photosInFlight);

    for (int round = 0; round < repeat; ++round) {
        const double limitBefore = limitPhotosPerSecond(files, limitFolder, workers);
        const QString root = scratch.path() + "/Lumograph-" + QString::number(round + 1);
        std::optional<ImportRun> run = importOnce(files, root, picked);
        if (!run) {
            std::fputs("the import failed\n", stderr);
            return 1;
        }
        // The copies of this round are not needed any more.
        QDir(root).removeRecursively();
        const double limitAfter = limitPhotosPerSecond(files, limitFolder, workers);
        if (limitBefore <= 0 || limitAfter <= 0) {
            std::fputs("the limit's work failed on the photos\n", stderr);
            return 1;
        }
        const double limit = (limitBefore + limitAfter) / 2;
        if (repeat > 1) fmt::print("round {}\n", round + 1);
        fmt::print("imported as {}\n", picked ? "picked pictures" : "chosen files");
        fmt::print("photos/s {:.2f}\n", photos / run->seconds);
        fmt::print("limit photos/s {:.2f} (before {:.2f}, after {:.2f})\n", limit, limitBefore, limitAfter);
        fmt::print("ratio {:.2f}\n", photos / run->seconds / limit);
        fmt::print("peak RSS MiB {:.1f}\n", run->peakMiB);
        fmt::print("thumbnails MiB {:.1f}\n", run->thumbsMiB);
        fmt::print("peak RSS beyond thumbnails MiB {:.1f}\n", run->peakMiB - run->thumbsMiB);
    }
    return 0;
}
