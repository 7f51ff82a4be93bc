#pragma once

#include "StorageEngine/ChangeSet.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

class InotifyHub;
class ScanSession;

// What a section reads again of a session's tree before it uses some of its folders. Below a
// folder the change watches heard whole since the section last read, only the folders they heard
// change; elsewhere the whole folder: watches are applied to the tree by no one else.
class HeardChanges {
public:
    struct Watches {
        // The id of the newest event, once what is queued has been numbered.
        std::function<std::uint64_t()> heardThrough;
        // The folders at or below the folder that changed after the id; none when that is unknown.
        std::function<std::optional<std::vector<std::string>>(const std::string&, std::uint64_t)>
            changedSince;

        static Watches of(InotifyHub& hub);
        explicit operator bool() const { return heardThrough && changedSince; }
    };
    struct Reading {
        ChangeSet changes;
        // Where the watches stood before the folders were read.
        std::uint64_t mark = 0;
    };

    // On an engine thread: the folders to read again since `since` (everything without it).
    static Reading read(const Watches& watches, const std::vector<std::string>& folders,
                        std::optional<std::uint64_t> since);

    // Main thread: the mark the session's tree holds this section's folders through; none before
    // the section read them into this tree, and again after each new scan of it.
    std::optional<std::uint64_t> since(const ScanSession& session) const;
    // The reading applied to the session's tree.
    void readThrough(ScanSession& session, std::uint64_t mark);

private:
    QPointer<ScanSession> session_;
    int scanCount_ = -1;
    std::uint64_t mark_ = 0;
};

} // namespace kelvarin
