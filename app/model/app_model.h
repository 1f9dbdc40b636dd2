#pragma once

#include <QDateTime>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lumograph/base/finishing.h"
#include "lumograph/base/progress.h"
#include "lumograph/base/uuid.h"
#include "lumograph/layout/report_layout.h"
#include "lumograph/model/company_profile.h"
#include "lumograph/model/report.h"
#include "lumograph/model/report_template.h"
#include "lumograph/render/report_content.h"
#include "import_job.h"
#include "photo_item.h"
#include "picture_cache.h"
#include "processed_job.h"
#include "storage_journal.h"
#include "stored_document.h"
#include "stored_image.h"
#include "view_mode.h"

namespace lumograph::app {

class Desktop;
class Geocoder;
class PhotoPicker;
class AddressLookup;
class Sleeper;

using PhotoIDs = std::set<Uuid>;
using Thumbs = std::unordered_map<Uuid, ImageRef>;

// The one application model: the open report, the company profile, the user's templates,
// the pictures shown on screen, the state of every sheet, dialog and alert of the main
// window, the progress of background work and the messages for the user. Views read its
// fields and call its operations; nothing else holds application state or emits it.
//
// Fields: each observed field has a getter, a setter and a change signal. A setter that
// stores an equal value notifies no one. Four fields have an effect that runs on every
// assignment, equal or not: `report` (revision += 1, delayed save), `company` (revision
// += 1, company.json written), `userTemplates` (templates.json written) and `logo`
// (revision += 1). Changes made in place go through editReport() / editCompany(), which
// always notify and run the same effect.
//
// Storage: everything lives under one storage folder (by default the user's data folder
// + "/Lumograph"): company.json, templates.json, logo.png, Report/report.json, the
// photo copies in Report/Originals and their kept thumbnails in Report/Thumbnails, and
// journal.json, what was begun and not seen through. A stored name is joined to the
// folder only by copyFile() and logoFile(), which refuse anything but a plain file name.
//
// Threads: the model and all its fields belong to the main thread. Background work
// (thumbnails, import, export, the sample report, the report's saves that follow edits and
// removals) runs on the model's own thread pool on copied values; its results and progress
// reach the model only as calls posted to the main thread. Every worker catches everything,
// so its finishing call always arrives and `importing` always returns to 0.
//
// What the windows use of the model, and where it comes from: fields and derived values
// (app_model.cpp); storage, load and save, thumbnails (app_model_storage.cpp); editing, selection, arrangement,
// pairing, templates, logo, new and sample report (app_model_commands.cpp,
// app_model_sample.cpp); import and the picture picker (app_model_import.cpp); export,
// announcements and Settings (app_model_export.cpp); address lookup
// (app_model_lookup.cpp).
class AppModel : public QObject {
    Q_OBJECT

public:
    // What the model is made with. The services may be null in tests that do not use
    // them: a command that needs a missing one does nothing.
    struct Options {
        // The storage folder; empty: the user's data folder + "/Lumograph".
        QString storageRoot;
        // Whether the model reads and writes its files (false: a model in memory only).
        bool persist = true;
        std::shared_ptr<Desktop> desktop;
        std::shared_ptr<Geocoder> geocoder;
        // The pause between geocoder requests; null: a real timer.
        std::shared_ptr<Sleeper> lookupSleeper;
        std::shared_ptr<PhotoPicker> photoPicker;
        // For tests: called on the main thread once the report that drops removed photos is
        // stored, before their copies are deleted.
        std::function<void()> removalSaved;
        // For tests: called, on the thread that does it, after each photo copy and the
        // copies' folder are flushed to the disk.
        std::function<void(const std::filesystem::path&)> synced;
    };

    explicit AppModel(Options options, QObject* parent = nullptr);
    ~AppModel() override;

    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // The default storage folder: the user's data folder + "/Lumograph".
    static QString defaultStorageRoot();

    // ---- Observed fields --------------------------------------------------------------

    const Report& report() const { return report_; }
    void setReport(Report report);
    // Changes the report in place: always a report change (notifies, revision, save).
    void editReport(const std::function<void(Report&)>& change);

    const CompanyProfile& company() const { return company_; }
    void setCompany(CompanyProfile company);
    void editCompany(const std::function<void(CompanyProfile&)>& change);

    const std::vector<ReportTemplate>& userTemplates() const { return userTemplates_; }
    // Returns whether templates.json was written (always true without persistence).
    bool setUserTemplates(std::vector<ReportTemplate> templates);

