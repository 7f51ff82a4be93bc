#pragma once

#include "Rules/ToolObjectID.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

struct ToolCommandError {
    enum class Kind { emptyCommand, missingObject, unexpectedObject, wrongObjectKind } kind;
    friend bool operator==(const ToolCommandError&, const ToolCommandError&) = default;
};

// A rule's command text is data: it becomes an argument vector (never a shell line) in which the
// one placeholder word ("<name>", "<id>", "<UDID>" ...) is replaced by a checked object id.
namespace ToolCommand {

std::expected<std::vector<std::string>, ToolCommandError>
arguments(std::string_view command, const std::optional<ToolObjectID>& object);
// With the kind the rule deals in: an id made for another kind of object is refused.
std::expected<std::vector<std::string>, ToolCommandError>
arguments(std::string_view command, ToolObjectKind expected, const std::optional<ToolObjectID>& object);

} // namespace ToolCommand

} // namespace kelvarin
