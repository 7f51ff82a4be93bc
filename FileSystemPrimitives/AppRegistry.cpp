#include "FileSystemPrimitives/AppRegistry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "FileSystemPrimitives/BulkDirectoryReader.h"
#include "FileSystemPrimitives/BundleInfo.h"

namespace kelvarin::AppRegistry {
namespace {

struct Census {
    std::set<std::string> bundleIDs;
    bool incomplete = false; // some folder exists but could not be read
};

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return {};
}

bool isBundleName(std::string_view name) {
    return name.size() > 4 && name.ends_with(".app");
}

// A plain folder may hold applications one level down ("Utilities"); a name with an extension
// is a document or package, except the ".localized" folders.
bool mayHoldBundles(std::string_view name) {
    if (name.starts_with('.'))
        return false;
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 || name.ends_with(".localized");
}

void addBundle(const std::string& path, Census& census) {
    if (const auto info = BundleInfo::read(path); info && info->identifier && !info->identifier->empty()) {
        census.bundleIDs.insert(*info->identifier);
    }
}

// Lists one folder and calls `visit` with each entry; a folder that does not exist is simply
// empty, any other failure leaves the census incomplete.
template <typename Visit>
void listFolder(BulkDirectoryReader& reader, const std::string& folder, Census& census, Visit&& visit) {
    const auto result = reader.read(
        folder, [] { return true; },
        [&](const DirectoryEntry& entry, std::string_view name) { visit(entry, std::string(name)); });
    if (!result && result.error() != DirectoryReadError::notFound() &&
        result.error() != DirectoryReadError::notADirectory()) {
        census.incomplete = true;
    }
}

Census takeCensus(const std::vector<std::string>& folders) {
    Census census;
    BulkDirectoryReader reader(BulkDirectoryReader::listingCapacity);
    for (const auto& folder : folders) {
        if (folder.empty())
            continue;
        std::vector<std::string> bundles;
        std::vector<std::string> subfolders;
        listFolder(reader, folder, census, [&](const DirectoryEntry& entry, std::string name) {
            const bool folderLike = entry.kind == DirectoryEntry::Kind::directory ||
                                    entry.kind == DirectoryEntry::Kind::symbolicLink;
            if (name.starts_with('.') || !folderLike)
                return;
            if (isBundleName(name)) {
                bundles.push_back(folder + "/" + name);
            } else if (entry.kind == DirectoryEntry::Kind::directory && mayHoldBundles(name)) {
                subfolders.push_back(folder + "/" + name);
            }
        });
        for (const auto& subfolder : subfolders) {
            listFolder(reader, subfolder, census, [&](const DirectoryEntry& entry, std::string name) {
                if (isBundleName(name) && entry.kind != DirectoryEntry::Kind::file) {
                    bundles.push_back(subfolder + "/" + name);
                }
            });
        }
        for (const auto& bundle : bundles)
            addBundle(bundle, census);
    }
    return census;
}

} // namespace

std::vector<std::string> applicationFolders() {
    const std::string home = homeFolder();
    return {"/Applications", home.empty() ? std::string() : home + "/Applications", "/System/Applications"};
}

bool isInstalled(std::string_view bundleID) {
    return isInstalled(bundleID, applicationFolders());
}

bool isInstalled(std::string_view bundleID, const std::vector<std::string>& folders) {
    if (bundleID.empty())
        return false;
    const Census census = takeCensus(folders);
    return census.bundleIDs.contains(std::string(bundleID)) || census.incomplete;
}

std::optional<std::set<std::string>> allBundleIDs() {
    return allBundleIDs(applicationFolders());
}

std::optional<std::set<std::string>> allBundleIDs(const std::vector<std::string>& folders) {
    Census census = takeCensus(folders);
    if (census.bundleIDs.empty())
        return std::nullopt;
    return std::move(census.bundleIDs);
}

} // namespace kelvarin::AppRegistry
