/*
 * Turns a bundle's Contents/Info.plist into optional text fields, giving none when the list cannot
 * be read or is not a dictionary.
 */
#include "FileSystemPrimitives/BundleInfo.h"

#include "FileSystemPrimitives/PropertyList.h"

namespace kelvarin {

std::optional<BundleInfo> BundleInfo::read(std::string_view bundlePath) {
    // A NUL could cut the path short once it is used as a C string, and a different item would be
    // read.
    if (bundlePath.find('\0') != std::string_view::npos)
        return std::nullopt;
    const auto list = PropertyList::readFile(std::string(bundlePath) + "/Contents/Info.plist");
    if (!list || !list->isDictionary())
        return std::nullopt;
    return BundleInfo{
        .identifier = list->string("CFBundleIdentifier"),
        .name = list->string("CFBundleName"),
        .displayName = list->string("CFBundleDisplayName"),
        .shortVersion = list->string("CFBundleShortVersionString"),
        .version = list->string("CFBundleVersion"),
        .executable = list->string("CFBundleExecutable"),
        .iconFile = list->string("CFBundleIconFile"),
    };
}

} // namespace kelvarin
