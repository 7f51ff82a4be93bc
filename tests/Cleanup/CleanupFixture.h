#pragma once

#include "Cleanup/CleanupRunner.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/TrashLocator.h"
#include "Cleanup/TrashMover.h"
#include "FileSystemPrimitives/FolderMoveWithoutReplacing.h"
#include "Persistence/HistoryStore.h"
#include "tests/Persistence/HistoryTestSupport.h"
#include "tests/Support/PassThroughFuse.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::test {

// A temporary tree with its own data home (home Trash and history) on the same file system, a
// stepping clock and an open-files list the test sets.
class CleanupFixture : public ::testing::Test {
public:
    CleanupFixture() { openStore(); }
    // The tree, its Trash and its history in a folder below `parent`; on a disk that numbers each
    // name on its own, dated by the real clock.
    explicit CleanupFixture(const std::filesystem::path& parent) : tree(parent) {
        if (TrashLocator::numbersEachName(tree.root().string()))
            followRealTime();
        openStore();
    }

    // Dates every history change by the real clock from now on, each later than the one before, as
    // the program dates them: where each name has a number of its own, a copy in the Trash is tied
    // to its row by the date its trash info was written, which the real clock gives.
    void followRealTime() {
        realTime = true;
        clock = std::max(clock, realNow());
    }
    static double realNow() { return ItemDate::fromTimePoint(std::chrono::system_clock::now()); }

    // Runs `body` in a child with mounts of its own, over the tree served by a FUSE disk that
    // numbers each name on its own, mounted on the tree itself as its user's home; the history is
    // opened again through the disk and dated by the real clock. The child's exit status (1 on a
    // failure it saw), or cannotMount.
    int onPassThroughFuse(const std::function<void()>& body) {
        store.reset();
        followRealTime();
        return runOnPassThroughFuse(tree.root(), tree.root(), [&] {
            ::setenv("HOME", tree.root().c_str(), 1);
            struct statfs disk {};
            EXPECT_EQ(::statfs(tree.root().c_str(), &disk), 0);
            EXPECT_EQ(disk.f_type, FUSE_SUPER_MAGIC) << "the tree is served by the FUSE disk";
            openStore();
            try {
                body();
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
            }
            store.reset();
            return ::testing::Test::HasFailure() ? 1 : 0;
        });
    }

    void openStore() {
        store.reset();
        auto opened = HistoryStore::open(tree.path("history/history.sqlite"));
        if (!opened)
            throw std::runtime_error("history cannot be opened");
        store = std::move(*opened);
    }

    TrashEnvironment environment() const { return {tree.path("data"), {"/"}, ::getuid()}; }
    std::filesystem::path trashFiles() const { return tree.path("data/Trash/files"); }
    std::filesystem::path trashInfo() const { return tree.path("data/Trash/info"); }

    double tick() {
        return clock =
                   realTime ? std::max(std::nextafter(clock, ItemDate::distantFuture), realNow()) : clock + 1;
    }

    Revalidator revalidator() {
        Revalidator r;
        r.usage.openFiles = [this] { return openFiles; };
        r.isInstalled = [](const AbsentApp&) { return false; };
        r.now = [this] { return clock; };
        r.mounts = [this] { return mountTable ? *mountTable : MountInfo::readOwn(); };
        return r;
    }

    TrashLocator locator() const {
        TrashLocator l;
        l.environment = environment();
        return l;
    }

    CleanupRunner runner(TrashMover& mover) {
        return CleanupRunner{*store,  mover, revalidator(), locator(),
                             nullptr, {},    "review",      [this] { return tick(); }};
    }

    // A selected item to move to the Trash, with the identity it has now.
    ReviewItem itemAt(const std::filesystem::path& path) {
        ReviewItem item;
        item.id = Uuid::random();
        item.url = FileURL::fromPath(path.string());
        const auto measured = FileIdentityReader{}.measure(path.string());
        if (!measured || !*measured)
            throw std::runtime_error("cannot measure " + path.string());
        item.fileIdentity = (*measured)->identity;
        item.changeTime = (*measured)->changeTime;
        item.source = ModuleID::largeFiles;
        item.ruleID = "test.rule";
        item.risk = Risk::low;
        item.confidence = Confidence::high;
        item.action = RuleAction::moveToTrash;
        item.isSelected = true;
        return item;
    }

    static bool isPresent(const std::filesystem::path& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }

    // The row as one recorded before a put back kept what the disk showed of the empty folder it
    // made: only its place and the time right before that tell the folder.
    void asRecordedBeforePlaceholderFacts(const Uuid& id) {
        RawDatabase(tree.path("history/history.sqlite"))
            .exec("UPDATE items SET placeholder = NULL WHERE id = '" + id.text() + "'");
    }

    // What the disk itself shows of the folder at `path` now, as a put back records the empty
    // folder it made.
    static PlaceholderFacts diskFactsOf(const std::filesystem::path& path) {
        struct statx facts {};
        if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
                    STATX_BASIC_STATS | STATX_BTIME, &facts) != 0)
            throw std::runtime_error("cannot look at " + path.string());
        const auto time = [](const statx_timestamp& at) {
            return PlaceholderFacts::Time{at.tv_sec, at.tv_nsec};
        };
        PlaceholderFacts made{makedev(facts.stx_dev_major, facts.stx_dev_minor), facts.stx_ino,
                              time(facts.stx_ctime), time(facts.stx_mtime), std::nullopt};
        if ((facts.stx_mask & STATX_BTIME) != 0)
            made.born = time(facts.stx_btime);
        return made;
    }

    TempTree tree;
    std::unique_ptr<HistoryStore> store;
    OpenFilesAnswer openFiles = std::make_shared<const OpenFileSnapshot>();
    // The mount table the re-check reads; none: this process's own.
    std::optional<std::vector<MountInfo::Mount>> mountTable;
    double clock = 1000;
    bool realTime = false;
};

// Which disk a test's tree lies on: one that keeps each file's number, or a FUSE disk that numbers
// each name on its own, where the copy in the Trash shows another number than the history recorded.
enum class Disk { keepsNumbers, numbersEachName };

inline std::string diskName(const ::testing::TestParamInfo<Disk>& row) {
    return row.param == Disk::keepsNumbers ? "KeepsNumbers" : "NumbersEachName";
}

// A fixture whose tests run once on each disk.
class OnEachDisk : public CleanupFixture, public ::testing::WithParamInterface<Disk> {
public:
    bool numbersEachName() const { return GetParam() == Disk::numbersEachName; }

    // Runs the test's body over the fixture's tree as the row's disk: the tree itself, or the tree
    // served by a FUSE disk mounted over it, in a child with mounts of its own.
    void onDisk(const std::function<void()>& body) {
        if (!numbersEachName()) {
            body();
            return;
        }
        const int status = onPassThroughFuse(body);
        if (status == cannotMount)
            GTEST_SKIP() << "no FUSE disk can be mounted here: " << passThroughFuseUnavailable()
                         << " (or no mount namespace)";
        EXPECT_EQ(status, 0);
    }
};

} // namespace kelvarin::test