    const Thumbs& thumbs() const { return thumbs_; }
    void setThumbs(Thumbs thumbs);
    // The thumbnail of one photo, or null.
    ImageRef thumb(const Uuid& photoID) const;

    // Thumbnails are mostly kept on disk and held by reference (or held packed); these give
    // the pixels to draw. The picture of a photo's thumbnail, read and decoded now when need
    // be (on any thread that draws it):
    std::optional<PageImage> thumbPicture(const Uuid& photoID) const;
    // The same for the main thread, which never waits for a turn to decode: decoded now only
    // from what the thumbnail holds or its kept file. One that must be made again from its
    // photo copy is made in the background, picturesPrepared() following, and none is
    // given now.
    std::optional<PageImage> thumbPictureNow(const Uuid& photoID);
    // The picture of a thumbnail when it is at hand without decoding, else none.
    std::optional<PageImage> readyPicture(const ImageRef& image) const;
    // Whether the thumbnail's picture could not be read or decoded (it is not tried again).
    bool pictureFailed(const ImageRef& image) const;
    // The thumbnails a view shows and will show next, most wanted first: they are decoded
    // in the background in that order, a few at a time, and picturesPrepared() follows each.
    // The list replaces the one asked for before: what has not started and is no longer
    // asked for is dropped.
    void preparePictures(const std::vector<ImageRef>& images);

    // Photos whose picture cannot be drawn (their thumbnail could not be made: the copy is
    // missing, holds no picture, or one too large to open), each with the reason as a
    // sentence for the user. Found when the thumbnails are loaded.
    const std::unordered_map<Uuid, QString>& unreadable() const { return unreadable_; }
    std::optional<QString> unreadableReason(const Uuid& photoID) const;

    const ImageRef& logo() const { return logo_; }
    void setLogo(ImageRef logo);

    std::int64_t revision() const { return revision_; }

    const PhotoIDs& selection() const { return selection_; }
    void setSelection(PhotoIDs selection);

    const std::optional<Uuid>& focusID() const { return focusID_; }
    void setFocusID(std::optional<Uuid> id);

    ViewMode mode() const { return mode_; }
    void setMode(ViewMode mode);

    const std::optional<Uuid>& currentSection() const { return currentSection_; }
    void setCurrentSection(std::optional<Uuid> id);

    bool photosPickerShown() const { return photosPickerShown_; }
    void setPhotosPickerShown(bool shown);

    const std::vector<PhotoItem>& photoItems() const { return photoItems_; }
    void setPhotoItems(std::vector<PhotoItem> items);

    bool exportShown() const { return exportShown_; }
    void setExportShown(bool shown);

    bool templatesShown() const { return templatesShown_; }
    void setTemplatesShown(bool shown);

    bool sectionsShown() const { return sectionsShown_; }
    void setSectionsShown(bool shown);

    bool newReportConfirm() const { return newReportConfirm_; }
    void setNewReportConfirm(bool shown);

    const std::optional<PhotoIDs>& removeConfirm() const { return removeConfirm_; }
    void setRemoveConfirm(std::optional<PhotoIDs> ids);

    // A failure the user must see, in an alert titled "Something went wrong"; with a
    // title, in an alert of that title instead: what was done despite what the text tells
    // ("The PDF was saved"). Clearing the error clears its title.
    const std::optional<QString>& error() const { return error_; }
    const std::optional<QString>& errorTitle() const { return errorTitle_; }
    void setError(std::optional<QString> error, std::optional<QString> title = std::nullopt);

    const std::optional<QString>& notice() const { return notice_; }
    void setNotice(std::optional<QString> notice);

    std::int64_t settingsRequest() const { return settingsRequest_; }

    std::int64_t importing() const { return importing_; }

    // The running export's share done; none when none runs. When an export ends it goes
    // back to none after the export's outcome (`exportedURL`, `error`, the announcement) is
    // set.
    const std::optional<double>& exportProgress() const { return exportProgress_; }
    void setExportProgress(std::optional<double> progress);

    // Whether the running export has written everything and is finishing its file
    // (completing it and flushing it to the disk); false when none runs.
    bool exportFinishing() const { return exportFinishing_; }
    void setExportFinishing(bool finishing);

    const std::optional<QString>& exportedURL() const { return exportedURL_; }
    void setExportedURL(std::optional<QString> path, bool withoutSomePhotos = false);
    // Whether the file at `exportedURL` is a PDF that left some photos out (they show as
    // empty frames). Set with `exportedURL`.
    bool exportedWithoutSomePhotos() const { return exportedWithoutSomePhotos_; }

    const std::optional<QString>& lookupStatus() const { return lookupStatus_; }
    void setLookupStatus(std::optional<QString> status);

