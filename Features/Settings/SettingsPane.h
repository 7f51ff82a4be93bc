#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin {

// The panes of the Settings window, in the order the pane list shows them; stored by case name
// under "settings.selectedPane".
enum class SettingsPane { general, scanning, history, access, developer };

inline constexpr std::array<std::pair<SettingsPane, std::string_view>, 5> settingsPaneNames{{
    {SettingsPane::general, "general"},
    {SettingsPane::scanning, "scanning"},
    {SettingsPane::history, "history"},
    {SettingsPane::access, "access"},
    {SettingsPane::developer, "developer"},
}};

std::string_view name(SettingsPane pane);

// Only the five exact case names give a pane.
std::optional<SettingsPane> parseSettingsPane(std::string_view text);

// What the pane list and the hero show of a pane. Titles and details are the English keys of the
// text lookup; the tint names a ramp step ("neutral.11") or a category colour ("category.documents").
struct SettingsPaneInfo {
    SettingsPane pane;
    std::string_view title;
    std::string_view detail;
    std::string_view tint;
    std::string_view symbol;
    std::vector<std::string_view> keywords;
};

const SettingsPaneInfo& info(SettingsPane pane);

namespace SettingsPanes {

// Search in a pane's localized title and its (English) keywords: the text, trimmed of spaces
// and tabs, matches when empty or found inside either, ignoring case and accents the way the
// given ICU locale compares ("GIB" finds "GiB", "cle" finds "clear").
bool matches(SettingsPane pane, std::string_view localizedTitle, std::string_view query, const char* locale);

// True when `needle` occurs in `haystack` at primary strength of the locale's collation.
bool containsIgnoringCaseAndAccents(std::string_view haystack, std::string_view needle, const char* locale);

} // namespace SettingsPanes

} // namespace kelvarin
