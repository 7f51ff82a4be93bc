#include "Cleanup/AvailabilityChecker.h"

#include "Cleanup/CleanupReason.h"
#include "Cleanup/GroupPace.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string_view>
#include <unordered_map>

namespace kelvarin {

namespace {

// Finds copies renamed inside the Trash: the Trash folders of an item's volume, each listed once
// per check by file number, and only once some item's copy is not at its recorded path.
class RenamedCopies final {
public:
    RenamedCopies(const TrashLocator& locator, const FileIdentityReader& reader)
        : locator_(locator), reader_(reader) {}

    // The item's own copy lies under another name directly in one of those folders: the same
    // volume, file number, size and date, and no other name shares its file (as the Trash page
    // tells it ours).
    bool holds(const HistoryItem& item) {
        const std::string recorded = std::filesystem::path(*item.trashPath).lexically_normal().string();
        const std::string parent = std::filesystem::path(recorded).parent_path().string();
        auto folders = foldersByParent_.find(parent);
        if (folders == foldersByParent_.end())
            folders = foldersByParent_.emplace(parent, locator_.trashFolders(recorded)).first;
        for (const std::string& folder : folders->second) {
            const auto [first, last] = listing(folder).equal_range(item.identity.inode);
            for (auto named = first; named != last; ++named) {
                const std::string path = (std::filesystem::path(folder) / named->second).string();
                if (path == recorded)
                    continue;
                const auto measured = reader_.measure(path);
                if (measured && *measured && (*measured)->identity == item.identity &&
                    !(*measured)->hasHardLinks)
                    return true;
            }
        }
        return false;
    }

private:
    using Names = std::unordered_multimap<std::uint64_t, std::string>;

    const Names& listing(const std::string& folder) {
        const auto [listed, added] = listings_.try_emplace(folder);
        if (!added)
            return listed->second;
        UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const int descriptor = opened.get();
        const FolderStream stream = opened ? openFolderStream(std::move(opened)) : FolderStream();
        if (!stream)
            return listed->second;
        while (const dirent* entry = ::readdir(stream.get())) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            struct stat facts {};
            if (::fstatat(descriptor, entry->d_name, &facts, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0)
                listed->second.emplace(static_cast<std::uint64_t>(facts.st_ino), std::string(name));
        }
        return listed->second;
    }

    const TrashLocator& locator_;
    const FileIdentityReader& reader_;
    std::map<std::string, std::vector<std::string>> foldersByParent_;
    std::map<std::string, Names> listings_;
};

} // namespace

HistoryResult<AvailabilityChecker::Changes> AvailabilityChecker::check(double now) {
    using Code = CleanupReason::Code;
    auto items = store.itemsInTrash();
    if (!items)
        return std::unexpected(items.error());
    Changes changes;
    GroupPace pace;
    RenamedCopies renamed(locator, reader);
    // Changes are written per group as they are decided; a failure keeps the groups written.
    for (std::size_t next = 0; next < items->size();) {
        std::vector<RestoredUpdate> restored;
        std::vector<ReasonUpdate> unavailable;
        next = pace.decideGroup(next, items->size(), [&](std::size_t i) {
            const HistoryItem& item = (*items)[i];
            if (!item.trashPath || !locator.isMounted(item.identity.volumeUUID))
                return;
            const auto copy = reader.measure(*item.trashPath);
            if (!copy)
                return;
            if (*copy && (*copy)->identity == item.identity)
                return;
            // Renamed inside the Trash: still there, and the Trash page lists it as ours.
            if (renamed.holds(item))
                return;
            Code reason = Code::trashCopyChanged;
            if (!*copy) {
                reason = Code::trashCopyMissing;
                // A put back stopped between its rename and the info's removal.
                SystemTrash::removeOrphanInfo(*item.trashPath, locator.environment);
            }
            // A put back into a chosen place records that place before it moves the item.
            bool found = false;
            for (const std::string* place :
                 {item.restoredPath ? &*item.restoredPath : nullptr, &item.originalPath}) {
                if (place == nullptr || found)
                    continue;
                const auto there = reader.measure(*place);
                if (there && *there && (*there)->identity == item.identity) {
                    restored.push_back({item.id, *place});
                    found = true;
                }
            }
            if (!found)
                unavailable.push_back({item.id, std::string(name(reason))});
        });
        auto back = store.markRestored(restored, now);
        if (!back)
            return std::unexpected(back.error());
        auto gone = store.markUnavailable(unavailable, now);
        if (!gone)
            return std::unexpected(gone.error());
        changes.restoredOutside.insert(changes.restoredOutside.end(), back->begin(), back->end());
        changes.unavailable.insert(changes.unavailable.end(), gone->begin(), gone->end());
    }
    return changes;
}

} // namespace kelvarin
