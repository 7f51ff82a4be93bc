#pragma once

#include "FileSystemPrimitives/MountInfo.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <memory>
#include <optional>
#include <vector>

namespace kelvarin {

// Where a watch takes the mount table from, and the word that it changed.
class MountTableSource {
public:
    virtual ~MountTableSource() = default;
    // Whether a mount came or went since the last call, or since the source was made; never waits.
    virtual bool changed() = 0;
    // The table as it is now; none when it cannot be read.
    virtual std::optional<std::vector<MountInfo::Mount>> read() = 0;
};

// This process's own table, held open: the kernel marks it (POLLPRI | POLLERR) after every mount
// or unmount in the namespace, and a poll that finds the mark takes it, so a poll that waits for
// nothing tells whether anything came or went since the one before.
class OwnMountTable final : public MountTableSource {
public:
    OwnMountTable();
    bool changed() override;
    std::optional<std::vector<MountInfo::Mount>> read() override;

private:
    UniqueFd table_;
};

// The mount table read once and again only when its source reports a change, so checking an item
// costs one poll, not a read of the whole table. A folder renamed above a mount moves the mount
// without a word from the kernel; a table read before such a rename names the mount by its old path,
// so a check that must see such a move reads the table again (`readNow`).
class MountWatch final {
public:
    MountWatch();
    explicit MountWatch(std::unique_ptr<MountTableSource> source);

    // Reads the table again when the source reports a change since it was last read, or when it
    // was never read; true when it read.
    bool refresh();
    // The table as the last refresh left it; empty when it could not be read.
    const std::vector<MountInfo::Mount>& table() const { return mounts_; }
    // The mounts as they are now (`refresh`, then the table).
    const std::vector<MountInfo::Mount>& mounts();
    // The table read again whatever the source says, taking its word of a change along.
    const std::vector<MountInfo::Mount>& readNow();

    // While a scope lives, mount checks on its thread go through one watch: the outermost scope's.
    class Scope final {
    public:
        Scope();
        explicit Scope(std::unique_ptr<MountTableSource> source);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

    private:
        std::unique_ptr<MountWatch> owned_; // only the outermost scope holds the watch
    };
    // The watch of this thread's outermost scope; none outside every scope.
    static MountWatch* current();

private:
    void take(std::optional<std::vector<MountInfo::Mount>> table);

    std::unique_ptr<MountTableSource> source_;
    std::vector<MountInfo::Mount> mounts_;
    bool read_ = false; // whether `mounts_` holds a reading (an empty table is none)
};

} // namespace kelvarin
