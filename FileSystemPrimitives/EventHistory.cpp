#include "FileSystemPrimitives/EventHistory.h"

#include "FileSystemPrimitives/EventJournal.h"
#include "FileSystemPrimitives/MountInfo.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <vector>

namespace kelvarin {

std::uint64_t EventHistory::currentEventID() {
    // inotify numbers nothing by itself: events are numbered as they are read. A change still in
    // the kernel's queue gets a larger id than this answer, so a replay from it includes that change
    // once more rather than missing it; waiting for the queue here would make every caller wait
    // for a busy disk.
    return EventJournal::shared().currentID();
}

std::uint64_t EventHistory::lastEventID(dev_t device, std::chrono::system_clock::time_point date) {
    return EventJournal::shared().lastEventID(device, date);
}

std::optional<dev_t> EventHistory::device(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return info.st_dev;
}

std::optional<dev_t> EventHistory::dataVolumeDevice() {
    return device(dataVolumePath());
}

std::string EventHistory::dataVolumePath() {
    return "/";
}

std::optional<std::string> EventHistory::mountPoint(dev_t device) {
    std::optional<std::string> found;
    for (MountInfo::Mount& mount : MountInfo::readOwn()) {
        if (mount.device != device || mount.root != "/")
            continue;
        // A later line mounted over the same device wins only when it is shorter (closer to "/").
        if (!found || mount.mountPoint.size() < found->size())
            found = std::move(mount.mountPoint);
    }
    if (!found) {
        // Some file systems (btrfs subvolumes) report another st_dev than mountinfo shows.
        if (const auto rootDevice = EventHistory::device("/"); rootDevice && *rootDevice == device)
            return "/";
    }
    return found;
}

std::optional<EventDatabaseUUID> EventHistory::volumeUUID(dev_t device) {
    static std::mutex mutex;
    static std::map<dev_t, EventDatabaseUUID> identities;
    std::lock_guard lock(mutex);
    if (const auto it = identities.find(device); it != identities.end())
        return it->second;
    if (!mountPoint(device))
        return std::nullopt;
    return identities.emplace(device, EventDatabaseUUID::random()).first->second;
}

} // namespace kelvarin
