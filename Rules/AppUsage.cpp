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

} // namespace kelvarin::AppUsageRecords
