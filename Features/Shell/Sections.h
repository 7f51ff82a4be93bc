#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// The window's sections; the declaration order is the rail order and the order of the
// Ctrl+1…9 shortcuts. Stored under "selectedSection" by case name.
enum class SidebarSection {
    overview,
    explorer,
    applications,
    leftovers,
    largeFiles,
    duplicates,
    cleanup,
    developer,
    recovery
};

template <>
inline constexpr auto enumNames<SidebarSection> = nameTable<SidebarSection>({
    {SidebarSection::overview, "overview"},
    {SidebarSection::explorer, "explorer"},
    {SidebarSection::applications, "applications"},
    {SidebarSection::leftovers, "leftovers"},
    {SidebarSection::largeFiles, "largeFiles"},
    {SidebarSection::duplicates, "duplicates"},
    {SidebarSection::cleanup, "cleanup"},
    {SidebarSection::developer, "developer"},
    {SidebarSection::recovery, "recovery"},
});

// The Cleanup section's two pages, stored under "cleanupPage" by case name.
enum class CleanupPage { system, trash };

template <>
inline constexpr auto enumNames<CleanupPage> = nameTable<CleanupPage>({
    {CleanupPage::system, "system"},
    {CleanupPage::trash, "trash"},
});

// The disk the toolbar's disk island names over a section: the selected one (a choice), the
// startup disk (fixed), or no island.
enum class SectionDisk { selected, startup, none };

template <>
inline constexpr auto enumNames<SectionDisk> = nameTable<SectionDisk>({
    {SectionDisk::selected, "selected"},
    {SectionDisk::startup, "startup"},
    {SectionDisk::none, "none"},
});

// What the shell shows around a section. A section is one row here plus its own folder
// Features/<area>/ with <area>Screen.qml (`required property <area>Model model`) and a model slot in
// the root view; until its area ships a screen, the row names none and a placeholder shows.
struct SectionRow {
    SidebarSection section = SidebarSection::overview;
    // A row for one Cleanup page only; none for the section as a whole.
    std::optional<CleanupPage> page;
    // The English title, the key the translations use.
    std::string_view title;
    // The area whose <area>Screen.qml draws the section; empty for none yet.
    std::string_view area;
    SectionDisk disk = SectionDisk::startup;
    // The selected disk's session, else the startup disk's.
    bool showsSelectedSession = false;
    bool scans = true;
    // The screen fills the window under the floating toolbar instead of starting below it.
    bool drawsUnderToolbar = false;
};

// The page's own row comes before its section's.
inline constexpr std::array<SectionRow, 10> sectionTable{{
    {.section = SidebarSection::overview,
     .title = "Overview",
     .area = "Overview",
     .disk = SectionDisk::selected,
     .showsSelectedSession = true,
     .drawsUnderToolbar = true},
    {.section = SidebarSection::explorer,
     .title = "Explorer",
     .area = "Explorer",
     .disk = SectionDisk::none,
     .showsSelectedSession = true,
     .drawsUnderToolbar = true},
    {.section = SidebarSection::applications, .title = "Applications", .area = "Applications"},
    {.section = SidebarSection::leftovers, .title = "Leftovers", .area = "Leftovers"},
    {.section = SidebarSection::largeFiles,
     .title = "Large Files",
     .area = "LargeFiles",
     .disk = SectionDisk::selected,
     .showsSelectedSession = true,
     .drawsUnderToolbar = true},
    {.section = SidebarSection::duplicates, .title = "Duplicates", .area = "Duplicates"},
    {.section = SidebarSection::cleanup,
     .page = CleanupPage::trash,
     .title = "Cleanup",
     .area = "CleanupSection",
     .disk = SectionDisk::selected,
     .showsSelectedSession = true,
     .scans = false},
    {.section = SidebarSection::cleanup, .title = "Cleanup", .area = "CleanupSection"},
    {.section = SidebarSection::developer, .title = "Developer", .area = "Developer"},
    {.section = SidebarSection::recovery,
     .title = "Recovery",
     .area = "Recovery",
     .disk = SectionDisk::selected,
     .showsSelectedSession = true,
     .scans = false},
}};

// The row in force for a section on a Cleanup page (the page matters only to its section).
const SectionRow& sectionRow(SidebarSection section, CleanupPage page = CleanupPage::system);
// The English title, the key the translations use.
std::string_view title(SidebarSection section);
// The resource of the row's screen, "qrc:/Kelvarin/<area>/<area>Screen.qml"; empty for none.
std::string screenUrl(const SectionRow& row);

} // namespace kelvarin
