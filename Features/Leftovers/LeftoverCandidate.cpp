/*
 * Decides whether a folder or group name is an application identifier and turns identifiers into
 * readable titles. parse sends group names through parseGroup, which separates a team ID from the
 * identifier, and both routes end in isBundleIdentifier, which refuses names that only resemble an
 * ID. candidates applies the same checks to a recorded application and its groups.
 * AppTitle::forIdentifier picks the most telling piece of an ID and spaced breaks it into words.
 */
#include "Features/Leftovers/LeftoverCandidate.h"
#include "Rules/ToolText.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kelvarin {

using ToolText::lowercasedAscii;
using ToolText::split;

namespace {

// Splits at each dot: "a..b" gives "a", "" and "b" with keepEmpty, otherwise "a" and "b". The
// pieces are views into the text, which must outlive them.
std::vector<std::string_view> pieces(std::string_view text, bool keepEmpty) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        if (keepEmpty || !part.empty())
            parts.push_back(part);
        if (dot == std::string_view::npos)
            return parts;
        text.remove_prefix(dot + 1);
    }
}

// At the first "." that follows a non-empty piece; leading dots are skipped.
std::optional<std::pair<std::string_view, std::string_view>> splitOnce(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == '.')
        ++start;
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos)
        return std::nullopt;
    const std::string_view first = text.substr(start, dot - start);
    const std::string_view second = text.substr(dot + 1);
    // Refuses a name with nothing after the dot, such as "group.".
    if (first.empty() || second.empty())
        return std::nullopt;
    return std::pair{first, second};
}

// Counts the hyphens without checking their positions: 36 characters, four of them hyphens and the
// rest hexadecimal digits.
bool looksLikeUUID(std::string_view part) {
    if (part.size() != 36 || std::ranges::count(part, '-') != 4)
        return false;
    return std::ranges::all_of(
        part, [](char c) { return c == '-' || std::isxdigit(static_cast<unsigned char>(c)); });
}

} // namespace

bool LeftoverCandidate::isTeamID(std::string_view text) {
    return text.size() == 10 &&
           std::ranges::all_of(text, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

bool LeftoverCandidate::isBundleIdentifier(std::string_view text) {
    static constexpr std::array<std::string_view, 37> firstWords{
        "app",     "biz",   "cloud", "codes", "com",  "company",  "design",  "dev",
        "digital", "edu",   "games", "gov",   "inc",  "info",     "int",     "llc",
        "ltd",     "media", "mobi",  "mil",   "name", "net",      "network", "one",
        "online",  "org",   "page",  "pro",   "site", "software", "studio",  "systems",
        "tech",    "today", "tools", "works", "xyz"};
    static constexpr std::array<std::string_view, 13> dataExtensions{
        "csv", "db", "json", "log", "pid", "plist", "shm", "sqlite", "sqlite3", "tmp", "txt", "wal", "xml"};
    const auto parts = pieces(text, true);
    // Empty pieces were kept so that "com..tool" and "com.tool." fail here.
    if (parts.size() < 2 || std::ranges::any_of(parts, [](std::string_view p) { return p.empty(); }))
        return false;
    const bool plain = std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == '_';
    });
    if (!plain)
        return false;
    const std::string_view first = parts.front();
    if (!std::ranges::all_of(first, [](char c) { return c >= 'a' && c <= 'z'; }))
        return false;
    // Any two lower-case letters pass, which admits country codes such as "de" and also "io";
    // longer or shorter first words must be in the list.
    if (first.size() != 2 && std::ranges::find(firstWords, first) == firstWords.end())
        return false;
    // Refuses file names that have the shape of an ID: "app.json" starts with a listed word but
    // ends in a data extension. The case of the extension does not matter.
    if (std::ranges::find(dataExtensions, lowercasedAscii(parts.back())) != dataExtensions.end())
        return false;
    return std::ranges::none_of(parts, looksLikeUUID);
}

// Returns the identifier, then the team. "group.ABCDE12345.com.foo" and "ABCDE12345.group.com.foo"
// both give "com.foo" and "ABCDE12345"; "group.com.foo" gives "com.foo" without a team. The
// identifier is not checked here and may be empty, so parse tests it.
std::pair<std::optional<std::string>, std::optional<std::string>>
LeftoverCandidate::parseGroup(std::string_view name) {
    const auto split = splitOnce(name);
    if (!split)
        return {std::nullopt, std::nullopt};
    const auto [first, second] = *split;
    if (lowercasedAscii(first) == "group") {
        if (const auto inner = splitOnce(second); inner && isTeamID(inner->first))
            return {std::string(inner->second), std::string(inner->first)};
        return {std::string(second), std::nullopt};
    }
    if (isTeamID(first)) {
        const std::string lower = lowercasedAscii(second);
        std::string_view identifier = second;
        if (lower.starts_with("group."))
            identifier.remove_prefix(6);
        else if (lower.starts_with("groups."))
            identifier.remove_prefix(7);
        return {std::string(identifier), std::string(first)};
    }
    // Neither a group word nor a team comes first, so the whole name is the identifier, its first
    // piece included.
    return {std::string(name), std::nullopt};
}

