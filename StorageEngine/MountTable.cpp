/*
 * Answers which mount holds a path, whether touching a mount may block, and what name a volume
 * shows. Holder lookups compare paths as text, on whole components; the longest mount point wins,
 * and of equal ones the later table line. The waiting checks combine a mount's own type with the
 * network and FUSE mounts its path runs through. volumeName() joins the lookup in the current
 * table with the label links under /dev/disk.
 */
#include "StorageEngine/MountTable.h"

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace kelvarin {

namespace {

// "/home" holds "/home" and "/home/a" but not "/homework". The root needs its own case because it
// already ends in the slash: in "/usr" the character after "/" is "u".
bool contains(std::string_view mountPoint, std::string_view path) {
    if (mountPoint == "/")
        return path.starts_with('/');
    return path.starts_with(mountPoint) &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// Finds the label by resolving each link and comparing its target with the resolved source. Empty
// when the source does not resolve, the label folder cannot be opened or no link leads to the
// device.
std::string labelOf(const std::string& source) {
    const auto resolvedSource = FileSystemEnvironment::realPath(source);
    if (!resolvedSource)
        return {};
    constexpr const char* labels = "/dev/disk/by-label";
    const FolderStream folder = openFolderStream(
        UniqueFd(retryOnInterrupt([&] { return ::open(labels, O_RDONLY | O_DIRECTORY | O_CLOEXEC); })));
    if (!folder)
        return {};
    std::string label;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const auto target = FileSystemEnvironment::realPath(std::string(labels) + "/" + std::string(name));
        if (target && *target == *resolvedSource) {
            label = MountTable::decodeLabel(name);
            break;
        }
    }
    return label;
}

// Whether `mount` is of a type that may wait, or lies inside a network or FUSE mount other than
// `entered` (none: any), whose folders every path to it goes through.
bool waitsOnTheWay(const std::vector<MountTable::Mount>& mounts, const MountTable::Mount& mount,
                   const MountTable::Mount* entered) {
    if (MountTable::mayWait(mount.fileSystemType))
        return true;
    // A mount on an automount trigger's own point was mounted by it, and crossing into a mount
    // asks nothing of the file system below; only a path through another's folders waits on it.
    // The folders of `entered`, and of what it hides on its point, are entered anyway.
    return std::ranges::any_of(mounts, [&](const MountTable::Mount& other) {
        // For example, an ext4 mount at /net/a/disk below an nfs mount at /net/a waits, unless
        // `entered` is the mount at /net/a.
        return (MountTable::isNetwork(other.fileSystemType) ||
                MountTable::isUserSpace(other.fileSystemType)) &&
               other.mountPoint != mount.mountPoint &&
               (entered == nullptr || other.mountPoint != entered->mountPoint) &&
               MountInfo::isAtOrBelow(mount.mountPoint, other.mountPoint);
    });
}

} // namespace

// Turns each "\x" escape with two hex digits back into its byte, so "My\x20Disk" becomes "My
// Disk". Anything that is not a complete escape is copied unchanged.
std::string MountTable::decodeLabel(std::string_view linkName) {
    std::string out;
    out.reserve(linkName.size());
    for (std::size_t i = 0; i < linkName.size(); ++i) {
        if (linkName[i] == '\\' && i + 3 < linkName.size() && linkName[i + 1] == 'x') {
            unsigned value = 0;
            const char* first = linkName.data() + i + 2;
            // from_chars accepts a single digit, so in "\x2g" it succeeds but stops early; the
            // check on end rejects that. After a match, i += 3 and the loop's own step pass over
            // all four characters.
            const auto [end, error] = std::from_chars(first, first + 2, value, 16);
            if (error == std::errc() && end == first + 2) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(linkName[i]);
    }
    return out;
}

// The device must match as well as the path. With "/" and "/home" both on that device, "/home/a"
// gives "/home". The path must be resolved beforehand, since links are not followed here.
std::optional<MountTable::Mount> MountTable::mountHolding(std::string_view resolvedPath,
                                                          std::uint64_t device) const {
    std::optional<Mount> best;
    for (const Mount& mount : mounts) {
        if (mount.device != device || !contains(mount.mountPoint, resolvedPath))
            continue;
        // Later lines stack over earlier ones on the same point.
        if (!best || mount.mountPoint.size() >= best->mountPoint.size())
            best = mount;
    }
    return best;
}

// Whole names are compared, so among the FUSE types only fuse.sshfs counts as network; the others
// are left to isUserSpace().
bool MountTable::isNetwork(std::string_view fileSystemType) {
    static constexpr std::array<std::string_view, 16> networkTypes{
        "nfs", "nfs4", "cifs", "smb3",   "smbfs",    "sshfs", "fuse.sshfs", "9p",
        "afs", "ceph", "coda", "lustre", "orangefs", "ncpfs", "davfs",      "glusterfs"};
    return std::ranges::find(networkTypes, fileSystemType) != networkTypes.end();
}

// The dot is part of the prefix: "fuse.sshfs" matches, while a longer name that goes on without a
// dot does not.
bool MountTable::isUserSpace(std::string_view fileSystemType) {
    return fileSystemType == "fuse" || fileSystemType.starts_with("fuse.");
}

bool MountTable::mayWait(std::string_view fileSystemType) {
    return isNetwork(fileSystemType) || isUserSpace(fileSystemType) || isAutomount(fileSystemType);
}

bool MountTable::mayWait(const Mount& mount) const {
    return waitsOnTheWay(mounts, mount, nullptr);
}

// Unlike mountHolding() this ignores the device. The pointer refers into mounts and is good only
// while that vector is unchanged; null means no mount point contains the path.
const MountTable::Mount* MountTable::holderOf(std::string_view path) const {
    const Mount* holder = nullptr;
    for (const Mount& candidate : mounts) {
        if (contains(candidate.mountPoint, path) &&
            (holder == nullptr || candidate.mountPoint.size() >= holder->mountPoint.size()))
            holder = &candidate;
    }
    return holder;
}

// Goes by table order alone: of several mounts of one device the earliest line is returned,
// whatever its path.
const MountTable::Mount* MountTable::firstOfDevice(std::uint64_t device) const {
    for (const Mount& candidate : mounts) {
        if (candidate.device == device)
            return &candidate;
    }
    return nullptr;
}

// An overlay keeps its files in other folders, so its layers are returned instead of its source:
// the upper one, where writes go, or the lower one when there is no upper.
std::string MountTable::stackedOn(const Mount& mount) {
    if (mount.fileSystemType != "overlay")
        return mount.source;
    // The table escapes a comma inside a value, so the options split at every comma.
    std::string upper;
    std::string lower;
    std::string_view options = mount.superOptions;
    while (!options.empty()) {
        const std::size_t comma = options.find(',');
        // Both prefixes are nine characters long, hence substr(9). Without a further comma, find()
        // gives npos and substr() takes the whole rest, which is then the last option.
        const std::string_view option = options.substr(0, comma);
        if (option.starts_with("upperdir="))
            upper = MountInfo::unescapeField(option.substr(9));
        else if (option.starts_with("lowerdir="))
            lower = MountInfo::unescapeField(option.substr(9));
        options = comma == std::string_view::npos ? std::string_view() : options.substr(comma + 1);
    }
    return upper.empty() ? lower : upper;
}

// The mount that holds `home` is exempt, even when it is a network mount. It is recognised by
// address, so `mount` must be an element of this table and not a copy.
bool MountTable::mayWaitUnasked(const Mount& mount, std::string_view home) const {
    const Mount* holder = holderOf(home);
    return holder != &mount && waitsOnTheWay(mounts, mount, holder);
}

std::string MountTable::volumeName(const std::string& path) {
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0)
        return {};
    // If the path cannot be resolved it is looked up as given.
    const std::string resolved = FileSystemEnvironment::realPath(path).value_or(path);
    const auto mount = current().mountHolding(resolved, static_cast<std::uint64_t>(facts.st_dev));
    if (!mount)
        return {};
    // Other sources, such as a network share, have no device to compare with the label links.
    if (mount->source.starts_with("/dev/")) {
        std::string label = labelOf(mount->source);
        if (!label.empty())
            return label;
    }
    // The root has no last component to show, so without a label its name stays empty. A mount at
    // /media/usb without a label gives "usb".
    if (mount->mountPoint == "/")
        return {};
    return std::string(lastComponent(mount->mountPoint));
}

} // namespace kelvarin
