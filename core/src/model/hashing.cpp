// Hashes of the document values: each combines the fields its equality compares.
#include "lumograph/base/hashing.h"

#include "lumograph/model/company_profile.h"
#include "lumograph/model/report.h"
#include "lumograph/model/report_template.h"

using namespace lumograph;

// Two equal values must hash alike, or unordered lookups miss them. Leaving out a compared field
// only costs collisions; hashing a field that equality ignores breaks the rule.
std::size_t std::hash<GPSPoint>::operator()(const GPSPoint& p) const noexcept {
    return hashAll(p.latitude, p.longitude, p.altitude);
}

std::size_t std::hash<PhotoMeta>::operator()(const PhotoMeta& m) const noexcept {
    return hashAll(m.captured, m.offset, m.gps, m.pixelWidth, m.pixelHeight, m.camera);
}

std::size_t std::hash<ReportSection>::operator()(const ReportSection& s) const noexcept {
    return hashAll(s.id, s.name);
}

std::size_t std::hash<PhotoPair>::operator()(const PhotoPair& p) const noexcept { return hashAll(p.before, p.after); }

std::size_t std::hash<CompanyProfile>::operator()(const CompanyProfile& c) const noexcept {
    return hashAll(c.name, c.details, c.logoFile);
}

// quarterTurns goes in as stored, not reduced by turns(): 1 and 5 show the photo the same way but
// feed the hash different numbers.
std::size_t std::hash<ReportPhoto>::operator()(const ReportPhoto& p) const noexcept {
    return hashAll(p.id, p.file, p.originalName, p.sectionID, p.meta, p.caption, p.note, p.stampOverride, p.address,
                   p.quarterTurns);
}

std::size_t std::hash<ReportItem>::operator()(const ReportItem& i) const noexcept { return hashAll(i.first, i.second); }

// coverPhoto is the id chosen in the settings, not the photo Report::coverPhotoID() falls back to,
// so this needs nothing from the photo list.
std::size_t std::hash<ReportSettings>::operator()(const ReportSettings& s) const noexcept {
    return hashAll(s.title, s.client, s.siteAddress, s.reportDate, s.preparedBy, s.perPage, s.paper, s.landscape,
                   s.includeCover, s.coverShowsPhoto, s.coverPhoto, s.includeIndex, s.sectionBreaks, s.showHeader,
                   s.showFooter, s.footerText, s.numberPhotos, s.showNotes, s.captionTemplate, s.lookUpAddresses,
                   s.dateStyle, s.clock24, s.quality);
}

// Section items and photo order need no place here, since they are computed from these members.
std::size_t std::hash<Report>::operator()(const Report& r) const noexcept {
    return hashAll(r.settings, r.sections, r.photos, r.pairs);
}

// The id counts, so a template fromReport() makes with a fresh id feeds in something different
// even when its layout matches another.
std::size_t std::hash<ReportTemplate>::operator()(const ReportTemplate& t) const noexcept {
    return hashAll(t.id, t.name, t.builtIn, t.title, t.sections, t.perPage, t.paper, t.landscape, t.includeCover,
                   t.includeIndex, t.sectionBreaks, t.captionTemplate, t.footerText, t.showNotes, t.pairInOrder);
}
