/*
 * Parses the table that snap list prints into rows and checks snap names. parseList takes one line
 * at a time, splits it at blanks, requires the exact header first and then checks each row with
 * isInstanceName before storing it.
 */
#include "Rules/SnapFacts.h"

#include "Rules/TextLines.h"

#include <algorithm>

namespace kelvarin::SnapFacts {

namespace {

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos)
            break;
        // The last field has no blank after it; min turns npos into the line's length.
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        parts.push_back(line.substr(start, end - start));
        at = end;
    }
    return parts;
}

bool isLowerOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The Publisher column's account name: snap marks a verified account "✓" ("**" when it writes no
// Unicode, as to a pipe) and a starred one "✪" ("*"); "-" stands for none.
std::string publisherName(std::string_view field) {
    // Marks come off one at a time until none is left: "name**" becomes "name*", then "name". The
    // size test keeps a field that is nothing but a mark from becoming empty.
    for (bool cut = true; cut;) {
        cut = false;
        for (const std::string_view mark : {"\u2713", "\u272A", "*"}) {
            if (field.size() > mark.size() && field.ends_with(mark)) {
                field.remove_suffix(mark.size());
                cut = true;
            }
        }
    }
    return field == "-" ? std::string() : std::string(field);
}

} // namespace

// Splits at the first underscore: "firefox_beta" gives name "firefox" and key "beta". "a_b_c"
// fails because its key "b_c" holds an underscore, and "123" fails for want of a letter.
bool isInstanceName(std::string_view name) {
    std::string_view key;
    if (const std::size_t underscore = name.find('_'); underscore != std::string_view::npos) {
        key = name.substr(underscore + 1);
        name = name.substr(0, underscore);
        if (key.empty() || key.size() > 10 || !std::ranges::all_of(key, isLowerOrDigit))
            return false;
    }
    if (name.empty() || name.size() > 40 || name.front() == '-' || name.back() == '-' ||
        name.find("--") != std::string_view::npos)
        return false;
    return std::ranges::all_of(name, [](char c) { return isLowerOrDigit(c) || c == '-'; }) &&
           std::ranges::any_of(name, [](char c) { return c >= 'a' && c <= 'z'; });
}

std::optional<std::vector<SnapRow>> parseList(std::string_view output) {
    std::vector<SnapRow> rows;
    bool header = false;
    while (!output.empty()) {
        const auto parts = fields(nextLine(output));
        if (parts.empty())
            continue;
        if (!header) {
            const std::vector<std::string_view> expected{"Name",     "Version",   "Rev",
                                                         "Tracking", "Publisher", "Notes"};
            if (parts != expected)
                return std::nullopt;
            header = true;
            continue;
        }
        // One bad row discards the rows already read, so a partial list cannot pass for a complete
        // one.
        if (parts.size() != 6 || !isInstanceName(parts[0]) || !std::ranges::all_of(parts[2], isLowerOrDigit))
            return std::nullopt;
        // The values follow SnapRow's member order, with notes before publisher, so column 5 comes
        // before column 4.
        rows.push_back({std::string(parts[0]), std::string(parts[1]), std::string(parts[2]),
                        std::string(parts[5]), publisherName(parts[4])});
    }
    return rows;
}

} // namespace kelvarin::SnapFacts
