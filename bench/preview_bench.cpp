// lumograph-bench preview --photos N [--drawing off]
//
// The page preview on a sample-like report of N photos (the sample report's 14 drawn photos
// repeated, with their 400-pixel thumbnails): every page thumbnail drawn at the default
// size on all processors and on one (page thumbnails/s), and the longest stall of the main
// thread while 50 caption edits are made 20 ms apart with the preview grid shown on the
// offscreen platform; then the longest single keystroke typed into the caption field of the
// photo inspector, with the sidebar shown beside it and the preview hidden as in photo
// mode, on a photo 70% of the way down the report. `--drawing off` leaves out the drawing of
// every page.
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app_model.h"
#include "event_loop_wait.h"
#include "pages_preview.h"
#ifdef LUMOGRAPH_BENCH_KEYSTROKE
#include <QKeyEvent>
#include <QPlainTextEdit>

#include "photo_inspector.h"
#include "sidebar_view.h"
#endif

using namespace lumograph;
using namespace lumograph::app;

namespace {

// The sample report's photos repeated up to `count`, in six sections, every copy with its
// own id and the thumbnail of the photo it repeats.
void makeReport(AppModel& model, int count) {
    model.loadSample(true);
    const Report sample = model.report();
    const Thumbs sampleThumbs = model.thumbs();
    Report report = sample;
    report.photos.clear();
    report.pairs.clear();
    Thumbs thumbs;
    for (int i = 0; i < count; ++i) {
        ReportPhoto photo = sample.photos[static_cast<std::size_t>(i) % sample.photos.size()];
        const Uuid original = photo.id;
        photo.id = Uuid::random();
        photo.caption = fmt::format("{} {}", photo.caption, i + 1);
        report.photos.push_back(photo);
        if (auto found = sampleThumbs.find(original); found != sampleThumbs.end()) thumbs[photo.id] = found->second;
    }
    report.settings.coverPhoto.reset();
    model.setReport(report);
    model.setThumbs(thumbs);
}

// The processor time of the calling thread, in ns: a stall is this thread's own work or
// the machine's other work taking the processor.
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Draws every page once through the preview's queue; pages per second.
double pagesPerSecond(AppModel& model, int threads) {
    PageRenderQueue queue;
    queue.setThreads(threads);
    const ReportLayout& layout = model.layout();
    auto content = std::make_shared<const ReportContent>(model.content());
    const int width = static_cast<int>(PagePreviewRules::thumbnailSize(layout, PagePreviewRules::defaultZoom).width());
    int delivered = 0;
    QObject::connect(&queue, &PageRenderQueue::rendered, [&] { ++delivered; });
    QElapsedTimer timer;
    timer.start();
    std::vector<PageRenderQueue::Request> requests;
    for (const ReportPage& page : layout.pages) {
        requests.push_back({page, content, width * 2, {model.revision(), 0, page.number, width}});
    }
    queue.want(std::move(requests));
    bench::runUntil([&] { return queue.pending() == 0; }, 600, bench::Looks::often);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return static_cast<double>(delivered) / seconds;
}

#ifdef LUMOGRAPH_BENCH_KEYSTROKE
// Types 30 characters into the caption of the photo 70% of the way down, 20 ms apart, as
// the window does: each key goes to the field and the event loop then runs what it posted.
// The longest key from its press until nothing waits, in ms.
double longestKeystroke(AppModel& model, PagesPreview& preview) {
    preview.hide();
    model.setMode(ViewMode::photo);
    const std::vector<ReportPhoto> ordered = model.report().orderedPhotos();
    model.focus(ordered[ordered.size() * 7 / 10].id);
    SidebarView sidebar(model);
    sidebar.resize(300, 780);
    sidebar.show();
    PhotoInspector inspector(model);
    inspector.resize(320, 780);
    inspector.show();
    auto* field = inspector.findChild<QPlainTextEdit*>(QStringLiteral("caption"));
    if (field == nullptr) return -1;
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    bench::runUntil([] { return false; }, 0.5, bench::Looks::often);
    const QString typed = QStringLiteral(" water stain under the sink!!");
    QElapsedTimer clock;
    qint64 longest = 0;
    for (const QChar key : typed) {
        const qint64 due = clock.isValid() ? 20'000'000 : 0;
        while (clock.isValid() && clock.nsecsElapsed() < due) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        clock.start();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(key));
        QCoreApplication::sendEvent(field, &release);
        QCoreApplication::processEvents();
        longest = std::max(longest, clock.nsecsElapsed());
    }
    return static_cast<double>(longest) / 1e6;
}
#endif

}  // namespace

