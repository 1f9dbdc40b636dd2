// lumograph-bench scroll [--photos N] [--per-page 1|2|4|6] [--notches M] [--speed S]
//                        [--distinct P] [--scroll on|off] [--dir D]
//
// The main window's views on a large report, offscreen: a storage folder is generated with
// N photos in four sections, each with its copy and its kept thumbnail (P distinct
// generated 12-megapixel photos, repeated by hard links, so that any N costs little disk),
// and the application is started on it in a process of its own, in a 1360 x 860 window.
// Measured there:
//   - the launch: seconds until the report is in, every thumbnail is known and every row of
//     the sidebar on screen shows its picture; the resident memory a second later;
//   - scrolls of the sidebar and of the page grid: M wheel notches at S notches a second
//     down and up, scrollbar drags to the end and to the middle, M / 8 notches down from
//     there; after each, the seconds until every row (sidebar) or page (page grid) on
//     screen shows its picture, and where the scroll stopped;
//   - edits from the sidebar's photo menu on a photo on screen, focused: moved to another
//     section, paired with the next photo, unpaired, removed from the report (confirmed);
//     each as the window lives it: the seconds until the window answers again, its longest
//     stall until the result is drawn (the sidebar and the photo's header painted with it,
//     and for the removal its copy gone), and the seconds until then;
//   - the photos a page changed from 4 to 1 and back (from 1 to 4 and back with
//     `--per-page 1`), measured the same way until the pages on screen, the report card
//     and the pages' summary are drawn;
//   - the resident memory after going back from the pages to photo mode (twice), the peak
//     over all the scrolls, and the number of malloc arenas.
// `--scroll off` measures the launch alone.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStyleFactory>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>

#include <fmt/format.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app_model.h"
#include "bench_flags.h"
#include "event_loop_wait.h"
#include "kept_thumbnails.h"
#include "lumograph/json/json_codec.h"
#include "lumograph/model/enum_cases.h"
#include "lumograph_app.h"
#include "main_window.h"
#include "page_preview_rules.h"
#include "pages_preview.h"
#include "report_card.h"
#include "photo_view.h"
#include "separate_runs.h"
#include "sidebar_model.h"
#include "sidebar_texts.h"
#include "sidebar_view.h"
#include "synthetic_photos.h"
#include "view_factory.h"
#include "window_stall.h"

using namespace lumograph;
using bench::Looks;
using bench::statusMiB;
using bench::timeUntil;

