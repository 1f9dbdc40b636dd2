// The report's save on the model's pool: encoded and written from a snapshot, so that
// neither a pause in typing nor a removal waits for a large report to be encoded and
// written. It follows the delay after edits, its retries after a failure, and removals.
#include "app_model.h"
#include "lumograph/json/json_codec.h"
#include "stored_file.h"

namespace lumograph::app {

namespace {

// What a background save did.
struct BackgroundSave {
    // A save made on the main thread since the snapshot was taken: this one wrote nothing.
    bool superseded = false;
    std::string encoded;
    // The report file held the encoding already: nothing was written.
    bool unchanged = false;
    std::optional<QString> failure;
    // The dropped copies that the snapshot does not name either.
    std::vector<std::filesystem::path> notNamed;
};

}  // namespace

void AppModel::saveInBackground() {
    if (!options_.persist) return;
    // The save started now, or the one that follows the save under way, stores the report
    // as it is then: the delayed save has nothing left to do.
    saveTimer_.stop();
    if (saveRunning_) {
        // One save at a time; the newest report follows the one under way.
        saveAgain_ = true;
        return;
    }
    const QString path = storagePath("Report/report.json");
    if (std::optional<QString> problem = listDroppedCopies()) {
        saveFailed(reportSaveFailure_, QStringLiteral("report"), path, *problem, true);
        return;
    }
    saveRunning_ = true;
    saveAgain_ = false;
    if (!reportSnapshot_ || reportSnapshotRevision_ != revision_) {
        reportSnapshot_ = std::make_shared<const Report>(report_);
        reportSnapshotRevision_ = revision_;
    }
    const std::shared_ptr<const Report> snapshot = reportSnapshot_;
    const std::int64_t revision = revision_;
    std::int64_t seen = 0;
    {
        const std::lock_guard<std::mutex> lock(reportWriting_->lock);
        seen = reportWriting_->writes;
    }
    // The copies this save may let go: those dropped before its snapshot was taken.
    std::vector<std::filesystem::path> dropped(droppedCopies_.begin(), droppedCopies_.end());
    std::vector<Uuid> thumbsGoing = std::move(droppedThumbs_);
    droppedThumbs_.clear();
    runInBackground<BackgroundSave>(
        [snapshot, path, stored = storedReport_, writing = reportWriting_, seen, dropped = std::move(dropped)] {
            BackgroundSave save;
            save.encoded = json::toJson(*snapshot);
            save.notNamed = notNamedBy(dropped, snapshot->photos);
            const std::lock_guard<std::mutex> lock(writing->lock);
            // A save on the main thread wrote a newer report meanwhile: never write over it.
            if (writing->writes != seen) {
                save.superseded = true;
                return save;
            }
            if (stored.holds(path, save.encoded)) {
                save.unchanged = true;
                return save;
            }
            ++writing->writes;
            save.failure = writeStoredFile(path, save.encoded);
            return save;
        },
        [this, path, revision, seen, thumbsGoing = std::move(thumbsGoing)](BackgroundSave save) {
            saveRunning_ = false;
            dropThumbs(thumbsGoing);
            bool current = false;
            {
                const std::lock_guard<std::mutex> lock(reportWriting_->lock);
                current = reportWriting_->writes == seen + (save.unchanged ? 0 : 1);
            }
            if (!save.superseded && current) {
                if (save.failure) {
                    // Told once while saves keep failing for this reason, and tried again.
                    saveFailed(reportSaveFailure_, QStringLiteral("report"), path, *save.failure, true);
                } else if (!save.encoded.empty()) {
                    saveSucceeded(reportSaveFailure_);
                    storedReport_.note(path, std::move(save.encoded));
                    // The copies the stored report names are safe now, when it is the
                    // report as it is; those it dropped may go in any case.
                    if (revision == revision_) forgetCopies(true);
                    reportStoredWithout(save.notNamed);
                }
            }
            if (saveAgain_) saveInBackground();
        });
}

}  // namespace lumograph::app
