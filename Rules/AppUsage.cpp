/*
 * Turns the last-use records of GNOME and KDE into maps from desktop-file ID to time. Each parser
 * skips the entries it cannot use and goes on, so one bad record does not lose the rest. Both
 * bring IDs and times into the same form, which lets merge join their results, and since the later
 * time wins everywhere, input order does not matter.
 */
#include "Rules/AppUsage.h"

#include "Rules/XmlScan.h"

#include <charconv>
#include <cstdint>

namespace kelvarin::AppUsageRecords {

AppUsage parseGnomeApplicationState(std::string_view xml) {
    AppUsage usage;
    XmlScan::forEachElement(xml, [&](const XmlScan::Element& element) {
        if (element.name != "application")
            return true;
        const auto id = element.attributes.find("id");
        const auto seen = element.attributes.find("last-seen");
        if (id == element.attributes.end() || seen == element.attributes.end() || id->second.empty())
            return true;
        std::int64_t seconds = 0;
        const std::string& text = seen->second;
        // from_chars stops at the first character that is not part of the number, so "17.5" would
        // give 17; comparing the end with the text's end rejects it. Empty and overflowing text
        // give an error.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error != std::errc() || end != text.data() + text.size() || seconds <= 0)
            return true;
        const std::chrono::sys_seconds time{std::chrono::seconds(seconds)};
        auto [at, inserted] = usage.try_emplace(id->second, time);
        if (!inserted && at->second < time)
            at->second = time;
        return true;
    });
    return usage;
}

AppUsage fromKdeResources(const std::vector<std::pair<std::string, std::int64_t>>& resources) {
    constexpr std::string_view prefix = "applications:";
    AppUsage usage;
    for (const auto& [resource, seconds] : resources) {
        if (!resource.starts_with(prefix) || seconds <= 0)
            continue;
        std::string id = resource.substr(prefix.size());
        if (id.empty() || id == ".desktop" || id.find('/') != std::string::npos ||
            id.find('\0') != std::string::npos)
            continue;
        // "applications:editor" and "applications:editor.desktop" both become "editor.desktop" and
        // so share one entry.
        if (!id.ends_with(".desktop"))
            id += ".desktop";
        const std::chrono::sys_seconds time{std::chrono::seconds(seconds)};
        auto [at, inserted] = usage.try_emplace(std::move(id), time);
        if (!inserted && at->second < time)
            at->second = time;
    }
    return usage;
}

void merge(AppUsage& into, const AppUsage& more) {
    for (const auto& [id, time] : more) {
        auto [at, inserted] = into.try_emplace(id, time);
        if (!inserted && at->second < time)
            at->second = time;
    }
}

} // namespace kelvarin::AppUsageRecords