namespace {

namespace fs = std::filesystem;

constexpr int windowWidth = 1360;
constexpr int windowHeight = 860;
// How long a drawing, and the launch, may take before the run counts as failed.
constexpr double patience = 120;
constexpr double launchPatience = 1800;

int scrollUsage() {
    std::fputs(
        "usage: lumograph-bench scroll [--photos N] [--per-page 1|2|4|6] [--notches M] [--speed S]\n"
        "                              [--distinct P] [--scroll on|off] [--dir D]\n",
        stderr);
    return 2;
}

struct Settings {
    int photos = 2000;
    int perPage = 4;
    int notches = 800;
    double speed = 230;
    int distinct = 48;
    bool scroll = true;
    fs::path dir = fs::temp_directory_path() / "lumograph-bench";
};

// ---- The generated storage folder -----------------------------------------------------------

// A hard link to `from` at `to`, or a copy where links cannot be made.
bool linkOrCopy(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::create_hard_link(from, to, error);
    if (!error) return true;
    return fs::copy_file(from, to, error) && !error;
}

// Writes Lumograph/Report under `root`: report.json with the photos in four sections, a
// copy of each photo and its kept thumbnail. False when something could not be written.
bool makeStorage(const fs::path& root, const std::vector<fs::path>& photos, const Settings& settings) {
    const fs::path originals = root / "Lumograph" / "Report" / "Originals";
    const fs::path kept = app::KeptThumbnails::folderBeside(originals);
    std::error_code error;
    fs::create_directories(originals, error);
    fs::create_directories(kept, error);
    if (error) return false;

    std::vector<ReportSection> sections;
    for (int s = 1; s <= 4; ++s) sections.push_back({Uuid::random(), fmt::format("Floor {}", s)});
    Report report = Report::make({}, sections);
    report.settings.title = "Benchmark";
    report.settings.perPage = *enumFromRaw<PerPage>(std::int64_t{settings.perPage});
    const double start = DateTime::fromUnix(1.7e9).seconds;
    for (int i = 0; i < settings.photos; ++i) {
        ReportPhoto photo;
        photo.id = Uuid::random();
        photo.file = photo.id.toString() + ".jpg";
        photo.originalName = fmt::format("IMG_{:05}.jpg", i + 1);
        photo.sectionID = sections[static_cast<std::size_t>(i * 4 / settings.photos)].id;
        const PixelSize shown = bench::syntheticShownSize(static_cast<std::size_t>(i) % photos.size());
        photo.meta.pixelWidth = shown.width;
        photo.meta.pixelHeight = shown.height;
        photo.meta.captured = DateTime{start + 37.0 * i};
        report.photos.push_back(photo);
    }

    // The distinct photos' thumbnails are made as the import makes them, on every processor.
    const std::size_t distinct = std::min(photos.size(), report.photos.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < distinct; i = next++) {
                const fs::path copy = originals / report.photos[i].file;
                if (!linkOrCopy(photos[i], copy) || !app::KeptThumbnails::make(kept, copy)) ok = false;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    if (!ok) return false;
    for (std::size_t i = distinct; i < report.photos.size(); ++i) {
        const fs::path copy = originals / report.photos[i].file;
        const fs::path model = originals / report.photos[i % distinct].file;
        if (!linkOrCopy(photos[i % distinct], copy) ||
            !linkOrCopy(app::KeptThumbnails::fileFor(kept, model), app::KeptThumbnails::fileFor(kept, copy))) {
            return false;
        }
    }
    std::ofstream out(root / "Lumograph" / "Report" / "report.json", std::ios::binary | std::ios::trunc);
    out << json::toJson(report);
    out.close();
    return static_cast<bool>(out);
}

// ---- The run in its own process ---------------------------------------------------------------

// The number of malloc arenas (the main one and one per group of threads that met a lock).
int mallocArenas() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (stream == nullptr) return 0;
    malloc_info(0, stream);
    std::fclose(stream);
    int arenas = 0;
    for (std::string_view rest(text, size); rest.find("<heap nr=") != std::string_view::npos;) {
        rest.remove_prefix(rest.find("<heap nr=") + 1);
        ++arenas;
    }
    std::free(text);
    return arenas;
}

// Runs the event loop for `seconds`.
void idle(double seconds) { bench::runUntil([] { return false; }, seconds, Looks::often); }

// Whether every photo row on the sidebar's screen has its picture at hand to draw.
bool rowsDrawn(app::SidebarView& sidebar, const app::AppModel& model) {
    QTreeView* list = sidebar.list();
    const int bottom = list->viewport()->height();
    for (QModelIndex at = list->indexAt(QPoint(1, 1)); at.isValid(); at = list->indexBelow(at)) {
        if (list->visualRect(at).top() >= bottom) break;
        const app::SidebarModel::RowLook* look = sidebar.listModel()->look(at);
        if (look == nullptr) continue;  // a section's header
        if (!look->thumb || !model.readyPicture(look->thumb)) return false;
    }
    return true;
}

// Whether the grid shows and every page on its screen shows the picture it should.
bool pagesDrawn(app::PagesPreview& preview) {
    const QScrollArea* scroll = preview.scrollArea();
    if (!preview.isVisible()) return false;
    const QRect visible(QPoint(0, scroll->verticalScrollBar()->value()), scroll->viewport()->size());
    int shown = 0;
    for (app::PageCell* cell : preview.cells()) {
        if (!visible.intersects(cell->geometry())) continue;
        if (!cell->shown() || !(*cell->shown() == cell->wanted())) return false;
        ++shown;
    }
    return shown > 0;
}

// Turns the wheel over `target` one notch at a time, `speed` notches a second, with the
// event loop running between the notches.
void turnWheel(QWidget* target, int notches, double speed) {
    QElapsedTimer clock;
    clock.start();
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    for (int i = 0; i < std::abs(notches); ++i) {
        const qint64 due = static_cast<qint64>(i / speed * 1e9);
        while (clock.nsecsElapsed() < due) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? -120 : 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &wheel);
    }
}

