#pragma once

#include "FileSystemPrimitives/EventJournal.h"
#include "FileSystemPrimitives/RawEvent.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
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
class InotifyHub final {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // Runs with the hub's lock held, on whichever thread drains the queue: must not block.
        virtual void receive(std::vector<RawEvent> events) = 0;
    };

    struct Subscription {
        std::uint64_t key = 0;
        std::uint64_t startID = 0;
        // For a subscription that replays: the recorded events since the asked id, or none when
        // the history of the region is not known that far back.
        std::optional<std::vector<RawEvent>> history;
    };

    enum class SubscribeError { noInotify, deviceNotMounted, rootUnavailable };

    explicit InotifyHub(EventJournal& journal);
    InotifyHub(const InotifyHub&) = delete;
    InotifyHub& operator=(const InotifyHub&) = delete;
    ~InotifyHub();

    static InotifyHub& shared();

    // Watches the folder `devicePath` of the device (relative to its root) and everything below it
    // on the same device.
    std::expected<Subscription, SubscribeError> subscribe(dev_t device, const std::string& devicePath,
                                                          Listener& listener,
                                                          std::optional<std::uint64_t> since);
    void unsubscribe(std::uint64_t key);
    // Reads and hands out every event the kernel has queued so far.
    void drain();

    std::size_t watchCount() const;

private:
    struct Watch {
        dev_t device;
        std::string path; // relative to the device's root
    };
    struct Sub {
        dev_t device;
        std::string root;
        std::string mount;
        Listener* listener;
        std::uint64_t coverage;
        bool blind = false;
    };
    using Outputs = std::map<std::uint64_t, std::vector<RawEvent>>;

    bool ensureStartedLocked();
    void run(std::stop_token stop);
    void readAllLocked();
    // The kernel dropped events: report the loss to every region and make the watches match the
    // tree again.
    void recoverFromOverflowLocked(Outputs& out);
    void handleLocked(int wd, std::uint32_t mask, const std::string& name, Outputs& out);
    void emitLocked(dev_t device, const std::string& path, EventFlags flags, Outputs& out);
    void deliverLocked(Outputs& out);
    // Adds watches for the folder and everything below it on its device. The folders newly seen
    // are appended to `found`; false when watches ran out somewhere in it.
    bool addTreeLocked(dev_t device, const std::string& mount, const std::string& path,
                       std::vector<std::string>* found);
    void removeTreeLocked(dev_t device, const std::string& path, bool keepCovered);
    bool coveredLocked(dev_t device, const std::string& path, std::optional<std::uint64_t> except = {}) const;
    void markBlindLocked(dev_t device, const std::string& path, Outputs& out);

    EventJournal& journal_;
    mutable std::mutex mutex_;
    UniqueFd inotify_;
    UniqueFd wake_;
    std::jthread thread_;
    std::unordered_map<int, Watch> watches_;
    std::map<std::pair<dev_t, std::string>, int> byPath_;
    std::map<std::uint64_t, Sub> subs_;
    std::uint64_t nextKey_ = 1;
};

} // namespace kelvarin
