#include "DesignSystem/ElapsedText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kelvarin {

std::string elapsedText(double seconds) {
    // Beyond a century of seconds nobody reads the clock; the cap keeps the conversion defined.
    constexpr double cap = 100.0 * 365 * 24 * 3600;
    const auto whole = static_cast<std::int64_t>(seconds > 0 ? std::trunc(std::min(seconds, cap)) : 0.0);
    const std::int64_t h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
    char text[32];
    if (h == 0)
        std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(m), static_cast<long long>(s));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(h), static_cast<long long>(m),
                      static_cast<long long>(s));
    return text;
}

}  // namespace kelvarin
