#pragma once

#include "Cleanup/CleanupReason.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/GroupPace.h"
#include "Cleanup/TrashLocator.h"
#include "FileSystemPrimitives/FileManagerError.h"
#include "FileSystemPrimitives/Uuid.h"
#include "Persistence/HistoryStore.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kelvarin {

class RenamedCopies;

class TrashEraser {
public:
    virtual ~TrashEraser() = default;
    // `expected` is the file the checks found at `path`: what the name holds when it goes must
    // still be that file.
    virtual std::expected<void, FileManagerError> erase(const std::string& path,
                                                        const FileIdentity& expected) = 0;
    // Whether several threads may call it at once, each for another item.
    virtual bool takesConcurrentCalls() const { return false; }
};

// Removes what is left of the `deleting` row's folder whose removal stopped half-way, `name` in the
// held `folder`, then the item's trash info. Where the disk keeps its files' numbers, only while it is
// the file numbered as recorded on the folder's own device; where it numbers each name on its own,
// only while it is a folder on that device whose own date is no newer than recorded, or no older
// than the item's trash info, written before the removal began, its own removals having moved it
// there: both dates are the disk's own, never compared with the history's.
std::expected<void, FileManagerError> removeFolderRemainsIn(int folder, const std::string& name,
                                                            const HistoryItem& row,
                                                            const std::filesystem::path& item,
                                                            const TrashEnvironment& environment);
// The same for the item recorded as `expected`. Where the disk numbers each name on its own, the
// copy's number is none the history holds: there it is the file of the recorded size and date (a
// folder's own date no newer than the newest recorded inside it) on the folder's own device.
std::expected<void, FileManagerError> removeTrashCopyIn(int folder, const std::string& name,
                                                        const FileIdentity& expected,
                                                        const std::filesystem::path& item,
                                                        const TrashEnvironment& environment);

class SystemTrashEraser final : public TrashEraser {
public:
    SystemTrashEraser() : environment_(TrashEnvironment::current()) {}
    explicit SystemTrashEraser(TrashEnvironment environment) : environment_(std::move(environment)) {}
    // Removes through the item's folder opened without following a link anywhere, and only while
    // the name there still holds the expected file.
    std::expected<void, FileManagerError> erase(const std::string& path,
                                                const FileIdentity& expected) override;
    bool takesConcurrentCalls() const override { return true; }

private:
    TrashEnvironment environment_;
};

struct TrashDeletionReport {
    struct Kept {
        Uuid id;
        std::optional<HistoryItem> item;
        CleanupReason reason;
        friend bool operator==(const Kept&, const Kept&) = default;
    };
    std::vector<HistoryItem> deleted;
    std::vector<Kept> kept;
    // Some deleted item lay on a file system where clones or snapshots may still hold its blocks.
    bool mayShareBlocks = false;

    std::int64_t deletedBytes() const {
        std::int64_t total = 0;
        for (const auto& item : deleted)
            total += item.bytes();
        return total;
    }
    friend bool operator==(const TrashDeletionReport&, const TrashDeletionReport&) = default;
};

// Deletes for good what a cleanup moved to the Trash, only while the history records it as moved
// there and the copy directly in one of the user's Trash folders is still the moved file: at its
// recorded place, or under the name it was given inside the Trash, found as a put back finds it
// (its info under the recorded name then goes with it). Items go in groups whose history changes
// share their commits: a group's marks as deleting, before any of it is removed, are written
// together with the outcomes of the group before.
struct TrashEmptier {
    HistoryStore& store;
    TrashEraser& eraser;
    FileIdentityReader reader;
    TrashLocator locator;
    // The most items one group removes and reads ahead for.
    std::size_t groupItemLimit = GroupPace::defaultItemLimit;

    static constexpr const char* historyRefused = "The history could not record the deletion.";

    TrashDeletionReport deleteForGood(const std::vector<Uuid>& ids, double now);
    bool isInTrash(const std::string& trashPath) const;
    // Why a removal failed: `mountedInside` for a disk mounted inside the item, else `deleteFailed`
    // with the system's description.
    static CleanupReason removalRefused(const FileManagerError& error);

    using Outcome = std::variant<HistoryItem, TrashDeletionReport::Kept>;

private:
    struct Run;
    // The checks before anything is removed: the item to remove and where its copy lies (the
    // recorded place, or the name it was given inside the Trash), or why it is kept. A put back
    // that stopped half-way is finished and recorded at `now` here.
    struct Checked {
        Outcome outcome;
        std::string lyingAt;
    };
    Checked check(const Uuid& id, const HistoryResult<HistoryItem>& loaded, double now,
                  RenamedCopies& renamed) const;
    // The item kept as put back, when a put back of it stopped half-way and is finished now.
    std::optional<Checked> finishedPutBack(const HistoryItem& item, const std::string& trashPath,
                                           double now) const;
};

} // namespace kelvarin
