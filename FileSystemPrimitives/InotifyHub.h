#pragma once

#include "FileSystemPrimitives/EventJournal.h"
#include "FileSystemPrimitives/RawEvent.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <sys/inotify.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvarin {

// The process's one inotify instance. inotify is not recursive, so every folder of a watched region
// gets a watch of its own, and folders that appear later get theirs as they appear. Each event
// stream subscribes its region here; the hub numbers every event once, records it in the journal
// and hands it to every subscriber whose region holds its folder. Sharing one instance keeps the
// number of inotify instances (128 per user by default) independent of the number of streams.
//
// Watches are a budget shared with every other program of the user, and a busy disk can overflow
// the kernel's queue. Neither is repaired by walking the disk again: a region that lost events or
// ran out of watches says so once and stays unwatched (it never serves a replay) until a new
// subscription arms it. The hub's lock is held per folder while arming, never across a walk.
class InotifyHub final {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // Runs with the hub's lock held, on whichever thread drains the queue: must not block.
        virtual void receive(std::vector<RawEvent> events) = 0;
    };

    struct Subscription {
        // 0 for a replay of a region no intact subscription watches: it holds no watches.
        std::uint64_t key = 0;
        std::uint64_t startID = 0;
        // For a subscription that replays: the recorded events since the asked id, or none when
        // the history of the region is not known that far back.
        std::optional<std::vector<RawEvent>> history;
    };

    enum class SubscribeError { noInotify, deviceNotMounted, rootUnavailable };

    // The user's inotify watches: the most the kernel allows and how many other programs hold.
    struct WatchUsage {
        std::uint64_t limit = 0;
        std::uint64_t usedByOthers = 0;
    };
    using UsageReader = std::function<std::optional<WatchUsage>()>;
    // From fs.inotify.max_user_watches (and the user namespace's limit) and the inotify instances
    // of the user's other processes; none when the limit cannot be read.
    static std::optional<WatchUsage> systemUsage();
    // The number a one-number file of /proc/sys holds ("524288\n"); none when it holds none.
    static std::optional<std::uint64_t> limitIn(std::string_view text);
    // The watches an inotify descriptor's /proc/<pid>/fdinfo lists: one "inotify wd:" line each.
    static std::uint64_t watchesIn(std::string_view fdinfo);

    struct Statistics {
        std::uint64_t overflows = 0;   // queue overflows the kernel reported
        std::uint64_t regionWalks = 0; // walks that armed a subscription's whole region
        std::size_t peakWatches = 0;
        pid_t readerThread = 0; // the thread that reads the queue; 0 before it started
    };

    explicit InotifyHub(EventJournal& journal, UsageReader usage = systemUsage);
    InotifyHub(const InotifyHub&) = delete;
    InotifyHub& operator=(const InotifyHub&) = delete;
    ~InotifyHub();

    static InotifyHub& shared();

    // Watches the folder `devicePath` of the device (relative to its root) and everything below it
    // on the same mount: a folder something else is mounted on is not entered. A subscription
    // with `since` replays and never walks: it is served only while an intact subscription already
    // watches the region. A walk asked to `stop` ends at the next folder and leaves the region
    // not intact.
    std::expected<Subscription, SubscribeError> subscribe(dev_t device, const std::string& devicePath,
                                                          Listener& listener,
                                                          std::optional<std::uint64_t> since,
                                                          std::stop_token stop = {});
    void unsubscribe(std::uint64_t key);
    // Reads and hands out every event the kernel has queued so far.
    void drain();
    // The subscription's region is wholly watched and has lost nothing since it was armed.
    bool intact(std::uint64_t key) const;

    // Folders (absolute paths) armed before the rest of any region that holds them, in this order,
    // each breadth-first: the places where a user's changes matter, the home last so its own user
    // folders come before the rest of it. The budget is the same; what it does not reach of the
    // region stays unwatched, as before. Asked on the thread that arms a region, with no lock held.
    using FirstFolders = std::function<std::vector<std::string>()>;
    void setFirstFolders(FirstFolders folders);
    // Whether every change below the folder (an absolute path) is heard: a region holds it that
    // lost nothing and either got every watch or armed the first folder holding it whole.
    bool watchesWhole(const std::string& folder) const;
    // The id of the newest event: what the kernel has queued so far is read and numbered first.
    std::uint64_t heardThrough();
    // The folders (absolute paths) at or below `folder` in which a change was heard after the
    // event id `since`; none when that cannot be told: the folder was not watched whole all that
    // time, or the journal has let go of those events.
    std::optional<std::vector<std::string>> changedSince(const std::string& folder,
                                                         std::uint64_t since) const;

    std::size_t watchCount() const;
    // Half of the watches the user's other programs left free when the last region was armed;
    // none when that is unknown.
    std::optional<std::size_t> watchBudget() const;
    Statistics statistics() const;

