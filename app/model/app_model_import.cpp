// Import: photos from chosen files and folders, from the picture picker and from dropped
// picture bytes, copied into the storage folder and added to the report slice by slice.
#include <QFile>
#include <QPointer>

#include <filesystem>
#include <memory>

#include "app_model.h"
#include "desktop.h"
#include "kept_thumbnails.h"
#include "lumograph/base/file_bytes.h"
#include "stored_file.h"
#include "stored_name.h"
#include "import_pipeline.h"
#include "panel_folders.h"
#include "photo_picker.h"

namespace lumograph::app {

namespace {

constexpr const char* openPanelMessage = "Choose photos, or a folder of them. Subfolders become sections.";

}  // namespace

void AppModel::choosePhotos() {
    Desktop* shell = desktop();
    if (shell == nullptr) return;
    Desktop::OpenPanel panel;
    panel.message = QString::fromUtf8(openPanelMessage);
    panel.prompt = QStringLiteral("Add");
    panel.files = true;
    panel.folders = true;
    panel.multiple = true;
    panel.nameFilters = ImportPipeline::imageNameFilters();
    panel.startFolder = PanelFolders::start(PanelFolders::addKey, QStandardPaths::PicturesLocation);
    const QStringList chosen = shell->chooseToOpen(panel);
    if (chosen.isEmpty()) return;
    PanelFolders::remember(PanelFolders::addKey, chosen.front());
    importURLs(chosen);
}

void AppModel::importURLs(const QStringList& paths) {
    // The chosen folders are walked on a worker so that a large or slow folder does not
    // stop the window; `importing` rises only once there are jobs.
    runInBackground<std::vector<ImportJob>>(
        [paths] { return ImportPipeline::collectJobs(paths); },
        [this](std::vector<ImportJob> jobs) {
            if (jobs.empty()) {
                setError(ImportPipeline::noPhotosMessage());
                return;
            }
            runImport(std::move(jobs));
        });
}

void AppModel::importData(std::vector<QByteArray> data) { runImport(ImportPipeline::dataJobs(data)); }

void AppModel::importPhotoItems(std::vector<PhotoItem> items) {
    if (items.empty()) return;
    PhotoPicker* picker = photoPicker();
    if (picker == nullptr) return;
    setPhotoItems({});
    beginBackgroundLoad();

    // The items are loaded one after the other; a failed item's number is not reused.
    struct Loading {
        std::vector<PhotoItem> items;
        std::size_t next = 0;
        std::vector<ImportJob> jobs;
        std::int64_t failed = 0;
        std::function<void(const std::shared_ptr<Loading>&)> step;
    };
    auto loading = std::make_shared<Loading>();
    loading->items = std::move(items);
    QPointer<AppModel> model(this);
    loading->step = [model, picker](const std::shared_ptr<Loading>& self) {
        if (!model) return;
        if (self->next >= self->items.size()) {
            // The import's own count is taken before the loading's is given up, so that
            // `importing` never drops to 0 between the two.
            if (self->failed > 0) model->setError(ImportPipeline::pickerFailureMessage(self->failed));
            if (!self->jobs.empty()) model->runImport(std::move(self->jobs));
            model->endBackgroundLoad();
            self->step = nullptr;  // ends the cycle between the state and this function
            return;
        }
        const std::size_t index = self->next++;
        picker->load(self->items[index], [self, index](std::optional<PictureData> data) {
            if (data) {
                self->jobs.push_back(ImportJob{"/", std::nullopt, std::move(*data), "Photo " + QString::number(index + 1)});
            } else {
                ++self->failed;
            }
            if (self->step) self->step(self);
        });
    };
    loading->step(loading);
}

void AppModel::runImport(std::vector<ImportJob> jobs) {
    const std::filesystem::path folder(QFile::encodeName(originalsFolder()).toStdString());
    beginBackgroundLoad();
    if (jobs.empty()) {
        // Nothing to do, but the import still ends later, as one with jobs would.
        postToMain([this] { finishImport({}); });
        return;
    }

    // First the capture times, read on workers (a few at a time, each result kept at its
    // job's position); then the import order; then the copies in slices, every slice in
    // the report before the next one starts.
    auto pending = std::make_shared<std::vector<ImportJob>>(std::move(jobs));
    auto captured = std::make_shared<std::vector<std::optional<DateTime>>>(pending->size());
    using Read = std::pair<std::size_t, std::optional<DateTime>>;
    runSliced<Read>(
        pending->size(), pending->size(), ImportPipeline::photosInFlight,
        [pending](std::size_t index) { return Read{index, ImportPipeline::captureTime((*pending)[index])}; },
        [captured](std::vector<Read> reads) {
            for (auto& [index, time] : reads) (*captured)[index] = time;
        },
        [this, pending, captured, folder] {
            copyInSlices(ImportPipeline::inImportOrder(std::move(*pending), *captured), folder);
        });
}

void AppModel::copyInSlices(std::vector<ImportJob> ordered, const std::filesystem::path& folder) {
    auto sorted = std::make_shared<const std::vector<ImportJob>>(std::move(ordered));
    // Every copy's identifier is chosen now and listed in the journal before any copy is
    // written, so that the copies of an import cut short are known at the next launch.
    QString journalFailure;
    std::optional<std::vector<Uuid>> recorded = recordNewCopies(sorted->size(), journalFailure);
    if (!recorded) {
        refuseImport(sorted->size(), journalFailure);
        return;
    }
    auto ids = std::make_shared<const std::vector<Uuid>>(std::move(*recorded));
    auto progress = std::make_shared<ImportFailures>();
    auto sliceStart = std::make_shared<std::size_t>(0);
    // A job's position, its result, and the reason its copy could not be written.
    struct Done {
        std::size_t index = 0;
        std::optional<Processed> result;
        std::optional<QString> writeError;
    };
    runSliced<Done>(
        sorted->size(), ImportPipeline::sliceSize, ImportPipeline::photosInFlight,
        [sorted, ids, folder, synced = options_.synced](std::size_t index) {
            Done done{index, std::nullopt, std::nullopt};
            done.result = ImportPipeline::processJob((*sorted)[index], folder, &done.writeError, (*ids)[index]);
            if (done.result) {
                // The copy and its name in the folder reach the disk before any saved report
                // can name it: after a power cut a stored report never names a copy that is
                // empty or missing.
                if (std::optional<QString> failure = makeDurable(folder / done.result->file, synced)) {
                    done.result.reset();
                    done.writeError = std::move(failure);
                }
            }
            return done;
        },
        [this, sorted, progress, sliceStart](std::vector<Done> done) {
            // The results come as they finished; the report takes them in import order. A
            // job whose worker failed outright has no result and counts as unreadable.
            std::sort(done.begin(), done.end(), [](const Done& a, const Done& b) { return a.index < b.index; });
            const std::size_t length = std::min(ImportPipeline::sliceSize, sorted->size() - *sliceStart);
            *sliceStart += length;
            std::vector<Processed> results;
            std::int64_t notWritten = 0;
            for (Done& entry : done) {
                if (entry.result) {
                    results.push_back(std::move(*entry.result));
                } else if (entry.writeError) {
                    ++notWritten;
                    if (!progress->writeError) progress->writeError = entry.writeError;
                }
            }
            progress->notWritten += notWritten;
            progress->unreadable += static_cast<std::int64_t>(length - results.size()) - notWritten;
            add(results);
        },
        [this, progress, ids] {
            // The copies of failed jobs are gone: the journal forgets them.
            forgetCopies(false, *ids);
            finishImport(*progress);
        });
}

std::optional<QString> AppModel::makeDurable(const std::filesystem::path& copy,
                                             const std::function<void(const std::filesystem::path&)>& synced) {
    std::error_code failure = files::flushToDisk(copy);
    if (!failure && synced) synced(copy);
    if (!failure) failure = files::syncFolder(copy.parent_path());
    if (!failure) {
        if (synced) synced(copy.parent_path());
        return std::nullopt;
    }
    removePlainFile(copy);
    KeptThumbnails::remove(KeptThumbnails::folderBeside(copy.parent_path()), copy);
    return describe(failure);
}

void AppModel::refuseImport(std::size_t jobs, const QString& reason) {
    ImportFailures failures;
    failures.notWritten = static_cast<std::int64_t>(jobs);
    failures.writeError = reason;
    // Ends later, as an import that ran would.
    postToMain([this, failures] { finishImport(failures); });
}

void AppModel::add(const std::vector<Processed>& results) {
    if (results.empty()) return;
    Report working = report_;
    bool newThumbs = false;
    for (const Processed& result : results) {
        const Uuid sectionID = ImportPipeline::sectionFor(working, result.section, currentSection_);
        working.photos.push_back(ReportPhoto{.id = result.id,
                                             .file = result.file,
                                             .originalName = result.name,
                                             .sectionID = sectionID,
                                             .meta = result.meta,
                                             .caption = {},
                                             .note = {},
                                             .stampOverride = std::nullopt,
                                             .address = std::nullopt,
                                             .quarterTurns = 0});
        if (result.thumb) {
            thumbs_[result.id] = result.thumb;
            newThumbs = true;
        } else if (thumbs_.erase(result.id) > 0) {
            newThumbs = true;
        }
    }
    if (newThumbs) Q_EMIT thumbsChanged();
    setReport(std::move(working));
    if (!focusID_) {
        setFocusID(results.front().id);
        setSelection({results.front().id});
    }
}

void AppModel::finishImport(const ImportFailures& failures) {
    endBackgroundLoad();
    QStringList messages;
    if (failures.notWritten > 0) {
        messages << ImportPipeline::copyFailureMessage(failures.notWritten, failures.writeError.value_or(QString()));
    }
    if (failures.unreadable > 0) messages << ImportPipeline::failureMessage(failures.unreadable);
    if (!messages.isEmpty()) setError(messages.join(' '));
    if (report_.settings.lookUpAddresses) lookUpAddresses();
}

}  // namespace lumograph::app
