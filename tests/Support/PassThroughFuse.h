#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace kelvarin::test {

// A pass-through FUSE file system over the folder `backing`, mounted on the existing folder
// `mountPoint` and served by libfuse's high-level library from a thread of this process, with its
// defaults: without `use_ino`, so each name of a hard link shows a file number of its own, and
// refusing rename flags with EINVAL as libfuse's own pass-through example does. Mount it only in a
// mount namespace of the process's own (runOnPassThroughFuse); it goes with the process.
// The serving thread alone holds the FUSE device, in a table of descriptors of its own: no child
// the test forks keeps the connection, which ends as this ends or as the process dies, however it
// dies, and fails whatever still waits on the disk rather than leave it waiting for good.
class PassThroughFuse final {
public:
    // Whether a folder or file made or given rights keeps the set-user, set-group and sticky bits
    // asked for, or loses them, as bindfs mounts do.
    enum class SpecialModeBits { kept, dropped };
    // With `ownNumbers` each file shows the number it has in `backing` (libfuse's use_ino), the
    // same at every mount, as a FUSE disk that keeps its files' numbers does. `factsSeconds`: how
    // long the kernel answers a look at a name's facts (its link count among them) from what the
    // disk last told it (libfuse's attr_timeout, one second unless set). The default is a day, so a
    // look the kernel answers from its cache stays stale however slowly a test runs: only a fresh
    // look (AT_STATX_FORCE_SYNC) sees what another name of the file changed.
    static constexpr double aDay = 24 * 60 * 60;
    PassThroughFuse(const std::filesystem::path& backing, const std::filesystem::path& mountPoint,
                    bool ownNumbers = false, double factsSeconds = aDay,
                    SpecialModeBits specialModeBits = SpecialModeBits::kept);
    PassThroughFuse(const PassThroughFuse&) = delete;
    PassThroughFuse& operator=(const PassThroughFuse&) = delete;
    ~PassThroughFuse();

    bool mounted() const { return mounted_; }
    // The number of the kernel's connection to the disk (its folder in /sys/fs/fuse/connections),
    // 0 when unknown.
    unsigned connection() const { return connection_; }
    // Runs `act` in the serving thread after each link the disk makes, before the link's caller
    // hears of it, with both names relative to the backing folder: what another program does
    // right between a link and the caller's next look. Nothing stops it: it acts on the backing
    // folder only. Empty ends it.
    static void afterEachLink(std::function<void(const char* from, const char* to)> act);
    // From now on the times every such disk of this process shows lag the system clock by
    // `seconds`, as those of a server whose clock is slow: the disk's own times, a file's change
    // and modification alike, are set by that clock, and times given to it are taken on it.
    static void lagTimesBy(std::int64_t seconds);
    // Why it is not mounted.
    const std::string& failure() const { return failure_; }

private:
    std::filesystem::path mountPoint_;
    int backing_ = -1;
    // Written to end the serving thread's loop.
    int wake_ = -1;
    unsigned connection_ = 0;
    std::thread server_;
    bool mounted_ = false;
    std::string failure_;
};

// Ends the FUSE connection numbered `connection` through /sys/fs/fuse/connections: every request
// waiting on it fails at once. False where that folder is not mounted or not this user's to write.
bool abortFuseConnection(unsigned connection);

// Why a PassThroughFuse cannot be had on this system, or empty when it may be: libfuse 3 missing
// from the build, no usable /dev/fuse.
std::string passThroughFuseUnavailable();

// Runs `body` in a forked child with mounts of its own (runWithOwnMounts) and a PassThroughFuse of
// `backing` on `mountPoint`; returns the child's exit status (or 128 + signal), or `cannotMount`
// (TempTree.h) when the mount cannot be made.
int runOnPassThroughFuse(
    const std::filesystem::path& backing, const std::filesystem::path& mountPoint,
    const std::function<int()>& body, double factsSeconds = PassThroughFuse::aDay,
    PassThroughFuse::SpecialModeBits specialModeBits = PassThroughFuse::SpecialModeBits::kept);

} // namespace kelvarin::test
