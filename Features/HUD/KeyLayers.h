#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kelvarin {

// The layers that may claim Escape and Return, topmost first: the first enabled claim that
// takes the key acts, and nothing below it hears the key.
enum class KeyLayer { modalDialog, textField, reviewTray, sectionOverlay, sectionGate, onboarding };

enum class ClaimedKey : std::uint8_t { escape = 1, enter = 2 };

struct KeyClaimEntry {
    KeyLayer layer = KeyLayer::onboarding;
    int priority = 0;        // within a layer, higher first (the tray's detail over the tray)
    std::uint64_t order = 0; // registration order: among equals the later one is on top
    bool enabled = true;
    std::uint8_t keys = 0; // ClaimedKey bits
};

// The index of the claim that acts on the key, or none when no enabled claim takes it.
std::optional<std::size_t> pickClaim(std::span<const KeyClaimEntry> claims, ClaimedKey key);

} // namespace kelvarin