// Drags the scrollbar's handle to `fraction` of its range in `seconds`, 60 moves a second.
void dragBar(QScrollBar* bar, double fraction, double seconds) {
    const int from = bar->value();
    const int to = bar->minimum() + static_cast<int>(fraction * (bar->maximum() - bar->minimum()));
    const int moves = std::max(1, static_cast<int>(seconds * 60));
    QElapsedTimer clock;
    clock.start();
    bar->setSliderDown(true);
    for (int i = 1; i <= moves; ++i) {
        const qint64 due = static_cast<qint64>(i * seconds / moves * 1e9);
        while (clock.nsecsElapsed() < due) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        bar->setSliderPosition(from + (to - from) * i / moves);
    }
    bar->setSliderDown(false);
}

struct Row {
    std::string what;
    std::optional<double> seconds;
    double residentMiB = 0;
    // Where the scroll stopped, in percent of the way down; none for no scroll.
    std::optional<double> at;
};

void printRow(const Row& row, bool timed = true) {
    const std::string seconds = !timed ? std::string() : row.seconds ? fmt::format("{:.2f}", *row.seconds) : std::string("never");
    const std::string at = row.at ? fmt::format("{:.0f}%", *row.at) : std::string();
    fmt::print("{:<52} {:>8} {:>9.1f} {:>6}\n", row.what, seconds, row.residentMiB, at);
    std::fflush(stdout);
}

// How far down the scrollbar is, in percent.
double positionOf(const QScrollBar* bar) {
    const int range = bar->maximum() - bar->minimum();
    return range > 0 ? 100.0 * (bar->value() - bar->minimum()) / range : 0;
}

