/*
 * Parses dotted version text into three numbers, one part per loop pass, and gives no value as
 * soon as a part does not fit.
 */
#include "Rules/SystemVersion.h"

#include <charconv>

namespace kelvarin {

std::optional<SystemVersion> SystemVersion::parse(std::string_view text) {
    std::int64_t parts[3] = {0, 0, 0};
    std::size_t count = 0;
    while (true) {
        if (count == 3) {
            return std::nullopt;
        }
        const auto dot = text.find('.');
        const auto part = text.substr(0, dot);
        // Catches empty text, "26." and "26..1".
        if (part.empty()) {
            return std::nullopt;
        }
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), parts[count]);
        // The end check refuses trailing text such as "1b", and the sign check is needed because
        // from_chars accepts a minus.
        if (error != std::errc{} || end != part.data() + part.size() || parts[count] < 0) {
            return std::nullopt;
        }
        ++count;
        if (dot == std::string_view::npos) {
            break;
        }
        text.remove_prefix(dot + 1);
    }
    return SystemVersion{parts[0], parts[1], parts[2]};
}

} // namespace kelvarin
