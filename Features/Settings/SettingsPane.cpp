/*
 * Maps each settings pane to its stored name and its fixed display data, and decides whether a
 * pane answers a search text. Names are looked up by scanning the header's name table in either
 * direction, while display data comes from one static table indexed by the enum value. A search
 * trims the query, tries the localized title, then goes through the keywords in that table, each
 * comparison using an ICU collator built for the given locale. The only state kept between calls
 * is the constant pane table.
 */
#include "Features/Settings/SettingsPane.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <memory>

namespace kelvarin {

std::string_view name(SettingsPane pane) {
    for (const auto& [value, text] : settingsPaneNames)
        if (value == pane)
            return text;
    // Reached only for a value outside the table, such as an integer cast to the enum.
    return "history";
}

std::optional<SettingsPane> parseSettingsPane(std::string_view text) {
    for (const auto& [value, name] : settingsPaneNames)
        if (name == text)
            return value;
    return std::nullopt;
}

const SettingsPaneInfo& info(SettingsPane pane) {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference. The rows must stay in the enum's order, because the lookup below goes by
    // position and does not compare the `pane` field.
    static const std::array<SettingsPaneInfo, 5> panes{{
        {.pane = SettingsPane::general,
         .title = "General",
         .detail = "KELVARIN",
         .tint = "neutral.11",
         .symbol = "gear",
         .keywords = {"sizes", "decimal", "binary", "units", "GiB", "reset", "version", "update", "updates",
                      "download", "crash", "report", "diagnostics"}},
        {.pane = SettingsPane::scanning,
         .title = "Scanning",
         .detail = "Which disk opens first, and the folders nothing is ever suggested in.",
         .tint = "category.documents",
         .symbol = "internaldrive.fill",
         .keywords = {"disk", "launch", "startup", "volume", "ignore", "ignored", "exclude", "folders",
                      "skip"}},
        {.pane = SettingsPane::history,
         .title = "History",
         .detail = "How long Recovery remembers your cleanups, and what can still be put back.",
         .tint = "accent.11",
         .symbol = "clock.arrow.circlepath",
         .keywords = {"recovery", "trash", "clear", "retention", "keep", "forget", "cleanups", "put back"}},
        {.pane = SettingsPane::access,
         .title = "Access",
         .detail = "What the scan can read. Full Disk Access lets it see every folder.",
         .tint = "category.applications",
         .symbol = "hand.raised.fill",
         .keywords = {"full disk access", "permission", "privacy", "locked", "mail", "messages", "safari"}},
        {.pane = SettingsPane::developer,
         .title = "Developer",
         .detail = "When a project counts as inactive, and the projects never suggested.",
         .tint = "category.developer",
         .symbol = "hammer.fill",
         .keywords = {"inactive", "projects", "threshold", "days", "never suggest", "node_modules", "xcode"}},
    }};
    // `history` has value 2 and so takes the third row. The index is not range-checked: a new enum
    // case needs its row here and a larger array size.
    return panes[static_cast<std::size_t>(pane)];
}

namespace SettingsPanes {

namespace {

// Returns a view into the caller's text, so that text must outlive the result. Text made only of
// blanks comes back empty.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

} // namespace

bool containsIgnoringCaseAndAccents(std::string_view haystack, std::string_view needle, const char* locale) {
    // Tested before the haystack, so an empty needle is found even in an empty text. ICU's search
    // also rejects an empty pattern.
    if (needle.empty())
        return true;
    if (haystack.empty())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(locale), status));
    // A borrowed pointer: `collator` keeps ownership and must outlive `search`, which uses the
    // same object. The cast also gives null when no collator was created.
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (U_FAILURE(status) || rules == nullptr)
        return false;
    // Set before the search is built, because StringSearch takes over the collator's strength when
    // it is constructed.
    rules->setStrength(icu::Collator::PRIMARY);
    const icu::UnicodeString pattern = unicode(needle);
    const icu::UnicodeString text = unicode(haystack);
    icu::StringSearch search(pattern, text, rules, nullptr, status);
    if (U_FAILURE(status))
        return false;
    const int32_t found = search.first(status);
    // A match at the very start has offset 0, so the result is compared with USEARCH_DONE and not
    // tested for being nonzero.
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

bool matches(SettingsPane pane, std::string_view localizedTitle, std::string_view query, const char* locale) {
    // Only the ends are trimmed and the rest is searched as one phrase: " put back " finds the
    // keyword "put back", but "trash clear" finds neither "trash" nor "clear".
    const std::string_view text = trimmed(query);
    if (text.empty())
        return true;
    if (containsIgnoringCaseAndAccents(localizedTitle, text, locale))
        return true;
    for (std::string_view keyword : info(pane).keywords)
        if (containsIgnoringCaseAndAccents(keyword, text, locale))
            return true;
    return false;
}

} // namespace SettingsPanes

} // namespace kelvarin
