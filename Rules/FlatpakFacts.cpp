/*
 * Turns the text of Flatpak's commands, configuration and app metadata into typed values, and
 * converts rows to and from refs and command options. Everything works on the bytes passed in and
 * keeps no state between calls. The list and size parsers give no answer at all when a line is
 * malformed, while the installation parsers skip lines they cannot use.
 */
#include "Rules/FlatpakFacts.h"

#include "Rules/TextLines.h"
#include "Rules/XmlScan.h"

#include <algorithm>
#include <charconv>

namespace kelvarin {

// Joins the columns unchecked. ofRef reads the result back only if no part is empty or holds a
// slash, which parseList ensures for its rows.
std::string FlatpakRow::ref() const {
    return "app/" + id + "/" + arch + "/" + branch;
}

std::optional<FlatpakRow> FlatpakRow::ofRef(std::string_view ref, std::string installation) {
    if (!ref.starts_with("app/"))
        return std::nullopt;
    std::vector<std::string> parts;
    for (std::string_view rest = ref.substr(4);;) {
        const std::size_t slash = rest.find('/');
        parts.emplace_back(rest.substr(0, slash));
        // An empty part ends the split early, so "app/a//b" stops at two parts and fails the count
        // below.
        if (parts.back().empty() || slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    // The second test catches a trailing slash: "app/a/b/" splits into "a", "b" and "", three
    // parts with the last one empty.
    if (parts.size() != 3 || parts.back().empty())
        return std::nullopt;
    return FlatpakRow{
        .id = parts[0], .arch = parts[1], .branch = parts[2], .installation = std::move(installation)};
}

std::optional<std::string> FlatpakRow::installationOption() const {
    if (installation == "user")
        return "--user";
    if (installation == "system")
        return "--system";
    // "system (<name>)": the name as installations.d spells it, plain characters only.
    constexpr std::string_view prefix = "system (";
    if (!installation.starts_with(prefix) || !installation.ends_with(')'))
        return std::nullopt;
    // The prefix ends in "(" and the text in ")", so the two cannot overlap and the length cannot
    // go below zero. "system (extra)" has 14 characters: 14 - 8 - 1 leaves the 5 of "extra".
    const std::string name = installation.substr(prefix.size(), installation.size() - prefix.size() - 1);
    if (name.empty() || !std::ranges::all_of(name, [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-' || c == '.';
        }))
        return std::nullopt;
    return "--installation=" + name;
}

namespace FlatpakFacts {

namespace {

// Keeps empty columns, so "a\t\tb" gives three parts and the column count stays meaningful. The
// parts are views into the caller's line.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t tab = line.find('\t');
        parts.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return parts;
        line.remove_prefix(tab + 1);
    }
}

// Compares ASCII ranges directly, so the locale has no say. An empty part fails.
bool isPlainPart(std::string_view part) {
    for (const char c : part) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return !part.empty();
}

} // namespace

std::optional<std::vector<FlatpakRow>> parseList(std::string_view output) {
    std::vector<FlatpakRow> rows;
    while (!output.empty()) {
        const std::string_view line = nextLine(output);
        if (line.empty())
            continue;
        const auto parts = splitTabs(line);
        // The count comes first because the later tests index the columns. A slash in the branch
        // would shift the parts of the ref built from the row.
        if (parts.size() != 4 || !isApplicationID(parts[0]) || !isPlainPart(parts[1]) || parts[2].empty() ||
            parts[2].find('/') != std::string_view::npos || parts[3].empty())
            return std::nullopt;
        rows.push_back(
            {std::string(parts[0]), std::string(parts[1]), std::string(parts[2]), std::string(parts[3])});
    }
    // Empty output reaches this point with no rows, which is an answer and differs from none.
    return rows;
}

std::optional<std::int64_t> parseInfoSize(std::string_view output, std::string_view ref) {
    if (output.ends_with('\n'))
        output.remove_suffix(1);
    // Stripped after the newline, so that both "\n" and "\r\n" endings come off.
    if (output.ends_with('\r'))
        output.remove_suffix(1);
    const std::size_t space = output.find(' ');
    if (space == std::string_view::npos || output.substr(0, space) != ref)
        return std::nullopt;
    const std::string_view digits = output.substr(space + 1);
    std::int64_t bytes = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bytes);
    // from_chars accepts a minus sign and stops at the first character that is no digit, so both
    // need a test of their own: "4096 kB" would otherwise read as 4096. A number too large for 64
    // bits sets the error. Emptiness is tested before front(), which needs a character.
    if (digits.empty() || digits.front() == '-' || error != std::errc() ||
        end != digits.data() + digits.size())
        return std::nullopt;
    return bytes;
}

std::vector<std::string> parseInstallations(std::string_view output) {
    std::vector<std::string> paths;
    while (!output.empty()) {
        std::string_view line = nextLine(output);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        // A path with a NUL byte would be cut short there once handed to a system call as a C
        // string.
        if (line.starts_with('/') && line.find('\0') == std::string_view::npos)
            paths.emplace_back(line);
    }
    return paths;
}

std::vector<FlatpakInstallation> parseInstallationsConfig(std::string_view text) {
    constexpr std::string_view groupStart = "[Installation \"";
    constexpr std::string_view groupEnd = "\"]";
    std::vector<FlatpakInstallation> installations;
    std::optional<std::string> id; // the group being read, when it is an installation's
    while (!text.empty()) {
        std::string_view line = nextLine(text);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.starts_with('[')) {
            // Every group header ends the group before it, so a "Path" under an unrelated header
            // is not credited to the previous installation.
            id.reset();
            // The size test keeps the two markers from sharing a quote. `[Installation "]` has 16
            // characters and passes both other tests, but the markers need 15 + 2 = 17, and the
            // length below would wrap around.
            if (line.size() >= groupStart.size() + groupEnd.size() && line.starts_with(groupStart) &&
                line.ends_with(groupEnd))
                id = std::string(
                    line.substr(groupStart.size(), line.size() - groupStart.size() - groupEnd.size()));
            continue;
        }
        if (!id || !line.starts_with("Path"))
            continue;
        std::string_view value = line.substr(4);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        // Requires "=" right after the key and its spaces, so "Path = /x" counts and a longer key
        // such as "PathX" does not.
        if (!value.starts_with('='))
            continue;
        value.remove_prefix(1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        // Drops trailing slashes but keeps the root: "/mnt/apps//" becomes "/mnt/apps" and "/"
        // stays.
        while (value.size() > 1 && value.back() == '/')
            value.remove_suffix(1);
        if (value.starts_with('/') && value.find('\0') == std::string_view::npos)
            installations.push_back({*id, std::string(value)});
    }
    return installations;
}

Metainfo parseMetainfo(std::string_view xml) {
    Metainfo info;
    bool inDeveloper = false;
    XmlScan::forEachElement(xml, [&](const XmlScan::Element& element) {
        // Translated names carry xml:lang; the untranslated one is the name.
        const bool translated = element.attributes.contains("xml:lang");
        // The first release with a non-empty version wins, which relies on the metadata listing
        // its newest release first.
        if (element.name == "release" && !info.version) {
            if (const auto found = element.attributes.find("version");
                found != element.attributes.end() && !found->second.empty())
                info.version = found->second;
        } else if (element.name == "developer") {
            // A self-closing developer element has no name inside, so the next name element must
            // not be taken for the developer's. The flag is needed because the app's own name uses
            // the same element.
            inDeveloper = !element.selfClosing;
        } else if (element.name == "name" && inDeveloper && !translated && !info.developer) {
            if (auto text = XmlScan::textOf(xml, element); !text.empty())
                info.developer = std::move(text);
            // Cleared even when the text was empty, since later name elements may belong to
            // something else.
            inDeveloper = false;
        } else if (element.name == "developer_name" && !translated && !info.developer) {
            if (auto text = XmlScan::textOf(xml, element); !text.empty())
                info.developer = std::move(text);
        }
        return true;
    });
    return info;
}

// Checks part by part and decides at the last one: "org.gnome.Maps" passes with three parts,
// "org.gnome" fails with two, and "org..Maps" fails on its empty part.
bool isApplicationID(std::string_view id) {
    if (id.empty() || id.size() > 255)
        return false;
    std::size_t parts = 0;
    while (true) {
        const std::size_t dot = id.find('.');
        const std::string_view part = id.substr(0, dot);
        // isPlainPart rejects an empty part first, which makes front() valid.
        if (!isPlainPart(part) || (part.front() >= '0' && part.front() <= '9'))
            return false;
        ++parts;
        if (dot == std::string_view::npos)
            return parts >= 3 && part.find('-') == std::string_view::npos;
        id.remove_prefix(dot + 1);
    }
}

} // namespace FlatpakFacts

} // namespace kelvarin
