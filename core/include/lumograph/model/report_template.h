#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lumograph/base/uuid.h"
#include "lumograph/model/paper.h"
#include "lumograph/model/per_page.h"

namespace lumograph {

struct Report;

// A named report setup: title, section names, and the layout and caption settings that
// suit one kind of job. Six are built in; the user saves their own from a report.
struct ReportTemplate {
    Uuid id;
    std::string name;
    bool builtIn = false;
    std::string title;
    std::vector<std::string> sections;
    PerPage perPage = PerPage::four;
    Paper paper = Paper::letter;
    bool landscape = false;
    bool includeCover = true;
    bool includeIndex = true;
    bool sectionBreaks = true;
    std::string captionTemplate;
    std::string footerText;
    bool showNotes = true;
    bool pairInOrder = false;

    // The six built-in templates, made once (thread-safe) and never changed.
    static const std::vector<ReportTemplate>& builtIns();

    // A user template with a fresh id, taking the report's title, section names and
    // layout settings; it never pairs photos when applied.
    static ReportTemplate fromReport(std::string name, const Report& report);

    friend bool operator==(const ReportTemplate&, const ReportTemplate&) = default;
};

}  // namespace lumograph

template <>
struct std::hash<lumograph::ReportTemplate> {
    std::size_t operator()(const lumograph::ReportTemplate& t) const noexcept;
};
