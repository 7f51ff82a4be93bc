#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::AppRegistry {

// The three application folders, in order: "/Applications", the home folder's "Applications"
// and "/System/Applications". Linux has no application register, so the bundles in these folders
// (and in their plain sub-folders, one level down) are what counts as installed.
std::vector<std::string> applicationFolders();

// Whether an application bundle with this identifier is installed. An empty identifier is
// false. Anything but a clear "not there" counts as installed: when a folder or a bundle's
// information exists but cannot be read, an identifier not found elsewhere still answers true.
bool isInstalled(std::string_view bundleID);
bool isInstalled(std::string_view bundleID, const std::vector<std::string>& folders);

// The identifiers of every application bundle in the folders; none when there are none, or when
// a folder or a bundle's information exists but cannot be read.
std::optional<std::set<std::string>> allBundleIDs();
std::optional<std::set<std::string>> allBundleIDs(const std::vector<std::string>& folders);

} // namespace kelvarin::AppRegistry
