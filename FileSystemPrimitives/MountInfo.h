#pragma once

#include <string>
#include <string_view>

namespace kelvarin::MountInfo {

// The text of this process's /proc/self/mountinfo; empty when it cannot be read.
std::string readOwn();

// A path field with its escapes decoded: mountinfo writes space, tab, newline and backslash as a
// backslash and three octal digits. Any other backslash stands for itself.
std::string unescapeField(std::string_view field);

} // namespace kelvarin::MountInfo
