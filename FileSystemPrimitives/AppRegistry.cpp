#include "FileSystemPrimitives/AppRegistry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "FileSystemPrimitives/BulkDirectoryReader.h"
#include "FileSystemPrimitives/BundleInfo.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/UniqueFd.h"

namespace kelvarin::AppRegistry {
namespace {

struct Census {
    std::set<std::string> bundleIDs;
    bool incomplete = false; // some folder exists but could not be read
};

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
    if (const auto info = BundleInfo::read(path)) {
        if (info->identifier && !info->identifier->empty())
            census.bundleIDs.insert(*info->identifier);
        return;
    }
    // A bundle without information, or with information that is no property list, is no
    // application. One whose information is there but cannot be read may be the one asked for.
    const std::string infoPath = path + "/Contents/Info.plist";
    const UniqueFd fd(retryOnInterrupt(
        [&] { return ::open(infoPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd && errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
        census.incomplete = true;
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
    for (const auto& named : folders) {
        if (named.empty())
            continue;
        // The folders are the system's own, and may lie below a link (a home under /var/home):
        // resolved first, since the reader follows no link on the way.
        const auto resolved = FileSystemEnvironment::realPath(named);
        if (!resolved) {
            if (errno != ENOENT && errno != ENOTDIR)
                census.incomplete = true;
            continue;
        }
        const std::string& folder = *resolved;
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
    const std::string home = FileSystemEnvironment::homeFolder();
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
    // A partial set would make the applications of an unreadable folder look removed.
    if (census.incomplete || census.bundleIDs.empty())
        return std::nullopt;
    return std::move(census.bundleIDs);
}

} // namespace kelvarin::AppRegistry
