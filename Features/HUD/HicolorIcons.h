#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kelvarin::HicolorIcons {

// The pixel size a hicolor size folder's name stands for: "48x48" and "48x48@2" are 48; 0 for a
// name that starts with no positive number.
int folderSide(std::string_view name);

// The icon of `hicolor` ("<icons>/hicolor") whose file name `matches`, from "<size>/apps": the
// largest not above `side` pixels, else the smallest above it; a scalable one counts as exactly
// `side`. Empty when there is none. Each folder's listing is kept until the folder changes.
std::string bestIcon(const std::string& hicolor, const std::function<bool(const std::string&)>& matches,
                     int side);

} // namespace kelvarin::HicolorIcons
