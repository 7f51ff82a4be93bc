#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

// The Android system images that the virtual devices of one devices folder use. Unknown is never
// "unused": anything that cannot be read makes the whole answer none, which callers treat as in use.
namespace kelvarin::DeviceImages {

// Image ids in use; none when there is no devices folder, or the folder or any registration or
// configuration could not be read.
std::optional<std::set<std::string>> imagesInUse(std::string_view devicesFolder);

// The trimmed value of the first "key=value" line whose trimmed key equals `key`; none when that
// value is empty or no line matches.
std::optional<std::string> settingValue(std::string_view key, std::string_view text);

} // namespace kelvarin::DeviceImages
