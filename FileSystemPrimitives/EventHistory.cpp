#include "FileSystemPrimitives/EventHistory.h"

#include "FileSystemPrimitives/EventJournal.h"
#include "FileSystemPrimitives/InotifyHub.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace kelvarin {

namespace {

// mountinfo escapes space, tab, newline and backslash as three octal digits.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// Read through a close-on-exec descriptor, so a program started meanwhile never inherits it.
std::string readMountInfo() {
    std::string text;
    const UniqueFd fd(retryOnInterrupt([] { return ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC); }));
    if (!fd)
        return text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = retryOnInterrupt([&] { return ::read(fd.get(), buffer, sizeof buffer); });
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

} // namespace

std::uint64_t EventHistory::currentEventID() {
    // inotify numbers nothing by itself: events are numbered as they are read. Reading what the
    // kernel has queued first makes every change made before this call carry an id up to the answer.
    InotifyHub::shared().drain();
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
    std::istringstream mountinfo(readMountInfo());
    std::string line;
    std::optional<std::string> found;
    while (std::getline(mountinfo, line)) {
        std::istringstream fields(line);
        std::string id, parent, majorMinor, root, point;
        if (!(fields >> id >> parent >> majorMinor >> root >> point))
            continue;
        const auto colon = majorMinor.find(':');
        if (colon == std::string::npos)
            continue;
        unsigned major = 0, minor = 0;
        try {
            major = static_cast<unsigned>(std::stoul(majorMinor.substr(0, colon)));
            minor = static_cast<unsigned>(std::stoul(majorMinor.substr(colon + 1)));
        } catch (...) {
            continue;
        }
        if (makedev(major, minor) != device || root != "/")
            continue;
        // A later line mounted over the same device wins only when it is shorter (closer to "/").
        std::string unescaped = unescapeMountField(point);
        if (!found || unescaped.size() < found->size())
            found = std::move(unescaped);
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
