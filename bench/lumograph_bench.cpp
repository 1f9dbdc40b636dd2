// lumograph-bench: speed and memory of the PDF export on generated photos, and the
// sample report written end to end.
//
//   lumograph-bench export --photos N --per-page K --quality compact|standard|high|full
//                          [--dir D] [--threads T] [--repeat R] [--limit on|off] [--progress]
//                          [--from D] [--index on|off] [--cancel-after S] [--zip]
//   lumograph-bench sample DIR
//   lumograph-bench import ... (import_bench.cpp), launch ... (launch_bench.cpp),
//   preview ... (preview_bench.cpp), scroll ... (scroll_bench.cpp),
//   servers ... (servers_bench.cpp)
//
// The export figures come with the limit the machine sets, measured in the same run on the
// same photos: libvips alone making each photo's largest picture (thumbnail to the pixel
// size the export needs, JPEG at the export's quality) on every processor, with no PDF.
// The limit is measured just before and just after each export; `ratio` is the export's
// photos/s over their mean. `--limit off` leaves it out (to profile the export alone).
// `--progress` prints the export's progress against its time. `--from` exports the JPEG
// files of a folder (giant ones, say) instead of generated photos; `--index` puts the photo
// index in or leaves it out; `--cancel-after` stops the export that many seconds in and
// tells how long it took to end (all its threads joined) after the stop; `--zip` writes the
// ZIP of the photo files instead of the PDF.
#include <vips/vips.h>

#include <fmt/format.h>

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lumograph/archive/originals_archive.h"
#include "lumograph/export/report_export.h"
#include "lumograph/image/photo_images.h"
#include "lumograph/json/json_codec.h"
#include "lumograph/layout/paginator.h"
#include "lumograph/sample/sample_report.h"
#include "bench_flags.h"
#include "export_progress.h"
#include "synthetic_photos.h"
#ifdef LUMOGRAPH_BENCH_IMPORT
#include "process_memory.h"
#endif

using namespace lumograph;

#ifdef LUMOGRAPH_BENCH_IMPORT
int runImportBench(int argc, char** argv);
int runLaunchBench(int argc, char** argv);
int runLaunchStep(int argc, char** argv);
#endif
#ifdef LUMOGRAPH_BENCH_PREVIEW
int runPreviewBench(int argc, char** argv);
#endif
#ifdef LUMOGRAPH_BENCH_SERVERS
int runServersBench(int argc, char** argv);
#endif
#ifdef LUMOGRAPH_BENCH_SCROLL
int runScrollBench(int argc, char** argv);
int runScrollStep(int argc, char** argv);
#endif

