#pragma once

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashLocator.h"
#include "FileSystemPrimitives/TrashEnvironment.h"
#include "Persistence/HistoryItem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kelvarin {

// An optional history item held apart from its entry, compared by value. Most entries have none,
// and holding one in place made every entry of a large Trash several hundred bytes to write.
class TrashOwner {
public:
    TrashOwner() = default;
    TrashOwner(std::nullopt_t) {}
    TrashOwner(HistoryItem item) : item_(std::make_shared<const HistoryItem>(std::move(item))) {}
    TrashOwner(const std::optional<HistoryItem>& item)
        : item_(item ? std::make_shared<const HistoryItem>(*item) : nullptr) {}

    bool has_value() const { return item_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const HistoryItem& operator*() const { return *item_; }
    const HistoryItem* operator->() const { return item_.get(); }

    friend bool operator==(const TrashOwner& a, const TrashOwner& b) {
        return a.item_ == b.item_ || (a && b && *a == *b);
    }
    friend bool operator==(const TrashOwner& a, std::nullopt_t) { return !a; }
    friend bool operator==(const TrashOwner& a, const HistoryItem& b) { return a && *a == b; }
    friend bool operator==(const TrashOwner& a, const std::optional<HistoryItem>& b) {
        return b ? a == *b : !a;
    }

private:
    std::shared_ptr<const HistoryItem> item_; // never changed once made: copies share it
};

// One item at the top of a Trash folder (files/). `owner` is the history item recorded as in the
// Trash that the entry is: present exactly when we moved it there and it is unchanged, under the
// recorded name or one it was given inside the Trash.
struct TrashEntry {
    std::string path; // exact bytes; also the entry's identity
    std::string name; // its name in files/, which may differ from the one it had
    std::int64_t bytes = 0;
    bool isDirectory = false;
    TrashOwner owner;
    friend bool operator==(const TrashEntry&, const TrashEntry&) = default;
};

// One Trash folder of the user.
struct TrashVolume {
    enum class Access { readable, denied };
    std::string name;
    std::string trashPath;
    Access access = Access::readable;
    std::vector<TrashEntry> entries; // in name order; none when denied
    // Denied because the folder failed the checks the mover makes (another owner, writable by
    // others), not for lack of permission.
    bool unsafe = false;
    friend bool operator==(const TrashVolume&, const TrashVolume&) = default;
};

// What one read of the Trash folders found, and the history items it could not look for: on a
// disk that is not connected (`waiting`), or recorded in a folder that could not be read.
struct TrashSnapshot {
    std::vector<TrashVolume> volumes;
    std::vector<HistoryItem> waiting;
    std::vector<HistoryItem> recorded;
    friend bool operator==(const TrashSnapshot&, const TrashSnapshot&) = default;
};

// A Trash folder to read: the name it is shown under, its files/ folder, and whether it passes the
// checks the mover makes before it puts anything there. One that fails is never listed.
struct TrashFolder {
    std::string name;
    std::string path;
    bool passesChecks = true;
    friend bool operator==(const TrashFolder&, const TrashFolder&) = default;
};

// The space one entry takes: a folder as the scanner counts it (no link followed, no other file
// system entered), anything else from its own blocks. Never fails: what could not be counted is 0.
std::int64_t measureTrashEntry(const std::string& path, bool isDirectory, std::stop_token stop = {});

// Largest first; equal sizes keep their order.
void sortBySize(std::vector<TrashEntry>& entries);

// Where one read's time went, in seconds: listing the folders and examining each entry, the look at
// the entries a history item could own (which also sizes the folders it walks), and sizing the
// other folders and handing the entries out.
struct TrashReadTimes {
    double listed = 0;
    double matched = 0;
    double sized = 0;
};

// Reads the user's Trash folders into one snapshot, matched to the history by file identity; where
// the disk numbers each name on its own, by what the program wrote there (TrashCopyTie).
// It writes nothing. Runs on its caller's thread, with a few helper threads for a large folder.
struct TrashReader {
    std::function<std::vector<TrashFolder>()> volumes = mountedVolumes;
    TrashLocator locator;
    FileIdentityReader reader;

    // Only the items recorded as in the Trash with a Trash path are looked for, in the given order:
    // the first with an entry's identity owns it. Where the disk numbers each name on its own, an
    // item owns the entry alike at its recorded path while the info there is the one written for
    // it, else the one a put back takes as its copy renamed (RenamedCopies), and nothing else.
    // The entries of a large folder are examined on several threads, each walk of a folder on one.
    TrashSnapshot read(const std::vector<HistoryItem>& items, std::stop_token stop = {}) const;
    TrashSnapshot read(const std::vector<HistoryItem>& items, std::stop_token stop,
                       TrashReadTimes& times) const;

    // The home Trash first, then per mount point its `.Trash/$uid` and `.Trash-$uid` folders; only
    // folders that exist; network, FUSE and automounted file systems, and mounts inside them, are
    // not looked into (MountTable::mayWait).
    static std::vector<TrashFolder> mountedVolumes();
    // The same over a given environment, whose mount points are all looked into.
    static std::vector<TrashFolder> foldersOf(const TrashEnvironment& environment);
};

} // namespace kelvarin
