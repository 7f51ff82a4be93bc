#pragma once

#include "FileSystemPrimitives/Uuid.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The looks at a served home's mark (VolumeIdentity names that disk by it): one at a time per disk,
// each bounded in time, the answers kept while the mount table stays as it was.
namespace kelvarin::VolumeIdentity {

// A served home's mark, as one look at the user's Trash on its disk finds it.
struct MarkReading {
    enum class Kind { mark, unmarked, untold };
    Kind kind = Kind::untold;
    Uuid mark;     // mark: the one there
    int error = 0; // untold: the errno, when the system gave one
};

// Reads the marks of served homes: the program's own reader reads the user's first Trash on the
// disk (VolumeMark); tests give one of their own (useMarkReader).
class MarkReader {
public:
    virtual ~MarkReader() = default;
    // The mark in the user's first Trash on the disk holding `home`, which must be the disk
    // numbered `device`; nothing is made or written.
    virtual MarkReading read(dev_t device, const std::string& home) = 0;
    // The same, where no mark is there yet writing `proposed` as it, in the Trash made as a move
    // makes it (VolumeMark::readOrMake).
    virtual MarkReading make(dev_t device, const std::string& home, const Uuid& proposed) = 0;
};

// Test entry point: every look from now on goes through `reader` (none: the program's own), and
// the marks known are forgotten.
void useMarkReader(std::shared_ptr<MarkReader> reader);

// The mark of the served disk numbered `device` that holds `home`: the one its Trash holds, or the
// one it is given until its first move; none when it cannot be told. One look at a time per disk,
// whose answer every caller shares; a caller waits for it at most two seconds from its start, and
// a disk that did not answer counts as not connected for a while, though its answer is kept when
// it comes. An answer is kept while the mount table stays as it was, and only one read while it
// did not change. The mark a disk not marked yet is given is kept while the mount holding the home
// stays, where the kernel tells that mount from the next: in memory, and in the user's runtime
// folder ($XDG_RUNTIME_DIR) for the program's next runs.
std::optional<Uuid> markOfServedHome(dev_t device, const std::string& home);

// What this process knows of the served home's disk named `identity`: whether it gave that name, a
// mark of its own for a disk that had none yet (held in memory until the disk's first move, written
// or not since), and whether that mark was read or written in a Trash. A name given and never
// written may be lost with the process or a mount change the kernel cannot tell, and the disk named
// anew: what was read under it cannot be told to be on another disk.
struct MarkNameFacts {
    bool given = false;
    bool written = false;
};
MarkNameFacts factsOfMarkName(std::string_view identity);

} // namespace kelvarin::VolumeIdentity
