// The editing commands: photo edits, selection and focus, arrangement, pairing, templates
// and the company logo. Every command runs on the main thread and never fails: an
// identifier that matches nothing changes no photo.
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <iterator>

#include "app_model.h"
#include "desktop.h"
#include "list_move.h"
#include "stored_file.h"
#include "lumograph/image/photo_images.h"

namespace lumograph::app {

namespace {

// Report order, read in place: the photos themselves are not copied.
std::vector<Uuid> orderedIDs(const Report& report) {
    std::vector<Uuid> ids;
    ids.reserve(report.photos.size());
    for (const ReportSection& section : report.sections) {
        for (const ReportPhoto& photo : report.photos) {
            if (photo.sectionID == section.id) ids.push_back(photo.id);
        }
    }
    return ids;
}

// The photos a command on "the selection" acts on: the selection, else the focused photo.
PhotoIDs targetsOf(const PhotoIDs& selection, const std::optional<Uuid>& focus) {
    if (!selection.empty()) return selection;
    if (focus) return {*focus};
    return {};
}

std::optional<Uuid> sectionOf(const Report& report, const Uuid& photoID) {
    const ReportPhoto* photo = report.photo(photoID);
    if (photo == nullptr) return std::nullopt;
    return photo->sectionID;
}

bool lowerEqual(const QString& a, const QString& b) { return a.toLower() == b.toLower(); }

}  // namespace

// ---- Photo edits ----------------------------------------------------------------------------

void AppModel::update(const Uuid& photoID, const std::function<void(ReportPhoto&)>& change) {
    ReportPhoto* photo = report_.photo(photoID);
    if (photo == nullptr) return;
    // One photo changes: the views follow it alone.
    change(*photo);
    editedPhoto_ = photoID;
    bumpRevision();
    Q_EMIT reportChanged();
    Q_EMIT revisionChanged();
    scheduleSave();
}

void AppModel::setCaption(const Uuid& photoID, const std::string& caption) {
    update(photoID, [&](ReportPhoto& photo) { photo.caption = caption; });
}

void AppModel::setNote(const Uuid& photoID, const std::string& note) {
    update(photoID, [&](ReportPhoto& photo) { photo.note = note; });
}

void AppModel::setAddress(const Uuid& photoID, std::optional<std::string> address) {
    update(photoID, [&](ReportPhoto& photo) { photo.address = address; });
}

void AppModel::setStampOverride(const std::string& text, const Uuid& photoID) {
    update(photoID, [&](ReportPhoto& photo) { photo.stampOverride = text; });
}

void AppModel::clearStampOverride(const Uuid& photoID) {
    update(photoID, [](ReportPhoto& photo) { photo.stampOverride.reset(); });
}

void AppModel::rotate(int step) {
    const PhotoIDs targets = targetsOf(selection_, focusID_);
    Report copy = report_;
    for (ReportPhoto& photo : copy.photos) {
        // turns() is already 0...3 for any stored value, so nothing here can overflow.
        if (targets.count(photo.id) != 0) photo.quarterTurns = (photo.turns() + (step % 4) + 4) & 3;
    }
    setReport(std::move(copy));
}

// ---- Selection and focus --------------------------------------------------------------------

void AppModel::select(const PhotoIDs& ids) {
    setSelection(ids);
    if (ids.size() != 1) return;
    const Uuid id = *ids.begin();
    setFocusID(id);
    setCurrentSection(sectionOf(report_, id));
    setMode(ViewMode::photo);
}

void AppModel::focus(const Uuid& id) {
    setSelection({id});
    setFocusID(id);
    setCurrentSection(sectionOf(report_, id));
    setMode(ViewMode::photo);
}

void AppModel::moveFocus(int step) {
    const std::vector<Uuid> order = orderedIDs(report_);
    if (order.empty()) return;
    const auto count = static_cast<std::int64_t>(order.size());
    std::int64_t index = step > 0 ? -1 : count;
    if (focusID_) {
        if (auto found = std::find(order.begin(), order.end(), *focusID_); found != order.end()) {
            index = found - order.begin();
        }
    }
    const std::int64_t target = std::clamp<std::int64_t>(index + step, 0, count - 1);
    focus(order[static_cast<std::size_t>(target)]);
}

void AppModel::confirmRemove(PhotoIDs ids) { setRemoveConfirm(std::move(ids)); }

// ---- Arrangement ----------------------------------------------------------------------------

void AppModel::moveFocusedPhoto(int step) {
    if (!focusID_ || report_.photo(*focusID_) == nullptr) return;
    Report copy = report_;
    const Uuid id = *focusID_;
    const Uuid sectionID = copy.photo(id)->sectionID;
    const std::vector<ReportPhoto> inSection = copy.photosIn(sectionID);
    const auto position = std::find_if(inSection.begin(), inSection.end(),
                                       [&](const ReportPhoto& p) { return p.id == id; }) - inSection.begin();
    const std::int64_t target = position + static_cast<std::int64_t>(step);
    auto placeOf = [&](const Uuid& photoID) {
        return std::find_if(copy.photos.begin(), copy.photos.end(),
                            [&](const ReportPhoto& p) { return p.id == photoID; });
    };
    if (target >= 0 && target < static_cast<std::int64_t>(inSection.size())) {
        std::iter_swap(placeOf(id), placeOf(inSection[static_cast<std::size_t>(target)].id));
    } else {
        auto sectionAt = std::find_if(copy.sections.begin(), copy.sections.end(),
                                      [&](const ReportSection& s) { return s.id == sectionID; });
        const std::int64_t next = (sectionAt - copy.sections.begin()) + (step < 0 ? -1 : 1);
        if (sectionAt != copy.sections.end() && next >= 0 && next < static_cast<std::int64_t>(copy.sections.size())) {
            const Uuid into = copy.sections[static_cast<std::size_t>(next)].id;
            auto place = placeOf(id);
            ReportPhoto moved = std::move(*place);
            copy.photos.erase(place);
            moved.sectionID = into;
            auto isInto = [&](const ReportPhoto& p) { return p.sectionID == into; };
            auto insertAt = copy.photos.end();
            if (step < 0) {
                auto last = std::find_if(copy.photos.rbegin(), copy.photos.rend(), isInto);
                if (last != copy.photos.rend()) insertAt = last.base();
            } else {
                auto first = std::find_if(copy.photos.begin(), copy.photos.end(), isInto);
                if (first != copy.photos.end()) insertAt = first;
            }
            copy.photos.insert(insertAt, std::move(moved));
            copy.unpair(id);
        }
    }
    setReport(std::move(copy));
}

void AppModel::movePhotos(const Uuid& sectionID, const std::set<int>& fromOffsets, int toOffset) {
    Report copy = report_;
    std::vector<ReportPhoto> inSection = copy.photosIn(sectionID);
    if (listMove(inSection, fromOffsets, toOffset)) {
        std::size_t next = 0;
        for (ReportPhoto& photo : copy.photos) {
            if (photo.sectionID == sectionID) photo = inSection[next++];
        }
    }
    setReport(std::move(copy));
}

void AppModel::moveSelection(const Uuid& sectionID) {
    // Photos moved into a section that does not exist would vanish from every page.
    if (report_.section(sectionID) == nullptr) return;
    const PhotoIDs targets = targetsOf(selection_, focusID_);
    // The new order as places in the old one: the photos that stay, with the moved ones
    // after the last photo of the section. Worked out on places, so that a large report is
    // neither copied nor compared whole, and only the photos between the first and the
    // last that change place are moved.
    const std::vector<ReportPhoto>& photos = report_.photos;
    std::vector<std::size_t> order;
    std::vector<std::size_t> taken;
    order.reserve(photos.size());
    for (std::size_t i = 0; i < photos.size(); ++i) (targets.count(photos[i].id) != 0 ? taken : order).push_back(i);
    auto last = std::find_if(order.rbegin(), order.rend(), [&](std::size_t i) { return photos[i].sectionID == sectionID; });
    const auto insertAt = static_cast<std::size_t>((last == order.rend() ? order.end() : last.base()) - order.begin());
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(insertAt), taken.begin(), taken.end());
    std::vector<Uuid> unpaired;
    for (const Uuid& id : targets) {
        const PhotoPair* pair = report_.pairContaining(id);
        if (pair == nullptr) continue;
        if (targets.count(pair->before) != 0 && targets.count(pair->after) != 0) continue;
        unpaired.push_back(id);
    }
    std::size_t first = 0;
    while (first < order.size() && order[first] == first) ++first;
    std::size_t end = order.size();
    while (end > first && order[end - 1] == end - 1) --end;
    const bool moves = first < end || !unpaired.empty() ||
                       std::any_of(taken.begin(), taken.end(), [&](std::size_t i) { return photos[i].sectionID != sectionID; });
    if (!moves) {
        // Nothing changes: the report stays as it is, as an equal report set does.
        setReport(report_);
    } else {
        editReport([&](Report& report) {
            std::vector<ReportPhoto> between;
            between.reserve(end - first);
            for (std::size_t i = first; i < end; ++i) between.push_back(std::move(report.photos[order[i]]));
            std::move(between.begin(), between.end(), report.photos.begin() + static_cast<std::ptrdiff_t>(first));
            for (std::size_t i = insertAt; i < insertAt + taken.size(); ++i) report.photos[i].sectionID = sectionID;
            for (const Uuid& id : unpaired) report.unpair(id);
        });
    }
    setCurrentSection(sectionID);
}

