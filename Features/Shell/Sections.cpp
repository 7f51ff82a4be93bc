#include "Features/Shell/Sections.h"

namespace kelvarin {
namespace {

constexpr std::array<std::pair<SidebarSection, std::string_view>, 9> sectionTitles{{
    {SidebarSection::overview, "Overview"},
    {SidebarSection::explorer, "Explorer"},
    {SidebarSection::applications, "Applications"},
    {SidebarSection::leftovers, "Leftovers"},
    {SidebarSection::largeFiles, "Large Files"},
    {SidebarSection::duplicates, "Duplicates"},
    {SidebarSection::cleanup, "Cleanup"},
    {SidebarSection::developer, "Developer"},
    {SidebarSection::recovery, "Recovery"},
}};

} // namespace

std::string_view name(SidebarSection section) {
    return nameIn(sidebarSectionNames, section);
}
std::string_view name(CleanupPage page) {
    return nameIn(cleanupPageNames, page);
}
std::string_view title(SidebarSection section) {
    return nameIn(sectionTitles, section);
}

template <> std::optional<SidebarSection> parse<SidebarSection>(std::string_view text) {
    return parseIn(sidebarSectionNames, text);
}

template <> std::optional<CleanupPage> parse<CleanupPage>(std::string_view text) {
    return parseIn(cleanupPageNames, text);
}

} // namespace kelvarin
