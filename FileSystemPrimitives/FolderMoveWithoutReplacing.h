#pragma once

#include "FileSystemPrimitives/TrashEnvironment.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// The rights of the empty folder a folder move makes at its destination: private, so nothing else
// puts an entry into it meanwhile. They prove nothing: a disk may drop or change them, and a
// folder of the user's may have the same.
inline constexpr mode_t placeholderMode = S_IRWXU;

// What the disk showed of a placeholder read through it right after it was made: its device and
// file number, and its change, modification and (where the disk keeps one) birth times to the
// nanosecond. The times are the disk's own (a network disk's come from its server's clock), so
// they are only ever compared with times read from the same disk.
struct PlaceholderFacts {
    struct Time {
        std::int64_t seconds = 0;
        std::uint32_t nanoseconds = 0;
        friend bool operator==(const Time&, const Time&) = default;
    };
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    Time changed;
    Time modified;
    std::optional<Time> born;

    // As a history keeps it: the numbers in that order, separated by spaces.
    std::string text() const;
    // None for any text `text` does not write.
    static std::optional<PlaceholderFacts> parse(std::string_view text);
    friend bool operator==(const PlaceholderFacts&, const PlaceholderFacts&) = default;
};

// While one lives, a folder move on this thread that must make a placeholder tells `record` the
// system clock's time right before it makes it, and makes none where `record` answers false: the
// move then fails with ECANCELED and nothing is touched. Right after the mkdir, before anything
// moves over it, it tells `seen` what the disk shows of the placeholder, read through the folder it
// holds open; where that cannot be read (its errno; EINVAL on a disk that keeps no such times) or
// `seen` answers false (ECANCELED), the placeholder goes again while it is still the one made and
// empty, and the move fails. A put back records its place first, then those facts, so what a stop
// leaves is told by what the program saw of it (dropLeftPlaceholder), never by its rights. Scopes
// nest; the innermost one is told.
class PlaceholderRecord final {
public:
    using Record = std::function<bool(std::chrono::system_clock::time_point madeAfter)>;
    using Seen = std::function<bool(const PlaceholderFacts& made)>;
    explicit PlaceholderRecord(Record record, Seen seen = {});
    PlaceholderRecord(const PlaceholderRecord&) = delete;
    PlaceholderRecord& operator=(const PlaceholderRecord&) = delete;
    ~PlaceholderRecord();
    // The innermost scope of this thread, or none.
    static const PlaceholderRecord* current();

    bool recordBefore(std::chrono::system_clock::time_point madeAfter) const { return record_(madeAfter); }
    // Tells `seen`; true for a scope without one.
    bool recordMade(const PlaceholderFacts& made) const { return !seen_ || seen_(made); }

private:
    Record record_;
    Seen seen_;
    const PlaceholderRecord* outer_;
};

// How far the times of a placeholder may lie from the time recorded right before it was made and
// still show it made then and not changed since: behind it by the coarsest timestamps disks keep,
// ahead of it by the record's own write and the making on a slow disk.
inline constexpr std::chrono::seconds placeholderTimesBefore{2};
inline constexpr std::chrono::seconds placeholderTimesAfter{10};

// Gives the folder `from` (relative to `fromFolder`, or AT_FDCWD) the name `to` (relative to
// `toFolder`) on a file system that refuses exclusive renames, never replacing anything there: `to`
// is made as an empty folder of the program's own (`placeholderMode`) by an exclusive mkdir, which
// fails with EEXIST where the name is taken, once the thread's PlaceholderRecord, if any, has
// recorded it, and the folder is renamed over it once that record has been told what the disk shows
// of it; a rename replaces only an empty folder, and fails on one that gained an entry meanwhile.
// Right before the rename the folder must still be the one first seen and the placeholder the one
// made (same device and file number, owner and rights as right after the mkdir) and empty; else
// nothing moves, with EBUSY for a changed folder and EEXIST for a placeholder taken or filled
// meanwhile. Where the placeholder cannot be made the error is the mkdir's where it speaks for
// itself (mkdirErrorSpeaksForItself), else EINVAL, as for the refused rename; EBUSY where what the
// mkdir made cannot be opened as a folder, which then stays. On any other failure the placeholder
// goes again while it is still the one made and empty. Every look asks the file system itself. A
// stop between the steps leaves the folder under its old name beside the empty placeholder, or
// under the new name alone. The one moment left open: a folder another program renames onto the
// placeholder's name between the last look and the rename, itself empty, is replaced.
std::expected<void, int> moveFolderWithoutReplacing(int fromFolder, const char* from, int toFolder,
                                                    const char* to);

// Whether `error`, a placeholder's mkdir failing, tells why in its own words: a name taken or too
// long for the disk, a folder on the way gone or a link, a disk that takes no writes, is full or
// over quota or fails to read or write, a served disk whose folder its server removed or whose
// server is gone, or a folder the user may not write into or that holds all the folders it can. The
// move fails with it as it is, and a probe that meets it knows nothing of the disk's renames. Any
// other refusal leaves a folder no safe way to move, as the refused rename did.
bool mkdirErrorSpeaksForItself(int error);

// renameWithoutReplacing, and where the file system refuses exclusive renames of a folder, the
// move above.
std::expected<void, int> moveWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to);

// Settles a clean of a folder stopped after its placeholder was made in the Trash: removes the
// empty folder at `trashedItem` (directly in a files/ folder of this user) while its trash info,
// written before the placeholder and keeping the name for it, is there. False where there is none
// to remove; an errno where it stays.
std::expected<bool, int> dropTrashPlaceholder(const std::filesystem::path& trashedItem,
                                              const TrashEnvironment& environment);

// Settles a put back of a folder stopped after it recorded `place` and `madeAfter` (PlaceholderRecord)
// and perhaps made its placeholder there: removes the folder at `place` while it is an empty folder,
// not a link, whose change and modification times (and birth time, where the disk keeps one) all
// lie from placeholderTimesBefore before `madeAfter` to placeholderTimesAfter after it: made right
// after the record, and neither filled nor changed since. It is looked at right before through its
// folder opened without following a link. A folder made or changed at any other time is not the
// placeholder and stays, whatever its rights and owner. False where there is none to remove; an
// errno where it stays. The rule of records that kept only that time: one that kept what the disk
// showed of the placeholder is told by the form below.
std::expected<bool, int> dropLeftPlaceholder(const std::filesystem::path& place,
                                             std::chrono::system_clock::time_point madeAfter);

// The same for a put back that recorded `made`, what the disk showed of its placeholder at `place`
// right after it made it: the folder there goes only while it is empty, not a link, and its change
// and modification times (and its birth time, where one was recorded), as the disk itself answers
// now, are exactly those, and so are its device and file number. On a disk that numbers each name
// on its own (FUSE), which numbers them anew when it is mounted again, under the same device number
// or another, the numbers tell nothing: there the times alone tell.
std::expected<bool, int> dropLeftPlaceholder(const std::filesystem::path& place,
                                             const PlaceholderFacts& made);

// Whether an empty folder, not a link, stands at `place`, as the disk answers now.
bool holdsEmptyFolder(const std::filesystem::path& place);

} // namespace kelvarin
