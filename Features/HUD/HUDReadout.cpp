/*
 * Works out the figures behind the readouts with functions that keep no state. Sector bars are
 * scaled to the largest sector, while volume bars are scaled to the volume's total.
 */
#include "HUDReadout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelvarin::HUDReadout {

std::array<Sector, 6> sectors(const CategoryTotals& totals) {
    std::array<Sector, 6> result;
    std::int64_t largest = 0;
    for (std::size_t i = 0; i < sectorOrder.size(); ++i) {
        result[i] = {.category = sectorOrder[i], .bytes = totals.total(sectorOrder[i])};
        largest = std::max(largest, result[i].bytes);
    }
    // With no bytes in the six sectors the shares stay 0, which avoids dividing by zero. Sectors
    // of 50 and 200 bytes get 0.25 and 1.
    if (largest > 0)
        for (Sector& sector : result)
            sector.share = double(sector.bytes) / double(largest);
    return result;
}

const char* title(DataCategory category) {
    switch (category) {
    case DataCategory::applications:
        return "Applications";
    case DataCategory::documents:
        return "Documents";
    case DataCategory::developer:
        return "Developer data";
    case DataCategory::media:
        return "Media";
    case DataCategory::appData:
        return "App data";
    case DataCategory::system:
        return "System";
    }
    // Reached by a category outside the six sectors.
    return "Other";
}

std::string elapsed(double seconds) {
    // Beyond a century of seconds nobody reads the clock; the cap keeps the conversion defined.
    constexpr double cap = 100.0 * 365 * 24 * 3600;
    // NaN fails the comparison and becomes 0 before the cast, which would be undefined for it.
    // 3725.9 is cut to 3725, giving 1 hour, 62 % 60 = 2 minutes and 5 seconds: "1:02:05".
    const auto whole = static_cast<std::int64_t>(seconds > 0 ? std::trunc(std::min(seconds, cap)) : 0.0);
    const long long h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
    // Large enough, as the cap limits the hours to 876000.
    char text[32];
    if (h == 0)
        std::snprintf(text, sizeof text, "%02lld:%02lld", m, s);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, s);
    return text;
}

Resources resources(const std::optional<VolumeCapacity>& capacity) {
    if (!capacity)
        return {};
    const VolumeCapacity& c = *capacity;
    Resources r{.used = {.bytes = c.used()}, .free = {.bytes = c.free}, .purgeable = {.bytes = c.purgeable}};
    // A total of 0 keeps the byte counts but leaves the bars empty.
    if (c.total > 0) {
        const auto total = double(c.total);
        r.used.fraction = double(std::max<std::int64_t>(c.used(), 0)) / total;
        r.free.fraction = double(c.free) / total;
        r.purgeable.fraction = double(c.purgeable) / total;
    }
    return r;
}

} // namespace kelvarin::HUDReadout