std::optional<LeftoverCandidate> LeftoverCandidate::parse(std::string_view name, FootprintMatch match) {
    // "group" is not an accepted first word, so without this switch a group folder in a
    // bundle-identifier location would be refused.
    if (match == FootprintMatch::bundleID && lowercasedAscii(name).starts_with("group."))
        match = FootprintMatch::appGroup;
    if (match == FootprintMatch::bundleID) {
        if (!isBundleIdentifier(name))
            return std::nullopt;
        return LeftoverCandidate{std::string(name), std::nullopt, std::nullopt};
    }
    if (match == FootprintMatch::appGroup) {
        auto [identifier, team] = parseGroup(name);
        if (!identifier || !isBundleIdentifier(*identifier))
            return std::nullopt;
        // Keeps the full folder name as the group beside the bare identifier, because
        // AppPresence::answer compares whole group names.
        return LeftoverCandidate{std::move(*identifier), std::string(name), std::move(team)};
    }
    return std::nullopt;
}

bool LeftoverCandidate::isApple(std::string_view identifier, const std::optional<std::string>& appGroup) {
    const auto apple = [](std::string_view text) {
        // The added dots make the search match whole pieces anywhere in the text: "com.apple" and
        // "ABCDE12345.com.apple.notes" match, "com.applepie.app" does not.
        return ("." + lowercasedAscii(text) + ".").find(".com.apple.") != std::string::npos;
    };
    return apple(identifier) || (appGroup && apple(*appGroup));
}

// Groups that do not parse are left out. The list can end up empty, which
// AppPresence::combinedAnswer treats as unclear, not as gone.
std::vector<LeftoverCandidate> LeftoverCandidate::candidates(std::string_view identifier,
                                                             const std::vector<std::string>& appGroups) {
    std::vector<LeftoverCandidate> found;
    // The identifier is the app's own, never a group's, whatever its first word.
    if (isBundleIdentifier(identifier))
        found.push_back({std::string(identifier), std::nullopt, std::nullopt});
    for (const auto& group : appGroups) {
        if (auto candidate = parse(group, FootprintMatch::appGroup))
            found.push_back(std::move(*candidate));
    }
    return found;
}

namespace AppTitle {

std::string spaced(std::string_view name) {
    std::vector<std::string> words;
    std::string current;
    const auto keep = [&] {
        if (!current.empty())
            words.push_back(std::move(current));
        // A moved-from string has an unspecified value, so it is cleared before the next word
        // starts.
        current.clear();
    };
    for (const char c : name) {
        if (c == '-' || c == '_') {
            keep();
            continue;
        }
        const bool upper = c >= 'A' && c <= 'Z';
        // Breaks only between a lower-case and an upper-case letter, so "HTTPServer" and
        // "Notes2Go" stay single words.
        if (upper && !current.empty() && current.back() >= 'a' && current.back() <= 'z')
            keep();
        current.push_back(c);
    }
    keep();
    std::string title;
    for (auto& word : words) {
        // keep never stores an empty word, so the first character exists. The cast matters because
        // toupper is undefined for negative values.
        word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        if (!title.empty())
            title.push_back(' ');
        title += word;
    }
    return title;
}

std::string forIdentifier(std::string_view identifier) {
    static constexpr std::array<std::string_view, 11> generic{
        "app", "mac", "macos", "osx", "client", "desktop", "helper", "agent", "shared", "shipit", "java"};
    const auto parts = pieces(identifier, false);
    if (parts.size() < 2)
        return std::string(identifier);
    // Starts from the second piece and lets each later telling piece replace it.
    // "com.foo.Player.desktop" gives "Player", and "com.foo.helper" falls back to "Foo".
    std::string_view name = parts[1];
    for (std::size_t i = 2; i < parts.size(); ++i) {
        const auto digits = std::ranges::count_if(parts[i], [](char c) { return c >= '0' && c <= '9'; });
        // A piece with four or more digits is skipped as well, so "com.foo.Player.build2024" still
        // gives "Player".
        if (std::ranges::find(generic, lowercasedAscii(parts[i])) == generic.end() && digits < 4)
            name = parts[i];
    }
    return spaced(name);
}

} // namespace AppTitle

} // namespace kelvarin
