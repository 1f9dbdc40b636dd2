// Replacing the report as a whole: a new empty report, and the generated sample report.
#include <QTimeZone>

#include "app_model.h"
#include "kept_thumbnails.h"
#include "lumograph/image/photo_images.h"
#include "lumograph/sample/sample_report.h"

namespace lumograph::app {

namespace {

constexpr double samplePictureWidth = 2016;
constexpr double samplePictureHeight = 1512;

}  // namespace

void AppModel::newReport() {
    const std::vector<std::filesystem::path> copies = copiesOf(report_.photos);
    ReportSettings settings = report_.settings;
    settings.title = ReportSettings{}.title;
    settings.client.clear();
    settings.siteAddress.clear();
    settings.reportDate = DateTime::now();
    settings.coverPhoto.reset();
    setReport(Report::make(std::move(settings)));
    // The report that no longer names the copies is stored before they go.
    storeReportWithout(copies);
    setThumbs({});
    setSelection({});
    setFocusID(std::nullopt);
    setCurrentSection(std::nullopt);
    setMode(ViewMode::photo);
}

namespace {

// The sample as made in the background, with the thumbnails of its photos.
struct MadeSample {
    SampleReport::Sample sample;
    std::vector<std::pair<Uuid, ImageRef>> thumbs;
};

}  // namespace

void AppModel::loadSample(bool now) {
    const std::filesystem::path folder(originalsFolder().toStdString());
    const std::filesystem::path kept(thumbnailsFolder().toStdString());
    // The copies are listed in the journal before they are written, as an import's are;
    // when that cannot be done, the sample gets ids of its own and nothing is listed.
    QString journalFailure;
    auto ids = std::make_shared<const std::vector<Uuid>>(
        recordNewCopies(SampleReport::shots().size(), journalFailure).value_or(std::vector<Uuid>{}));
    beginBackgroundLoad();
    // The sample replaces only the report that was open when it was asked for: work the
    // user did meanwhile is never thrown away for it.
    auto asked = std::make_shared<const Report>(report_);
    auto make = [folder, kept, ids, synced = options_.synced] {
        auto made = std::make_shared<MadeSample>();
        made->sample = SampleReport::make(folder, PhotoImages::ImageType::jpeg, samplePictureWidth,
                                          samplePictureHeight, *ids);
        // Every copy and its name reach the disk before the report that names them is
        // stored; a photo whose copy cannot is left out.
        const auto left = std::erase_if(made->sample.report.photos, [&](const ReportPhoto& photo) {
            auto file = made->sample.files.find(photo.id);
            if (file == made->sample.files.end() || !makeDurable(file->second, synced)) return false;
            made->sample.files.erase(file);
            return true;
        });
        if (left > 0) made->sample.report.repair();
        for (const ReportPhoto& photo : made->sample.report.photos) {
            auto file = made->sample.files.find(photo.id);
            if (file == made->sample.files.end()) continue;
            if (ImageRef thumb = KeptThumbnails::make(kept, file->second)) made->thumbs.emplace_back(photo.id, thumb);
        }
        return made;
    };
    auto install = [this, asked, ids](std::shared_ptr<MadeSample> made) {
        if (made) {
            if (report_ == *asked) {
                const std::vector<std::filesystem::path> copies = copiesOf(report_.photos);
                setReport(made->sample.report);
                storeReportWithout(copies);
                if (company_.name.empty()) setCompany(made->sample.company);
                Thumbs thumbs;
                for (const auto& [id, image] : made->thumbs) {
                    if (image) thumbs[id] = image;
                }
                setThumbs(std::move(thumbs));
                const std::vector<ReportPhoto> ordered = report_.orderedPhotos();
                if (ordered.empty()) {
                    setFocusID(std::nullopt);
                    setSelection({});
                } else {
                    setFocusID(ordered.front().id);
                    setSelection({ordered.front().id});
                }
            } else {
                std::vector<std::filesystem::path> files;
                for (const auto& [id, file] : made->sample.files) files.push_back(file);
                deleteCopies(files);
            }
        }
        // What was not written, or was deleted again, leaves the journal.
        forgetCopies(false, *ids);
        endBackgroundLoad();
    };
    if (now) {
        install(make());
        return;
    }
    runInBackground<std::shared_ptr<MadeSample>>(make, install);
}

}  // namespace lumograph::app
