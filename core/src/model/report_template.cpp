/*
 * Carries layout settings and section names between reports by way of templates. builtIns()
 * supplies fixed templates, fromReport() captures one from a report, and Report::apply() writes
 * one into a report. Applying sets the settings first, then the sections, then makes pairs if the
 * template asks for it, and ends with repair(). Settings that a template does not hold, such as
 * the client and the site address, stay as they were.
 */
#include "lumograph/model/report_template.h"

#include "lumograph/model/report.h"
#include "lumograph/text/text_rules.h"

namespace lumograph {
namespace {

ReportTemplate makeBuiltIn(int row, std::string name, std::string title, PerPage perPage, std::string captionTemplate,
                       bool pairInOrder, std::vector<std::string> sections) {
    // Only the last byte differs between built-ins, so each keeps the same id from run to run. A
    // row number must therefore be unique, fit in one byte and stay with its template.
    std::array<std::uint8_t, 16> bytes{0x6B, 0x1F, 0x2C, 0x3A, 0x00, 0x00, 0x40, 0x00,
                                       0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(row)};
    ReportTemplate t;
    t.id = Uuid(bytes);
    t.name = std::move(name);
    t.builtIn = true;
    t.title = std::move(title);
    t.sections = std::move(sections);
    t.perPage = perPage;
    t.paper = Paper::letter;
    t.landscape = false;
    t.includeCover = true;
    t.includeIndex = true;
    t.sectionBreaks = true;
    t.captionTemplate = std::move(captionTemplate);
    t.footerText = "";
    t.showNotes = true;
    t.pairInOrder = pairInOrder;
    return t;
}

}  // namespace

const std::vector<ReportTemplate>& ReportTemplate::builtIns() {
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference. The language makes this initialisation run once even with several threads.
    static const std::vector<ReportTemplate> templates = [] {
        const std::vector<std::string> walkthrough{"Entry",     "Living room", "Kitchen", "Bathroom",
                                                   "Bedroom 1", "Bedroom 2",   "Exterior"};
        const std::string datePlace = "{date} {time} \u00B7 {location}";
        return std::vector<ReportTemplate>{
            makeBuiltIn(1, "Move-out walkthrough", "Move-Out Walkthrough", PerPage::four, "{date} {time}", false,
                    walkthrough),
            makeBuiltIn(2, "Move-in walkthrough", "Move-In Walkthrough", PerPage::four, "{date} {time}", false,
                    walkthrough),
            makeBuiltIn(3, "Job progress", "Job Progress Report", PerPage::two, datePlace, false,
                    {"Before work", "In progress", "Completed"}),
            makeBuiltIn(4, "Before/After", "Before and After", PerPage::two, "{date}", true, {"Photos"}),
            makeBuiltIn(5, "Site visit", "Site Visit Photos", PerPage::six, datePlace, false,
                    {"Front", "Back", "Sides", "Details"}),
            makeBuiltIn(6, "Cleaning checklist", "Cleaning Visit", PerPage::six, "{time}", false,
                    {"Kitchen", "Bathrooms", "Bedrooms", "Living areas"}),
        };
    }();
    return templates;
}

// Takes the layout but no photos, pairs, client or dates.
ReportTemplate ReportTemplate::fromReport(std::string name, const Report& report) {
    const ReportSettings& s = report.settings;
    ReportTemplate t;
    t.id = Uuid::random();
    t.name = std::move(name);
    t.builtIn = false;
    t.title = s.title;
    for (const ReportSection& section : report.sections) t.sections.push_back(section.name);
    t.perPage = s.perPage;
    t.paper = s.paper;
    t.landscape = s.landscape;
    t.includeCover = s.includeCover;
    t.includeIndex = s.includeIndex;
    t.sectionBreaks = s.sectionBreaks;
    t.captionTemplate = s.captionTemplate;
    t.footerText = s.footerText;
    t.showNotes = s.showNotes;
    // A report keeps its pairs, not how they were made, so applying a captured template pairs
    // nothing.
    t.pairInOrder = false;
    return t;
}

void Report::apply(const ReportTemplate& t) {
    settings.title = t.title;
    settings.perPage = t.perPage;
    settings.paper = t.paper;
    settings.landscape = t.landscape;
    settings.includeCover = t.includeCover;
    settings.includeIndex = t.includeIndex;
    settings.sectionBreaks = t.sectionBreaks;
    settings.captionTemplate = t.captionTemplate;
    settings.footerText = t.footerText;
    settings.showNotes = t.showNotes;

    std::vector<std::string> names;
    for (const std::string& name : t.sections) {
        // The view points into the template's string; emplace_back makes the copy that is kept.
        // Names of only spaces and tabs are dropped.
        std::string_view trimmed = text::trimmedSpacesAndTabs(name);
        if (!trimmed.empty()) names.emplace_back(trimmed);
    }

    // Photos refer to sections by id, so a report with photos keeps its sections and only gains
    // those whose names it lacks, ignoring case. With a section "kitchen", a template listing
    // Kitchen and Bathrooms adds just Bathrooms.
    if (!photos.empty()) {
        std::vector<std::string> existing;
        for (const ReportSection& s : sections) existing.push_back(text::lowercased(s.name));
        for (const std::string& name : names) {
            if (std::find(existing.begin(), existing.end(), text::lowercased(name)) == existing.end()) {
                sections.push_back({Uuid::random(), name});
            }
        }
    } else {
        // With no photos nothing refers to the old sections, so the template's list replaces them,
        // and pairs left over would name no photo.
        sections.clear();
        for (const std::string& name : names) sections.push_back({Uuid::random(), name});
        if (sections.empty()) sections.push_back({Uuid::random(), defaultSectionName});
        pairs.clear();
    }

    // Runs after the sections are settled, since pairing goes section by section. Photos already
    // in a pair are left alone.
    if (t.pairInOrder) pairInOrder(std::nullopt);
    // Last, so that it sees the final lists; it also clears a cover choice whose photo is not in
    // the report.
    repair();
}

}  // namespace lumograph