    // ---- Derived values ---------------------------------------------------------------

    // The page layout of the current report. Laid out again only when what it is made of
    // changed (the settings, the sections, the photos' order and sections, the pairs): a
    // caption, a note or a turn keeps it.
    const ReportLayout& layout() const;
    // Counts the times the report was laid out again: equal counts, equal layouts.
    std::int64_t layoutGeneration() const {
        layout();
        return layoutGeneration_;
    }
    // The one photo the last change of the report touched, when it touched one photo only
    // (a caption, a note, an address, a date-and-place line); none when it may have touched
    // anything.
    const std::optional<Uuid>& editedPhoto() const { return editedPhoto_; }
    // The photo named by `focusID`, or none.
    std::optional<ReportPhoto> focusedPhoto() const;
    // Everything on-screen page drawing needs, with the thumbnails as they are now.
    ReportContent content() const;
    // The same for drawing only these pages of the current layout: its report holds just
    // their photos (those of the index rows they list, and the cover's), so that it costs
    // what the pages hold, not the whole report.
    ReportContent content(const std::vector<const ReportPage*>& pages) const;
    // The photo's date-and-place line as it prints.
    QString stamp(const ReportPhoto& photo) const;
    // Exactly two photos selected, or a focused photo in no pair that is not the last.
    bool canPair() const;

    // ---- Storage ----------------------------------------------------------------------

    // The storage folder; makes sure Report/Originals exists under it.
    QString directory() const;
    QString reportFolder() const;
    QString originalsFolder() const;
    // Report/Thumbnails: the kept thumbnails of the copies.
    QString thumbnailsFolder() const;
    // The stored copy of a photo, or none when its `file` is not a plain file name.
    std::optional<std::filesystem::path> copyFile(const ReportPhoto& photo) const;
    // The stored copy of every photo of the report that has one.
    std::unordered_map<Uuid, std::filesystem::path> originalFiles() const;
    // The logo file named by the company profile, or none.
    std::optional<std::filesystem::path> logoFile() const;
    // Deletes one stored photo copy (a plain file only); failures are ignored.
    void deleteCopy(const ReportPhoto& photo);

    // Takes the storage folder's lock file so that a second running copy cannot overwrite
    // this one's report. False when another running process holds it, or when the lock
    // file cannot be written (then `lockFailure` says why).
    //
    // With `staleBefore` (the moment a launch began, once it has waited for the lock file
    // to be written), a lock file left over is removed first: one that no process holds
    // (a holder keeps an flock on it), whatever process of this computer it names, and
    // that was not changed between that moment and now (a time to come counts as long
    // ago). Without it such a file is taken as being written now. Anything but a regular
    // file at the lock file's name, or at a name QLockFile reads beside it, fails at once
    // (`lockInTheWay`), and is never opened.
    bool lockStorage(std::optional<std::chrono::system_clock::time_point> staleBefore = std::nullopt);
    // The storage folder's lock file.
    QString lockFile() const;
    // What the last lockStorage() found in the lock file's place, or beside it, when that
    // is not a regular file ("a folder", "a link", "a named pipe"...): no launch takes the
    // lock until it is removed. None otherwise.
    const std::optional<QString>& lockInTheWay() const { return lockInTheWay_; }
    // Where that is: the lock file, or the lock QLockFile takes to remove it
    // (`<lock file>.rmlock`, and that one's own). Empty when lockInTheWay() is none.
    const QString& lockInTheWayFile() const { return lockInTheWayFile_; }
    // Why the last lockStorage() failed when no running copy holds the lock: the system's
    // reason the storage folder cannot be written. None otherwise.
    const std::optional<QString>& lockFailure() const { return lockFailure_; }
    // Whether the last lockStorage() failed because a process of another computer holds
    // the lock (the storage folder is shared), which nobody here can reach.
    bool lockHeldElsewhere() const { return lockHeldElsewhere_; }
    // Whether the last lockStorage() failed in a way that may settle within moments: a
    // running process of this computer holds the lock (a copy starting up listens soon), or
    // the lock file is being written or removed this moment (its holder cannot be read).
    // False when it succeeded, when a process of another computer holds the lock, and when
    // the lock file cannot be written.
    bool lockMaySettle() const { return lockMaySettle_; }

