#include "Cleanup/TrashListedEraser.h"

#include "Cleanup/TrashLocator.h"
#include "FileSystemPrimitives/FolderWithoutLinks.h"
#include "FileSystemPrimitives/PathNormalisation.h"
#include "FileSystemPrimitives/SystemErase.h"
#include "FileSystemPrimitives/SystemTrash.h"

#include <sys/stat.h>

#include <filesystem>

namespace kelvarin {

namespace fs = std::filesystem;

namespace {

std::unexpected<FileManagerError> refused(const char* why) {
    return std::unexpected(FileManagerError::make(FileManagerError::Kind::failed, 0, why));
}

bool sameFolder(int a, int b) {
    struct stat first {
    }, second{};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace

std::expected<void, FileManagerError> TrashListedEraser::erase(const std::string& given,
                                                               const FileIdentity& recorded) {
    // The page lists its entries written plainly; a history path may hold "//" or a trailing "/".
    const std::string path = normalizedPath(given);
    const auto listed = listed_.find(path);
    if (listed == listed_.end())
        return refused(notListed);
    // The history's item is the listed entry only when it is the same file as well.
    if (!recorded.volumeUUID.empty() && !recorded.isSameFile(listed->second))
        return refused(notListed);
    const fs::path item(path);
    const std::string name = item.filename().string();
    if (!item.is_absolute() || name.empty() || name == "." || name == "..")
        return refused(notInTrash);
    const UniqueFd folder = openFolderWithoutLinks(item.parent_path().string());
    if (!folder)
        return refused(notInTrash);
    bool inTrash = false;
    for (const fs::path& trash : SystemTrash::trashFolders(item.parent_path(), environment_)) {
        const UniqueFd candidate = openFolderWithoutLinks(trash.string());
        if (candidate && sameFolder(candidate.get(), folder.get())) {
            inTrash = true;
            break;
        }
    }
    if (!inTrash)
        return refused(notInTrash);
    // Where the disk numbers each name on its own, the number under the name may have changed since
    // the listing while the file did not: there the same volume, length and date tell it.
    const auto measured = reader_.measure(path);
    if (!measured || !*measured || !TrashLocator::isRecordedItem(listed->second, (*measured)->identity, path))
        return refused(changed);
    return removeTrashCopyIn(folder.get(), name, listed->second, item, environment_);
}

} // namespace kelvarin
