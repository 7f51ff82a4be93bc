#pragma once

#include "Cleanup/ToolInventory.h"
#include "Features/ToolCards/DeveloperPhrase.h"
#include "Rules/ToolObjectID.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// One line of an item's object list: the object's name, its size and what the tool says of it.
struct DeveloperObjectLine {
    std::string id; // the object's id for an anchored item, the entry's path otherwise
    std::string name;
    std::optional<DeveloperPhrase> facts;
    std::optional<std::int64_t> bytes;
    bool isBlocked = false;

    // The text of a reason an object is not offered ("running" gives "Running, not offered").
    static DeveloperPhrase blockedText(std::string_view code);
    // The blocked text alone, or the kind's facts joined by ", "; none without any.
    static std::optional<DeveloperPhrase> factsLine(const DeveloperObject& object);
    // "exited %@" with what follows a whole "Exited (<code>) <when>" status; none otherwise.
    static std::optional<DeveloperPhrase> exitedText(const std::optional<std::string>& status);
    // "%lld containers", "%lld formulae", ... by kind.
    static DeveloperPhrase countText(std::int64_t count, ToolObjectKind kind);

    friend bool operator==(const DeveloperObjectLine&, const DeveloperObjectLine&) = default;
};

// A decimal integer a tool wrote: an optional sign and ASCII digits, the whole text, within 64 bits.
std::optional<std::int64_t> decimalInteger(std::string_view text);

} // namespace kelvarin