void AppModel::removePhotos(const PhotoIDs& ids) {
    const std::vector<Uuid> order = orderedIDs(report_);
    auto first = std::find_if(order.begin(), order.end(), [&](const Uuid& id) { return ids.count(id) != 0; });
    const std::size_t position = first == order.end() ? 0 : static_cast<std::size_t>(first - order.begin());

    std::vector<ReportPhoto> removed;
    std::copy_if(report_.photos.begin(), report_.photos.end(), std::back_inserter(removed),
                 [&](const ReportPhoto& p) { return ids.count(p.id) != 0; });
    // Listed in the journal before the report changes; deleted only once a report that no
    // longer names them is stored, so that no moment leaves a stored report pointing at
    // deleted files.
    dropCopies(copiesOf(removed), ids);

    // The photo now in the focused one's place takes the focus before the report changes:
    // the window never shows another view for a moment in between (the page grid for a
    // focused photo that is gone), which costs a large report a great deal.
    PhotoIDs selection = selection_;
    for (const Uuid& id : ids) selection.erase(id);
    const bool focusGoes = focusID_ && ids.count(*focusID_) != 0;
    std::optional<Uuid> next;
    if (focusGoes) {
        std::vector<Uuid> remaining;
        remaining.reserve(order.size());
        std::copy_if(order.begin(), order.end(), std::back_inserter(remaining),
                     [&](const Uuid& id) { return ids.count(id) == 0; });
        if (!remaining.empty()) next = remaining[std::min(position, remaining.size() - 1)];
    }
    if (next) {
        setFocusID(next);
        selection = {*next};
    }
    setSelection(std::move(selection));

    // In place: a large report is neither copied nor compared whole. Only what names a
    // removed photo can break: its pair, and the cover.
    editReport([&](Report& report) {
        std::erase_if(report.photos, [&](const ReportPhoto& p) { return ids.count(p.id) != 0; });
        std::erase_if(report.pairs,
                      [&](const PhotoPair& pair) { return ids.count(pair.before) != 0 || ids.count(pair.after) != 0; });
        if (report.settings.coverPhoto && ids.count(*report.settings.coverPhoto) != 0) report.settings.coverPhoto.reset();
    });
    // Encoded and written on the pool, without the delay of other edits (the copies wait
    // for it), in a turn of its own: taking the snapshot of a large report is no part of
    // the window's answer.
    if (!saveQueued_) {
        saveQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            saveQueued_ = false;
            saveInBackground();
        });
    }

    // Their thumbnails leave `thumbs` when that save ends, in a turn of their own.
    if (options_.persist) {
        droppedThumbs_.insert(droppedThumbs_.end(), ids.begin(), ids.end());
    } else {
        dropThumbs(std::vector<Uuid>(ids.begin(), ids.end()));
    }
    if (focusGoes && !next) setFocusID(std::nullopt);
}

