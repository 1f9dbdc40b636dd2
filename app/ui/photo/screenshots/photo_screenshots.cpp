// Writes PNGs of the single-photo view beside the photo inspector with the sample report:
// a landscape photo, the same photo turned, a photo of a before/after pair (and one whose
// partner has a long caption), a photo with its own date-and-place line, a narrow window,
// and the placeholder of a photo without a picture yet, under the offscreen platform with
// the Fusion style: lumograph-photo-screenshots DIR

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cstdio>

#include "app_model.h"
#include "screenshot_support.h"
#include "photo_inspector.h"
#include "photo_view.h"

using namespace lumograph;

using screenshots::save;
using screenshots::waitFor;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (argc < 2) {
        std::fprintf(stderr, "usage: lumograph-photo-screenshots DIR\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QTemporaryDir storage;
    app::AppModel::Options options;
    options.storageRoot = storage.path() + QStringLiteral("/Lumograph");
    app::AppModel model(options);
    model.loadSample(true);
    waitFor([&] { return model.importing() == 0 && model.thumbs().size() == model.report().photos.size(); });

    QWidget window;
    auto* columns = new QHBoxLayout(&window);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    auto* view = new app::PhotoView(model, &window);
    auto* inspector = new app::PhotoInspector(model, &window);
    inspector->setFixedWidth(330);
    columns->addWidget(view, 1);
    columns->addWidget(inspector);
    window.resize(1064 + 330, 860);
    window.show();

    const auto shoot = [&](const Uuid& id, const QString& name) {
        model.focus(id);
        waitFor([&] { return !view->loader().loading(); });
        return save(&window, folder, name);
    };
    const auto& photos = model.report().orderedPhotos();
    std::optional<Uuid> landscape, paired, portrait;
    for (const ReportPhoto& photo : photos) {
        const bool isPaired = model.report().pairContaining(photo.id) != nullptr;
        if (!landscape && !isPaired && photo.meta.pixelWidth > photo.meta.pixelHeight) landscape = photo.id;
        if (!paired && isPaired) paired = photo.id;
        if (!portrait && photo.meta.pixelWidth < photo.meta.pixelHeight) portrait = photo.id;
    }
    bool ok = landscape && paired;
    if (landscape) {
        ok &= shoot(*landscape, QStringLiteral("photo-landscape"));
        model.rotate(1);
        ok &= save(&window, folder, QStringLiteral("photo-turned"));
        model.rotate(1);
        ok &= save(&window, folder, QStringLiteral("photo-upside-down"));
        model.rotate(2);
        model.setStampOverride("Kitchen, 14 Oct 2026 & a long own line that wraps onto a second line", *landscape);
        model.update(*landscape, [](ReportPhoto& p) { p.note = "First line of the note\nSecond line\nThird"; });
        ok &= save(&window, folder, QStringLiteral("photo-own-line"));
    }
    if (portrait) ok &= shoot(*portrait, QStringLiteral("photo-portrait"));
    if (paired) {
        ok &= shoot(*paired, QStringLiteral("photo-pair-before"));
        const PhotoPair* pair = model.report().pairContaining(*paired);
        if (pair) ok &= shoot(pair->after, QStringLiteral("photo-pair-after"));
        // A partner caption longer than the link: it ends in an ellipsis.
        if (pair) {
            model.setCaption(pair->before, "Back lawn, bare patches near the fence line, reseeded in the spring");
            ok &= save(&window, folder, QStringLiteral("photo-pair-long-partner"));
        }
    }
    window.resize(700, 620);
    ok &= save(&window, folder, QStringLiteral("photo-narrow"));

    // Neither a thumbnail nor a large picture yet: the placeholder.
    window.hide();
    model.setThumbs({});
    app::PhotoView waiting(model, nullptr, [](const std::filesystem::path&, int, std::stop_token) { return QImage(); });
    waiting.resize(900, 700);
    waiting.show();
    ok &= save(&waiting, folder, QStringLiteral("photo-placeholder"));
    return ok ? 0 : 1;
}
