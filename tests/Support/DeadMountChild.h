#pragma once

#include "tests/Support/TempTree.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::test {

// Where a child test makes its FUSE mount that never answers: a folder of the user's home, or a
// folder elsewhere, as a disk mounted under /mnt or /media is.
enum class DeadMountPlace { inTheHome, outsideTheHome };

inline const char* placeName(DeadMountPlace place) {
    return place == DeadMountPlace::inTheHome ? "in the home" : "outside the home";
}

// The mount point a test makes in its tree at `root`, whose home is `root`/home/user.
inline std::string deadMountPoint(const std::string& root, DeadMountPlace place) {
    return root + (place == DeadMountPlace::inTheHome ? "/home/user/remote" : "/elsewhere/remote");
}

// The environment that has a child make its folders and mount with a DeadMountChild, inside the
// parent's temporary `folder`.
std::vector<std::string> deadMountChildEnvironment(const std::filesystem::path& folder, DeadMountPlace place);

// The parent side: runs `childTest` of this same test program as a child (ChildTest) that makes
// its folders with a DeadMountChild, once with the mount in the home and once outside it, and
// waits for each to end by itself. The limit only guards against a hang (the child is killed
// then); nothing is measured against it.
struct BesideDeadMounts {
    bool couldNotMount = false;        // no root, no /dev/fuse or no mount namespace: the test is skipped
    std::vector<std::string> failures; // "in the home: ..." for each child that did not end with 0
};
BesideDeadMounts runBesideDeadMounts(const std::string& childTest);

inline constexpr const char* cannotMountReason =
    "mounting a FUSE file system needs root, /dev/fuse and a mount namespace";

// The child side, made first in the child's test, before any thread starts: a temporary tree in
// the folder its parent gave, a home in it (home/user, where HOME and the XDG folders point), and
// a FUSE mount that never answers at `dead` (home/user/remote or elsewhere/remote), in a mount
// namespace of this process's own that goes with it. None when the test was not started by
// runBesideDeadMount: it is skipped then. Ends the process with `cannotMount` when the mount
// cannot be made.
class DeadMountChild final {
public:
    static std::optional<DeadMountChild> begin();

    TempTree& tree() { return *tree_; }
    const std::string& root() const { return root_; }
    const std::string& home() const { return home_; }
    const std::string& dead() const { return dead_; }
    DeadMountPlace place() const { return place_; }

    // Ends the child as a program ends, through exit, with 0, or 1 when a check failed: a thread
    // left on the mount must not hold that end. The parent removes what the tree holds.
    [[noreturn]] static void end();

private:
    DeadMountChild() = default;

    std::shared_ptr<TempTree> tree_;
    std::string root_;
    std::string home_;
    std::string dead_;
    DeadMountPlace place_ = DeadMountPlace::inTheHome;
    std::shared_ptr<DeadFuseMount> mount_;
};

} // namespace kelvarin::test