namespace {

int usage() {
    std::fputs(
        "usage: lumograph-bench export --photos N --per-page 1|2|4|6 --quality compact|standard|high|full\n"
        "                              [--dir D] [--threads T] [--repeat R] [--limit on|off] [--progress]\n"
        "                              [--from D] [--index on|off] [--cancel-after S] [--zip]\n"
        "       lumograph-bench sample DIR\n"
        "       lumograph-bench preview --photos N\n"
        "       lumograph-bench import --photos N [--dir D] [--repeat R]\n"
        "       lumograph-bench launch [--photos N] [--dir D]\n"
        "       lumograph-bench scroll [--photos N] [--per-page 1|2|4|6] [--notches M] [--speed S]\n"
        "                              [--distinct P] [--scroll on|off] [--dir D]\n"
        "       lumograph-bench servers [--only geocoder|probe|feed|download|other-apps]\n",
        stderr);
    return 2;
}

// The peak resident set since the last reset, in MiB.
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// Starts a new peak: the photo generation before the export does not count.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The processors this process may run on.
int processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

struct LimitJob {
    std::filesystem::path file;
    int maxPixel = 0;
};

// What libvips alone does with one photo: the thumbnail at the export's pixel size, encoded
// as the export encodes it. False when libvips failed.
bool makeLimitPicture(const LimitJob& job, int quality) {
    VipsSource* source = vips_source_new_from_file(job.file.c_str());
    if (source == nullptr) return false;
    VipsImage* thumb = nullptr;
    const int failed = vips_thumbnail_source(source, &thumb, job.maxPixel, "height", job.maxPixel, "size",
                                             VIPS_SIZE_DOWN, nullptr);
    g_object_unref(source);
    if (failed != 0) return false;
    void* buffer = nullptr;
    std::size_t length = 0;
    const int saved = vips_jpegsave_buffer(thumb, &buffer, &length, "Q", quality, "strip", TRUE, "optimize_coding",
                                           TRUE, nullptr);
    g_object_unref(thumb);
    g_free(buffer);
    return saved == 0;
}

// Photos per second libvips alone makes of `jobs` on every processor, one photo per thread.
double limitPhotosPerSecond(const std::vector<LimitJob>& jobs, int quality) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int i = 0; i < processors(); ++i) {
        workers.emplace_back([&] {
            for (std::size_t j = next++; j < jobs.size(); j = next++) {
                if (!makeLimitPicture(jobs[j], quality)) ok = false;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok ? static_cast<double>(jobs.size()) / seconds : 0;
}

int runExport(int argc, char** argv) {
    int photos = 50;
    int perPage = 4;
    int threads = 0;
    int repeat = 1;
    bool measureLimit = true;
    std::string quality = "standard";
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "lumograph-bench";
    const bool traceProgress = bench::takeSwitch(argc, argv, "--progress");
    const bool zip = bench::takeSwitch(argc, argv, "--zip");
    std::filesystem::path from;
    std::optional<bool> index;
    double cancelAfter = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string_view flag = argv[i];
        std::string value = argv[i + 1];
        if (flag == "--photos") photos = std::atoi(value.c_str());
        else if (flag == "--per-page") perPage = std::atoi(value.c_str());
        else if (flag == "--quality") quality = value;
        else if (flag == "--dir") dir = value;
        else if (flag == "--threads") threads = std::atoi(value.c_str());
        else if (flag == "--repeat") repeat = std::atoi(value.c_str());
        else if (flag == "--limit" && (value == "on" || value == "off")) measureLimit = value == "on";
        else if (flag == "--from") from = value;
        else if (flag == "--index" && (value == "on" || value == "off")) index = value == "on";
        else if (flag == "--cancel-after") cancelAfter = std::atof(value.c_str());
        else return usage();
    }
    // A stopped export or a ZIP has no rate to set beside the limit's.
    if (cancelAfter > 0 || zip) measureLimit = false;
    std::optional<PerPage> pp = enumFromRaw<PerPage>(std::int64_t{perPage});
    std::optional<ImageQuality> q = enumFromRaw<ImageQuality>(std::string_view(quality));
    if (photos <= 0 || repeat <= 0 || !pp || !q) return usage();

    std::vector<std::filesystem::path> files;
    if (from.empty()) {
        files = bench::syntheticPhotos(dir / "photos", photos);
    } else {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(from, error)) {
            if (entry.path().extension() == ".jpg") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        photos = static_cast<int>(files.size());
    }
    if (files.empty()) {
        std::fputs("could not make the photos\n", stderr);
        return 1;
    }

    Report report = Report::make();
    report.settings.perPage = *pp;
    report.settings.title = "Benchmark";
    if (index) report.settings.includeIndex = *index;
    std::unordered_map<Uuid, std::filesystem::path> paths;
    for (int i = 0; i < photos; ++i) {
        ReportPhoto photo;
        photo.id = Uuid::random();
        photo.file = files[static_cast<std::size_t>(i)].filename().string();
        photo.originalName = photo.file;
        photo.sectionID = report.sections[0].id;
        const PixelSize shown = from.empty() ? bench::syntheticShownSize(static_cast<std::size_t>(i))
                                             : PhotoImages::orientedPixelSize(files[static_cast<std::size_t>(i)])
                                                   .value_or(PixelSize{});
        photo.meta.pixelWidth = shown.width;
        photo.meta.pixelHeight = shown.height;
        paths[photo.id] = files[static_cast<std::size_t>(i)];
        report.photos.push_back(photo);
    }

    ReportExport job = ReportExport::make(report, {"Bench Co", "", std::nullopt}, paths, std::nullopt, *q, "en_US", "UTC");
    job.threads = threads;
    const ReportLayout layout = Paginator::layout(report);
    const std::filesystem::path pdf = dir / "bench.pdf";

    // Each photo at the largest size the export draws it, as the export sizes it.
    std::vector<LimitJob> limitJobs;
    const std::unordered_map<Uuid, Size> boxes = layout.imageBoxes(report);
    for (const ReportPhoto& photo : report.photos) {
        auto box = boxes.find(photo.id);
        const Size size = box != boxes.end() ? box->second : Size{300, 225};
        const auto pixels = PhotoImages::pixelSize(dpi(*q), size, photo.orientedPixelSize());
        limitJobs.push_back({paths[photo.id], static_cast<int>(std::min<std::int64_t>(pixels, 1 << 30))});
    }
    const int limitQuality = static_cast<int>(std::lround(jpegQuality(*q) * 100));
    // As the export runs libvips: one thread per operation, no cache.
    vips_concurrency_set(1);
    vips_cache_set_max(0);

    // A first run, not counted, so that the first measured one does not pay for libvips
    // starting its threads and the photos coming into the page cache.
    if (measureLimit) limitPhotosPerSecond(limitJobs, limitQuality);

    for (int round = 0; round < repeat; ++round) {
        const double limitBefore = measureLimit ? limitPhotosPerSecond(limitJobs, limitQuality) : 0;
        // The limit's threads leave freed memory in their arenas: give it back first.
        malloc_trim(0);
        resetPeakResident();
        bench::ExportProgressTrace trace;
        trace.start();
        std::stop_source stop;
        std::chrono::steady_clock::time_point stopped;
        std::thread canceller;
        if (cancelAfter > 0) {
            canceller = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::duration<double>(cancelAfter));
                stopped = std::chrono::steady_clock::now();
                stop.request_stop();
            });
        }
        const auto start = std::chrono::steady_clock::now();
        const Progress progress = traceProgress ? trace.callback() : Progress{};
        const Finishing finishing = traceProgress ? trace.finishingCallback() : Finishing{};
        bool written = false;
        if (zip) {
            written = !OriginalsArchive::write(report, paths, dir / "bench.zip", progress, stop.get_token(), {}, finishing);
        } else {
            written = job.write(pdf, progress, nullptr, nullptr, stop.get_token(), finishing);
        }
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        trace.finish();
        if (canceller.joinable()) canceller.join();
        const double peak = peakResidentMiB();
        if (cancelAfter > 0) {
            fmt::print("written {}\n", written);
            if (stop.stop_requested()) {
                fmt::print("stopped at {:.2f} s, ended {:.2f} s after the stop\n",
                           std::chrono::duration<double>(stopped - start).count(),
                           std::chrono::duration<double>(end - stopped).count());
            }
            if (traceProgress) trace.print();
            continue;
        }
        if (zip) {
            if (!written) {
                std::fputs("the ZIP failed\n", stderr);
                return 1;
            }
            fmt::print("seconds {:.2f}\n", seconds);
            fmt::print("zip bytes {}\n", std::filesystem::file_size(dir / "bench.zip"));
            if (traceProgress) trace.print();
            continue;
        }
        if (!written) {
            std::fputs("the export failed\n", stderr);
            return 1;
        }
        if (repeat > 1) fmt::print("round {}\n", round + 1);
        fmt::print("photos/s {:.2f}\n", photos / seconds);
        if (measureLimit) {
            const double limitAfter = limitPhotosPerSecond(limitJobs, limitQuality);
            if (limitBefore <= 0 || limitAfter <= 0) {
                std::fputs("libvips failed on the photos\n", stderr);
                return 1;
            }
            const double limit = (limitBefore + limitAfter) / 2;
            fmt::print("limit photos/s {:.2f} (before {:.2f}, after {:.2f})\n", limit, limitBefore, limitAfter);
            fmt::print("ratio {:.2f}\n", photos / seconds / limit);
        }
        fmt::print("pages/s {:.2f}\n", static_cast<double>(layout.pages.size()) / seconds);
        fmt::print("peak RSS MiB {:.1f}\n", peak);
        fmt::print("pdf bytes {}\n", std::filesystem::file_size(pdf));
        fmt::print("estimate bytes {}\n", ReportExport::estimatedBytes(layout, report, *q));
        if (traceProgress) trace.print();
    }
    return 0;
}