    // Restarts the 0.4 s timer of the delayed report save, which encodes and writes the
    // report on the pool (one such save at a time; a save on the main thread waits for the
    // one under way and is never written over by it).
    void scheduleSave();
    // Whether a delayed save waits or a save runs on the pool (a removal's among them: its
    // copies are deleted when it ends, once the report that drops them is stored).
    bool savePending() const { return saveTimer_.isActive() || saveQueued_ || saveRunning_; }
    // Stores the report now. False (and `error` set) when report.json could not be
    // written. A report equal to the one stored is not written again.
    bool saveReport();
    // Stores the company profile now, unless company.json holds it already; a failure sets
    // `error`, unless the last one already told the same.
    //
    // The saves that follow edits (the delayed report save, the company save) tell a
    // failure once: while they keep failing for the same reason no new `error` is set,
    // until a save succeeds or saveReport() is asked for. A failed save is tried again
    // every few seconds until it succeeds, so that what was typed is stored once the disk
    // has room. A failure's sentence names the file that could not be written.
    void saveCompany();
    // While saves of the report or the company profile fail (and are tried again): the
    // system's description of the failure, the report's first; none once they succeed.
    const std::optional<QString>& saveFailure() const { return saveFailure_; }
    // Whether `error` tells a save failure that a later save of the same file has put
    // right since: an alert of it not yet shown would say what is no longer true.
    bool errorOutdated() const { return error_ && error_ == outdatedError_; }
    // Stores the templates now, unless templates.json holds them already; returns whether
    // they are stored.
    bool saveTemplates();

    // Reads everything stored, in order: company, logo, templates, report; tidies what a
    // crash left (only what the journal lists); focuses the first photo and starts the
    // thumbnails. Nothing read is written back unless it changed.
    void load();
    // Puts the photos' thumbnails into `thumbs` in the background: the kept ones all at once,
    // by reference; then the 400-pixel thumbnails of the others made from their copies (and
    // kept), 16 at a time.
    void loadThumbnails(const std::vector<ReportPhoto>& photos);
    // Puts each thumbnail into `thumbs`, in list order.
    void applyThumbs(const std::vector<std::pair<Uuid, ImageRef>>& thumbs);
    // Finds, in the background, why these photos' pictures could not be made, and notes
    // them in `unreadable`.
    void noteUnreadable(const std::vector<Uuid>& photoIDs);
    // Notes why the photos showing this thumbnail cannot be drawn, once its picture failed.
    void explainFailedPicture(const ImageRef& image);

    // ---- Photo and selection commands ---------------------------------------------------

    void select(const PhotoIDs& ids);
    void focus(const Uuid& id);
    void moveFocus(int step);
    void moveFocusedPhoto(int step);
    void movePhotos(const Uuid& sectionID, const std::set<int>& fromOffsets, int toOffset);
    void moveSelection(const Uuid& sectionID);
    void rotate(int step);
    void setCaption(const Uuid& photoID, const std::string& caption);
    void setNote(const Uuid& photoID, const std::string& note);
    void setAddress(const Uuid& photoID, std::optional<std::string> address);
    void update(const Uuid& photoID, const std::function<void(ReportPhoto&)>& change);
    void setStampOverride(const std::string& text, const Uuid& photoID);
    void clearStampOverride(const Uuid& photoID);
    // Asks to remove the photos (sets `removeConfirm`).
    void confirmRemove(PhotoIDs ids);
    // Takes the photos out of the report at once. Their copies are listed in the journal,
    // the report that no longer names them is stored on the pool, and they are deleted on
    // the main thread once it is on disk; while it is not (a save under way, or failing and
    // tried again), they stay. Any save of the report that drops them, a save on the main
    // thread (a quit) among them, lets them go.
    void removePhotos(const PhotoIDs& ids);

    // ---- Arrangement, pairing, templates, company ------------------------------------

    Uuid addSection(const QString& name);
    void renameSection(const Uuid& sectionID, const QString& name);
    void moveSections(const std::set<int>& fromOffsets, int toOffset);
    void deleteSection(const Uuid& sectionID);
    void pairSelection();
    void pairInOrder(std::optional<Uuid> sectionID);
    void pairByName();
    void swapFocusedPair();
    void unpairFocused();
    void applyTemplate(const ReportTemplate& reportTemplate);
    // Returns whether the templates file was written; "Template saved" is announced only then.
    bool saveTemplate(const QString& name);
    void deleteTemplate(const Uuid& templateID);
    void chooseLogo();
    // Stores the picture in `file` as the logo (used by chooseLogo()). The picture is read
    // on the pool (a picture decoded whole may wait there for its turn); `logo` and the
    // company's logo file change, or the error is set, when it has been read. A newer
    // choice, or removeLogo(), drops one still being read.
    void useLogo(const QString& file);
    void removeLogo();

    // ---- New report and sample report ---------------------------------------------------

