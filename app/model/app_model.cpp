#include "app_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>

#include <cmath>

#include "lumograph/captions/caption_style.h"
#include "lumograph/captions/captions.h"
#include "lumograph/image/photo_images.h"
#include "lumograph/json/json_codec.h"
#include "lumograph/layout/paginator.h"
#include "stored_name.h"

namespace lumograph::app {

namespace {

constexpr int saveDelayMs = 400;
constexpr std::size_t thumbnailSlice = 16;
constexpr std::size_t thumbnailsInFlight = 4;

// Equality of an optional double: a value that is not a number equals nothing.
bool sameProgress(const std::optional<double>& a, const std::optional<double>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;  // NaN compares unequal to everything, itself included
}

std::filesystem::path toPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

}  // namespace

AppModel::AppModel(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), report_(Report::make()) {
    root_ = options_.storageRoot.isEmpty() ? defaultStorageRoot() : options_.storageRoot;
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(saveDelayMs);
    saveTimer_.setTimerType(Qt::PreciseTimer);
    connect(&saveTimer_, &QTimer::timeout, this, [this] { saveReport(); });
    pool_.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
}

AppModel::~AppModel() {
    // Workers post their results to this object; let them finish before it goes.
    pool_.clear();
    pool_.waitForDone();
}

QString AppModel::defaultStorageRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Lumograph";
}

// ---- Fields ---------------------------------------------------------------------------------

// The revision moves before anyone is told of the change, so that a reader of `report`,
// `company` or `logo` never meets the layout cached for the old value.
void AppModel::bumpRevision() { ++revision_; }

void AppModel::setReport(Report report) {
    const bool changed = !(report == report_);
    report_ = std::move(report);
    bumpRevision();
    if (changed) Q_EMIT reportChanged();
    Q_EMIT revisionChanged();
    scheduleSave();
}

void AppModel::editReport(const std::function<void(Report&)>& change) {
    change(report_);
    bumpRevision();
    Q_EMIT reportChanged();
    Q_EMIT revisionChanged();
    scheduleSave();
}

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

bool AppModel::setUserTemplates(std::vector<ReportTemplate> templates) {
    const bool changed = !(templates == userTemplates_);
    userTemplates_ = std::move(templates);
    if (changed) Q_EMIT userTemplatesChanged();
    return saveTemplates();
}

void AppModel::setThumbs(Thumbs thumbs) {
    if (thumbs == thumbs_) return;
    thumbs_ = std::move(thumbs);
    Q_EMIT thumbsChanged();
}

ImageRef AppModel::thumb(const Uuid& photoID) const {
    auto found = thumbs_.find(photoID);
    return found == thumbs_.end() ? nullptr : found->second;
}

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
LUMOGRAPH_PLAIN_SETTER(setError, std::optional<QString>, error_, errorChanged)
LUMOGRAPH_PLAIN_SETTER(setNotice, std::optional<QString>, notice_, noticeChanged)
LUMOGRAPH_PLAIN_SETTER(setExportedURL, std::optional<QString>, exportedURL_, exportedURLChanged)
LUMOGRAPH_PLAIN_SETTER(setLookupStatus, std::optional<QString>, lookupStatus_, lookupStatusChanged)

#undef LUMOGRAPH_PLAIN_SETTER

void AppModel::setExportProgress(std::optional<double> progress) {
    if (sameProgress(progress, exportProgress_)) return;
    exportProgress_ = progress;
    Q_EMIT exportProgressChanged();
}

void AppModel::beginBackgroundLoad() {
    ++importing_;
    Q_EMIT importingChanged();
}

void AppModel::endBackgroundLoad() {
    if (importing_ == 0) return;
    --importing_;
    Q_EMIT importingChanged();
}

// ---- Derived values -------------------------------------------------------------------------

const ReportLayout& AppModel::layout() const {
    if (!cachedLayout_ || cachedLayout_->first != revision_) {
        cachedLayout_.emplace(revision_, Paginator::layout(report_));
    }
    return cachedLayout_->second;
}

std::optional<ReportPhoto> AppModel::focusedPhoto() const {
    if (!focusID_) return std::nullopt;
    const ReportPhoto* photo = report_.photo(*focusID_);
    if (photo == nullptr) return std::nullopt;
    return *photo;
}

ReportContent AppModel::content() const {
    auto snapshot = std::make_shared<const Thumbs>(thumbs_);
    std::optional<PageImage> logo;
    if (logo_) logo = logo_->page;
    ImageProvider provider = [snapshot](const Uuid& id) -> std::optional<PageImage> {
        auto found = snapshot->find(id);
        if (found == snapshot->end() || !found->second) return std::nullopt;
        return found->second->page;
    };
    return ReportContent::make(report_, company_, layout(), std::nullopt, std::move(logo),
                               QTimeZone::systemTimeZoneId().toStdString(), std::move(provider));
}

