/*
 * Tells whether a Flatpak application is present by joining three sources: Flatpak's own list, the
 * deploy folders on disk and the sandboxes of running processes. The list is kept as a snapshot
 * until the installations' change times differ, and the running set is kept for a short interval.
 * One mutex guards both caches; it is not recursive, so a method that holds it may call only
 * helpers that do not lock. The static functions use just their arguments and the file system.
 */
#include "Integrations/FlatpakPresence.h"

#include "FileSystemPrimitives/WholeFile.h"
#include "Rules/FlatpakFacts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelvarin {

namespace {

// Bounds how stale a running answer can be, in exchange for not walking the process folder on each
// question.
constexpr auto kRunningInterval = std::chrono::seconds(2);

} // namespace

FlatpakPresence::FlatpakPresence(std::function<std::optional<AppCatalog::FlatpakAnswer>()> list,
                                 std::string userInstallation, std::string procRoot, Clock clock)
    : list_(std::move(list)), userInstallation_(std::move(userInstallation)), procRoot_(std::move(procRoot)),
      clock_(std::move(clock)) {}

// Gives one stamp per installation, in the order passed in. Two results can be compared only when
// they come from the same list of installations.
std::vector<std::int64_t> FlatpakPresence::changeStamps(const std::vector<std::string>& installations) {
    std::vector<std::int64_t> stamps;
    for (const auto& installation : installations) {
        struct statx info {};
        const std::string file = installation + "/.changed";
        // Any failure, not just a missing file, gives 0, so positions stay aligned. A symbolic
        // link is stamped with its own time, not its target's.
        if (::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME, &info) != 0) {
            stamps.push_back(0);
            continue;
        }
        // Nanoseconds since the epoch: 5 s and 20 ns give 5000000020, so two changes within one
        // second can still differ.
        stamps.push_back(info.stx_mtime.tv_sec * 1'000'000'000LL + info.stx_mtime.tv_nsec);
    }
    return stamps;
}

std::vector<std::int64_t> FlatpakPresence::changeStamps() {
    std::lock_guard lock(mutex_);
    return changeStamps(snapshot_ ? snapshot_->installations : std::vector<std::string>{userInstallation_});
}

// The lock is held while `list_` runs, so threads asking together wait for one run instead of each
// starting their own. For the same reason `list_` must not call back into this object.
std::shared_ptr<const FlatpakPresence::Snapshot> FlatpakPresence::snapshot() {
    std::lock_guard lock(mutex_);
    if (snapshot_) {
        auto stamps = changeStamps(snapshot_->installations);
        if (stamps == snapshot_->stamps)
            return snapshot_;
    }
    // Dropped before asking, so after a failed answer the next call asks again and the outdated
    // list is not served. Readers that still hold the old pointer keep a valid snapshot.
    snapshot_.reset();
    const auto answer = list_ ? list_() : std::nullopt;
    if (!answer)
        return nullptr;
    Snapshot made;
    made.installations.push_back(userInstallation_);
    for (const auto& folder : answer->systemInstallations) {
        // The user's installation is already first; a repeat would be stamped and searched twice.
        if (folder != userInstallation_)
            made.installations.push_back(folder);
    }
    for (const auto& row : answer->rows)
        made.listed.insert(row.id);
    made.rows = answer->rows;
    made.systemInstallations = answer->systemInstallations;
    made.stamps = changeStamps(made.installations);
    snapshot_ = std::make_shared<const Snapshot>(std::move(made));
    return snapshot_;
}

std::optional<AppCatalog::FlatpakAnswer> FlatpakPresence::answer() {
    auto current = snapshot();
    if (!current)
        return std::nullopt;
    return AppCatalog::FlatpakAnswer{current->rows, current->systemInstallations};
}

bool FlatpakPresence::isDeployed(const Snapshot& snapshot, std::string_view id) {
    // An ID that is no Flatpak ID cannot be a deploy folder's name; asking the disk with it could
    // climb out of the installation.
    if (!FlatpakFacts::isApplicationID(id))
        return false;
    for (const auto& installation : snapshot.installations) {
        struct stat info {};
        const std::string folder = installation + "/app/" + std::string(id);
        // lstat does not follow links, so a dangling one still counts as deployed. errno is read
        // only after a failure; a denied access, for example, counts as deployed.
        if (::lstat(folder.c_str(), &info) == 0 || errno != ENOENT)
            return true;
    }
    return false;
}