    void newReport();
    // Generates the sample report in the background and installs it (`now`: at once, on
    // this thread).
    void loadSample(bool now = false);

    // ---- Import -----------------------------------------------------------------------

    void choosePhotos();
    void importURLs(const QStringList& paths);
    void importData(std::vector<QByteArray> data);
    void importPhotoItems(std::vector<PhotoItem> items);

    // Import (app_model_import.cpp): the job and result types, the start of an import of
    // ready jobs, and the picker.
    using ImportJob = app::ImportJob;
    using Processed = app::ProcessedJob;
    void runImport(std::vector<ImportJob> jobs);
    PhotoPicker* photoPicker() const { return options_.photoPicker.get(); }

    // ---- Export -----------------------------------------------------------------------

    void requestExport();
    void exportPDF();
    void exportOriginals();
    // The suggested file name of an export, without extension.
    QString exportBaseName() const;
    // Whether a PDF or ZIP export is running; photo copies deleted meanwhile wait for it.
    bool exporting() const { return runningExports_ > 0; }
    // Stops every running export: each ends within moments (one finishing its file, once
    // the file is flushed), removes its partial file and leaves a file that was at its
    // destination as it was. Nothing is announced, no error is set and `exportedURL` stays
    // none; `exportProgress` goes back to none when the last one has ended. An export whose
    // file was already moved into place when the stop came ends as saved, and says so.
    // Exports started afterwards run as usual.
    void cancelExport();
    void revealExported();
    void announce(const QString& message);
    void openSettings(const QString& tab);

    // ---- Address lookup ---------------------------------------------------------------

    void lookUpAddresses();

    // The services the model was made with (null when not given).
    Desktop* desktop() const { return options_.desktop.get(); }

    // Runs `work` on the model's thread pool, then `done` with its result on the main
    // thread (dropped when the model is gone). `work` must not touch the model.
    template <class Result>
    void runInBackground(std::function<Result()> work, std::function<void(Result)> done);

    // Runs `count` pieces of work in consecutive slices of `sliceSize`, at most `inFlight`
    // at once, on the model's pool; each slice's results (in the order they finished) go to
    // `applySlice` on the main thread before the next slice starts; `finished` follows the
    // last slice (at once for no work). No pool task ever waits on another.
    template <class Result>
    void runSliced(std::size_t count, std::size_t sliceSize, std::size_t inFlight,
                   std::function<Result(std::size_t index)> work,
                   std::function<void(std::vector<Result>)> applySlice, std::function<void()> finished);

    void beginBackgroundLoad();
    void endBackgroundLoad();

Q_SIGNALS:
    void reportChanged();
    void companyChanged();
    void userTemplatesChanged();
    void thumbsChanged();
    void logoChanged();
    void revisionChanged();
    void selectionChanged();
    void focusIDChanged();
    void modeChanged();
    void currentSectionChanged();
    void photosPickerShownChanged();
    void photoItemsChanged();
    void exportShownChanged();
    void templatesShownChanged();
    void sectionsShownChanged();
    void newReportConfirmChanged();
    void removeConfirmChanged();
    void errorChanged();
    void noticeChanged();
    void settingsRequestChanged();
    void importingChanged();
    void exportProgressChanged();
    void exportFinishingChanged();
    void exportedURLChanged();
    void lookupStatusChanged();
    void saveFailureChanged();
    void unreadableChanged();
    // Pictures asked for with preparePictures() are at hand.
    void picturesPrepared();

private:
    void bumpRevision();
    // The content of drawing with this report (the current one, or a part of it).
    ReportContent contentOf(std::shared_ptr<const Report> report) const;
    QString storagePath(const QString& name) const;
    std::optional<std::string> readStoredFile(const QString& path, const QString& what, QStringList& unreadable);
    void postToMain(std::function<void()> job);
    // Stops the logo being read, if any, and drops its result; the token of the next one.
    std::uint64_t dropLogoBeingRead();
    // Writes report.json, changed or not; the failure's description, or none.
    std::optional<QString> writeReport();
    std::optional<QString> writeTemplates();
    // Shows these templates as the user's, telling the views when they changed.
    void showTemplates(std::vector<ReportTemplate> templates);

