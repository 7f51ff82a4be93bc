#pragma once

#include <cstddef>
#include <string>

namespace kelvarin::IconThemeIndex {

// The largest theme index read; real ones are tens of KiB.
inline constexpr std::size_t indexLimit = 4 * 1024 * 1024;

// Whether the icon theme folder `folder` (a search path such as ~/.local/share/icons) may be handed
// to Qt's icon loader: each theme in it has no index or an "index.theme" the bounded reader reads
// whole within `indexLimit`, and no icon cache or a regular "icon-theme.cache". Qt opens both with
// a plain blocking open and reads the index whole, so a FIFO there would stop every icon and the
// program's quitting, and a huge index would end the program. A folder that is missing is usable:
// Qt finds nothing in it. One that is there but cannot be listed is not: Qt still opens the themes
// in it by name where it may enter (mode 0311), and what it would find there cannot be checked.
bool isUsable(const std::string& folder);

} // namespace kelvarin::IconThemeIndex
