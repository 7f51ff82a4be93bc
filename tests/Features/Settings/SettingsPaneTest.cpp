/*
 * Checks which settings panes a search lists and which stored names are read back as a pane. Both
 * rest on the table settingsPaneNames, so a pane added there changes the expected lists here.
 */
#include "Features/Settings/SettingsPane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

// Asks for each pane in table order, so the result keeps that order and can be compared as a list.
std::vector<SettingsPane> listed(const std::string& query) {
    std::vector<SettingsPane> panes;
    for (const auto& [pane, text] : settingsPaneNames)
        if (SettingsPanes::matches(pane, info(pane).title, query, "en_US"))
            panes.push_back(pane);
    return panes;
}

TEST(SettingsPane, SearchListsThePanesWhoseTitleOrKeywordHoldsTheText) {
    using enum SettingsPane;
    const std::vector<SettingsPane> all{general, scanning, history, access, developer};
    struct Case {
        std::string query;
        std::vector<SettingsPane> panes;
    };
    // A blank query lists all panes, and blanks around a word are dropped. "disk" shows that one
    // word may find several panes.
    const Case cases[] = {
        {.query = "", .panes = all},
        {.query = " \t  ", .panes = all},
        {.query = "GIB", .panes = {general}},
        {.query = "put", .panes = {history}},
        {.query = "  put  ", .panes = {history}},
        {.query = "node", .panes = {developer}},
        {.query = "trash", .panes = {history}},
        {.query = "cle", .panes = {history}},
        {.query = "zzz", .panes = {}},
        // Accents and case are ignored on both sides; a title matches as well as a keyword.
        {.query = "SAFÁRI", .panes = {access}},
        {.query = "histo", .panes = {history}},
        {.query = "disk", .panes = {scanning, access}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(listed(c.query), c.panes);
    }
}

TEST(SettingsPane, OnlyTheFiveCaseNamesParse) {
    for (const auto& [pane, text] : settingsPaneNames)
        EXPECT_EQ(parseSettingsPane(text), pane);
    // Parsing is exact: a capital or a trailing space is enough to fail.
    for (const char* other : {"", "History", "history ", "privacy"})
        EXPECT_EQ(parseSettingsPane(other), std::nullopt);
}

TEST(SettingsPane, InvalidUtf8InTheSearchMatchesNothingAndDoesNotCrash) {
    // The bytes must not end up as an empty query, which would list all five panes.
    EXPECT_TRUE(listed("\xff\xfe").empty());
}

} // namespace
} // namespace kelvarin