    // The journal (storage_journal.h). At launch: reads it and removes what it lists that
    // a crash left: the partial files of exports, and the copies that `report` (the stored
    // report, read whole; null otherwise) does not name. Then keeps what is left to do.
    // What stands at journal.json and is not a regular file is set aside, and the message
    // added to `messages`.
    void tidyAfterCrash(const Report* report, QStringList& messages);
    // Writes the journal when it differs from what its file holds; the failure's
    // description, or none when the file holds it now.
    std::optional<QString> storeJournal();
    // Picks `count` new copy identifiers and lists them before any copy is written. None
    // when the journal could not be written (then nothing may be copied); the reason in
    // `failure`.
    std::optional<std::vector<Uuid>> recordNewCopies(std::size_t count, QString& failure);
    // Drops the listed copies the report names when `reportStored` (report.json holds the
    // open report), and those of `ids` that no longer exist and are not in the report.
    void forgetCopies(bool reportStored, const std::vector<Uuid>& ids = {});
    // Before an export to `destination` (`what`: "PDF", "ZIP"): refuses one inside the
    // storage folder, and lists the partial file the export is to make, by its full name.
    // That name, or none (and `error` set) when the export may not start.
    std::optional<std::filesystem::path> beginExport(const QString& destination, const QString& what);
    // Lists the partial file an export is about to make, and drops it once the export ended.
    void recordPartial(const std::filesystem::path& partial);
    void forgetPartial(const std::filesystem::path& partial);
    // Drops these copies as dropCopies() does and stores the report now, on this thread: the
    // copies go once it is stored.
    void storeReportWithout(std::vector<std::filesystem::path> copies);
    // Copies that the report no longer names (those a photo of it outside `leaving` still
    // names are left alone): listed in the journal now, and deleted once a stored report no
    // longer names them either (reportStoredWithout()).
    void dropCopies(std::vector<std::filesystem::path> copies, const PhotoIDs& leaving = {});
    // A report that names none of `copies` is on disk: those of them still dropped are
    // deleted (deleteCopies()).
    void reportStoredWithout(const std::vector<std::filesystem::path>& copies);
    // The copies that no photo of `photos` outside `leaving` names. Touches no disk and no
    // member: any thread.
    static std::vector<std::filesystem::path> notNamedBy(std::vector<std::filesystem::path> copies,
                                                         const std::vector<ReportPhoto>& photos,
                                                         const PhotoIDs& leaving = {});
    // Lists these copies (those with a copy's name) in the journal.
    void listCopies(const std::vector<std::filesystem::path>& files);
    // Stores the journal when copies wait for a report that no longer names them: that
    // report is stored only once the journal lists them, so that a crash right after its
    // save leaves them for the next launch to remove. The journal's problem, if any.
    std::optional<QString> listDroppedCopies();
    // Deletes stored copies that no stored report names now, or when the last running
    // export ends, listed in the journal until they are gone.
    void deleteCopies(const std::vector<std::filesystem::path>& files);
    // Removes copies and their kept thumbnails, and drops those gone from the journal.
    void removeCopies(const std::vector<std::filesystem::path>& files);
    // Removes one copy and its kept thumbnail.
    void removeCopy(const std::filesystem::path& file) const;
    // Removes the kept thumbnails whose copy no longer exists.
    void sweepKeptThumbnails();
    void exportEnded();
    Progress exportProgressPoster();
    Finishing exportFinishingPoster();
    // The stored copies of these photos (those with a plain file name).
    std::vector<std::filesystem::path> copiesOf(const std::vector<ReportPhoto>& photos) const;
    // A photo's stored copy in `folder`, or none when its `file` is not a plain file name.
    // Touches no disk, so a caller can look the folder up once for many photos.
    static std::optional<std::filesystem::path> copyIn(const std::filesystem::path& folder, const ReportPhoto& photo);

    Options options_;
    QString root_;

    Report report_;
    CompanyProfile company_;
    std::vector<ReportTemplate> userTemplates_;
    Thumbs thumbs_;
    // The decoded pictures of what is drawn; shared with the contents handed to drawing threads.
    std::shared_ptr<PictureCache> pictures_;
    // Thumbnails being decoded for preparePictures(), and those waiting, in order.
    std::set<const StoredImage*> preparing_;
    std::deque<ImageRef> toPrepare_;
    void prepareNext();
    std::unordered_map<Uuid, QString> unreadable_;
    // Photos whose reason is being found now.
    std::unordered_set<Uuid> explaining_;
    ImageRef logo_;
    std::int64_t revision_ = 0;
    PhotoIDs selection_;
    std::optional<Uuid> focusID_;
    ViewMode mode_ = ViewMode::photo;
    std::optional<Uuid> currentSection_;
    bool photosPickerShown_ = false;
    std::vector<PhotoItem> photoItems_;
    bool exportShown_ = false;
    bool templatesShown_ = false;
    bool sectionsShown_ = false;
    bool newReportConfirm_ = false;
    std::optional<PhotoIDs> removeConfirm_;
    std::optional<QString> error_;
    std::optional<QString> errorTitle_;
    std::optional<QString> notice_;
    std::int64_t settingsRequest_ = 0;
    std::int64_t importing_ = 0;
    std::optional<double> exportProgress_;
    bool exportFinishing_ = false;
    std::optional<QString> exportedURL_;
    bool exportedWithoutSomePhotos_ = false;
    std::optional<QString> lookupStatus_;