Uuid AppModel::addSection(const QString& name) {
    const QString chosen = name.isEmpty() ? QStringLiteral("Section %1").arg(report_.sections.size() + 1) : name;
    const Uuid id = Uuid::random();
    editReport([&](Report& report) { report.sections.push_back({id, chosen.toStdString()}); });
    setCurrentSection(id);
    return id;
}

void AppModel::renameSection(const Uuid& sectionID, const QString& name) {
    if (report_.section(sectionID) == nullptr) return;
    editReport([&](Report& report) { report.section(sectionID)->name = name.toStdString(); });
}

void AppModel::moveSections(const std::set<int>& fromOffsets, int toOffset) {
    editReport([&](Report& report) { listMove(report.sections, fromOffsets, toOffset); });
}

void AppModel::deleteSection(const Uuid& sectionID) {
    if (report_.sections.size() <= 1) return;
    auto at = std::find_if(report_.sections.begin(), report_.sections.end(),
                           [&](const ReportSection& s) { return s.id == sectionID; });
    if (at == report_.sections.end()) return;
    const std::size_t index = static_cast<std::size_t>(at - report_.sections.begin());
    const Uuid receiver = report_.sections[index == 0 ? 1 : index - 1].id;
    Report copy = report_;
    for (ReportPhoto& photo : copy.photos) {
        if (photo.sectionID == sectionID) photo.sectionID = receiver;
    }
    copy.sections.erase(copy.sections.begin() + static_cast<std::ptrdiff_t>(index));
    setReport(std::move(copy));
    if (currentSection_ == sectionID) setCurrentSection(receiver);
}