bool writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// Makes the sample report into DIR as the application would: its photos, report.json and
// company.json; then writes report.pdf (standard quality) and originals.zip from them.
int runSample(int argc, char** argv) {
    if (argc != 3) return usage();
    const std::filesystem::path dir = argv[2];
    const SampleReport::Sample sample = SampleReport::make(dir, PhotoImages::ImageType::jpeg, 2016, 1512);
    const Report& report = sample.report;
    fmt::print("photos {}\n", report.photos.size());
    if (report.photos.size() != SampleReport::shots().size()) {
        fmt::print(stderr, "only {} of {} photos could be written into {}\n", report.photos.size(),
                   SampleReport::shots().size(), dir.string());
        return 1;
    }
    if (!writeText(dir / "report.json", json::toJson(report)) ||
        !writeText(dir / "company.json", json::toJson(sample.company))) {
        fmt::print(stderr, "could not write the JSON files into {}\n", dir.string());
        return 1;
    }

    const ReportExport job =
        ReportExport::make(report, sample.company, sample.files, std::nullopt, ImageQuality::standard, "en_US", "");
    const std::filesystem::path pdf = dir / "report.pdf";
    if (!job.write(pdf)) {
        fmt::print(stderr, "could not write {}\n", pdf.string());
        return 1;
    }
    const std::filesystem::path zip = dir / "originals.zip";
    if (std::optional<ZipWriter::Failure> failure = OriginalsArchive::write(report, sample.files, zip)) {
        fmt::print(stderr, "could not write {}: {}\n", zip.string(), failure->message);
        return 1;
    }
    fmt::print("pages {}\n", Paginator::layout(report).pages.size());
    fmt::print("report.pdf bytes {}\n", std::filesystem::file_size(pdf));
    fmt::print("originals.zip bytes {}\n", std::filesystem::file_size(zip));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef LUMOGRAPH_BENCH_IMPORT
    // The allocator works as in the application, which sets it up before any thread starts.
    app::ProcessMemory::setUp();
#endif
    if (VIPS_INIT(argv[0]) != 0) return 1;
    if (argc < 2) return usage();
    std::string_view command = argv[1];
    if (command == "export") return runExport(argc, argv);
    if (command == "sample") return runSample(argc, argv);
#ifdef LUMOGRAPH_BENCH_IMPORT
    if (command == "import") return runImportBench(argc, argv);  // import_bench.cpp
    if (command == "launch") return runLaunchBench(argc, argv);  // launch_bench.cpp
    if (command == "launch-step") return runLaunchStep(argc, argv);
#endif
#ifdef LUMOGRAPH_BENCH_PREVIEW
    if (command == "preview") return runPreviewBench(argc, argv);  // preview_bench.cpp
#endif
#ifdef LUMOGRAPH_BENCH_SERVERS
    if (command == "servers") return runServersBench(argc, argv);  // servers_bench.cpp
#endif
#ifdef LUMOGRAPH_BENCH_SCROLL
    if (command == "scroll") return runScrollBench(argc, argv);  // scroll_bench.cpp
    if (command == "scroll-run") return runScrollStep(argc, argv);
#endif
    return usage();
}