    // What each stored document's file is known to hold: a save of what it holds writes
    // nothing.
    StoredDocument storedReport_;
    StoredDocument storedCompany_;
    StoredDocument storedTemplates_;
    // The journal as the model keeps it, and as its file holds it (none when unknown).
    StorageJournal journal_;
    std::optional<StorageJournal> journalStored_;

    // What the layout is made of; equal inputs, equal layouts.
    struct LayoutInputs {
        ReportSettings settings;
        std::vector<ReportSection> sections;
        std::vector<std::pair<Uuid, Uuid>> photos;  // id and section, in list order
        std::vector<PhotoPair> pairs;
        static LayoutInputs of(const Report& report);
        friend bool operator==(const LayoutInputs&, const LayoutInputs&) = default;
    };
    mutable std::optional<std::pair<std::int64_t, std::shared_ptr<const ReportLayout>>> cachedLayout_;
    // What content() last handed out, kept while unchanged: the report of one revision and
    // the thumbnails (dropped when they change).
    mutable std::shared_ptr<const Report> reportSnapshot_;
    mutable std::int64_t reportSnapshotRevision_ = -1;
    mutable std::shared_ptr<const Thumbs> thumbsSnapshot_;
    mutable std::optional<LayoutInputs> layoutInputs_;
    mutable std::int64_t layoutGeneration_ = 0;
    std::optional<Uuid> editedPhoto_;
    QTimer saveTimer_;
    // A removal's save waits for the next turn of the event loop, not for the delay.
    bool saveQueued_ = false;
    QTimer saveRetry_;
    // A failed save of one file: the sentence told and the system's reason.
    struct FailingSave {
        QString message;
        QString reason;
        friend bool operator==(const FailingSave&, const FailingSave&) = default;
    };
    // The failure a save last told, while saves of that file keep failing.
    std::optional<FailingSave> reportSaveFailure_;
    std::optional<FailingSave> companySaveFailure_;
    std::optional<QString> saveFailure_;
    // The sentence of a save failure put right since it was told.
    std::optional<QString> outdatedError_;
    // Stores the report now; a failure tells its sentence, or with `followingEdit`
    // only when it differs from the one last told.
    bool storeReport(bool followingEdit);
    // `what` ("report", "company profile") could not be written to `path` for `reason`.
    void saveFailed(std::optional<FailingSave>& failing, const QString& what, const QString& path,
                    const QString& reason, bool followingEdit);
    void saveSucceeded(std::optional<FailingSave>& failing);
    void showSaveFailure();
    // The save on the pool (app_model_save.cpp), of the delayed save, its retries and a
    // removal: whether one runs, and whether the report changed again meanwhile.
    void saveInBackground();
    bool saveRunning_ = false;
    bool saveAgain_ = false;
    // Writes of report.json, from any thread, one at a time and counted.
    struct ReportWriting {
        std::mutex lock;
        std::int64_t writes = 0;
    };
    std::shared_ptr<ReportWriting> reportWriting_ = std::make_shared<ReportWriting>();
    std::unique_ptr<QLockFile> lock_;
    std::optional<QString> lockFailure_;
    std::optional<QString> lockInTheWay_;
    QString lockInTheWayFile_;
    bool lockMaySettle_ = false;
    bool lockHeldElsewhere_ = false;
    QThreadPool pool_;

    // Export: how many run, and the copies whose deletion waits for them. The running
    // exports watch exportStop_; cancelExport() stops them and sets a new one.
    int runningExports_ = 0;
    std::stop_source exportStop_;
    std::vector<std::filesystem::path> pendingDeletions_;
    // Copies the report no longer names, listed in the journal, that wait for a stored
    // report that does not name them either before they are deleted.
    std::set<std::filesystem::path> droppedCopies_;
    // Removed photos whose thumbnails leave `thumbs` when the save that follows the removal
    // ends, in a turn of the event loop of their own: every view that follows the
    // thumbnails works again when they change, which costs a large report about as much as
    // the removal itself.
    std::vector<Uuid> droppedThumbs_;
    void dropThumbs(const std::vector<Uuid>& ids);

