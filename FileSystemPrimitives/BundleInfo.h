#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// The facts of an application bundle's information property list ("Contents/Info.plist", XML or
// binary). A key whose value is not text reads as none.
struct BundleInfo {
    std::optional<std::string> identifier;   // CFBundleIdentifier
    std::optional<std::string> name;         // CFBundleName
    std::optional<std::string> displayName;  // CFBundleDisplayName
    std::optional<std::string> shortVersion; // CFBundleShortVersionString
    std::optional<std::string> version;      // CFBundleVersion
    std::optional<std::string> executable;   // CFBundleExecutable
    std::optional<std::string> iconFile;     // CFBundleIconFile, in Contents/Resources, ".icns" optional

    friend bool operator==(const BundleInfo&, const BundleInfo&) = default;

    // None when the property list is missing, unreadable or not a dictionary.
    static std::optional<BundleInfo> read(std::string_view bundlePath);
};

} // namespace kelvarin