FlatpakPresence::DeployFolders FlatpakPresence::deployFolders(const Snapshot& snapshot) {
    DeployFolders folders;
    // Turns none into an empty set. None is kept for a failed listing, which `contains` answers
    // with yes for each valid ID.
    folders.names.emplace();
    for (const auto& installation : snapshot.installations) {
        const std::string app = installation + "/app";
        DIR* listing = ::opendir(app.c_str());
        if (listing == nullptr) {
            // An installation without an "app" folder simply has no applications; any other
            // failure discards the names gathered so far.
            if (errno == ENOENT)
                continue;
            folders.names.reset();
            return folders;
        }
        // readdir returns null both at the end and on an error, and errno alone tells them apart,
        // so it is cleared before each call.
        errno = 0;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                folders.names->emplace(name);
            errno = 0;
        }
        // Must be read before closedir, which may change errno.
        const bool complete = errno == 0;
        ::closedir(listing);
        if (!complete) {
            folders.names.reset();
            return folders;
        }
    }
    return folders;
}

bool FlatpakPresence::DeployFolders::contains(std::string_view id) const {
    // As `isDeployed`: a name that is no Flatpak ID is no deploy folder's.
    return FlatpakFacts::isApplicationID(id) && (!names || names->contains(id));
}

std::optional<std::string> FlatpakPresence::sandboxName(std::string_view info) {
    bool inApplication = false;
    while (!info.empty()) {
        const std::size_t end = info.find('\n');
        std::string_view line = info.substr(0, end);
        info = end == std::string_view::npos ? std::string_view() : info.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.starts_with('[')) {
            // Each group header switches the flag, so a "name=" line under another group is
            // ignored.
            inApplication = line == "[Application]";
            continue;
        }
        if (inApplication && line.starts_with("name=")) {
            const std::string_view name = line.substr(5);
            // The first name in the group decides: if it is no valid ID, the search stops with
            // none.
            if (FlatpakFacts::isApplicationID(name))
                return std::string(name);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> FlatpakPresence::sandboxOf(const std::string& processFolder) {
    // The process chose its own root, so the file is whatever it made there: only a small regular
    // file is read, and a FIFO or a device in its place names no app.
    const auto info =
        WholeFile::readRegular(AT_FDCWD, (processFolder + "/root/.flatpak-info").c_str(), 64 * 1024);
    return info ? sandboxName(*info) : std::nullopt;
}

std::set<std::string> FlatpakPresence::sandboxes(const std::string& procRoot) {
    std::set<std::string> found;
    DIR* processes = ::opendir(procRoot.c_str());
    if (processes == nullptr)
        return found;
    const uid_t user = ::getuid();
    while (const dirent* entry = ::readdir(processes)) {
        const std::string_view pid = entry->d_name;
        // Process folders have all-digit names; other entries are skipped.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const std::string folder = procRoot + "/" + std::string(pid);
        struct stat owner {};
        // A process may end between the listing and this call; it is then skipped like one of
        // another user.
        if (::stat(folder.c_str(), &owner) != 0 || owner.st_uid != user)
            continue;
        // Several processes of one application collapse into one entry of the set.
        if (auto name = sandboxOf(folder))
            found.insert(std::move(*name));
    }
    ::closedir(processes);
    return found;
}

void FlatpakPresence::readRunning() {
    const auto now = clock_();
    // The first call reads in any case, as no time is stored yet. After a read at 10 s, a question
    // at 11.9 s reuses the set and one at 12 s reads again.
    if (runningRead_ && now - *runningRead_ < kRunningInterval)
        return;
    running_ = sandboxes(procRoot_);
    runningRead_ = now;
}

std::set<std::string> FlatpakPresence::running() {
    std::lock_guard lock(mutex_);
    readRunning();
    return running_;
}

bool FlatpakPresence::isRunning(std::string_view id) {
    std::lock_guard lock(mutex_);
    readRunning();
    return running_.contains(std::string(id));
}

std::optional<bool> FlatpakPresence::isPresent(std::string_view id) {
    const auto current = snapshot();
    if (!current)
        return std::nullopt;
    // Ordered by cost: a set lookup, then a few file checks, then perhaps a walk through the
    // processes. `isRunning` locks the mutex itself, so it must not be held here; `snapshot` has
    // released it by now.
    return current->listed.contains(std::string(id)) || isDeployed(*current, id) || isRunning(id);
}

} // namespace kelvarin