    // The logo being read: its result is taken only while logoToken_ is still its own;
    // logoStop_ stops it when it is no longer wanted.
    std::uint64_t logoToken_ = 0;
    std::stop_source logoStop_;

    // Address lookup (app_model_lookup.cpp).
    std::shared_ptr<AddressLookup> lookup_;
    bool lookupRequestedAgain_ = false;
    // -- Address lookup helpers (app_model_lookup.cpp) --
    // The model's lookup, made on first use and kept for the life of the model.
    AddressLookup& addressLookup();
    // Runs one lookup over the photos and shows its outcome in `lookupStatus`.
    void runAddressLookup(const std::vector<ReportPhoto>& photos);
    // Writes the address into every photo of the current report at that position.
    void applyAddress(const std::string& key, const std::string& address);
    // -- end of address lookup helpers --

    // Import (app_model_import.cpp): the copies of ordered jobs, one slice of results into
    // the report, and the end.
    void copyInSlices(std::vector<ImportJob> ordered, const std::filesystem::path& folder);
    // Flushes a new copy and then its folder to the disk, telling `synced` of each; on
    // failure removes the copy (and its kept thumbnail) and returns the reason.
    static std::optional<QString> makeDurable(const std::filesystem::path& copy,
                                              const std::function<void(const std::filesystem::path&)>& synced);
    // Ends an import whose copies could not even be listed in the journal.
    void refuseImport(std::size_t jobs, const QString& reason);
    void add(const std::vector<Processed>& results);
    // What an import could not add: photos whose copy could not be written (with the
    // first reason), and files that could not be read as photos.
    struct ImportFailures {
        std::int64_t notWritten = 0;
        std::optional<QString> writeError;
        std::int64_t unreadable = 0;
    };
    void finishImport(const ImportFailures& failures);

    // Sample report: the report that was open when the sample was asked for.
    std::optional<Report> sampleBase_;
};

// ---- Template members -------------------------------------------------------------------

template <class Result>
void AppModel::runInBackground(std::function<Result()> work, std::function<void(Result)> done) {
    pool_.start([this, work = std::move(work), done = std::move(done)] {
        auto result = std::make_shared<std::optional<Result>>();
        try {
            result->emplace(work());
        } catch (...) {
        }
        postToMain([result, done] { done(*result ? std::move(**result) : Result{}); });
    });
}

template <class Result>
void AppModel::runSliced(std::size_t count, std::size_t sliceSize, std::size_t inFlight,
                         std::function<Result(std::size_t)> work,
                         std::function<void(std::vector<Result>)> applySlice, std::function<void()> finished) {
    // The state of one run, touched on the main thread only; workers see their index.
    struct Run {
        std::size_t count = 0, sliceSize = 1, inFlight = 1;
        std::function<Result(std::size_t)> work;
        std::function<void(std::vector<Result>)> applySlice;
        std::function<void()> finished;
        std::size_t sliceStart = 0, sliceEnd = 0, next = 0, running = 0;
        std::vector<Result> results;
        std::function<void(const std::shared_ptr<Run>&)> step;
    };
    auto run = std::make_shared<Run>();
    run->count = count;
    run->sliceSize = sliceSize == 0 ? 1 : sliceSize;
    run->inFlight = inFlight == 0 ? 1 : inFlight;
    run->work = std::move(work);
    run->applySlice = std::move(applySlice);
    run->finished = std::move(finished);
    // Runs on the main thread at the start and after each finished piece. The run is kept
    // alive by the pieces in flight and by this call, never by itself.
    run->step = [this](const std::shared_ptr<Run>& self) {
        while (self->next < self->sliceEnd && self->running < self->inFlight) {
            const std::size_t index = self->next++;
            ++self->running;
            pool_.start([this, self, index] {
                auto result = std::make_shared<std::optional<Result>>();
                try {
                    result->emplace(self->work(index));
                } catch (...) {
                }
                postToMain([self, result] {
                    --self->running;
                    if (*result) self->results.push_back(std::move(**result));
                    self->step(self);
                });
            });
        }
        if (self->running > 0 || self->next < self->sliceEnd) return;
        if (self->sliceEnd > self->sliceStart) {
            std::vector<Result> results = std::move(self->results);
            self->results.clear();
            self->applySlice(std::move(results));
        }
        if (self->sliceEnd >= self->count) {
            if (self->finished) self->finished();
            return;
        }
        self->sliceStart = self->sliceEnd;
        self->sliceEnd = std::min(self->count, self->sliceStart + self->sliceSize);
        self->step(self);
    };
    run->step(run);
}

}  // namespace lumograph::app
