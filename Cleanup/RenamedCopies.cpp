#include "Cleanup/RenamedCopies.h"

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
    std::optional<Lying> changed;
    for (const std::string& folder : folders->second) {
        const auto [first, last] = listing(folder).equal_range(item.identity.inode);
        for (auto named = first; named != last; ++named) {
            const std::string path = (std::filesystem::path(folder) / named->second).string();
            if (path == recorded)
                continue;
            const auto measured = reader_.measure(path);
            if (!measured || !*measured || !(*measured)->identity.isSameFile(item.identity))
                continue;
            if ((*measured)->identity == item.identity && !(*measured)->hasHardLinks)
                return Lying{path, true};
            if (!changed)
                changed = Lying{path, false};
        }
    }
    return changed;
}

const RenamedCopies::Names& RenamedCopies::listing(const std::string& folder) {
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

} // namespace kelvarin