QString AppModel::stamp(const ReportPhoto& photo) const {
    const ReportLayout& laidOut = layout();
    const PhotoPair* pair = report_.pairContaining(photo.id);
    const Uuid key = pair != nullptr ? pair->before : photo.id;
    std::optional<std::int64_t> number;
    if (auto found = laidOut.numbers.find(key); found != laidOut.numbers.end()) number = found->second;
    const ReportSection* section = report_.section(photo.sectionID);
    const std::string sectionName = section != nullptr ? section->name : std::string();
    const CaptionStyle style = CaptionStyle::fromSettings(report_.settings, "");
    return QString::fromStdString(Captions::stamp(photo, number, sectionName, style));
}

bool AppModel::canPair() const {
    if (selection_.size() == 2) return true;
    if (!focusID_) return false;
    if (report_.photo(*focusID_) == nullptr || report_.pairContaining(*focusID_) != nullptr) return false;
    const std::vector<ReportPhoto> ordered = report_.orderedPhotos();
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (ordered[i].id == *focusID_) return i + 1 < ordered.size();
    }
    return false;
}

// ---- Storage --------------------------------------------------------------------------------

QString AppModel::directory() const {
    QDir dir;
    if (!dir.exists(root_)) {
        // The folder holds photos with their GPS positions: only the user may enter it.
        if (dir.mkpath(root_)) {
            QFile::setPermissions(root_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }
    dir.mkpath(root_ + "/Report/Originals");
    return root_;
}

QString AppModel::reportFolder() const { return directory() + "/Report"; }

QString AppModel::originalsFolder() const { return directory() + "/Report/Originals"; }

QString AppModel::storagePath(const QString& name) const { return directory() + "/" + name; }

std::optional<std::filesystem::path> AppModel::copyIn(const std::filesystem::path& folder, const ReportPhoto& photo) {
    if (!isPlainFileName(photo.file)) return std::nullopt;
    return folder / photo.file;
}

std::optional<std::filesystem::path> AppModel::copyFile(const ReportPhoto& photo) const {
    // A refused name costs no look at the storage folder.
    if (!isPlainFileName(photo.file)) return std::nullopt;
    return copyIn(toPath(originalsFolder()), photo);
}

std::unordered_map<Uuid, std::filesystem::path> AppModel::originalFiles() const {
    std::unordered_map<Uuid, std::filesystem::path> files;
    const std::filesystem::path folder = toPath(originalsFolder());
    for (const ReportPhoto& photo : report_.photos) {
        if (auto file = copyIn(folder, photo)) files.emplace(photo.id, std::move(*file));
    }
    return files;
}

std::optional<std::filesystem::path> AppModel::logoFile() const {
    if (!company_.logoFile || !isPlainFileName(*company_.logoFile)) return std::nullopt;
    return toPath(directory()) / *company_.logoFile;
}

std::vector<std::filesystem::path> AppModel::copiesOf(const std::vector<ReportPhoto>& photos) const {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = toPath(originalsFolder());
    for (const ReportPhoto& photo : photos) {
        if (auto file = copyIn(folder, photo)) files.push_back(std::move(*file));
    }
    return files;
}

void AppModel::deleteCopy(const ReportPhoto& photo) {
    if (auto file = copyFile(photo)) deleteCopies({*file});
}

void AppModel::deleteCopies(const std::vector<std::filesystem::path>& files) {
    if (exporting()) {
        pendingDeletions_.insert(pendingDeletions_.end(), files.begin(), files.end());
        return;
    }
    for (const std::filesystem::path& file : files) removePlainFile(file);
}

void AppModel::exportEnded() {
    if (runningExports_ > 0) --runningExports_;
    if (runningExports_ > 0) return;
    std::vector<std::filesystem::path> files = std::move(pendingDeletions_);
    pendingDeletions_.clear();
    for (const std::filesystem::path& file : files) removePlainFile(file);
}

bool AppModel::lockStorage() {
    if (lock_) return true;
    auto lock = std::make_unique<QLockFile>(directory() + "/.lock");
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return false;
    lock_ = std::move(lock);
    return true;
}

void AppModel::scheduleSave() {
    if (!options_.persist) return;
    saveTimer_.start();
}

namespace {

// Writes the text atomically; the failure's description, or none on success.
std::optional<QString> writeAtomically(const QString& path, const std::string& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        QString description = file.errorString();
        file.cancelWriting();
        return description;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

}  // namespace

bool AppModel::saveReport() {
    saveTimer_.stop();
    if (!options_.persist) return true;
    std::optional<QString> failure = writeAtomically(storagePath("Report/report.json"), json::toJson(report_));
    if (failure) {
        setError(QStringLiteral("Couldn't save the report: ") + *failure);
        return false;
    }
    return true;
}

void AppModel::saveCompany() {
    if (!options_.persist) return;
    writeAtomically(storagePath("company.json"), json::toJson(company_));
}

bool AppModel::saveTemplates() {
    if (!options_.persist) return true;
    return !writeAtomically(storagePath("templates.json"), json::toJson(userTemplates_)).has_value();
}

// ---- Load -----------------------------------------------------------------------------------

// The file's text; none when it is missing (silently) or cannot be read (then it is noted
// in `unreadable` and set aside).
std::optional<QString> AppModel::readStoredFile(const QString& path, const QString& what, QStringList& unreadable) {
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) return QString::fromUtf8(bytes);
    }
    unreadable << what;
    return std::nullopt;
}

namespace {

// Moves a stored file that cannot be read out of the way, so that the next save does not
// destroy what may still be rescued; returns the sentence that tells the user.
QString setAside(const QString& path, const QString& description) {
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString kept = path + ".unreadable-" + stamp;
    for (int n = 2; QFile::exists(kept); ++n) kept = path + ".unreadable-" + stamp + "-" + QString::number(n);
    if (!QFile::rename(path, kept)) {
        return QStringLiteral("Couldn't read the stored %1.").arg(description);
    }
    return QStringLiteral("Couldn't read the stored %1; it was kept as %2.").arg(description, QFileInfo(kept).fileName());
}

}  // namespace

void AppModel::load() {
    if (!options_.persist) return;
    QStringList messages;
    // Reads a stored JSON file into a value; an undecodable file is set aside and named.
    auto read = [&](const QString& name, const QString& description, auto decode) {
        const QString path = storagePath(name);
        QStringList unreadable;
        std::optional<QString> text = readStoredFile(path, description, unreadable);
        auto value = text ? decode(text->toStdString()) : decltype(decode(std::string()))();
        if ((text && !value) || !unreadable.isEmpty()) messages << setAside(path, description);
        return value;
    };

    if (auto company = read("company.json", "company profile",
                            [](const std::string& t) { return json::fromJson<CompanyProfile>(t); })) {
        setCompany(std::move(*company));
    }
    if (std::optional<std::filesystem::path> logo = logoFile()) {
        std::optional<Bitmap> bitmap = PhotoImages::thumbnail(*logo, 600);
        setLogo(bitmap ? StoredImage::make(std::move(*bitmap)) : nullptr);
    }
    if (auto templates = read("templates.json", "templates", [](const std::string& t) {
            return json::fromJson<std::vector<ReportTemplate>>(t);
        })) {
        setUserTemplates(std::move(*templates));
    }
    std::optional<Report> report =
        read("Report/report.json", "report", [](const std::string& t) { return json::fromJson<Report>(t); });
    if (!messages.isEmpty()) setError(messages.join(' '));
    if (!report) return;
    report->repair();
    setReport(std::move(*report));
    const std::vector<ReportPhoto> ordered = report_.orderedPhotos();
    setFocusID(ordered.empty() ? std::nullopt : std::optional<Uuid>(ordered.front().id));
    loadThumbnails(report_.photos);
}

void AppModel::loadThumbnails(const std::vector<ReportPhoto>& photos) {
    auto entries = std::make_shared<std::vector<std::pair<Uuid, std::optional<std::filesystem::path>>>>();
    entries->reserve(photos.size());
    const std::filesystem::path folder = toPath(originalsFolder());
    for (const ReportPhoto& photo : photos) entries->emplace_back(photo.id, copyIn(folder, photo));
    beginBackgroundLoad();
    using Made = std::pair<Uuid, ImageRef>;
    runSliced<Made>(
        entries->size(), thumbnailSlice, thumbnailsInFlight,
        [entries](std::size_t index) {
            const auto& [id, file] = (*entries)[index];
            ImageRef image;
            if (file) {
                if (std::optional<Bitmap> bitmap = PhotoImages::thumbnail(*file, PhotoImages::previewPixels)) {
                    image = StoredImage::make(std::move(*bitmap));
                }
            }
            return Made{id, image};
        },
        [this](std::vector<Made> made) {
            std::erase_if(made, [](const Made& m) { return !m.second; });
            applyThumbs(made);
        },
        [this] { endBackgroundLoad(); });
}

void AppModel::applyThumbs(const std::vector<std::pair<Uuid, ImageRef>>& made) {
    if (made.empty()) return;
    for (const auto& [id, image] : made) thumbs_[id] = image;
    Q_EMIT thumbsChanged();
}

void AppModel::postToMain(std::function<void()> job) {
    QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
}

}  // namespace lumograph::app
