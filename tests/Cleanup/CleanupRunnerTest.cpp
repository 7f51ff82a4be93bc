#include "tests/Cleanup/CleanupFixture.h"

#include "Cleanup/PendingResolver.h"
#include "Cleanup/RestoreRunner.h"
#include "FileSystemPrimitives/MountWatch.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "tests/Support/MountNamespace.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/ShownMountTable.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace kelvarin {

namespace fs = std::filesystem;
using test::CleanupFixture;
using Code = CleanupReason::Code;

namespace {

std::vector<RunningApplication> none() {
    return {};
}

// Does something to the disk right before the real mover acts: the window between the last check
// and the move.
class InterferingMover final : public TrashMover {
public:
    InterferingMover(TrashEnvironment environment, std::function<void()> interfere)
        : real_(std::move(environment)), interfere_(std::move(interfere)) {}
    std::expected<std::optional<std::string>, FileManagerError>
    move(const std::string& path, const std::optional<FileIdentity>& expected,
         const std::optional<CheckedStamp>& stamp, const Reserve& reserve) override {
        interfere_();
        return real_.move(path, expected, stamp, reserve);
    }
    std::optional<std::string> freePlace(const std::string& path,
                                         const std::set<std::string>& taken) override {
        return real_.freePlace(path, taken);
    }
    std::expected<void, PutBackError> putBack(const std::string& from, const std::string& to,
                                              const std::optional<FileIdentity>& expected,
                                              const std::optional<CheckedStamp>& stamp) override {
        return real_.putBack(from, to, expected, stamp);
    }

private:
    SystemTrashMover real_;
    std::function<void()> interfere_;
};

// Edits `path` in place and sets its modification time back, as `touch -r` or `cp -p` would; the
// edit is repeated until the kernel's coarse clock has moved, so it shows in the change time.
void editKeepingDate(const fs::path& path, std::string_view contents) {
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    struct stat after {};
    do {
        std::ofstream(path, std::ios::trunc) << contents;
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    } while (after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
             after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
}

} // namespace

class CleanupRunnerTest : public CleanupFixture {
public:
    // A runner whose checks read the mounts through the thread's watch, as the application's do.
    CleanupRunner watchingRunner(TrashMover& mover) {
        CleanupRunner watching = runner(mover);
        watching.revalidator.mounts = nullptr;
        return watching;
    }

    // For a child with mounts of its own: cleans two items over a history of the child's own, with
    // `interfere` called right before the second move (false: it could not). 0 when the first item
    // moved and the second was refused for a disk mounted inside it and is not in the Trash; else a
    // number that says what went otherwise.
    int secondRefusedForAMount(const std::vector<ReviewItem>& items, const std::function<bool()>& interfere) {
        auto opened = HistoryStore::open(tree.path("child/history.sqlite"));
        if (!opened)
            return 10;
        int moves = 0;
        bool interfered = false;
        InterferingMover mover(environment(), [&] {
            if (++moves == 2)
                interfered = interfere();
        });
        Revalidator checker = revalidator();
        checker.mounts = nullptr; // the run's own watch, as the application has it
        CleanupRunner runner{**opened, mover, checker,  locator(),
                             nullptr,  {},    "review", [this] { return tick(); }};
        const auto result = runner.run(items, none, {}, {});
        const auto* finished = result.as<CleanupRunResult::Finished>();
        if (!interfered)
            return 11;
        if (finished == nullptr || finished->report.results.size() != 2)
            return 12;
        const auto& results = finished->report.results;
        if (results[0].status != ItemStatus::trashed)
            return 13;
        if (results[1].status != ItemStatus::failed || !results[1].reason ||
            results[1].reason->code != Code::mountedInside)
            return 14;
        return isPresent(trashFiles() / fs::path(items[1].url.path).filename()) ? 15 : 0;
    }
};

TEST_F(CleanupRunnerTest, MovesEveryUnchangedItemAndRecordsIt) {
    SystemTrashMover mover(environment());
    std::vector<ReviewItem> items;
    for (const char* name : {"docs/a.txt", "docs/b.txt", "cache/folder/x.bin"})
        tree.text(name, name);
    items.push_back(itemAt(tree.path("docs/a.txt")));
    items.push_back(itemAt(tree.path("docs/b.txt")));
    items.push_back(itemAt(tree.path("cache/folder")));
    items.push_back(itemAt(tree.path("docs/a.txt")));
    items.back().isSelected = false;
    std::vector<CleanupProgress> seen;
    const auto result =
        runner(mover).run(items, none, [&](const CleanupProgress& p) { seen.push_back(p); }, {});
    const auto* finished = result.as<CleanupRunResult::Finished>();
    ASSERT_NE(finished, nullptr);
    const CleanupReport& report = finished->report;
    EXPECT_FALSE(report.historyError);
    EXPECT_TRUE(report.session.finishedAt);
    ASSERT_EQ(report.results.size(), 3u);
    EXPECT_EQ(report.count(ItemStatus::trashed), 3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.back().completed, 3);
    EXPECT_EQ(seen.back().total, 3);
    for (const auto& r : report.results) {
        SCOPED_TRACE(r.path);
        EXPECT_FALSE(isPresent(r.path));
        ASSERT_TRUE(r.trashPath);
        EXPECT_TRUE(isPresent(*r.trashPath));
        EXPECT_TRUE(isPresent(trashInfo() / (fs::path(*r.trashPath).filename().string() + ".trashinfo")));
        const auto stored = store->item(*r.historyItemID);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->status, ItemStatus::trashed);
        EXPECT_EQ(stored->trashPath, r.trashPath);
    }
}

