#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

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

inline constexpr std::array<std::pair<SidebarSection, std::string_view>, 9> sidebarSectionNames{{
    {SidebarSection::overview, "overview"},
    {SidebarSection::explorer, "explorer"},
    {SidebarSection::applications, "applications"},
    {SidebarSection::leftovers, "leftovers"},
    {SidebarSection::largeFiles, "largeFiles"},
    {SidebarSection::duplicates, "duplicates"},
    {SidebarSection::cleanup, "cleanup"},
    {SidebarSection::developer, "developer"},
    {SidebarSection::recovery, "recovery"},
}};

// The Cleanup section's two pages, stored under "cleanupPage" by case name.
enum class CleanupPage { system, trash };

inline constexpr std::array<std::pair<CleanupPage, std::string_view>, 2> cleanupPageNames{{
    {CleanupPage::system, "system"},
    {CleanupPage::trash, "trash"},
}};

// Lookups in the {value, "text"} tables of this area.
template <class E, std::size_t N>
std::string_view nameIn(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
    for (const auto& [v, text] : table)
        if (v == value)
            return text;
    return {};
}

template <class E, std::size_t N>
std::optional<E> parseIn(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view text) {
    for (const auto& [v, t] : table)
        if (t == text)
            return v;
    return std::nullopt;
}

std::string_view name(SidebarSection section);
std::string_view name(CleanupPage page);
// The English title, the key the translations use.
std::string_view title(SidebarSection section);

// Exact, case-sensitive match of a case name only.
template <class E> std::optional<E> parse(std::string_view text);
template <> std::optional<SidebarSection> parse<SidebarSection>(std::string_view text);
template <> std::optional<CleanupPage> parse<CleanupPage>(std::string_view text);

} // namespace kelvarin
