/*
 * Checks a table of inputs and results: spaces and tabs go from both ends only, while inner runs,
 * line breaks and no-break spaces stay as they are.
 */
#include <gtest/gtest.h>

#include "sheet_style.h"

namespace lumograph::app {
namespace {

TEST(SheetStyle, TrimsSpacesAndTabsButNotLineBreaks) {
    const std::vector<std::pair<QString, QString>> rows = {
        {"", ""},
        {" \t ", ""},
        {"\t Site  visit \t", "Site  visit"},
        {"\nRoof\n", "\nRoof\n"},
        {" a\n ", "a\n"},
        {"\u00A0x", "\u00A0x"},  // only spaces and tabs
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(sheet_style::trimSpacesAndTabs(in), out) << in.toStdString();
}

}  // namespace
}  // namespace lumograph::app
