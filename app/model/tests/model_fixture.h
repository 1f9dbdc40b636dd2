#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app_model.h"
#include "lumograph/json/json_codec.h"
#include "qt/qt_test_support.h"
#include "recording_desktop.h"
#include "support/photo_fixtures.h"
#include "support/report_fixtures.h"
#include "support/scratch_files.h"

namespace lumograph::app::testing {

using namespace lumograph::testing;

// A model on a scratch storage folder with a recording desktop.
struct ModelFixture {
    TemporaryDirectory scratch;
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    std::unique_ptr<AppModel> model;

    explicit ModelFixture(bool persist = true) { model = makeModel(persist); }

    std::unique_ptr<AppModel> makeModel(bool persist = true) {
        AppModel::Options options;
        options.storageRoot = root();
        options.persist = persist;
        options.desktop = desktop;
        return std::make_unique<AppModel>(options);
    }

    QString root() const { return QString::fromStdString((scratch.path() / "Lumograph").string()); }
    std::filesystem::path path(const std::string& name) const { return scratch.path() / "Lumograph" / name; }
    std::filesystem::path originals() const { return path("Report/Originals"); }

    // The report as stored now, or none.
    std::optional<Report> storedReport() const {
        if (!std::filesystem::exists(path("Report/report.json"))) return std::nullopt;
        return json::fromJson<Report>(readText(path("Report/report.json")));
    }
};

// A report with the given number of photos in one section, each named photo-N.jpg.
inline Report reportWithPhotos(int count) {
    Report report = Report::make({}, {testSection(1000, "Photos")});
    for (int i = 1; i <= count; ++i) report.photos.push_back(testPhoto(i, 1000));
    return report;
}

// A report of `count` photos whose copies exist, one to a page, without cover and index.
inline void fillReport(ModelFixture& fixture, int count) {
    Report report = reportWithPhotos(count);
    report.settings.includeCover = false;
    report.settings.includeIndex = false;
    report.settings.perPage = PerPage::one;
    fixture.model->setReport(report);
    fixture.model->directory();
    for (const ReportPhoto& photo : report.photos) {
        ASSERT_TRUE(writePhoto(fixture.originals() / photo.file, {.width = 64, .height = 48}));
    }
}

// Chooses `file` as the logo and waits until the model has taken it or said why not (the
// picture is read on the model's pool); false when neither came. Errors of other work
// (a save failing meanwhile) are not the answer.
inline bool useLogoAndWait(AppModel& model, const std::filesystem::path& file) {
    bool answered = false;
    QObject context;
    QObject::connect(&model, &AppModel::logoChanged, &context, [&] { answered = true; });
    QObject::connect(&model, &AppModel::errorChanged, &context, [&] {
        const QString error = model.error().value_or(QString());
        if (error.contains(QStringLiteral("logo")) || error.contains(QStringLiteral("isn't an image"))) answered = true;
    });
    model.useLogo(QString::fromStdString(file.string()));
    return waitUntil([&] { return answered; });
}

}  // namespace lumograph::app::testing
