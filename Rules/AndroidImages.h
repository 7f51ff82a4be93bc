#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kelvarin {

// Android emulator system images named the same way on both sides: the image folders found in a
// scan and the images the virtual devices' configurations name.
namespace AndroidImages {

// The path's components from the first "system-images" on, joined with "/"; none when nothing
// follows that component or there is none.
std::optional<std::string> imageID(std::string_view path);

// The image ids one device configuration names in its "image.sysdir." settings. None when a
// setting names an image outside any "system-images" folder: which image it means cannot be
// told, so no image may be judged unused on its account.
std::optional<std::set<std::string>> imagesInUse(std::string_view configuration);

// A path without an image id, or an unknown set of images in use, counts as in use.
bool isInUse(std::string_view path, const std::optional<std::set<std::string>>& inUse);

} // namespace AndroidImages

} // namespace kelvarin