int runMeasured(const fs::path& root, const Settings& settings) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char name[] = "lumograph-bench";
    char* qtArgv[] = {name, nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QCoreApplication::setOrganizationName(QStringLiteral("LumographBench"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumograph"));
    QSettings().remove(app::PagePreviewRules::zoomKey);

    ui::LumographApp::Options options;
    options.storageRoot = QString::fromStdString((root / "Lumograph").string());
    options.views = ui::makeViews();
    options.handleSignals = false;
    options.quit = [] {};
    ui::LumographApp lumograph(options);
    app::AppModel& model = lumograph.model();
    ui::MainWindow& window = lumograph.mainWindow();

    QElapsedTimer launchClock;
    launchClock.start();
    lumograph.start({});
    // The window as it opens on a screen with room for it; the offscreen screen has less.
    window.setMinimumSize(0, 0);
    window.resize(windowWidth, windowHeight);
    const std::optional<double> loaded = timeUntil(
        [&] {
            return lumograph.loaded() && model.importing() == 0 && !model.report().photos.empty() &&
                   window.findChild<app::SidebarView*>() != nullptr;
        },
        launchPatience, Looks::often);
    auto* sidebar = window.findChild<app::SidebarView*>();
    if (!loaded || sidebar == nullptr) {
        std::fputs("the report did not load\n", stderr);
        return 1;
    }
    const std::optional<double> rowsIn = timeUntil([&] { return rowsDrawn(*sidebar, model); }, patience, Looks::often);
    const double launchSeconds = static_cast<double>(launchClock.nsecsElapsed()) / 1e9;
    idle(1.0);
    fmt::print("photos {}  pages {}  window {} x {}\n", model.report().photos.size(), model.layout().pages.size(),
               window.width(), window.height());
    fmt::print("{:<52} {:>8} {:>9} {:>6}\n", "", "seconds", "RSS MiB", "at");
    printRow({"launch: report in, sidebar rows on screen drawn", rowsIn ? std::optional(launchSeconds) : std::nullopt,
              statusMiB("VmRSS:"), std::nullopt});
    fmt::print("malloc arenas after launch {}\n", mallocArenas());
    std::fflush(stdout);
    if (!settings.scroll) return rowsIn ? 0 : 1;

    // The peak from here on: the scrolls of both modes.
    std::ofstream("/proc/self/clear_refs") << "5";
    bool allDrawn = true;
    const auto measure = [&](const std::string& what, const std::function<bool()>& drawn, const QScrollBar* bar) {
        Row row{what, std::nullopt, 0, positionOf(bar)};
        row.seconds = timeUntil(drawn, patience, Looks::often);
        row.residentMiB = statusMiB("VmRSS:");
        allDrawn = allDrawn && row.seconds.has_value();
        printRow(row);
    };
    const std::string wheel = fmt::format("{} wheel notches in {:.1f} s", settings.notches, settings.notches / settings.speed);
    const std::string shortWheel =
        fmt::format("{} wheel notches in {:.2f} s", settings.notches / 8, settings.notches / 8 / settings.speed);
    // The same scrolls of a list or a grid, each measured once it stops.
    const auto scrollThrough = [&](const std::string& view, QWidget* viewport, QScrollBar* bar,
                                   const std::function<bool()>& drawn) {
        turnWheel(viewport, settings.notches, settings.speed);
        measure(view + ": " + wheel + " down", drawn, bar);
        turnWheel(viewport, -settings.notches, settings.speed);
        measure(view + ": " + wheel + " up", drawn, bar);
        dragBar(bar, 1.0, 1.0);
        measure(view + ": scrollbar dragged to the end in 1 s", drawn, bar);
        dragBar(bar, 0.5, 1.0);
        measure(view + ": scrollbar dragged to the middle in 1 s", drawn, bar);
        turnWheel(viewport, settings.notches / 8, settings.speed);
        measure(view + ": " + shortWheel + " down from there", drawn, bar);
    };
    scrollThrough("sidebar", sidebar->list()->viewport(), sidebar->list()->verticalScrollBar(),
                  [&] { return rowsDrawn(*sidebar, model); });

    // Edits from a photo's menu in the sidebar: the photo at the top of the list, focused as
    // a click focuses it, then a menu entry chosen. The result is drawn when the sidebar and
    // the photo's header have been painted with the report as it is now.
    auto* header = window.findChild<QLabel*>(QStringLiteral("photoTitle"));
    if (header == nullptr) {
        std::fputs("the photo's header did not show\n", stderr);
        return 1;
    }
    const auto headerFollows = [&](const Uuid& id) {
        const ReportPhoto* photo = model.report().photo(id);
        return photo != nullptr && header->text() == app::PhotoView::title(model, *photo);
    };
    // The first photo row at the top of the sidebar, focused and drawn.
    const auto focusTopRow = [&]() -> std::optional<Uuid> {
        QTreeView* list = sidebar->list();
        QModelIndex at = list->indexAt(QPoint(1, 1));
        while (at.isValid() && sidebar->listModel()->isSection(at)) at = list->indexBelow(at);
        const std::optional<Uuid> id = sidebar->listModel()->photoID(at);
        if (!id) return std::nullopt;
        model.focus(*id);
        bench::runUntil([&] { return rowsDrawn(*sidebar, model) && headerFollows(*id); }, patience, Looks::often);
        idle(0.5);
        return id;
    };
    // Chooses the menu entry `pick` finds in the photo's menu, as the window lives it.
    const auto fromMenu = [&](const std::string& what, const Uuid& id, const std::function<QAction*(QMenu&)>& pick,
                              const std::function<bool()>& result) {
        std::unique_ptr<QMenu> menu(sidebar->photoMenu(id, sidebar));
        QAction* action = menu != nullptr ? pick(*menu) : nullptr;
        if (action == nullptr || !action->isEnabled()) {
            fmt::print(stderr, "no menu entry for: {}\n", what);
            allDrawn = false;
            return;
        }
        const bench::LivedCommand lived = bench::liveThrough(
            [&] { action->trigger(); }, [&] { return result() && headerFollows(id); },
            {{sidebar->list()->viewport(), result}, {header, [&] { return headerFollows(id); }}}, patience);
        allDrawn = allDrawn && lived.drawn.has_value();
        printRow({fmt::format("{}, answers in {:.2f} s, longest stall {:.2f} s (processor {:.2f} s)", what, lived.answers,
                              lived.longestStall, lived.processor),
                  lived.drawn, statusMiB("VmRSS:"), positionOf(sidebar->list()->verticalScrollBar())});
    };
    if (const std::optional<Uuid> moved = focusTopRow()) {
        const Uuid from = model.report().photo(*moved)->sectionID;
        const auto& sections = model.report().sections;
        const Uuid to = sections.front().id == from ? sections.back().id : sections.front().id;
        fromMenu(
            "sidebar: move to another section", *moved,
            [&](QMenu& menu) -> QAction* {
                auto* submenu = menu.findChild<QMenu*>(QStringLiteral("moveToSection"));
                const auto& entries = submenu->actions();
                for (qsizetype i = 0; i < entries.size() && i < std::ssize(sections); ++i) {
                    if (sections[static_cast<std::size_t>(i)].id == to) return entries[i];
                }
                return nullptr;
            },
            [&] {
                const QModelIndex row = sidebar->listModel()->photoIndex(*moved);
                return model.report().photo(*moved)->sectionID == to && row.isValid() &&
                       sidebar->listModel()->sectionID(row.parent()) == to;
            });
    }
    if (const std::optional<Uuid> paired = focusTopRow()) {
        const auto shownPaired = [&](bool wanted) {
            const app::SidebarModel::RowLook* look = sidebar->listModel()->look(sidebar->listModel()->photoIndex(*paired));
            return (model.report().pairContaining(*paired) != nullptr) == wanted && look != nullptr &&
                   look->badge.has_value() == wanted;
        };
        fromMenu(
            "sidebar: pair with next photo", *paired,
            [](QMenu& menu) { return menu.findChild<QAction*>(QStringLiteral("pair")); }, [&] { return shownPaired(true); });
        idle(0.5);
        fromMenu(
            "sidebar: unpair", *paired, [](QMenu& menu) { return menu.findChild<QAction*>(QStringLiteral("unpair")); },
            [&] { return shownPaired(false); });
    }
    // Removed through its menu and the confirmation's Remove button: the window lives the
    // removal until the sidebar and the header show the photo now in its place, and the
    // removed photo's copy is gone.
    if (const std::optional<Uuid> removed = focusTopRow()) {
        const std::string what = "sidebar: remove from report";
        const fs::path copy = root / "Lumograph" / "Report" / "Originals" / model.report().photo(*removed)->file;
        std::unique_ptr<QMenu> menu(sidebar->photoMenu(*removed, sidebar));
        QAction* action = menu != nullptr ? menu->findChild<QAction*>(QStringLiteral("removeFromReport")) : nullptr;
        if (action != nullptr) action->trigger();
        QPushButton* confirm = nullptr;
        bench::runUntil(
            [&] {
                auto* box = window.findChild<QMessageBox*>(QStringLiteral("removeConfirm"));
                confirm = box != nullptr && box->isVisible() ? box->findChild<QPushButton*>(QStringLiteral("confirm"))
                                                             : nullptr;
                return confirm != nullptr;
            },
            patience, Looks::often);
        if (confirm == nullptr) {
            fmt::print(stderr, "no confirmation for: {}\n", what);
            allDrawn = false;
        } else {
            idle(0.5);
            // Counted, not searched for: the wait looks often, and a search of a report for a
            // photo that is not there reads all of it.
            const QModelIndex section = sidebar->listModel()->photoIndex(*removed).parent();
            const std::size_t photosBefore = model.report().photos.size();
            const int rowsBefore = sidebar->listModel()->rowCount(section);
            const auto gone = [&] {
                return model.report().photos.size() == photosBefore - 1 &&
                       sidebar->listModel()->rowCount(section) == rowsBefore - 1;
            };
            const auto headerFollowsFocus = [&] { return model.focusID() && headerFollows(*model.focusID()); };
            const bench::LivedCommand lived = bench::liveThrough(
                [&] { confirm->click(); },
                [&] {
                    std::error_code error;
                    return gone() && headerFollowsFocus() && !model.savePending() &&
                           !fs::exists(fs::symlink_status(copy, error));
                },
                {{sidebar->list()->viewport(), gone}, {header, headerFollowsFocus}}, patience);
            allDrawn = allDrawn && lived.drawn.has_value();
            printRow({fmt::format("{}, answers in {:.2f} s, longest stall {:.2f} s (processor {:.2f} s)", what,
                                  lived.answers, lived.longestStall, lived.processor),
                      lived.drawn, statusMiB("VmRSS:"), positionOf(sidebar->list()->verticalScrollBar())});
        }
    }

    // Pages mode shown: the seconds the window is busy with it before it answers again, then
    // those until the pages on screen are drawn.
    const auto showPages = [&](const std::string& what) {
        QElapsedTimer busy;
        busy.start();
        model.setMode(app::ViewMode::pages);
        const double answers = static_cast<double>(busy.nsecsElapsed()) / 1e9;
        auto* shown = window.findChild<app::PagesPreview*>();
        if (shown == nullptr) return shown;
        measure(fmt::format("{}, answers in {:.2f} s", what, answers), [&] { return pagesDrawn(*shown); },
                shown->scrollArea()->verticalScrollBar());
        return shown;
    };
    auto* preview = showPages("pages: shown");
    if (preview == nullptr) {
        std::fputs("the page grid did not show\n", stderr);
        return 1;
    }
    const auto gridDrawn = [&] { return pagesDrawn(*preview); };
    QScrollBar* gridBar = preview->scrollArea()->verticalScrollBar();
    scrollThrough("pages", preview->scrollArea()->viewport(), gridBar, gridDrawn);

    // The photos a page changed as the report's settings change it (one edit of the
    // report), as the window lives it: until the pages on screen show their pictures and
    // the report card and the pages' summary are painted with the new count of pages.
    auto* summary = preview->findChild<QLabel*>(QStringLiteral("pagesSummary"));
    const std::vector<bench::ShownBy> pageFigures{
        {sidebar->reportCard(),
         [&] {
             return sidebar->reportCard()->accessibleName() ==
                    app::SidebarTexts::reportCardAccessibleName(static_cast<std::int64_t>(model.layout().pages.size()));
         }},
        {summary, [&] { return summary->text() == app::PagePreviewRules::summary(model.layout(), model.report().settings); }}};
    const auto changePerPage = [&](PerPage from, PerPage to) {
        if (model.report().settings.perPage != from) {
            model.editReport([&](Report& report) { report.settings.perPage = from; });
            bench::runUntil(gridDrawn, patience, Looks::often);
        }
        idle(0.5);
        const bench::LivedCommand lived = bench::liveThrough(
            [&] { model.editReport([&](Report& report) { report.settings.perPage = to; }); },
            [&] { return preview->current() && gridDrawn(); }, pageFigures, patience);
        allDrawn = allDrawn && lived.drawn.has_value();
        printRow({fmt::format("pages: per page {} -> {}, answers in {:.2f} s, longest stall {:.2f} s (processor {:.2f} s)",
                              rawValue(from), rawValue(to), lived.answers, lived.longestStall, lived.processor),
                  lived.drawn, statusMiB("VmRSS:"), positionOf(gridBar)});
    };
    if (model.report().settings.perPage == PerPage::one) {
        changePerPage(PerPage::one, PerPage::four);
        changePerPage(PerPage::four, PerPage::one);
    } else {
        changePerPage(PerPage::four, PerPage::one);
        changePerPage(PerPage::one, PerPage::four);
    }

    model.setMode(app::ViewMode::photo);
    idle(2.0);
    printRow({"photo mode again, 2 s later", std::nullopt, statusMiB("VmRSS:"), std::nullopt}, false);
    showPages("pages: shown again");
    model.setMode(app::ViewMode::photo);
    idle(2.0);
    const double peak = statusMiB("VmHWM:");
    printRow({"photo mode again, 2 s later", std::nullopt, statusMiB("VmRSS:"), std::nullopt}, false);
    fmt::print("peak RSS over the scrolls MiB {:.1f}\n", peak);
    fmt::print("malloc arenas at the end {}\n", mallocArenas());
    return allDrawn ? 0 : 1;
}

std::optional<Settings> readSettings(int argc, char** argv) {
    Settings settings;
    std::string scroll = "on";
    const bool read = bench::readFlags(
        argc, argv,
        {{"--photos", [&](const std::string& v) { settings.photos = std::atoi(v.c_str()); }},
         {"--per-page", [&](const std::string& v) { settings.perPage = std::atoi(v.c_str()); }},
         {"--notches", [&](const std::string& v) { settings.notches = std::atoi(v.c_str()); }},
         {"--speed", [&](const std::string& v) { settings.speed = std::atof(v.c_str()); }},
         {"--distinct", [&](const std::string& v) { settings.distinct = std::atoi(v.c_str()); }},
         {"--scroll", [&](const std::string& v) { scroll = v; }},
         {"--dir", [&](const std::string& v) { settings.dir = v; }}});
    if (!read || settings.photos <= 0 || settings.notches < 0 || !(settings.speed > 0) || settings.distinct <= 0 ||
        !enumFromRaw<PerPage>(std::int64_t{settings.perPage}) || (scroll != "on" && scroll != "off")) {
        return std::nullopt;
    }
    settings.scroll = scroll == "on";
    return settings;
}

}  // namespace

// The measured run: lumograph-bench scroll-run ROOT <the scroll command's flags>.
int runScrollStep(int argc, char** argv) {
    if (argc < 3) return scrollUsage();
    const fs::path root = argv[2];
    std::vector<char*> rest{argv[0], argv[1]};
    for (int i = 3; i < argc; ++i) rest.push_back(argv[i]);
    const std::optional<Settings> settings = readSettings(static_cast<int>(rest.size()), rest.data());
    if (!settings) return scrollUsage();
    return runMeasured(root, *settings);
}

int runScrollBench(int argc, char** argv) {
    const std::optional<Settings> settings = readSettings(argc, argv);
    if (!settings) return scrollUsage();
    const std::vector<fs::path> photos =
        bench::syntheticPhotos(settings->dir / "photos", std::min(settings->distinct, settings->photos));
    if (photos.empty()) {
        std::fputs("could not make the photos\n", stderr);
        return 1;
    }
    const std::optional<fs::path> folder = bench::newFolder(settings->dir, "scroll-");
    if (!folder) {
        std::fputs("could not make the storage folder\n", stderr);
        return 1;
    }
    const fs::path& root = *folder;
    int status = 1;
    if (makeStorage(root, photos, *settings)) {
        std::vector<std::string> args{argv[0], "scroll-run", root.string()};
        for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);
        status = bench::runSelf(std::move(args));
    } else {
        std::fputs("could not write the storage folder\n", stderr);
    }
    std::error_code error;
    fs::remove_all(root, error);
    return status;
}