private:
    struct Watch {
        dev_t device;
        std::string path; // relative to the device's root
    };
    // A first folder armed whole, as a path of the device, and the event id after which every
    // change below it is heard.
    struct Place {
        std::string path;
        std::uint64_t since = 0;
    };
    struct Sub {
        dev_t device;
        std::string root;
        std::string mount;
        Listener* listener;
        std::uint64_t coverage = 0; // 0 while arming
        bool arming = false;
        bool blind = false;       // ran out of watches: part of the region is not watched
        bool lost = false;        // the queue overflowed: the region's watches are gone
        std::vector<Place> whole; // first folders armed whole
    };
    struct PendingMove {
        std::uint32_t cookie;
        dev_t device;
        std::string path;
    };
    struct Fresh {
        dev_t device;
        std::string mount;
        std::string path;
    };
    using Outputs = std::map<std::uint64_t, std::vector<RawEvent>>;
    using Lock = std::unique_lock<std::mutex>;

    bool ensureStartedLocked();
    void run(std::stop_token stop);
    // Reads the queue; new folders are armed with the lock released. Holds `lock` on return.
    void readAll(Lock& lock);
    void readQueueLocked(Outputs& out, std::vector<Fresh>& fresh);
    // The kernel dropped events: every region says so once and loses its watches.
    void overflowLocked(Outputs& out);
    // Lets go of the instance and every watch of it; `replacement` (may be empty) takes its place.
    void retireLocked(UniqueFd replacement);
    void handleLocked(const inotify_event& header, const std::string& name, Outputs& out,
                      std::vector<Fresh>& fresh);
    // The folder's and its subfolders' entries, taken out of `byPath_`.
    std::vector<std::pair<std::string, int>> takeTreeLocked(dev_t device, const std::string& path);
    // The watches of the folder and below are forgotten (and taken off with `removeWatches`).
    void forgetTreeLocked(dev_t device, const std::string& path, bool removeWatches);
    // The watches of a folder moved within the watched folders now carry its new paths.
    void moveTreeLocked(dev_t device, const std::string& from, const std::string& to);
    void settleMoveLocked();
    void emitLocked(dev_t device, const std::string& path, EventFlags flags, Outputs& out);
    void deliverLocked(Outputs& out);

    struct Armed {
        bool complete = true; // every folder got its watch
        // The walk was cut short: the queue overflowed meanwhile (the watches are gone again) or it
        // was asked to stop.
        bool interrupted = false;
        std::vector<std::string> added;
        std::vector<Place> whole; // first folders every folder of which got its watch
    };
    // Adds watches for the folder and everything below it on its mount, taking `lock` for one
    // folder at a time (`lock` is released on entry and on return).
    Armed arm(Lock& lock, dev_t device, const std::string& mount, const std::string& path, bool collect,
              std::stop_token stop = {});
    // The absolute folder as a path of the device mounted at `mount`, written plainly; none when
    // it does not lie below the mount point or names "." or "..".
    static std::optional<std::string> pathOnDevice(const std::string& folder, const std::string& mount);
    // The first folders that lie in the region, as paths of the device.
    static std::vector<std::string> firstFoldersIn(const std::vector<std::string>& folders,
                                                   const std::string& mount, const std::string& path);
    // Removes the watches of the folder and below, a batch at a time; with `keepCovered`, those
    // another region still needs stay.
    void removeTree(Lock& lock, dev_t device, const std::string& path, bool keepCovered);
    // Takes the watches of `unwatch_` off in batches, reading the queue in between.
    void unwatch(Lock& lock, Outputs& out, std::vector<Fresh>& fresh);
    bool coveredLocked(dev_t device, const std::string& path, std::optional<std::uint64_t> except = {}) const;
    bool watchedLocked(dev_t device, const std::string& path) const;
    void reportBlindLocked(Sub& sub, std::uint64_t key, const std::string& where, Outputs& out);

    EventJournal& journal_;
    const UsageReader usage_;
    mutable std::mutex mutex_;
    UniqueFd inotify_;
    UniqueFd wake_;
    std::vector<UniqueFd> retired_; // instances dropped after an overflow, closed by the reader
    std::jthread thread_;
    std::unordered_map<int, Watch> watches_;
    std::map<std::pair<dev_t, std::string>, int> byPath_;
    std::map<std::uint64_t, Sub> subs_;
    std::uint64_t nextKey_ = 1;
    std::uint64_t generation_ = 0; // grows with every overflow
    std::optional<std::size_t> budget_;
    bool budgetLogged_ = false; // the reached budget is logged once per process, not per region
    FirstFolders firstFolders_;
    std::optional<PendingMove> pendingMove_; // the first half of a rename of a watched folder
    std::vector<int> unwatch_;               // forgotten watches still to be taken off
    // Rounds of arming new folders with the lock released; drain waits for those under way.
    std::uint64_t rounds_ = 0;
    std::set<std::uint64_t> activeRounds_;
    std::condition_variable roundDone_;
    Statistics statistics_;
    std::atomic<pid_t> readerThread_{0};
};

} // namespace kelvarin