int runPreviewBench(int argc, char** argv) {
    int photos = 500;
    bool drawing = true;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--photos") photos = std::max(1, std::atoi(argv[i + 1]));
        if (flag == "--drawing") drawing = std::string_view(argv[i + 1]) != "off";
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QCoreApplication::setOrganizationName("LumographBench");
    QSettings().remove(PagePreviewRules::zoomKey);
    QTemporaryDir storage;
    AppModel::Options options;
    options.storageRoot = storage.path() + "/Lumograph";
    options.persist = false;
    AppModel model(options);
    makeReport(model, photos);
    const std::size_t pages = model.layout().pages.size();

    const double allCores = drawing ? pagesPerSecond(model, 0) : 0;
    const double oneCore = drawing ? pagesPerSecond(model, 1) : 0;

    PagesPreview preview(model);
    preview.resize(1030, 780);
    preview.show();
    bench::runUntil([&] { return preview.renderQueue().pending() == 0; }, 60, bench::Looks::often);

    // The main thread's pulse: a 1 ms timer; the longest gap between two of its ticks,
    // less the period, is the longest time the thread could not answer.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    pulse.setInterval(1);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    const Uuid edited = model.report().orderedPhotos().front().id;
    int edits = 0;
    QTimer typing;
    typing.setTimerType(Qt::PreciseTimer);
    typing.setInterval(20);
    qint64 longestEdit = 0;  // an edit and the preview following it, on the main thread
    qint64 longestEditCpu = 0;  // the same on the main thread's processor time alone
    QObject::connect(&typing, &QTimer::timeout, [&] {
        const qint64 start = clock.nsecsElapsed();
        const qint64 startCpu = threadCpuNs();
        model.setCaption(edited, fmt::format("Front of the house {}", ++edits));
        preview.refreshNow();
        longestEdit = std::max(longestEdit, clock.nsecsElapsed() - start);
        longestEditCpu = std::max(longestEditCpu, threadCpuNs() - startCpu);
        if (edits == 50) typing.stop();
    });
    last = clock.nsecsElapsed();
    pulse.start();
    typing.start();
    bench::runUntil([&] { return edits == 50; }, 60, bench::Looks::often);
    bench::runUntil([&] { return preview.renderQueue().pending() == 0; }, 60, bench::Looks::often);
    pulse.stop();

    fmt::print("photos {}  pages {}\n", photos, pages);
    fmt::print("page thumbnails/s  all cores {:.1f}  one core {:.1f}  ({} threads)\n", allCores, oneCore,
               QThread::idealThreadCount());
    fmt::print("longest main-thread stall  {:.1f} ms  (50 caption edits 20 ms apart)\n",
               std::max<double>(0, static_cast<double>(longest) / 1e6 - 1.0));
    fmt::print("longest edit with the preview following it  {:.1f} ms  ({:.1f} ms of processor time)\n",
               static_cast<double>(longestEdit) / 1e6, static_cast<double>(longestEditCpu) / 1e6);
#ifdef LUMOGRAPH_BENCH_KEYSTROKE
    fmt::print("longest keystroke in a caption  {:.1f} ms  (30 keys 20 ms apart, photo {} of {}, sidebar shown)\n",
               longestKeystroke(model, preview), photos * 7 / 10 + 1, photos);
#endif
    return 0;
}
