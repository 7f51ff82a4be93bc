#pragma once

#include "Integrations/FlatpakReader.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// Whether Flatpak holds an application: listed by any installation, deployed in one, or running in
// a sandbox. Flatpak's answer is kept while every installation's ".changed" file (touched by every
// install and uninstall, never by listing) keeps its time; the sandboxes are read at most every 2 s.
// May be asked from any thread.
class FlatpakPresence final {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `list` answers Flatpak's list (none: no answer); `procRoot` is normally "/proc".
    FlatpakPresence(std::function<std::optional<AppCatalog::FlatpakAnswer>()> list,
                    std::string userInstallation, std::string procRoot = "/proc",
                    Clock clock = std::chrono::steady_clock::now);

    struct Snapshot {
        std::set<std::string> listed;
        std::vector<std::string> installations; // the user's first
        // Flatpak's answer as it gave it.
        std::vector<FlatpakRow> rows;
        std::vector<std::string> systemInstallations;
        // The installations' ".changed" times this answer was last checked against.
        std::vector<std::int64_t> stamps;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };
    // Flatpak's answer, read again when an installation changed; none when Flatpak gave none.
    // Shared, not copied: a re-check asks it once per item. Each call reads every ".changed" time.
    std::shared_ptr<const Snapshot> snapshot();
    // Flatpak's answer as the snapshot holds it: one list for every reader while nothing changed.
    std::optional<AppCatalog::FlatpakAnswer> answer();
    // Whether `<installation>/app/<id>` may exist in any installation of the snapshot: anything but
    // a clear "no such file" counts as deployed.
    static bool isDeployed(const Snapshot& snapshot, std::string_view id);
    // The deploy folders of the snapshot's installations as one listing of each "<installation>/app"
    // makes them: what a batch of answers asks instead of one `isDeployed` per ID.
    struct DeployFolders {
        // None when a listing failed for anything but "no such folder": then any ID may be deployed.
        std::optional<std::set<std::string, std::less<>>> names;
        bool contains(std::string_view id) const;
    };
    static DeployFolders deployFolders(const Snapshot& snapshot);
    // The IDs of the Flatpak sandboxes this user runs.
    std::set<std::string> running();
    // Whether a sandbox of the ID runs, without copying the set.
    bool isRunning(std::string_view id);
    // Present when listed, deployed or running; none when Flatpak gave no answer.
    std::optional<bool> isPresent(std::string_view id);

    // The application name of a sandbox's ".flatpak-info" file ([Application] name=).
    static std::optional<std::string> sandboxName(std::string_view info);
    // The application of the sandbox the process of `processFolder` ("/proc/<pid>") runs in: the
    // name of its root's ".flatpak-info", read through the bounded reader (at most 64 KiB).
    static std::optional<std::string> sandboxOf(const std::string& processFolder);
    // The IDs of the sandboxes this user runs, read now from `procRoot`.
    static std::set<std::string> sandboxes(const std::string& procRoot);
    // The ".changed" times of the installations; a missing file reads as zero.
    static std::vector<std::int64_t> changeStamps(const std::vector<std::string>& installations);
    // The ".changed" times of the installations the last answer named (the user's alone when there
    // is none), one read each and no listing: what a re-check compares before reusing its presence.
    std::vector<std::int64_t> changeStamps();

private:
    // Reads the sandboxes again once their 2 s have passed; with the lock held.
    void readRunning();

    std::function<std::optional<AppCatalog::FlatpakAnswer>()> list_;
    std::string userInstallation_;
    std::string procRoot_;
    Clock clock_;
    std::mutex mutex_;
    std::shared_ptr<const Snapshot> snapshot_;
    std::optional<std::chrono::steady_clock::time_point> runningRead_;
    std::set<std::string> running_;
};

} // namespace kelvarin
