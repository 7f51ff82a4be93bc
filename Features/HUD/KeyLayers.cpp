#include "KeyLayers.h"

#include <tuple>

namespace kelvarin {

std::optional<std::size_t> pickClaim(std::span<const KeyClaimEntry> claims, ClaimedKey key) {
    std::optional<std::size_t> best;
    // Lower layer value is higher on screen; then higher priority; then the later registration.
    auto rank = [](const KeyClaimEntry& c) {
        return std::tuple(-static_cast<int>(c.layer), c.priority, c.order);
    };
    for (std::size_t i = 0; i < claims.size(); ++i) {
        const KeyClaimEntry& c = claims[i];
        if (!c.enabled || !(c.keys & static_cast<std::uint8_t>(key)))
            continue;
        if (!best || rank(c) > rank(claims[*best]))
            best = i;
    }
    return best;
}

} // namespace kelvarin
