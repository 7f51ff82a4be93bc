#include "Cleanup/RenamedCopies.h"

#include "Cleanup/ItemDate.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string_view>

namespace kelvarin {

std::optional<std::string> RenamedCopies::find(const HistoryItem& item) {
    auto found = lying(item);
    if (!found || !found->unchanged)
        return std::nullopt;
    return std::move(found->path);
}

bool RenamedCopies::holdsChanged(const HistoryItem& item) {
    const auto found = lying(item);
    return found && !found->unchanged;
}

std::optional<RenamedCopies::Lying> RenamedCopies::lying(const HistoryItem& item) {
    if (!item.trashPath)
        return std::nullopt;
    const std::string recorded = std::filesystem::path(*item.trashPath).lexically_normal().string();
    const std::string parent = std::filesystem::path(recorded).parent_path().string();
    auto folders = foldersByParent_.find(parent);
    if (folders == foldersByParent_.end())
        folders = foldersByParent_.emplace(parent, locator_.trashFolders(recorded)).first;
    const FileIdentity& identity = item.identity;
    std::optional<Lying> unchanged;
    std::optional<Lying> changed;
    bool alikeTwice = false;
    for (const std::string& folder : folders->second) {
        const Listing& listed = listing(folder);
        std::vector<std::size_t> candidates;
        if (listed.byFacts) {
            // The copy's number there is one its names gave it: what stays true tells it.
            for (std::size_t i = 0; i < listed.entries.size(); ++i) {
                const Named& named = listed.entries[i];
                if (named.isFile && named.size == identity.size && named.date == identity.modificationDate)
                    candidates.push_back(i);
            }
        } else {
            const auto [first, last] = listed.byInode.equal_range(identity.inode);
            for (auto at = first; at != last; ++at)
                candidates.push_back(at->second);
        }
        for (const std::size_t index : candidates) {
            const std::string path = (std::filesystem::path(folder) / listed.entries[index].name).string();
            if (path == recorded)
                continue;
            const auto measured = reader_.measure(path);
            if (!measured || !*measured ||
                !TrashLocator::isRecordedFile(identity, (*measured)->identity, path))
                continue;
            if (TrashLocator::isRecordedItem(identity, (*measured)->identity, path) &&
                !(*measured)->hasHardLinks) {
                if (!listed.byFacts)
                    return Lying{path, true};
                // Two files alike on such a disk: neither can be told for the item.
                alikeTwice = alikeTwice || unchanged.has_value();
                if (!unchanged)
                    unchanged = Lying{path, true};
            } else if (!changed) {
                changed = Lying{path, false};
            }
        }
    }
    if (unchanged && !alikeTwice)
        return unchanged;
    if (unchanged)
        return Lying{unchanged->path, false};
    return changed;
}

const RenamedCopies::Listing& RenamedCopies::listing(const std::string& folder) {
    const auto [listed, added] = listings_.try_emplace(folder);
    Listing& into = listed->second;
    if (!added)
        return into;
    UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int descriptor = opened.get();
    into.byFacts = opened && mayNumberEachName(descriptor, ".");
    const FolderStream stream = opened ? openFolderStream(std::move(opened)) : FolderStream();
    if (!stream)
        return into;
    while (const dirent* entry = ::readdir(stream.get())) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat facts {};
        if (::fstatat(descriptor, entry->d_name, &facts, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
            continue;
        into.byInode.emplace(static_cast<std::uint64_t>(facts.st_ino), into.entries.size());
        into.entries.push_back({std::string(name), S_ISREG(facts.st_mode), facts.st_size,
                                ItemDate::fromTimespec(facts.st_mtim.tv_sec, facts.st_mtim.tv_nsec)});
    }
    return into;
}

} // namespace kelvarin