// ---- Pairing --------------------------------------------------------------------------------

void AppModel::pairSelection() {
    std::vector<Uuid> chosen;
    const std::vector<Uuid> order = orderedIDs(report_);
    for (const Uuid& id : order) {
        if (selection_.count(id) != 0) chosen.push_back(id);
    }
    if (chosen.size() <= 1 && focusID_) {
        auto at = std::find(order.begin(), order.end(), *focusID_);
        if (at != order.end() && at + 1 != order.end()) chosen = {*at, *(at + 1)};
    }
    if (chosen.size() != 2) {
        setNotice(QStringLiteral("Select two photos (Ctrl+click) to pair them as before and after."));
        return;
    }
    editReport([&](Report& report) { report.pair(chosen[0], chosen[1]); });
}

void AppModel::pairInOrder(std::optional<Uuid> sectionID) {
    Report copy = report_;
    const int made = copy.pairInOrder(sectionID);
    setReport(std::move(copy));
    if (made > 0) {
        setNotice(QStringLiteral("Made %1 before/after pair%2.").arg(made).arg(made == 1 ? "" : "s"));
    } else {
        setNotice(QStringLiteral("Nothing to pair: every photo there is already paired (or there's only one)."));
    }
}

void AppModel::pairByName() {
    Report copy = report_;
    const int made = copy.pairByName();
    setReport(std::move(copy));
    if (made > 0) {
        setNotice(QStringLiteral("Paired %1 by name.").arg(made));
    } else {
        setNotice(QStringLiteral("No photos with matching \u201Cbefore\u201D and \u201Cafter\u201D names."));
    }
}

void AppModel::swapFocusedPair() {
    if (!focusID_) return;
    const Uuid id = *focusID_;
    editReport([&](Report& report) { report.swapPair(id); });
}

void AppModel::unpairFocused() {
    if (!focusID_) return;
    const Uuid id = *focusID_;
    editReport([&](Report& report) { report.unpair(id); });
}

// ---- Templates ------------------------------------------------------------------------------

void AppModel::applyTemplate(const ReportTemplate& reportTemplate) {
    Report copy = report_;
    copy.apply(reportTemplate);
    setReport(std::move(copy));
    setNotice(QStringLiteral("Applied \u201C%1\u201D.").arg(QString::fromStdString(reportTemplate.name)));
}

