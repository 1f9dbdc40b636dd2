// lumograph-bench launch [--photos N] [--dir D]
//
// What opening a large report costs: N generated photos (default 2000, made as the export
// benchmark makes them) are imported through the application model into a new storage
// folder; then the application is started twice on that folder: first with its kept
// thumbnails removed (every thumbnail made again from its copy, as every launch did before
// thumbnails were kept, and kept), then with them. Each step runs in a process of its own, so that each
// resident figure is that step's alone. A launch ends when every photo's thumbnail is in
// the model and the first screenful of them is decoded for drawing. Printed per step: the
// seconds, the resident memory at the end and its peak, and what the thumbnails held in
// memory take (those kept on disk are held by reference); then the kept thumbnails' size.
#include <QCoreApplication>
#include <QFile>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_model.h"
#include "bench_flags.h"
#include "event_loop_wait.h"
#include "separate_runs.h"
#include "synthetic_photos.h"

using namespace lumograph;
using bench::runUntil;
using bench::statusMiB;

namespace {

namespace fs = std::filesystem;

// The photos a launch decodes at once for the window: the sidebar's rows and a page of the
// preview.
constexpr std::size_t firstScreen = 24;

int launchUsage() {
    std::fputs("usage: lumograph-bench launch [--photos N] [--dir D]\n", stderr);
    return 2;
}

struct Step {
    double seconds = 0;
    double residentMiB = 0;
    double peakMiB = 0;
    double thumbnailsMiB = 0;
};

// One step in this process: "import" or "open"; the figures go to `out`.
int runStep(std::string_view step, const QString& root, const fs::path& photosDir, int photos, const fs::path& out) {
    const std::vector<fs::path> files = bench::syntheticPhotos(photosDir, photos);
    if (files.empty()) return 1;
    int qtArgc = 1;
    char name[] = "lumograph-bench";
    char* qtArgv[] = {name, nullptr};
    QCoreApplication application(qtArgc, qtArgv);
    app::AppModel::Options options;
    options.storageRoot = root;
    const auto start = std::chrono::steady_clock::now();
    app::AppModel model(options);
    const auto allIn = [&] {
        return model.importing() == 0 && model.report().photos.size() == files.size() && model.thumbs().size() == files.size();
    };
    if (step == "import") {
        QStringList paths;
        for (const fs::path& file : files) paths << QFile::decodeName(QByteArray::fromStdString(file.native()));
        model.importURLs(paths);
        if (!runUntil([&] { return allIn() || model.error(); }, 7200) || !allIn()) return 1;
        if (!model.saveReport()) return 1;
    } else {
        model.load();
        if (!runUntil(allIn, 7200)) return 1;
        const std::vector<ReportPhoto> ordered = model.report().orderedPhotos();
        for (std::size_t i = 0; i < ordered.size() && i < firstScreen; ++i) {
            if (!model.thumbPicture(ordered[i].id)) return 1;
        }
    }
    Step figures;
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.residentMiB = statusMiB("VmRSS:");
    figures.peakMiB = statusMiB("VmHWM:");
    double bytes = 0;
    for (const auto& [id, thumb] : model.thumbs()) {
        if (thumb) bytes += thumb->page ? static_cast<double>(thumb->width()) * thumb->height() * 4 : thumb->packed.size();
    }
    figures.thumbnailsMiB = bytes / (1024.0 * 1024.0);
    std::ofstream(out) << fmt::format("{} {} {} {}\n", figures.seconds, figures.residentMiB, figures.peakMiB,
                                      figures.thumbnailsMiB);
    return 0;
}

// Runs one step in a new process of this program; its figures, or none when it failed.
std::optional<Step> spawnStep(const char* self, std::string_view step, const fs::path& root, const fs::path& photosDir,
                              int photos) {
    const fs::path out = root / ("step-" + std::string(step) + ".txt");
    if (bench::runSelf({self, "launch-step", std::string(step), root.string() + "/Lumograph", photosDir.string(),
                        std::to_string(photos), out.string()}) != 0) {
        return std::nullopt;
    }
    Step figures;
    std::ifstream in(out);
    if (!(in >> figures.seconds >> figures.residentMiB >> figures.peakMiB >> figures.thumbnailsMiB)) return std::nullopt;
    return figures;
}

}  // namespace

int runLaunchStep(int argc, char** argv) {
    if (argc != 7) return launchUsage();
    return runStep(argv[2], QString::fromLocal8Bit(argv[3]), argv[4], std::atoi(argv[5]), argv[6]);
}

int runLaunchBench(int argc, char** argv) {
    int photos = 2000;
    fs::path dir = fs::temp_directory_path() / "lumograph-bench";
    const bool read = bench::readFlags(argc, argv,
                                       {{"--photos", [&](const std::string& v) { photos = std::atoi(v.c_str()); }},
                                        {"--dir", [&](const std::string& v) { dir = v; }}});
    if (!read || photos <= 0) return launchUsage();
    const fs::path photosDir = dir / "photos";
    if (bench::syntheticPhotos(photosDir, photos).empty()) {
        std::fputs("could not make the photos\n", stderr);
        return 1;
    }
    const std::optional<fs::path> folder = bench::newFolder(dir, "launch-");
    if (!folder) {
        std::fputs("could not make the storage folder\n", stderr);
        return 1;
    }
    const fs::path& root = *folder;

    std::optional<Step> imported = spawnStep(argv[0], "import", root, photosDir, photos);
    std::error_code error;
    fs::remove_all(root / "Lumograph" / "Report" / "Thumbnails", error);
    std::optional<Step> first = imported ? spawnStep(argv[0], "open", root, photosDir, photos) : std::nullopt;
    std::optional<Step> second = first ? spawnStep(argv[0], "open", root, photosDir, photos) : std::nullopt;
    double keptBytes = 0;
    for (fs::directory_iterator it(root / "Lumograph" / "Report" / "Thumbnails", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code sizeError;
        const std::uintmax_t size = it->file_size(sizeError);
        if (!sizeError) keptBytes += static_cast<double>(size);
    }
    fs::remove_all(root, error);
    if (!second) {
        std::fputs("a step failed\n", stderr);
        return 1;
    }
    fmt::print("photos {}\n", photos);
    fmt::print("{:<36} {:>9} {:>12} {:>13} {:>15}\n", "", "seconds", "RSS MiB", "peak RSS MiB", "held thumbs MiB");
    auto row = [](std::string_view name, const Step& s) {
        fmt::print("{:<36} {:>9.1f} {:>12.1f} {:>13.1f} {:>15.1f}\n", name, s.seconds, s.residentMiB, s.peakMiB,
                   s.thumbnailsMiB);
    };
    row("import", *imported);
    row("first launch (thumbnails made)", *first);
    row("second launch (thumbnails kept)", *second);
    fmt::print("second launch / import {:.3f} (goal at most 0.1)\n", second->seconds / imported->seconds);
    fmt::print("RSS after the second launch MiB {:.1f} (goal at most 600)\n", second->residentMiB);
    fmt::print("kept thumbnails KiB a photo {:.1f} (goal about 150 at most)\n", keptBytes / 1024 / photos);
    return 0;
}
