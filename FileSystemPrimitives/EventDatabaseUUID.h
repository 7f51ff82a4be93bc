#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>

namespace kelvarin {

// The identity of one device's event history. On Linux the history lives in this process, so each
// device gets a fresh random identity per run: a mark from an earlier run never matches.
struct EventDatabaseUUID {
    std::array<std::uint8_t, 16> bytes{};

    static EventDatabaseUUID random();
    // Upper-case hyphenated 8-4-4-4-12 form.
    std::string text() const;

    friend bool operator==(const EventDatabaseUUID&, const EventDatabaseUUID&) = default;
    friend auto operator<=>(const EventDatabaseUUID&, const EventDatabaseUUID&) = default;
};

} // namespace kelvarin