bool AppModel::saveTemplate(const QString& name) {
    ReportTemplate made = ReportTemplate::fromReport(name.toStdString(), report_);
    std::vector<ReportTemplate> templates = userTemplates_;
    auto same = std::find_if(templates.begin(), templates.end(), [&](const ReportTemplate& t) {
        return lowerEqual(QString::fromStdString(t.name), name);
    });
    if (same != templates.end()) {
        made.id = same->id;
        *same = std::move(made);
    } else {
        templates.push_back(std::move(made));
    }
    std::vector<ReportTemplate> earlier = userTemplates_;
    showTemplates(std::move(templates));
    if (std::optional<QString> failure = writeTemplates()) {
        // The list shows what is stored: a template that could not be saved leaves it.
        showTemplates(std::move(earlier));
        setError(QStringLiteral("Couldn't save the template: ") + *failure);
        return false;
    }
    return true;
}

void AppModel::deleteTemplate(const Uuid& templateID) {
    std::vector<ReportTemplate> templates = userTemplates_;
    std::erase_if(templates, [&](const ReportTemplate& t) { return t.id == templateID; });
    setUserTemplates(std::move(templates));
}

// ---- Company logo ---------------------------------------------------------------------------

void AppModel::chooseLogo() {
    if (!desktop()) return;
    Desktop::OpenPanel panel;
    panel.message = QStringLiteral("Choose your logo (PNG with a transparent background looks best).");
    panel.prompt = QStringLiteral("Use Logo");
    panel.nameFilters = {QStringLiteral("Images (*.jpg *.jpeg *.png *.heic *.heif *.tif *.tiff *.gif *.bmp *.webp)")};
    const QStringList chosen = desktop()->chooseToOpen(panel);
    if (chosen.isEmpty()) return;
    useLogo(chosen.front());
}

namespace {

// A chosen logo as read on the pool: its picture, and that picture as the PNG to store.
struct ReadLogo {
    std::optional<Bitmap> picture;
    std::optional<std::vector<std::uint8_t>> png;
};

}  // namespace

void AppModel::useLogo(const QString& file) {
    static constexpr char logoName[] = "logo.png";
    const std::uint64_t token = dropLogoBeingRead();
    runInBackground<ReadLogo>(
        [path = std::filesystem::path(file.toStdString()), stop = logoStop_.get_token()] {
            ReadLogo read;
            read.picture = PhotoImages::thumbnail(path, 600, stop);
            if (read.picture) {
                read.png = PhotoImages::encode(*read.picture, PhotoImages::ImageType::png, ImageProperties{}, 1.0);
            }
            return read;
        },
        [this, token](ReadLogo read) {
            if (token != logoToken_) return;
            if (!read.picture) {
                setError(QStringLiteral("That file isn't an image Lumograph can read."));
                return;
            }
            if (!read.png) {
                setError(QStringLiteral("Couldn't save the logo."));
                return;
            }
            // A failed write leaves the earlier logo whole.
            if (std::optional<QString> failure = writeStoredFile(
                    storagePath(logoName),
                    std::string_view(reinterpret_cast<const char*>(read.png->data()), read.png->size()))) {
                setError(QStringLiteral("Couldn't save the logo: ") + *failure);
                return;
            }
            setLogo(StoredImage::make(std::move(*read.picture)));
            editCompany([](CompanyProfile& company) { company.logoFile = logoName; });
        });
}

std::uint64_t AppModel::dropLogoBeingRead() {
    logoStop_.request_stop();
    logoStop_ = std::stop_source();
    return ++logoToken_;
}

void AppModel::removeLogo() {
    dropLogoBeingRead();
    if (std::optional<std::filesystem::path> file = logoFile()) {
        std::error_code ignored;
        if (!std::filesystem::is_directory(*file, ignored)) std::filesystem::remove(*file, ignored);
    }
    editCompany([](CompanyProfile& company) { company.logoFile.reset(); });
    setLogo(nullptr);
}

}  // namespace lumograph::app
