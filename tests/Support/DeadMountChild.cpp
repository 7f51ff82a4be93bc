#include "tests/Support/DeadMountChild.h"

#include "tests/Support/ChildTest.h"
#include "tests/Support/Sanitizer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace kelvarin::test {
namespace {

constexpr char folderVariable[] = "KELVARIN_DEAD_MOUNT_FOLDER";
constexpr char placeVariable[] = "KELVARIN_DEAD_MOUNT_PLACE";

} // namespace

std::vector<std::string> deadMountChildEnvironment(const std::filesystem::path& folder,
                                                   DeadMountPlace place) {
    return {std::string(folderVariable) + "=" + folder.string(),
            std::string(placeVariable) + "=" + (place == DeadMountPlace::inTheHome ? "home" : "elsewhere"),
            "QT_QPA_PLATFORM=offscreen"};
}

BesideDeadMounts runBesideDeadMounts(const std::string& childTest) {
    // A sanitizer makes the child several times slower, and its leak check at exit takes seconds.
    // Both children together end well within the test program's time limit.
    const std::chrono::seconds limit(underSanitizer ? 150 : 25);
    BesideDeadMounts outcome;
    for (const auto place : {DeadMountPlace::inTheHome, DeadMountPlace::outsideTheHome}) {
        TempTree folder;
        ChildTest child(childTest, deadMountChildEnvironment(folder.root(), place));
        // Signal 0 only waits; a child still running at the limit is killed as `child` goes.
        const auto status = child.started() ? child.signalAndWait(0, limit) : std::nullopt;
        if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == cannotMount) {
            outcome.couldNotMount = true;
            return outcome;
        }
        if (!status)
            outcome.failures.push_back(std::string(placeName(place)) + ": still running after " +
                                       std::to_string(limit.count()) +
                                       " s, its threads:" + describeThreads(child.pid()));
        else if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            outcome.failures.push_back(std::string(placeName(place)) + ": ended with " +
                                       std::to_string(*status));
    }
    return outcome;
}

std::optional<DeadMountChild> DeadMountChild::begin() {
    const char* parent = std::getenv(folderVariable);
    const char* place = std::getenv(placeVariable);
    if (parent == nullptr || place == nullptr)
        return std::nullopt;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    DeadMountChild child;
    child.tree_ = std::make_shared<TempTree>(std::filesystem::path(parent));
    child.root_ = std::filesystem::canonical(child.tree_->root()).string();
    child.home_ = child.root_ + "/home/user";
    child.place_ =
        std::string_view(place) == "home" ? DeadMountPlace::inTheHome : DeadMountPlace::outsideTheHome;
    child.dead_ = deadMountPoint(child.root_, child.place_);
    child.tree_->folder("home/user/.local/share");
    child.tree_->folder("home/user/.config");
    child.tree_->folder("home/user/.cache");
    std::filesystem::create_directories(child.dead_);
    // Before any thread reads the environment.
    ::setenv("HOME", child.home_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (child.home_ + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (child.home_ + "/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (child.home_ + "/.cache").c_str(), 1);
    // The child ends through exit, which removes no tree: its other trees go in the parent's too.
    ::setenv("TMPDIR", child.root_.c_str(), 1);
    // Before any thread as well: the threads this one starts see the mount.
    child.mount_ = std::make_shared<DeadFuseMount>(child.dead_);
    if (!child.mount_->mounted()) {
        std::fprintf(stderr, "%s\n", child.mount_->failure().c_str());
        std::exit(cannotMount);
    }
    return child;
}

void DeadMountChild::end() {
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

} // namespace kelvarin::test
