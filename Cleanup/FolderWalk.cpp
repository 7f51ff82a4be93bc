#include "Cleanup/FolderWalk.h"

#include "FileSystemPrimitives/BulkDirectoryReader.h"
#include "FileSystemPrimitives/PathComponents.h"

#include <memory>
#include <vector>

namespace kelvarin {

namespace {

std::string joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!path.ends_with('/'))
        path.push_back('/');
    path.append(name);
    return path;
}

// A folder still to list, with the held descriptor of the folder it lies in.
struct PendingFolder {
    std::shared_ptr<const UniqueFd> parent; // none for the root, and for a folder opened by path
    std::string path;
};

} // namespace

std::optional<FolderWalkFailure> walkFolders(const std::string& root, const std::function<bool()>& keepGoing,
                                             const FolderWalkEntry& onEntry) {
    BulkDirectoryReader reader(BulkDirectoryReader::listingCapacity);
    std::vector<PendingFolder> pending{{nullptr, root}};
    while (!pending.empty() && keepGoing()) {
        const PendingFolder next = std::move(pending.back());
        pending.pop_back();
        const std::string& folder = next.path;
        auto opened = std::make_shared<UniqueFd>();
        const auto listed =
            reader.readAt(next.parent ? next.parent->get() : -1, nameOf(folder), folder, opened.get(),
                          keepGoing, [&](const DirectoryEntry& entry, std::string_view name) {
                              std::string path = joined(folder, name);
                              if (onEntry(entry, name, path))
                                  pending.push_back({opened, std::move(path)});
                          });
        if (!listed && next.parent && listed.error().kind == DirectoryReadError::Kind::system &&
            listed.error().error == EMFILE) {
            // Too many folders held open along a wide, deep walk: this one is opened by its path.
            pending.push_back({nullptr, folder});
            continue;
        }
        if (!listed)
            return FolderWalkFailure{folder, listed.error()};
    }
    return std::nullopt;
}

} // namespace kelvarin
