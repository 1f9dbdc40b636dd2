// The model's storage folder: where each stored file lives, saving, the launch load and
// the launch thumbnails.
#include "app_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "kept_thumbnails.h"
#include "lumograph/image/photo_images.h"
#include "lumograph/json/json_codec.h"
#include "stored_name.h"

namespace lumograph::app {

namespace {

constexpr std::size_t thumbnailSlice = 16;
constexpr std::size_t thumbnailsInFlight = 4;

std::filesystem::path toPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

}  // namespace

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

QString AppModel::thumbnailsFolder() const {
    const QString folder = directory() + "/Report/Thumbnails";
    QDir().mkpath(folder);
    return folder;
}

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
    for (const std::filesystem::path& file : files) removeCopy(file);
}

void AppModel::removeCopy(const std::filesystem::path& file) const {
    removePlainFile(file);
    KeptThumbnails::remove(KeptThumbnails::folderBeside(file.parent_path()), file);
}

void AppModel::sweepKeptThumbnails() {
    const std::filesystem::path originals = toPath(originalsFolder());
    runInBackground<std::size_t>(
        [originals] { return KeptThumbnails::sweep(KeptThumbnails::folderBeside(originals), originals); },
        [](std::size_t) {});
}

void AppModel::exportEnded() {
    if (runningExports_ > 0) --runningExports_;
    if (runningExports_ > 0) return;
    std::vector<std::filesystem::path> files = std::move(pendingDeletions_);
    pendingDeletions_.clear();
    for (const std::filesystem::path& file : files) removeCopy(file);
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
    sweepKeptThumbnails();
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
    const std::filesystem::path kept = toPath(thumbnailsFolder());
    for (const ReportPhoto& photo : photos) entries->emplace_back(photo.id, copyIn(folder, photo));
    beginBackgroundLoad();
    using Made = std::pair<Uuid, ImageRef>;
    // Each thumbnail is read back from its kept file; one that is missing or does not
    // read is made again from the copy and kept.
    runSliced<Made>(
        entries->size(), thumbnailSlice, thumbnailsInFlight,
        [entries, kept](std::size_t index) {
            const auto& [id, file] = (*entries)[index];
            return Made{id, file ? KeptThumbnails::load(kept, *file) : nullptr};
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