TEST_F(CleanupRunnerTest, AnyChangedItemStopsTheRunBeforeAnythingMoves) {
    struct Case {
        const char* name;
        std::function<void(ReviewItem&, CleanupFixture&)> change;
        Code expected;
        std::optional<std::string> detail = std::nullopt;
        std::vector<RunningApplication> running = {};
    };
    const auto path = [](const ReviewItem& item) { return fs::path(item.url.path); };
    const Case cases[] = {
        {.name = "deleted",
         .change = [&](ReviewItem& i, CleanupFixture&) { fs::remove(path(i)); },
         .expected = Code::missing},
        {.name = "grown by one byte",
         .change = [&](ReviewItem& i, CleanupFixture&) { std::ofstream(path(i), std::ios::app) << "+"; },
         .expected = Code::changedSize,
         .detail = "6 -> 7"},
        {.name = "replaced by another file",
         .change =
             [&](ReviewItem& i, CleanupFixture&) {
                 const fs::path other = path(i).string() + ".new";
                 std::ofstream(other) << "other!";
                 fs::rename(other, path(i));
             },
         .expected = Code::changedInode},
        {.name = "touched half a second later",
         .change =
             [&](ReviewItem& i, CleanupFixture&) {
                 struct stat st {};
                 ::stat(path(i).c_str(), &st);
                 const timeval times[2] = {{st.st_atim.tv_sec, 0}, {st.st_mtim.tv_sec + 1, 500000}};
                 ::utimes(path(i).c_str(), times);
             },
         .expected = Code::changedModificationDate},
        {.name = "protected",
         .change = [](ReviewItem& i, CleanupFixture&) { i.risk = Risk::protected_; },
         .expected = Code::notCleanable},
        {.name = "analysis only",
         .change = [](ReviewItem& i, CleanupFixture&) { i.action = RuleAction::analysisOnly; },
         .expected = Code::notCleanable},
        {.name = "a duplicate without its kept copy",
         .change = [](ReviewItem& i, CleanupFixture&) { i.source = ModuleID::duplicates; },
         .expected = Code::notCleanable},
        {.name = "its application running",
         .change = [](ReviewItem& i, CleanupFixture&) { i.requiresNotRunning = {"org.Example.Editor"}; },
         .expected = Code::appRunning,
         .detail = "org.example.editor",
         .running = {{"org.other", "Other"}, {"org.example.editor", "Editor"}}},
        {.name = "a required file missing",
         .change = [](ReviewItem& i, CleanupFixture&) { i.requiresContained = "marker"; },
         .expected = Code::requiredFileMissing},
        {.name = "its kept copy changed",
         .change =
             [&](ReviewItem& i, CleanupFixture& f) {
                 const auto kept = f.tree.text("kept/" + path(i).filename().string(), "kept");
                 i.keptCopy = KeptCopy{kept.string(), f.itemAt(kept).fileIdentity};
                 std::ofstream(kept, std::ios::app) << "changed";
             },
         .expected = Code::keptCopyChanged},
        {.name = "its kept copy the very same file",
         .change =
             [&](ReviewItem& i, CleanupFixture&) {
                 i.keptCopy = KeptCopy{i.url.path, i.fileIdentity};
             },
         .expected = Code::keptCopyChanged},
        {.name = "its companion gone",
         .change =
             [&](ReviewItem& i, CleanupFixture& f) {
                 const auto companion = f.tree.text("companion/" + path(i).filename().string(), "c");
                 i.companion = KeptCopy{companion.string(), f.itemAt(companion).fileIdentity};
                 fs::remove(companion);
             },
         .expected = Code::companionChanged},
        {.name = "open in a process",
         .change =
             [&](ReviewItem& i, CleanupFixture& f) {
                 i.usage = UsageGuard{std::nullopt, std::nullopt, true};
                 f.openFiles = std::make_shared<const OpenFileSnapshot>(std::vector<std::string>{i.url.path});
             },
         .expected = Code::inUse},
        {.name = "open files unknown",
         .change =
             [&](ReviewItem& i, CleanupFixture& f) {
                 i.usage = UsageGuard{std::nullopt, std::nullopt, true};
                 f.openFiles = nullptr;
             },
         .expected = Code::inUseUnknown},
        {.name = "edited keeping its size and date",
         .change = [&](ReviewItem& i, CleanupFixture&) { editKeepingDate(path(i), "edit!!"); },
         .expected = Code::changedChangeTime},
        {.name = "its kept copy edited keeping its size and date",
         .change =
             [&](ReviewItem& i, CleanupFixture& f) {
                 const auto kept = f.tree.text("kept/" + path(i).filename().string(), "bad!!!");
                 const ReviewItem keeper = f.itemAt(kept);
                 i.keptCopy = KeptCopy{kept.string(), keeper.fileIdentity, keeper.changeTime};
                 editKeepingDate(kept, "other!");
             },
         .expected = Code::keptCopyChanged},
        {.name = "a disk mounted inside it",
         .change =
             [&](ReviewItem& i, CleanupFixture& f) {
                 f.mountTable =
                     MountInfo::parse("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                      "40 22 8:2 / " +
                                      fs::canonical(path(i)).string() + "/games rw - ext4 /dev/sdb1 rw\n");
             },
         .expected = Code::mountedInside},
        {.name = "a disk mounted on it",
         .change =
             [&](ReviewItem& i, CleanupFixture& f) {
                 f.mountTable =
                     MountInfo::parse("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                      "40 22 8:2 /data " +
                                      fs::canonical(path(i)).string() + " rw - ext4 /dev/sdb1 rw\n");
             },
         .expected = Code::mountedInside},
        {.name = "changed within its kept days",
         .change =
             [&](ReviewItem& i, CleanupFixture& f) {
                 i.usage = UsageGuard{30, std::nullopt, false};
                 f.clock = 0; // the item's dates lie far after "now" minus 30 days
             },
         .expected = Code::recentlyChanged},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openFiles = std::make_shared<const OpenFileSnapshot>();
        mountTable.reset();
        clock = 1000;
        const std::string folder = "round" + std::to_string(round++);
        const auto good = tree.text(folder + "/good.txt", "good!!");
        const auto bad = tree.text(folder + "/bad.txt", "bad!!!");
        std::vector<ReviewItem> items{itemAt(good), itemAt(bad)};
        c.change(items[1], *this);
        SystemTrashMover mover(environment());
        const auto result = runner(mover).run(items, [&] { return c.running; }, {}, {});
        const auto* review = result.as<CleanupRunResult::NeedsReview>();
        ASSERT_NE(review, nullptr);
        ASSERT_EQ(review->checks.size(), 1u);
        EXPECT_EQ(review->checks[0].item.id, items[1].id);
        const auto reason = review->checks[0].result.reason();
        ASSERT_TRUE(reason);
        EXPECT_EQ(reason->code, c.expected) << reason->description();
        if (c.detail) {
            EXPECT_EQ(reason->detail, c.detail);
        }
        EXPECT_TRUE(isPresent(good));
        EXPECT_FALSE(isPresent(trashFiles() / "good.txt"));
        EXPECT_TRUE(store->sessions()->empty());
    }
}

