/*
 * Searches cached folder listings for a file that could be a trashed item's copy, and measures a
 * candidate afresh before giving its path. What the listing of the first folder shows picks the
 * way: byNumber looks the inode up, while byTie compares sizes and dates and weighs which names
 * have an info. Folder lists and listings last as long as the object, so a name that appears in a
 * folder after its first listing is not seen.
 */
#include "Cleanup/RenamedCopies.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/TrashCopyTie.h"
#include "FileSystemPrimitives/PathNormalisation.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string_view>

namespace kelvarin {

namespace {

constexpr std::string_view infoSuffix = ".trashinfo";

// Normalised like the recorded path, because both searches skip the recorded name by comparing the
// two strings.
std::string copyPathIn(const std::string& folder, const std::string& name) {
    return normalizedPath((std::filesystem::path(folder) / name).string());
}

} // namespace

RenamedCopies::Found RenamedCopies::find(const HistoryItem& item) {
    if (!item.trashPath)
        return {};
    const std::string recorded = normalizedPath(*item.trashPath);
    const std::string parent = std::filesystem::path(recorded).parent_path().string();
    // Keyed by the parent folder, so items whose recorded paths share one ask the locator only
    // once. The reference passed on below stays valid, as the searches add to listings_ and not to
    // this map.
    auto folders = foldersByParent_.find(parent);
    if (folders == foldersByParent_.end())
        folders = foldersByParent_.emplace(parent, locator_.trashFolders(recorded)).first;
    if (folders->second.empty())
        return {};
    // The folders of one volume lie on one disk: the first tells how that disk numbers its files.
    if (listing(folders->second.front()).byFacts)
        return byTie(item, recorded, folders->second);
    return byNumber(item, recorded, folders->second);
}

// The listing only proposes candidates by inode; each is measured again, since the file may have
// gone or its number may have passed to another since. One that is gone or cannot be read is
// skipped.
RenamedCopies::Found RenamedCopies::byNumber(const HistoryItem& item, const std::string& recorded,
                                             const std::vector<std::string>& folders) {
    const FileIdentity& identity = item.identity;
    std::optional<std::string> changed;
    for (const std::string& folder : folders) {
        const Listing& listed = listing(folder);
        const auto [first, last] = listed.byInode.equal_range(identity.inode);
        for (auto at = first; at != last; ++at) {
            const std::string path = copyPathIn(folder, listed.entries[at->second].name);
            if (path == recorded)
                continue;
            const auto measured = reader_.measure(path);
            if (!measured || !*measured || !(*measured)->identity.isSameFile(identity))
                continue;
            if ((*measured)->identity == identity && !(*measured)->hasHardLinks)
                return {Found::Kind::renamed, path};
            // Only the first inexact match is kept and the search goes on, because a later entry
            // may still match exactly. A copy with two names here, a and b, matches exactly under
            // neither, so the one met first is returned as changed.
            if (!changed)
                changed = path;
        }
    }
    if (changed)
        return {Found::Kind::changed, std::move(*changed)};
    return {};
}

// Gathers evidence from all folders before deciding, since a single match means nothing until it
// is known whether there is a second.
RenamedCopies::Found RenamedCopies::byTie(const HistoryItem& item, const std::string& recorded,
                                          const std::vector<std::string>& folders) {
    const FileIdentity& identity = item.identity;
    std::vector<std::string> unclaimed; // alike, one name, no info of its own
    bool claimed = false;               // alike, but with an info or a second name, or unreadable
    bool withoutInfo = false;           // some other regular file has no info of its own
    for (const std::string& folder : folders) {
        const Listing& listed = listing(folder);
        if (!listed.byFacts)
            continue;
        for (const Named& named : listed.entries) {
            const std::string path = copyPathIn(folder, named.name);
            if (path == recorded || !named.isFile)
                continue;
            const bool hasInfo = listed.withInfo.contains(named.name);
            // Decided from the listing alone, without measuring. For a recorded size of 100, a
            // file of 120 with no info sets withoutInfo, and one with an info is passed over.
            if (named.size != identity.size || named.date != identity.modificationDate) {
                withoutInfo = withoutInfo || !hasInfo;
                continue;
            }
            const auto measured = reader_.measure(path);
            if (measured && (!*measured || !TrashCopyTie::isAlike(identity, (*measured)->identity)))
                continue; // gone since the listing, or on another volume
            // One that cannot be read may be the copy as well.
            if (!measured || (*measured)->hasHardLinks || hasInfo)
                claimed = true;
            else
                unclaimed.push_back(path);
        }
    }
    // The info written for the item stays under the recorded name when its copy is renamed alone.
    struct stat there {};
    // Only ENOENT counts as free; any other error leaves the name in doubt. lstat makes a dangling
    // link count as occupying it.
    const bool recordedFree = ::lstat(recorded.c_str(), &there) != 0 && errno == ENOENT;
    // Without the tie neither renamed nor changed can be claimed: a file alike gives untold, and
    // no such file gives none.
    if (!recordedFree || !TrashCopyTie::holds(item, locator_.environment))
        return unclaimed.empty() && !claimed ? Found{} : Found{Found::Kind::untold, {}};
    if (unclaimed.size() == 1)
        return {Found::Kind::renamed, std::move(unclaimed.front())};
    // Two unclaimed files end here, as nothing tells which is the copy.
    if (!unclaimed.empty() || claimed)
        return {Found::Kind::untold, {}};
    // The path stays empty, unlike in byNumber: several files may lack an info, and none is
    // singled out.
    return withoutInfo ? Found{Found::Kind::changed, {}} : Found{};
}

// The entry is added before the folder is read, so a folder that could not be opened stays cached
// as empty and is not tried again.
const RenamedCopies::Listing& RenamedCopies::listing(const std::string& folder) {
    const auto [listed, added] = listings_.try_emplace(folder);
    Listing& into = listed->second;
    if (!added)
        return into;
    UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Taken before the handle is moved into the stream, because the fstatat calls below still need
    // the number.
    const int descriptor = opened.get();
    into.byFacts = opened && mayNumberEachName(descriptor, ".");
    if (into.byFacts) {
        // The infos beside files/, for telling a file another client trashed from one renamed alone.
        const std::string trash = std::filesystem::path(folder).parent_path().string();
        const UniqueFd top(::open(trash.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const FolderStream infos =
            top ? openFolderStream(
                      UniqueFd(::openat(top.get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)))
                : FolderStream();
        while (infos) {
            const dirent* entry = ::readdir(infos.get());
            if (entry == nullptr)
                break;
            const std::string_view name(entry->d_name);
            // The strict comparison leaves out an entry named just ".trashinfo", which would give
            // an empty name; "a.txt.trashinfo" gives "a.txt".
            if (name.size() > infoSuffix.size() && name.ends_with(infoSuffix))
                into.withInfo.emplace(name.substr(0, name.size() - infoSuffix.size()));
        }
    }
    const FolderStream stream = opened ? openFolderStream(std::move(opened)) : FolderStream();
    if (!stream)
        return into;
    while (const dirent* entry = ::readdir(stream.get())) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat facts {};
        // Links are recorded as themselves, so byTie does not take one for a regular file. An
        // entry gone since readdir is left out.
        if (::fstatat(descriptor, entry->d_name, &facts, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
            continue;
        // The size before the push is the index of the entry added next: with three entries held,
        // it is 3. The push must therefore come second.
        into.byInode.emplace(static_cast<std::uint64_t>(facts.st_ino), into.entries.size());
        into.entries.push_back({std::string(name), S_ISREG(facts.st_mode), facts.st_size,
                                ItemDate::fromTimespec(facts.st_mtim.tv_sec, facts.st_mtim.tv_nsec)});
    }
    return into;
}

} // namespace kelvarin
