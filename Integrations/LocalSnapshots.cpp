/*
 * Runs tmutil on a volume and derives two answers from its lines: how many snapshots there are and
 * when they were made. count and dates both go through snapshotNames, so they accept the same
 * names, but each call runs the tool again. dates then cuts the date part out of each name and has
 * readDate turn it into a time. An absent result means that the list could not be had; an empty
 * one means that no line bore the prefix.
 */
#include "Integrations/LocalSnapshots.h"

#include "Rules/ToolText.h"

#include <algorithm>
#include <ctime>
#include <string_view>

namespace kelvarin::LocalSnapshots {

namespace {

constexpr std::string_view prefix = "com.apple.TimeMachine.";

std::optional<std::vector<std::string>> snapshotNames(const std::string& volume, CommandRunning& runner,
                                                      CommandRunning::Duration timeout) {
    const auto output = runner.output("/usr/bin/tmutil", {"listlocalsnapshots", volume}, timeout);
    // A cut list would give too low a count, so it is no answer at all.
    if (!output || output->exitStatus != 0 || output->truncated)
        return std::nullopt;
    std::vector<std::string> names;
    for (const auto line : ToolText::lines(output->standardOutput)) {
        const auto name = ToolText::trimHorizontal(line);
        if (name.starts_with(prefix))
            names.emplace_back(name);
    }
    return names;
}

// "yyyy-MM-dd-HHmmss" read in the local time zone.
std::optional<Date> readDate(std::string_view text) {
    // With the length and dashes settled, the fixed offsets below lie inside the text:
    // "2024-03-15-142530" has 17 characters.
    if (text.size() != 17 || text[4] != '-' || text[7] != '-' || text[10] != '-')
        return std::nullopt;
    // Takes digits alone, so a sign or blank in a field refuses the name; four digits at most
    // cannot overflow an int.
    const auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const auto hour = number(11, 2), minute = number(13, 2), second = number(15, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    // Day 31 passes here for any month; the comparison after mktime catches the short months.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    parts.tm_year = *year - 1900;
    parts.tm_mon = *month - 1;
    parts.tm_mday = *day;
    parts.tm_hour = *hour;
    parts.tm_min = *minute;
    parts.tm_sec = *second;
    // A negative value leaves it to mktime to find out whether daylight saving time applied.
    parts.tm_isdst = -1;
    // mktime rewrites its argument in normal form, so the values as read are kept for comparison.
    const std::tm asGiven = parts;
    const std::time_t seconds = std::mktime(&parts);
    // mktime rolls 31 February over into March: such a name is no date.
    if (seconds == static_cast<std::time_t>(-1) || parts.tm_mday != asGiven.tm_mday ||
        parts.tm_mon != asGiven.tm_mon)
        return std::nullopt;
    // The clock counts nanoseconds: a year such as 1012 or 9999 lies past what it can hold.
    constexpr auto limit = std::chrono::duration_cast<std::chrono::seconds>(Date::duration::max()).count();
    if (seconds < -limit || seconds > limit)
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

} // namespace

std::optional<std::size_t> count(const std::string& volume, CommandRunning& runner,
                                 CommandRunning::Duration timeout) {
    const auto names = snapshotNames(volume, runner, timeout);
    if (!names)
        return std::nullopt;
    return names->size();
}

std::optional<std::vector<std::optional<Date>>> dates(const std::string& volume, CommandRunning& runner,
                                                      CommandRunning::Duration timeout) {
    const auto names = snapshotNames(volume, runner, timeout);
    if (!names)
        return std::nullopt;
    std::vector<std::optional<Date>> result;
    for (const auto& name : *names) {
        auto rest = std::string_view(name).substr(prefix.size());
        // "2024-03-15-142530.local" is cut at the dot; without a dot, find gives npos and the text
        // stays whole.
        rest = rest.substr(0, rest.find('.'));
        result.push_back(readDate(rest));
    }
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        // A plain comparison of optionals would put absent ones first. Two absent dates count as
        // equal, which the sort needs for a consistent order.
        if (!a || !b)
            return a.has_value() && !b.has_value();
        return *a < *b;
    });
    return result;
}

} // namespace kelvarin::LocalSnapshots
