#pragma once

#include <optional>
#include <string_view>

namespace kelvarin::ItemFlags {

// Whether the item (a symbolic link itself, not its target) is cloud-only: none when it does not
// exist or cannot be examined. Linux has no dataless items, so an existing item answers false.
std::optional<bool> isDataless(std::string_view path);

} // namespace kelvarin::ItemFlags
