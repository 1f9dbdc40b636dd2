// Writes PNGs of the empty-report screen, its drop highlight and the sidebar with the
// sample report, under the offscreen platform with the Fusion style:
//   lumograph-sidebar-screenshots DIR
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>

#include "app_model.h"
#include "empty_state_view.h"
#include "sidebar_view.h"

using lumograph::app::AppModel;

namespace {

// Showing the widget and processing events lets layout and pending updates finish before the grab.
// A failure is reported on stderr and returned.
bool save(QWidget& widget, const QString& folder, const QString& name) {
    widget.show();
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool saved = widget.grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, because the platform plugin is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    // Declared before the model, so the folder outlives it and is removed afterwards.
    QTemporaryDir storage;

    AppModel::Options options;
    options.storageRoot = storage.path();
    options.persist = false;
    AppModel model(options);

    bool ok = true;
    {
        lumograph::app::EmptyStateView empty(model);
        // 1069 wide: what is left of 1360 beside the sidebar's 290 and 1 more.
        empty.resize(1360 - 290 - 1, 760);
        // Using &= rather than && means a failed picture doesn't stop the later ones from being
        // written, yet still makes the exit code 1.
        ok &= save(empty, folder, QStringLiteral("empty-report"));
        empty.setTargeted(true);
        ok &= save(empty, folder, QStringLiteral("empty-report-drop"));
    }
    {
        lumograph::app::SidebarView sidebar(model);
        sidebar.resize(290, 760);
        ok &= save(sidebar, folder, QStringLiteral("sidebar-empty"));
        model.loadSample(true);
        const auto ordered = model.report().orderedPhotos();
        // Selects the second and third photos, hence the check for at least three.
        if (ordered.size() > 2) model.select({ordered[1].id, ordered[2].id});
        ok &= save(sidebar, folder, QStringLiteral("sidebar-sample"));
        model.setMode(lumograph::app::ViewMode::pages);
        sidebar.list()->scrollToBottom();
        ok &= save(sidebar, folder, QStringLiteral("sidebar-sample-pages"));
    }
    return ok ? 0 : 1;
}
