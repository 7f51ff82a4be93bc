#pragma once

#include "Rules/ToolObjectKind.h"

#include <expected>
#include <string>
#include <string_view>

namespace kelvarin {

struct ToolObjectIDError {
    enum class Kind { empty, tooLong, startsWithDash, reservedWord, invalidCharacter, badShape } kind;
    friend bool operator==(const ToolObjectIDError&, const ToolObjectIDError&) = default;
};

// The id of an object an outside tool lists, checked before it can reach a command line. A tool
// reads words such as "all" or "booted" and anything beginning with "-" as selectors or options,
// so such a text never becomes an id, whatever the tool printed.
class ToolObjectID final {
public:
    static std::expected<ToolObjectID, ToolObjectIDError> make(ToolObjectKind kind, std::string_view text);

    ToolObjectKind kind() const { return kind_; }
    const std::string& value() const { return value_; }

    friend bool operator==(const ToolObjectID&, const ToolObjectID&) = default;

private:
    ToolObjectID(ToolObjectKind kind, std::string value) : kind_(kind), value_(std::move(value)) {}

    ToolObjectKind kind_;
    std::string value_;
};

} // namespace kelvarin