// Rows saved before change times were kept carry none: they are judged by identity, as before.
TEST_F(CleanupRunnerTest, AnItemSavedWithoutAChangeTimeIsJudgedByItsIdentityAlone) {
    const auto file = tree.text("docs/older.txt", "older");
    ReviewItem item = itemAt(file);
    item.changeTime.reset();
    editKeepingDate(file, "OLDER");
    SystemTrashMover mover(environment());
    const auto result = runner(mover).run({item}, none, {}, {});
    const auto* finished = result.as<CleanupRunResult::Finished>();
    ASSERT_NE(finished, nullptr);
    ASSERT_EQ(finished->report.results.size(), 1u);
    EXPECT_EQ(finished->report.results[0].status, ItemStatus::trashed);
}

// A real disk mounted inside a folder: the re-check refuses it, and so does the mover, which reads
// the mount table itself for a mount made after the re-check. Mounting needs root; the mount lives
// in a child's own namespace and dies with it.
TEST_F(CleanupRunnerTest, AFolderWithARealMountInsideIsRefusedByTheCheckAndTheMover) {
    tree.text("disk/save.dat", "saved game");
    tree.text("app/data/own.txt", "own");
    const auto mountPoint = tree.folder("app/data/games");
    const ReviewItem item = itemAt(tree.path("app"));
    const int status = test::runWithBindAt(tree.path("disk"), mountPoint, [&] {
        if (!isPresent(mountPoint / "save.dat"))
            return 1;
        if (revalidator().check(item, {}).kind != Revalidation::Kind::mountedInside)
            return 2;
        SystemTrashMover mover(environment());
        const auto moved = mover.move(item.url.path, std::nullopt, std::nullopt, {});
        if (moved || moved.error().message != SystemTrash::mountedInside)
            return 3;
        if (!isPresent(mountPoint / "save.dat") || !isPresent(tree.path("app/data/own.txt")))
            return 4;
        return 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "bind mounts need root";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(isPresent(tree.path("disk/save.dat")));
    EXPECT_TRUE(isPresent(tree.path("app")));
}

// A network or FUSE disk other than the home's never counts as connected, as asking it may wait for
// ever: what went into its Trash could never be put back, deleted for good or settled. The clean
// refuses its items before anything moves. The home's own such disk, and a disk reached through
// it, are entered all the time: their items are cleaned and come back.
TEST_F(CleanupRunnerTest, ItemsOnANetworkOrFUSEDiskAreCleanedOnlyWhereTheHomeLies) {
    const std::string root = fs::canonical(tree.root()).string();
    const ScopedVariable home("HOME", (root + "/home/user").c_str());
    struct Case {
        const char* name;
        std::vector<std::string> mounts; // mount point below the tree and type
        const char* item;                // below the tree
        bool refused;
    };
    const std::vector<Case> cases{
        {.name = "a FUSE disk outside the home",
         .mounts = {"/elsewhere/remote fuse.bindfs"},
         .item = "elsewhere/remote/a.txt",
         .refused = true},
        {.name = "a disk reached through a network disk outside the home",
         .mounts = {"/elsewhere nfs4", "/elsewhere/usb ext4"},
         .item = "elsewhere/usb/b.txt",
         .refused = true},
        {.name = "a FUSE disk in the home",
         .mounts = {"/home/user/remote fuse.sshfs"},
         .item = "home/user/remote/c.txt",
         .refused = true},
        {.name = "the home's own FUSE disk",
         .mounts = {"/home/user fuse.bindfs"},
         .item = "home/user/d.txt",
         .refused = false},
        {.name = "a disk reached through the home's own network disk",
         .mounts = {"/home nfs4", "/home/user/usb ext4"},
         .item = "home/user/usb/e.txt",
         .refused = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string table = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
        for (std::size_t i = 0; i < c.mounts.size(); ++i) {
            const std::string& mount = c.mounts[i];
            const auto space = mount.find(' ');
            const std::string id = std::to_string(40 + i);
            table += id + " 22 0:" + id + " / " + root + mount.substr(0, space) + " rw - " +
                     mount.substr(space + 1) + " source rw\n";
        }
        mountTable = MountInfo::parse(table);
        const auto file = tree.text(c.item, c.name);
        const ReviewItem item = itemAt(file);
        SystemTrashMover mover(environment());
        const auto result = runner(mover).run({item}, none, {}, {});
        if (c.refused) {
            const auto* review = result.as<CleanupRunResult::NeedsReview>();
            ASSERT_NE(review, nullptr);
            ASSERT_EQ(review->checks.size(), 1u);
            EXPECT_EQ(review->checks[0].result.reason(), (CleanupReason{Code::notCleanable, std::nullopt}));
            EXPECT_TRUE(isPresent(file));
            continue;
        }
        const auto* finished = result.as<CleanupRunResult::Finished>();
        ASSERT_NE(finished, nullptr);
        ASSERT_EQ(finished->report.results.size(), 1u);
        ASSERT_EQ(finished->report.results[0].status, ItemStatus::trashed);
        EXPECT_FALSE(isPresent(file));
        RestoreRunner restore{*store, mover, FileIdentityReader{}, locator()};
        EXPECT_EQ(restore.putBack(*finished->report.results[0].historyItemID, std::nullopt, tick()),
                  RestoreResult::restored(file.string()));
    }
    EXPECT_EQ(store->sessions()->size(), 2u);
}

// A disk mounted inside an item after the run checked it, between the moves of two items of one
// group, is seen by the mover before the rename: the kernel's word that a mount came has it read
// the mount table again. The mount lives in a child's own namespace (as any user where the system
// allows one) and dies with it.
TEST_F(CleanupRunnerTest, AMountMadeBetweenTwoItemsOfOneRunIsSeen) {
    const auto first = tree.text("run/first.txt", "first");
    tree.text("run/app/own.txt", "own");
    const fs::path inside = fs::canonical(tree.folder("run/app/games"));
    const std::vector<ReviewItem> items{itemAt(first), itemAt(tree.path("run/app"))};
    const int status = test::runWithOwnMounts([&] {
        if (const int refused = secondRefusedForAMount(items, [&] { return test::mountTmpfs(inside); }))
            return refused;
        return isPresent(inside) ? 0 : 16;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "this system lets the test make no mount namespace of its own";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(isPresent(tree.path("run/app/own.txt")));
    EXPECT_FALSE(isPresent(first));
}

// A folder that already holds a mount is renamed into a folder item right before its move: no
// mount or unmount happens, so the kernel tells nothing, yet the move would carry the disk into
// the Trash. The mover reads the table again for a folder, and refuses it. The mount lives in a
// child's own namespace and dies with it.
TEST_F(CleanupRunnerTest, AMountARenameBringsIntoAFolderBetweenTwoItemsIsSeen) {
    const auto first = tree.text("run/first.txt", "first");
    tree.text("run/app/deep/own.txt", "own");
    const fs::path holder = tree.folder("elsewhere/holder");
    const fs::path mountPoint = fs::canonical(tree.folder("elsewhere/holder/mnt"));
    const std::vector<ReviewItem> items{itemAt(first), itemAt(tree.path("run/app"))};
    const int status = test::runWithOwnMounts([&] {
        if (!test::mountTmpfs(mountPoint))
            return test::cannotMount;
        std::ofstream(mountPoint / "remote.txt") << "on the disk";
        const auto renamed = [&] {
            std::error_code error;
            fs::rename(holder, tree.path("run/app/deep/holder"), error);
            return !error;
        };
        if (const int refused = secondRefusedForAMount(items, renamed))
            return refused;
        return isPresent(tree.path("run/app/deep/holder/mnt/remote.txt")) ? 0 : 16;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "this system lets the test make no mount namespace of its own";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(isPresent(tree.path("run/app/deep/own.txt")));
    EXPECT_FALSE(isPresent(first));
}

// A folder that a mount reached while it moved, whose old name another item took meanwhile, cannot
// go back: it is recorded unknown at its place in the Trash, with the mount as its reason, so
// Recovery can still put it back, never as moved.
TEST_F(CleanupRunnerTest, AFolderAMountReachedThatCannotGoBackIsRecordedUnknownWhereItLies) {
    tree.text("stay/app/data/own.txt", "own");
    tree.folder("data/Trash/files");
    tree.folder("data/Trash/info");
    const fs::path landed = fs::canonical(trashFiles()) / "app";
    const MountWatch::Scope mounts(std::make_unique<test::ShownMountTable>(landed / "data", [&] {
        if (!isPresent(landed))
            return false;
        if (!isPresent(tree.path("stay/app")))
            tree.text("stay/app", "taken");
        return true;
    }));
    SystemTrashMover mover(environment());
    const auto result = watchingRunner(mover).run({itemAt(tree.path("stay/app"))}, none, {}, {});
    const auto* finished = result.as<CleanupRunResult::Finished>();
    ASSERT_NE(finished, nullptr);
    ASSERT_EQ(finished->report.results.size(), 1u);
    const ItemResult& r = finished->report.results[0];
    EXPECT_EQ(r.status, ItemStatus::unknown);
    EXPECT_EQ(r.trashPath, (trashFiles() / "app").string());
    EXPECT_EQ(r.reason, (CleanupReason{Code::mountedInside, std::nullopt}));
    const auto stored = store->item(*r.historyItemID);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, ItemStatus::unknown);
    EXPECT_EQ(stored->trashPath, (trashFiles() / "app").string());
    EXPECT_EQ(stored->reason, "mountedInside");
    EXPECT_TRUE(isPresent(trashFiles() / "app/data/own.txt"));
    EXPECT_TRUE(isPresent(trashInfo() / "app.trashinfo"));

    // Once its old name is free again, Recovery puts it back from there.
    fs::remove(tree.path("stay/app"));
    RestoreRunner restore{*store, mover, FileIdentityReader{}, locator()};
    EXPECT_EQ(restore.putBack(*r.historyItemID, std::nullopt, tick()),
              RestoreResult::restored(tree.path("stay/app").string()));
    EXPECT_TRUE(isPresent(tree.path("stay/app/data/own.txt")));
}

namespace {

// A fixed mount table: these mount points and no change.
struct ShownMounts final : MountTableSource {
    explicit ShownMounts(std::vector<std::string> points) : points(std::move(points)) {}
    bool changed() override { return false; }
    std::optional<std::vector<MountInfo::Mount>> read() override {
        std::vector<MountInfo::Mount> table;
        for (const auto& point : points)
            table.push_back({1, "/", point, "tmpfs", "tmpfs"});
        return table;
    }
    std::vector<std::string> points;
};

// This process's own mount table, counting its reads and the changes the kernel told.
struct CountedTable final : MountTableSource {
    CountedTable(int& reads, int& changes) : reads(reads), changes(changes) {}
    bool changed() override {
        const bool told = own.changed();
        changes += told ? 1 : 0;
        return told;
    }
    std::optional<std::vector<MountInfo::Mount>> read() override {
        ++reads;
        return own.read();
    }
    OwnMountTable own;
    int& reads;
    int& changes;
};

} // namespace

// The run's checks read the mounts through the run's watch, as the moves do: a mount the table
// shows inside an item stops the run before anything moves.
TEST_F(CleanupRunnerTest, TheChecksSeeTheMountsOfTheRunsWatch) {
    const auto file = tree.text("watched/other.txt", "o");
    tree.text("watched/app/save.dat", "s");
    const std::vector<ReviewItem> items{itemAt(file), itemAt(tree.path("watched/app"))};
    const MountWatch::Scope mounts(std::make_unique<ShownMounts>(
        std::vector<std::string>{"/", fs::canonical(tree.path("watched/app")).string() + "/games"}));
    SystemTrashMover mover(environment());
    const auto result = watchingRunner(mover).run(items, none, {}, {});
    const auto* review = result.as<CleanupRunResult::NeedsReview>();
    ASSERT_NE(review, nullptr);
    ASSERT_EQ(review->checks.size(), 1u);
    EXPECT_EQ(review->checks[0].item.id, items[1].id);
    EXPECT_EQ(review->checks[0].result.kind, Revalidation::Kind::mountedInside);
    EXPECT_TRUE(isPresent(file));
}

// The checks and the moves of a long run share one reading of the mount table: it is read again
// only after the kernel tells of a mount or an unmount (none is made here, but the machine's own
// may come).
TEST_F(CleanupRunnerTest, ARunOfAThousandItemsReadsTheMountTableOnceWhileNoMountComesOrGoes) {
    std::vector<ReviewItem> items;
    for (int i = 0; i < 1000; ++i)
        items.push_back(itemAt(tree.text("many/file-" + std::to_string(i) + ".txt", "x")));
    int reads = 0;
    int changes = 0;
    const MountWatch::Scope mounts(std::make_unique<CountedTable>(reads, changes));
    SystemTrashMover mover(environment());
    const auto result = watchingRunner(mover).run(items, none, {}, {});
    const auto* finished = result.as<CleanupRunResult::Finished>();
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->report.count(ItemStatus::trashed), 1000);
    EXPECT_EQ(reads, 1 + changes);
}

namespace {

// How many write transactions the history has committed: the file change counter of its header.
std::uint32_t commitsOf(const fs::path& database) {
    std::ifstream in(database, std::ios::binary);
    unsigned char counter[4] = {};
    in.seekg(24);
    in.read(reinterpret_cast<char*>(counter), sizeof counter);
    return (std::uint32_t{counter[0]} << 24) | (std::uint32_t{counter[1]} << 16) |
           (std::uint32_t{counter[2]} << 8) | counter[3];
}

} // namespace

// Each item's place in the Trash goes with its intent, so a run of one group commits a few times
// whatever its size: into a Trash the first move makes, and past names the Trash holds already,
// where the names the group's own items take come first. A place found only at the move costs
// the item a commit of its own.
TEST_F(CleanupRunnerTest, AGroupsPlacesInTheTrashGoWithItsIntents) {
    struct Case {
        const char* name;
        bool trashHoldsTheName;
    };
    const Case cases[] = {
        {.name = "a Trash not made yet", .trashHoldsTheName = false},
        {.name = "the name in the Trash already", .trashHoldsTheName = true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(tree.path("data/Trash"), ignored);
        if (c.trashHoldsTheName) {
            tree.text("data/Trash/files/cache.txt", "older");
            tree.text("data/Trash/info/cache.txt.trashinfo", "[Trash Info]\n");
        }
        std::vector<ReviewItem> items;
        for (int i = 0; i < 10; ++i) {
            const std::string folder = "round" + std::to_string(round) + "/" + std::to_string(i);
            items.push_back(itemAt(tree.text(folder + "/cache.txt", "cache")));
        }
        ++round;
        const fs::path database = tree.path("history/history.sqlite");
        const std::uint32_t before = commitsOf(database);
        SystemTrashMover mover(environment());
        const auto result = runner(mover).run(items, none, {}, {});
        const auto* finished = result.as<CleanupRunResult::Finished>();
        ASSERT_NE(finished, nullptr);
        EXPECT_EQ(finished->report.count(ItemStatus::trashed), 10);
        // The session, the intents, the outcomes, the session's end.
        EXPECT_LE(commitsOf(database) - before, 4u);
    }
}

TEST_F(CleanupRunnerTest, AnItemChangedAfterTheCheckIsRecordedForReviewAndTheRunGoesOn) {
    const auto a = tree.text("docs/a.txt", "a");
    const auto b = tree.text("docs/b.txt", "b");
    const auto c = tree.text("docs/c.txt", "c");
    std::vector<ReviewItem> items{itemAt(a), itemAt(b), itemAt(c)};
    int calls = 0;
    // The running list is read once for the check of all, then once before each group of items.
    const auto running = [&] {
        if (++calls == 2)
            std::ofstream(b, std::ios::app) << "grown";
        return std::vector<RunningApplication>{};
    };
    SystemTrashMover mover(environment());
    const auto result = runner(mover).run(items, running, {}, {});
    const auto* finished = result.as<CleanupRunResult::Finished>();
    ASSERT_NE(finished, nullptr);
    const auto& results = finished->report.results;
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].status, ItemStatus::trashed);
    EXPECT_EQ(results[1].status, ItemStatus::needsReview);
    EXPECT_EQ(results[1].reason, (CleanupReason{Code::changedSize, "1 -> 6"}));
    EXPECT_FALSE(results[1].trashPath);
    EXPECT_EQ(store->item(*results[1].historyItemID)->reason, "changedSize: 1 -> 6");
    EXPECT_EQ(results[2].status, ItemStatus::trashed);
    EXPECT_TRUE(isPresent(b));
}

TEST_F(CleanupRunnerTest, AnItemThatChangedAfterItsCheckIsNotMoved) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
    };
    const Case cases[] = {
        {"it grew", [](const fs::path& p) { std::ofstream(p, std::ios::app) << " and more"; }},
        {"it was rewritten to the same size",
         [](const fs::path& p) {
             std::ofstream(p, std::ios::trunc) << "MINE";
             const auto written = fs::last_write_time(p);
             fs::last_write_time(p, written + std::chrono::seconds(3));
         }},
        {"another file took its name",
         [](const fs::path& p) {
             fs::remove(p);
             std::ofstream(p) << "theirs";
         }},
        {"it was edited keeping its size and date", [](const fs::path& p) { editKeepingDate(p, "MINE"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tree.path("work"));
        const auto item = tree.text("work/a.txt", "mine");
        const auto checked = itemAt(item);
        InterferingMover mover(environment(), [&] { c.change(item); });
        const auto result = runner(mover).run({checked}, none, {}, {});
        const auto* finished = result.as<CleanupRunResult::Finished>();
        ASSERT_NE(finished, nullptr);
        ASSERT_EQ(finished->report.results.size(), 1u);
        EXPECT_EQ(finished->report.results[0].status, ItemStatus::failed);
        EXPECT_TRUE(isPresent(item));
        EXPECT_FALSE(isPresent(trashFiles() / "a.txt"));
    }
}

TEST_F(CleanupRunnerTest, TheMoverRefusesAnItemUnlikeItsStamp) {
    // Another device is what a folder mounted over the item's own looks like, even where the file
    // number, size and date agree.
    struct Case {
        const char* name;
        std::function<void(CheckedStamp&)> alter;
    };
    const Case cases[] = {
        {"another device", [](CheckedStamp& s) { ++s.device; }},
        {"another file number", [](CheckedStamp& s) { ++s.inode; }},
        {"a later change time", [](CheckedStamp& s) { ++s.changeTime.tv_nsec; }},
    };
    SystemTrashMover mover(environment());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = tree.text("work/a.txt", "mine");
        auto stamp = CheckedStamp::read(item);
        ASSERT_TRUE(stamp);
        c.alter(*stamp);
        const auto moved = mover.move(item, itemAt(item).fileIdentity, stamp, {});
        EXPECT_FALSE(moved);
        EXPECT_TRUE(isPresent(item));
    }
    const auto item = tree.text("work/a.txt", "mine");
    EXPECT_TRUE(mover.move(item, itemAt(item).fileIdentity, CheckedStamp::read(item), {}));
    EXPECT_FALSE(isPresent(item));
}

TEST_F(CleanupRunnerTest, ALinkSwappedInAfterTheCheckIsNeverFollowed) {
    struct Case {
        const char* name;
        std::function<void(CleanupFixture&)> swap;
    };
    const Case cases[] = {
        {"the item's folder becomes a link to another folder",
         [](CleanupFixture& f) {
             fs::rename(f.tree.path("work/docs"), f.tree.path("work/docs-moved"));
             fs::create_directory_symlink(f.tree.path("victim"), f.tree.path("work/docs"));
         }},
        {"the item becomes a link to another file",
         [](CleanupFixture& f) {
             fs::rename(f.tree.path("work/docs/a.txt"), f.tree.path("work/a-moved.txt"));
             fs::create_symlink(f.tree.path("victim/a.txt"), f.tree.path("work/docs/a.txt"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tree.path("work"));
        fs::remove_all(tree.path("victim"));
        const auto item = tree.text("work/docs/a.txt", "mine");
        const auto victim = tree.text("victim/a.txt", "someone else's");
        InterferingMover mover(environment(), [&] { c.swap(*this); });
        const auto result = runner(mover).run({itemAt(item)}, none, {}, {});
        const auto* finished = result.as<CleanupRunResult::Finished>();
        ASSERT_NE(finished, nullptr);
        ASSERT_EQ(finished->report.results.size(), 1u);
        EXPECT_EQ(finished->report.results[0].status, ItemStatus::failed);
        EXPECT_EQ(finished->report.results[0].reason->code, Code::trashFailed);
        EXPECT_TRUE(isPresent(victim));
        EXPECT_TRUE(isPresent(tree.path("work/docs/a.txt")));
        EXPECT_FALSE(isPresent(trashFiles() / "a.txt"));
    }
}

TEST_F(CleanupRunnerTest, CancellingRecordsTheRestAsSkippedAndClosesTheSession) {
    // More items than one group holds: the stop lands inside the first group, and the later groups
    // are recorded without acting.
    constexpr int count = 300;
    std::vector<ReviewItem> items;
    for (int i = 0; i < count; ++i)
        items.push_back(itemAt(tree.text("docs/" + std::to_string(i), "x")));
    std::stop_source stop;
    int moves = 0;
    InterferingMover mover(environment(), [&] {
        if (++moves == 3)
            stop.request_stop(); // noticed before the next item
    });
    std::vector<std::int64_t> completed;
    const auto progress = [&](const CleanupProgress& p) { completed.push_back(p.completed); };
    const auto result = runner(mover).run(items, none, progress, {}, stop.get_token());
    const auto& report = result.as<CleanupRunResult::Finished>()->report;
    ASSERT_EQ(completed.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(completed.back(), count);
    EXPECT_EQ(report.count(ItemStatus::trashed), 3);
    EXPECT_EQ(report.count(ItemStatus::skipped), count - 3);
    for (const int i : {3, count - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(report.results[i].reason, (CleanupReason{Code::cancelled, std::nullopt}));
        EXPECT_TRUE(isPresent(tree.path("docs/" + std::to_string(i))));
        const auto stored = store->item(*report.results[i].historyItemID);
        EXPECT_EQ(stored->status, ItemStatus::skipped);
        EXPECT_EQ(stored->reason, "cancelled");
    }
    EXPECT_TRUE(report.session.finishedAt);
    EXPECT_EQ(report.session.counts.skipped, count - 3);
    EXPECT_TRUE(store->pendingItems()->empty());
    // The next start's settling agrees with every row.
    const auto rows = store->items(report.session.id);
    ASSERT_TRUE(rows);
    const auto settled = PendingResolver{*store, FileIdentityReader{}, locator()}.resolve(tick());
    ASSERT_TRUE(settled);
    EXPECT_TRUE(settled->resolved.empty());
    EXPECT_TRUE(settled->closedSessions.empty());
    EXPECT_EQ(store->items(report.session.id).value(), *rows);
}

TEST_F(CleanupRunnerTest, AGroupCommitsItsOutcomesBeforeItsProgressArrives) {
    constexpr int count = 600;
    std::vector<ReviewItem> items;
    for (int i = 0; i < count; ++i)
        items.push_back(itemAt(tree.text("many/" + std::to_string(i), "x")));
    // At the first result its whole group is recorded as moved; the only other rows are the next
    // group's intents, committed with those outcomes, and nothing of that group has moved yet.
    std::optional<std::size_t> firstGroup;
    const auto progress = [&](const CleanupProgress& p) {
        if (p.completed != 1)
            return;
        const auto rows = store->items(store->item(*p.last.historyItemID)->sessionID);
        ASSERT_TRUE(rows);
        firstGroup = 0;
        for (const auto& row : *rows) {
            if (row.status == ItemStatus::trashed) {
                EXPECT_EQ(*firstGroup, static_cast<std::size_t>(&row - rows->data()))
                    << "a trashed row after an intent";
                ++*firstGroup;
                continue;
            }
            EXPECT_EQ(row.status, ItemStatus::pending);
            EXPECT_TRUE(fs::exists(row.originalPath)) << row.originalPath << " moved before its group's turn";
        }
    };
    SystemTrashMover mover(environment());
    const auto result = runner(mover).run(items, none, progress, {});
    const auto& report = result.as<CleanupRunResult::Finished>()->report;
    EXPECT_EQ(report.count(ItemStatus::trashed), count);
    ASSERT_TRUE(firstGroup);
    EXPECT_GT(*firstGroup, 1u);
    EXPECT_LE(*firstGroup, CleanupRunner::moveGroupItems);
}

TEST_F(CleanupRunnerTest, AnItemAnEarlierMoveChangesIsCheckedAfterThatMove) {
    struct Case {
        const char* name;
        std::function<std::vector<ReviewItem>(CleanupRunnerTest&)> items;
        Code second; // the reason the second item is refused
    };
    const Case cases[] = {
        {"two duplicates that keep each other",
         [](CleanupRunnerTest& f) {
             const auto a = f.tree.text("dup/a", "same");
             const auto b = f.tree.text("dup/b", "same");
             auto first = f.itemAt(a);
             auto second = f.itemAt(b);
             first.source = second.source = ModuleID::duplicates;
             first.keptCopy = KeptCopy{b.string(), second.fileIdentity};
             second.keptCopy = KeptCopy{a.string(), first.fileIdentity};
             return std::vector{first, second};
         },
         Code::keptCopyChanged},
        {"a file inside a folder moved before it",
         [](CleanupRunnerTest& f) {
             f.tree.text("nest/folder/file", "inner");
             return std::vector{f.itemAt(f.tree.path("nest/folder")),
                                f.itemAt(f.tree.path("nest/folder/file"))};
         },
         Code::missing},
        {"an item that is another item's companion",
         [](CleanupRunnerTest& f) {
             const auto photo = f.tree.text("pair/a.heic", "photo");
             const auto sidecar = f.tree.text("pair/a.xmp", "sidecar");
             auto first = f.itemAt(photo);
             first.companion = KeptCopy{sidecar.string(), f.itemAt(sidecar).fileIdentity};
             return std::vector{first, f.itemAt(sidecar)};
         },
         Code::missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto items = c.items(*this);
        SystemTrashMover mover(environment());
        const auto result = runner(mover).run(items, none, {}, {});
        const auto* finished = result.as<CleanupRunResult::Finished>();
        ASSERT_NE(finished, nullptr);
        const auto& results = finished->report.results;
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].status, ItemStatus::trashed);
        EXPECT_EQ(results[1].status, ItemStatus::needsReview);
        ASSERT_TRUE(results[1].reason);
        EXPECT_EQ(results[1].reason->code, c.second);
    }
}

TEST_F(CleanupRunnerTest, ASessionThatCannotBeClosedIsReportedNotDropped) {
    std::vector<ReviewItem> items{itemAt(tree.text("docs/a", "a")), itemAt(tree.text("docs/b", "b"))};
    // Someone else closes the session before the run does: the run's own close then fails.
    const auto progress = [&](const CleanupProgress& p) {
        if (p.completed == p.total)
            (void)store->finishSession(store->item(*p.last.historyItemID)->sessionID, tick(), true);
    };
    SystemTrashMover mover(environment());
    const auto result = runner(mover).run(items, none, progress, {});
    const auto* finished = result.as<CleanupRunResult::Finished>();
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->report.results.size(), 2u);
    ASSERT_TRUE(finished->report.historyError);
    EXPECT_EQ(*finished->report.historyError, "The cleanup session is already finished.");
    EXPECT_FALSE(finished->report.session.finishedAt);
}

// The first group's outcomes and the second group's intents share one commit: when it fails,
// neither is written, the first group's moved items stay pending for the settling, and nothing
// of the second group moves.
TEST_F(CleanupRunnerTest, AFailedSharedCommitWritesNeitherGroupButReportsWhatMovedAndMovesNoMore) {
    constexpr int count = CleanupRunner::moveGroupItems + 20;
    std::vector<ReviewItem> items;
    for (int i = 0; i < count; ++i)
        items.push_back(itemAt(tree.text("shared/" + std::to_string(i), "x")));
    bool closed = false;
    InterferingMover mover(environment(), [&] {
        if (closed)
            return;
        closed = true;
        const auto sessions = store->unfinishedSessions();
        ASSERT_TRUE(sessions && sessions->size() == 1);
        (void)store->finishSession(sessions->front().id, tick(), false);
    });
    const auto result = runner(mover).run(items, none, {}, {});
    const auto* finished = result.as<CleanupRunResult::Finished>();
    ASSERT_NE(finished, nullptr);
    ASSERT_TRUE(finished->report.historyError);
    const auto rows = store->items(finished->report.session.id);
    ASSERT_TRUE(rows);
    ASSERT_GT(rows->size(), 1u);
    ASSERT_LT(rows->size(), static_cast<std::size_t>(count));
    for (const auto& row : *rows) {
        EXPECT_EQ(row.status, ItemStatus::pending);
        EXPECT_FALSE(fs::exists(row.originalPath)) << "an intent without its move";
    }
    // The result counts every item that moved, though the history could not record it.
    const CleanupReport& report = finished->report;
    ASSERT_EQ(report.results.size(), rows->size());
    EXPECT_EQ(report.count(ItemStatus::trashed), static_cast<std::int64_t>(rows->size()));
    for (const auto& r : report.results) {
        ASSERT_TRUE(r.trashPath);
        EXPECT_TRUE(isPresent(*r.trashPath));
    }
    for (std::size_t i = rows->size(); i < items.size(); ++i)
        EXPECT_TRUE(fs::exists(items[i].path())) << "moved without an intent";
}

// A tool that answers for any folder with a command that does `clean` and succeeds.
class FolderTool final : public ToolCommandPerforming {
public:
    explicit FolderTool(std::function<void()> clean) : clean_(std::move(clean)) {}
    ToolReadiness prepare(const std::string&, const std::string&) override {
        return ToolReadiness::ready({{"Fake", "1.0.0", "/usr/bin/fake"}, [this](std::stop_token) {
                                         clean_();
                                         return ToolCleanOutcome{ToolCleanOutcome::Kind::succeeded, {}};
                                     }});
    }

private:
    std::function<void()> clean_;
};

// What a tool's own clean freed is the space its folder took right before the command less what it
// takes right after, both counted as the scan counts (blocks, not lengths), never the scan's figure
// of a folder the tool has since grown: the result, the history and the tray then tell one size.
TEST_F(CleanupRunnerTest, AToolsCleanFreesWhatItsFolderTookRightBeforeLessWhatItTakesRightAfter) {
    struct Case {
        const char* name;
        std::vector<const char*> removed; // what the command removes, in the folder
        bool removesTheFolder = false;
    };
    const Case cases[] = {
        {.name = "part of it, among it a file written after the scan",
         .removed = {"a.bin", "sub/b.bin", "late.bin"}},
        {.name = "part of it", .removed = {"sub/b.bin"}},
        {.name = "all of it", .removesTheFolder = true},
        {.name = "nothing", .removed = {}},
    };
    const auto blocks = [](const fs::path& path) {
        struct stat facts {};
        EXPECT_EQ(::lstat(path.c_str(), &facts), 0) << path;
        return std::int64_t(facts.st_blocks) * 512;
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "cache" + std::to_string(++round);
        const fs::path folder = tree.folder(name);
        // Lengths that fill no whole block: a folder's length and the space it takes differ.
        tree.file(name + "/a.bin", 3'000);
        tree.file(name + "/sub/b.bin", 5'000);
        tree.file(name + "/keep.bin", 7'000);
        ReviewItem item = itemAt(folder);
        item.action = RuleAction::toolCommand;
        item.allocatedSize = 2 * item.fileIdentity.size;
        // The tool writes to its folder between the scan and the clean.
        tree.file(name + "/late.bin", 9'000);

        std::int64_t expected = 0;
        for (const char* name : c.removesTheFolder
                                    ? std::vector<const char*>{"a.bin", "sub/b.bin", "keep.bin", "late.bin"}
                                    : c.removed)
            expected += blocks(folder / name);
        FolderTool tool([&] {
            if (c.removesTheFolder)
                fs::remove_all(folder);
            for (const char* name : c.removed)
                fs::remove(folder / name);
        });
        SystemTrashMover mover(environment());
        CleanupRunner cleaning = runner(mover);
        cleaning.tools = &tool;
        const auto result = cleaning.run({item}, none, {}, {});
        const auto* finished = result.as<CleanupRunResult::Finished>();
        ASSERT_NE(finished, nullptr);
        ASSERT_EQ(finished->report.results.size(), 1u);
        const ItemResult& cleaned = finished->report.results.front();
        EXPECT_EQ(cleaned.status, ItemStatus::cleanedByTool);
        EXPECT_EQ(cleaned.freedBytes, expected);
        ASSERT_TRUE(cleaned.historyItemID);
        EXPECT_EQ(store->item(*cleaned.historyItemID)->freedBytes, expected);
    }
}

TEST_F(CleanupRunnerTest, NothingSelectedTouchesNothing) {
    auto item = itemAt(tree.text("a", "a"));
    item.isSelected = false;
    bool asked = false;
    SystemTrashMover mover(environment());
    const auto result = runner(mover).run({item},
                                          [&] {
                                              asked = true;
                                              return none();
                                          },
                                          {}, {});
    EXPECT_NE(result.as<CleanupRunResult::NothingSelected>(), nullptr);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(store->sessions()->empty());
}

TEST(CleanupRunnerOrder, GuardedItemsByDepthKeptCopiesLastToolItemsByKind) {
    const auto item = [](const char* path, RuleAction action = RuleAction::moveToTrash) {
        ReviewItem i;
        i.id = Uuid::random();
        i.url = FileURL::fromPath(path);
        i.action = action;
        i.isSelected = true;
        return i;
    };
    auto deep = item("/deep");
    deep.project = ProjectGuard{"/a/b/c/d", "m", 0, 1, {}};
    auto free = item("/free");
    auto shallow = item("/shallow");
    shallow.project = ProjectGuard{"/a/b/c", "m", 0, 1, {}};
    auto duplicate = item("/duplicate");
    duplicate.keptCopy = KeptCopy{"/kept", {}};
    const auto tool = [&](const char* path, std::optional<ToolObjectKind> kind) {
        auto i = item(path, RuleAction::toolCommand);
        if (kind)
            i.toolObject = ToolObject{*kind, "id", "name", std::nullopt, {}};
        return i;
    };
    const auto image = tool("/image", ToolObjectKind::dockerImage);
    const auto container = tool("/container", ToolObjectKind::dockerContainer);
    const auto cache = tool("/cache", std::nullopt);
    const auto formula = tool("/formula", ToolObjectKind::homebrewFormula);
    const auto volume = tool("/volume", ToolObjectKind::dockerVolume);
    const auto app = tool("/app", ToolObjectKind::flatpakApp);
    const auto ordered =
        CleanupRunner::order({image, duplicate, deep, free, container, cache, shallow, formula, volume, app});
    std::vector<std::string> paths;
    for (const auto& i : ordered)
        paths.push_back(i.url.path);
    // A Flatpak app before everything: its data waits for it to be gone.
    EXPECT_EQ(paths, (std::vector<std::string>{"/app", "/shallow", "/free", "/deep", "/duplicate",
                                               "/container", "/volume", "/image", "/cache", "/formula"}));
}

} // namespace kelvarin
