/*
 * Holds the application's observed state on the main thread and derives from it what pages need to
 * be drawn. A setter stores its value first and signals afterwards, so a slot reads the new state;
 * report, company and logo changes also move a revision number. Layout and report snapshot are
 * rebuilt lazily by comparing that number, while the thumbnail snapshot is dropped by a signal.
 * Thumbnails wait in a queue, are decoded on the pool a few at a time, and each finished one
 * starts the next. Drawing receives shared, constant snapshots, so later edits do not reach
 * content already handed out.
 */
#include "app_model.h"

#include <QStandardPaths>
#include <QTimeZone>

#include <cmath>
#include <unordered_set>

#include "lumograph/captions/caption_style.h"
#include "lumograph/image/decode_budget.h"
#include "lumograph/captions/captions.h"
#include "lumograph/layout/paginator.h"

namespace lumograph::app {

namespace {

constexpr int saveDelayMs = 400;
constexpr int saveRetryMs = 3000;
// The decoded thumbnails kept for drawing: a screenful of pages and sidebar rows, about
// 140 pictures of 400 x 300.
constexpr std::size_t decodedPictureBudget = 64 * 1024 * 1024;
// Thumbnails decoded at once for preparePictures(): each takes a few milliseconds.
constexpr std::size_t picturesInFlight = 4;

// Equality of an optional double: a value that is not a number equals nothing.
bool sameProgress(const std::optional<double>& a, const std::optional<double>& b) {
    // With an empty side, the two are equal when both are empty; this also guards the dereferences
    // below.
    if (!a || !b) return !a && !b;
    return *a == *b;  // NaN compares unequal to everything, itself included
}

}  // namespace

// Starts with a fresh report and wires the timers; nothing stored is read until load() is called.
AppModel::AppModel(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      report_(Report::make()),
      pictures_(std::make_shared<PictureCache>(decodedPictureBudget)) {
    root_ = options_.storageRoot.isEmpty() ? defaultStorageRoot() : options_.storageRoot;
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(saveDelayMs);
    // Qt's default coarse timer may be off by about 5%, some 20 ms of this delay.
    saveTimer_.setTimerType(Qt::PreciseTimer);
    connect(&saveTimer_, &QTimer::timeout, this, [this] { saveInBackground(); });
    saveRetry_.setSingleShot(true);
    saveRetry_.setInterval(saveRetryMs);
    // The timer fires once per start, so a further failure has to start it again. The report's
    // retry goes through the pool, the company's runs on this thread.
    connect(&saveRetry_, &QTimer::timeout, this, [this] {
        if (reportSaveFailure_) saveInBackground();
        if (companySaveFailure_) saveCompany();
    });
    // Every change of the thumbnails is told; the snapshot handed to drawing follows it.
    connect(this, &AppModel::thumbsChanged, this, [this] { thumbsSnapshot_.reset(); });
    // At least four threads even on a smaller machine: 2 cores give 4, 16 cores give 16. Four
    // pictures being decoded can therefore fill the smallest pool.
    pool_.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
}

AppModel::~AppModel() {
    // Workers post their results to this object; let them finish before it goes. Pictures
    // still waiting for their turn to be decoded whole are not decoded for nobody.
    pool_.clear();
    // Has to come before waitForDone(), which would otherwise sit waiting for workers that are
    // themselves waiting for a turn to decode.
    DecodeBudget::shared().turnAwayWaiting();
    pool_.waitForDone();
}

QString AppModel::defaultStorageRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Lumograph";
}

// ---- Fields ---------------------------------------------------------------------------------

// The revision moves before anyone is told of the change, so that a reader of `report`,
// `company` or `logo` never meets the layout cached for the old value.
void AppModel::bumpRevision() { ++revision_; }

// The whole report may differ, so no single edited photo can be named any more. An equal report
// still moves the revision and schedules a save, but reportChanged() is left out.
void AppModel::setReport(Report report) {
    editedPhoto_.reset();
    // Compared before the move below, after which the old value is gone.
    const bool changed = !(report == report_);
    report_ = std::move(report);
    bumpRevision();
    if (changed) Q_EMIT reportChanged();
    Q_EMIT revisionChanged();
    scheduleSave();
}

// The change works on the live report before the revision moves, so it should not call layout() or
// content(): they could still answer from what was cached for the old revision.
void AppModel::editReport(const std::function<void(Report&)>& change) {
    editedPhoto_.reset();
    change(report_);
    bumpRevision();
    Q_EMIT reportChanged();
    Q_EMIT revisionChanged();
    scheduleSave();
}

// The company is not among the LayoutInputs, so the moved revision costs layout() one comparison
// and the pages stay. Unlike the report, the profile is saved without a delay.
void AppModel::setCompany(CompanyProfile company) {
    const bool changed = !(company == company_);
    company_ = std::move(company);
    bumpRevision();
    if (changed) Q_EMIT companyChanged();
    Q_EMIT revisionChanged();
    saveCompany();
}

void AppModel::editCompany(const std::function<void(CompanyProfile&)>& change) {
    change(company_);
    bumpRevision();
    Q_EMIT companyChanged();
    Q_EMIT revisionChanged();
    saveCompany();
}

// The views get the new templates before the file is written, so after a false result they show
// templates that are not stored.
bool AppModel::setUserTemplates(std::vector<ReportTemplate> templates) {
    showTemplates(std::move(templates));
    return saveTemplates();
}

void AppModel::showTemplates(std::vector<ReportTemplate> templates) {
    const bool changed = !(templates == userTemplates_);
    userTemplates_ = std::move(templates);
    if (changed) Q_EMIT userTemplatesChanged();
}

void AppModel::setThumbs(Thumbs thumbs) {
    if (thumbs == thumbs_) return;
    thumbs_ = std::move(thumbs);
    // Qt runs slots in the order they were connected. The constructor's slot, which drops
    // thumbsSnapshot_, therefore comes before those of views, and a view that asks for content()
    // in its own slot gets the new thumbnails.
    Q_EMIT thumbsChanged();
}

void AppModel::dropThumbs(const std::vector<Uuid>& ids) {
    bool dropped = false;
    // erase() stands left of the ||, so it runs for every id; the other way round,
    // short-circuiting would stop erasing after the first hit. One signal then covers the whole
    // list.
    for (const Uuid& id : ids) dropped = thumbs_.erase(id) != 0 || dropped;
    if (dropped) Q_EMIT thumbsChanged();
}

ImageRef AppModel::thumb(const Uuid& photoID) const {
    auto found = thumbs_.find(photoID);
    return found == thumbs_.end() ? nullptr : found->second;
}

std::optional<PageImage> AppModel::thumbPicture(const Uuid& photoID) const { return pictures_->picture(thumb(photoID)); }

std::optional<PageImage> AppModel::thumbPictureNow(const Uuid& photoID) {
    const ImageRef image = thumb(photoID);
    if (!image) return std::nullopt;
    if (std::optional<PageImage> picture = pictures_->held(image)) return picture;
    // A picture that failed is not queued again, and one being decoded will announce itself
    // through picturesPrepared().
    if (!pictures_->failed(image) && preparing_.count(image.get()) == 0) {
        // Goes ahead of everything preparePictures() queued, as it is wanted now. The image may
        // also stand further back; prepareNext() passes over that entry if the picture is ready or
        // under way by then.
        toPrepare_.push_front(image);
        prepareNext();
    }
    return std::nullopt;
}

std::optional<PageImage> AppModel::readyPicture(const ImageRef& image) const { return pictures_->ready(image); }

bool AppModel::pictureFailed(const ImageRef& image) const { return pictures_->failed(image); }

void AppModel::preparePictures(const std::vector<ImageRef>& images) {
    // Drops what waits, including requests from thumbPictureNow(). Decodes already running are
    // left to finish and still count against the limit.
    toPrepare_.clear();
    for (const ImageRef& image : images) {
        // An image with its own page already has its pixels and needs no decoding.
        if (!image || image->page || preparing_.count(image.get()) != 0) continue;
        if (pictures_->ready(image) || pictures_->failed(image)) continue;
        toPrepare_.push_back(image);
    }
    prepareNext();
}

// One task a picture, a few at a time, so that each shows as soon as it is ready and a
// newer list is never stuck behind a long one asked for before.
void AppModel::prepareNext() {
    while (preparing_.size() < picturesInFlight && !toPrepare_.empty()) {
        ImageRef image = std::move(toPrepare_.front());
        toPrepare_.pop_front();
        // Checked again because the picture may have become ready, or started through another
        // entry, since it was queued.
        if (preparing_.count(image.get()) != 0 || pictures_->ready(image)) continue;
        // The raw pointer is a valid key while the task runs: the finishing call holds the
        // ImageRef, so the address cannot pass to another image before it is erased.
        preparing_.insert(image.get());
        // The work captures the shared cache and not the model, since it runs on a pool thread. If
        // it throws, runInBackground() delivers false, which counts as a failed picture.
        runInBackground<bool>([image, pictures = pictures_] { return pictures->picture(image).has_value(); },
                              [this, image](bool drawn) {
                                  // Erasing frees the place that prepareNext() fills below. The
                                  // signal follows a failure too, so that waiting views ask again
                                  // and find pictureFailed().
                                  preparing_.erase(image.get());
                                  if (!drawn) explainFailedPicture(image);
                                  Q_EMIT picturesPrepared();
                                  prepareNext();
                              });
    }
}

void AppModel::explainFailedPicture(const ImageRef& image) {
    // A picture that fails only now (its kept file and its copy both went bad while the
    // application ran) gets its reason too, so that no view waits for it.
    std::vector<Uuid> ids;
    // Several photos may share one thumbnail, so the whole map is searched. If the thumbnail was
    // replaced or dropped meanwhile, nothing matches and nothing is noted.
    for (const auto& [id, thumb] : thumbs_) {
        if (thumb == image && !unreadable_.contains(id)) ids.push_back(id);
    }
    if (!ids.empty()) noteUnreadable(ids);
}

// Touches neither the logo file nor the company profile. The revision moves even for the same
// image, but the layout does not depend on the logo and is kept.
void AppModel::setLogo(ImageRef logo) {
    const bool changed = logo != logo_;
    logo_ = std::move(logo);
    bumpRevision();
    if (changed) Q_EMIT logoChanged();
    Q_EMIT revisionChanged();
}

// The plain fields: store, and notify only on a change.
#define LUMOGRAPH_PLAIN_SETTER(Setter, Type, member, signal) \
    void AppModel::Setter(Type value) {                      \
        if (value == member) return;                         \
        member = std::move(value);                           \
        Q_EMIT signal();                                       \
    }

// Setting an equal value is silent: the same notice text set twice signals once, unless the notice
// was cleared in between.
LUMOGRAPH_PLAIN_SETTER(setSelection, PhotoIDs, selection_, selectionChanged)
LUMOGRAPH_PLAIN_SETTER(setFocusID, std::optional<Uuid>, focusID_, focusIDChanged)
LUMOGRAPH_PLAIN_SETTER(setMode, ViewMode, mode_, modeChanged)
LUMOGRAPH_PLAIN_SETTER(setCurrentSection, std::optional<Uuid>, currentSection_, currentSectionChanged)
LUMOGRAPH_PLAIN_SETTER(setPhotosPickerShown, bool, photosPickerShown_, photosPickerShownChanged)
LUMOGRAPH_PLAIN_SETTER(setPhotoItems, std::vector<PhotoItem>, photoItems_, photoItemsChanged)
LUMOGRAPH_PLAIN_SETTER(setExportShown, bool, exportShown_, exportShownChanged)
LUMOGRAPH_PLAIN_SETTER(setTemplatesShown, bool, templatesShown_, templatesShownChanged)
LUMOGRAPH_PLAIN_SETTER(setSectionsShown, bool, sectionsShown_, sectionsShownChanged)
LUMOGRAPH_PLAIN_SETTER(setNewReportConfirm, bool, newReportConfirm_, newReportConfirmChanged)
LUMOGRAPH_PLAIN_SETTER(setRemoveConfirm, std::optional<PhotoIDs>, removeConfirm_, removeConfirmChanged)
LUMOGRAPH_PLAIN_SETTER(setNotice, std::optional<QString>, notice_, noticeChanged)
LUMOGRAPH_PLAIN_SETTER(setLookupStatus, std::optional<QString>, lookupStatus_, lookupStatusChanged)

#undef LUMOGRAPH_PLAIN_SETTER

void AppModel::setError(std::optional<QString> error, std::optional<QString> title) {
    // Done before the comparison, so that clearing an already clear error with a title given is
    // seen as no change.
    if (!error) title.reset();
    if (error == error_ && title == errorTitle_) return;
    error_ = std::move(error);
    errorTitle_ = std::move(title);
    Q_EMIT errorChanged();
}

void AppModel::setExportedURL(std::optional<QString> path, bool withoutSomePhotos) {
    // The flag describes a file, so without a path it is dropped before comparing: no path with
    // true equals no path with false.
    withoutSomePhotos = withoutSomePhotos && path.has_value();
    if (path == exportedURL_ && withoutSomePhotos == exportedWithoutSomePhotos_) return;
    exportedURL_ = std::move(path);
    exportedWithoutSomePhotos_ = withoutSomePhotos;
    Q_EMIT exportedURLChanged();
}

void AppModel::setExportProgress(std::optional<double> progress) {
    // Progress that is not a number never equals the stored one, so it is stored and signalled
    // each time.
    if (sameProgress(progress, exportProgress_)) return;
    exportProgress_ = progress;
    Q_EMIT exportProgressChanged();
}

void AppModel::setExportFinishing(bool finishing) {
    if (finishing == exportFinishing_) return;
    exportFinishing_ = finishing;
    Q_EMIT exportFinishingChanged();
}

void AppModel::beginBackgroundLoad() {
    // A count and not a flag, because loads overlap: two begun give 2, and the first to end leaves
    // 1, still busy.
    ++importing_;
    Q_EMIT importingChanged();
}

void AppModel::endBackgroundLoad() {
    // A surplus call is ignored, so the count cannot go below zero and hide a later load.
    if (importing_ == 0) return;
    --importing_;
    Q_EMIT importingChanged();
}

// ---- Derived values -------------------------------------------------------------------------

AppModel::LayoutInputs AppModel::LayoutInputs::of(const Report& report) {
    // Whatever Paginator::layout() reads of a report has to be represented here, or a change of it
    // would leave the old pages standing. Photos keep their list order, so swapping two counts as
    // a change.
    LayoutInputs inputs{report.settings, report.sections, {}, report.pairs};
    inputs.photos.reserve(report.photos.size());
    for (const ReportPhoto& photo : report.photos) inputs.photos.emplace_back(photo.id, photo.sectionID);
    return inputs;
}

// Checks the revision first, then the inputs. A caption edit that moves the revision from 7 to 8
// finds equal inputs, so the layout of 7 is kept and marked 8, with layoutGeneration_ unchanged.
// The returned reference holds until the next new layout; contentOf() shares ownership instead.
const ReportLayout& AppModel::layout() const {
    if (!cachedLayout_ || cachedLayout_->first != revision_) {
        // Comparing the few values a layout is made of costs far less than laying out.
        LayoutInputs inputs = LayoutInputs::of(report_);
        if (!cachedLayout_ || !layoutInputs_ || !(inputs == *layoutInputs_)) {
            cachedLayout_.emplace(revision_, std::make_shared<const ReportLayout>(Paginator::layout(report_)));
            layoutInputs_ = std::move(inputs);
            ++layoutGeneration_;
        }
        // Without this, each call after such an edit would gather and compare the inputs again.
        cachedLayout_->first = revision_;
    }
    return *cachedLayout_->second;
}

std::optional<ReportPhoto> AppModel::focusedPhoto() const {
    if (!focusID_) return std::nullopt;
    const ReportPhoto* photo = report_.photo(*focusID_);
    // The focus may name a photo the report no longer holds.
    if (photo == nullptr) return std::nullopt;
    return *photo;
}

ReportContent AppModel::content() const {
    // The report is copied once per revision; repeated draws share that copy.
    if (!reportSnapshot_ || reportSnapshotRevision_ != revision_) {
        reportSnapshot_ = std::make_shared<const Report>(report_);
        reportSnapshotRevision_ = revision_;
    }
    return contentOf(reportSnapshot_);
}

ReportContent AppModel::contentOf(std::shared_ptr<const Report> report) const {
    // Called for its effect: it fills or refreshes cachedLayout_, which is dereferenced below.
    layout();
    if (!thumbsSnapshot_) thumbsSnapshot_ = std::make_shared<const Thumbs>(thumbs_);
    // The provider captures this shared snapshot and not the model, because drawing threads call
    // it, possibly after thumbs_ has changed.
    auto snapshot = thumbsSnapshot_;
    std::optional<PageImage> logo;
    if (logo_) logo = logo_->page;
    // Packed thumbnails are decoded on the drawing thread, when a page draws them.
    ImageProvider provider = [snapshot, pictures = pictures_](const Uuid& id) -> std::optional<PageImage> {
        auto found = snapshot->find(id);
        if (found == snapshot->end()) return std::nullopt;
        return pictures->picture(found->second);
    };
    return ReportContent::make(std::move(report), company_, cachedLayout_->second, std::nullopt, std::move(logo),
                               QTimeZone::systemTimeZoneId().toStdString(), std::move(provider));
}

// The pages must come from the current layout, since their index ranges are positions in its
// index. Settings, sections and pairs are passed on whole and just the photos are filtered;
// contentOf() still attaches the full layout.
ReportContent AppModel::content(const std::vector<const ReportPage*>& pages) const {
    const ReportLayout& laidOut = layout();
    Report part{report_.settings, report_.sections, {}, report_.pairs};
    std::unordered_set<Uuid> wanted;
    const auto want = [&](const ReportItem& item) {
        wanted.insert(item.first);
        if (item.second) wanted.insert(*item.second);
    };
    bool cover = false;
    for (const ReportPage* page : pages) {
        for (const Slot& slot : page->slots) want(slot.item);
        // Signed numbers let the range be clamped without wrapping. The upper end is exclusive:
        // with 10 rows, a range of 8 to 12 gives rows 8 and 9.
        const auto rows = static_cast<std::int64_t>(laidOut.index.size());
        for (std::int64_t row = std::max<std::int64_t>(0, page->indexRange.lower);
             row < std::min(rows, page->indexRange.upper); ++row) {
            want(laidOut.index[static_cast<std::size_t>(row)].item);
        }
        cover = cover || page->kind == ReportPage::Kind::cover;
    }
    if (cover) {
        // The cover's photo is named, so that the photos left out cannot change it.
        part.settings.coverPhoto = report_.coverPhotoID();
        if (part.settings.coverPhoto) wanted.insert(*part.settings.coverPhoto);
    }
    if (!wanted.empty()) {
        // Walking the report, not the set, keeps the photos in report order and passes over ids it
        // does not hold.
        for (const ReportPhoto& photo : report_.photos) {
            if (wanted.contains(photo.id)) part.photos.push_back(photo);
        }
    }
    return contentOf(std::make_shared<const Report>(std::move(part)));
}

QString AppModel::stamp(const ReportPhoto& photo) const {
    const ReportLayout& laidOut = layout();
    const PhotoPair* pair = report_.pairContaining(photo.id);
    // Both photos of a pair share one number, listed under the before photo: for a pair of A and
    // B, the stamp of B looks up A.
    const Uuid key = pair != nullptr ? pair->before : photo.id;
    std::optional<std::int64_t> number;
    if (auto found = laidOut.numbers.find(key); found != laidOut.numbers.end()) number = found->second;
    const ReportSection* section = report_.section(photo.sectionID);
    const std::string sectionName = section != nullptr ? section->name : std::string();
    const CaptionStyle style = CaptionStyle::fromSettings(report_.settings, "");
    return QString::fromStdString(Captions::stamp(photo, number, sectionName, style));
}

// Two selected photos are enough whatever the focus; any other selection size falls back to the
// focused photo.
bool AppModel::canPair() const {
    if (selection_.size() == 2) return true;
    if (!focusID_) return false;
    const ReportPhoto* focused = report_.photo(*focusID_);
    if (focused == nullptr || report_.pairContaining(*focusID_) != nullptr) return false;
    // Not the last in report order: a later photo in its section, or any photo in a later
    // section. Read in place, as this runs on every keystroke.
    bool seen = false;
    for (const ReportSection& section : report_.sections) {
        // Sections before the focused photo's own cannot hold a later photo. Going section by
        // section matters because the photo list may mix sections.
        if (!seen && section.id != focused->sectionID) continue;
        for (const ReportPhoto& photo : report_.photos) {
            if (photo.sectionID != section.id) continue;
            // Tested before the focused photo is marked, so it does not count as its own
            // successor. With photos 1 and 2 in the first section and 3 in the second, focus on 2
            // reaches 3 and gives true, while focus on 3 finds nothing after it.
            if (seen) return true;
            if (photo.id == *focusID_) seen = true;
        }
    }
    return false;
}

}  // namespace lumograph::app
