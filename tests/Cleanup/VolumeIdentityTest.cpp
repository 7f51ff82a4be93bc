#include "Cleanup/VolumeIdentity.h"
#include "Cleanup/AvailabilityChecker.h"
#include "Cleanup/HistoryErrorText.h"
#include "Cleanup/PendingResolver.h"
#include "Cleanup/RestoreRunner.h"
#include "Cleanup/ReviewPruner.h"
#include "Cleanup/TrashEmptier.h"
#include "Cleanup/VolumeAdoption.h"
#include "Cleanup/VolumeMark.h"
#include "FileSystemPrimitives/Uuid.h"
#include "tests/Cleanup/CleanupFixture.h"
#include "tests/Cleanup/CountedDiskLooks.h"
#include "tests/Persistence/HistoryTestSupport.h"
#include "tests/Support/MountNamespace.h"
#include "tests/Support/PassThroughFuse.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/ThreadScopeCheck.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

dev_t deviceOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// The identity an earlier version recorded for a volume without a UUID: its file-system id (none for
// FUSE), then the device's major and minor numbers, four bytes each, big-endian.
std::string earlierForm(dev_t device, std::uint32_t fsid = 0, std::uint32_t fsidHigh = 0) {
    std::array<std::uint8_t, 16> bytes{};
    const std::uint32_t words[4] = {fsid, fsidHigh, major(device), minor(device)};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<std::uint8_t>(words[i] >> (8 * (3 - b)));
    return Uuid(bytes).text();
}

// One server's file system mounted twice, for the whole export and for one user's home (automounted
// homes), in either order, or once: the disk holding the home is named by its mark alone, whichever
// other mounts of its device come and go; without the home's mount the device is not the home's
// disk, and its name is no mark.
TEST(VolumeIdentity, AServedHomesIdentityIsItsMarkWhateverElseShowsItsDisk) {
    const dev_t device = makedev(0, 52);
    const MountInfo::Mount whole{.device = device,
                                 .root = "/",
                                 .mountPoint = "/net/server",
                                 .fileSystemType = "nfs4",
                                 .source = "server:/export"};
    const MountInfo::Mount home{.device = device,
                                .root = "/home/ann",
                                .mountPoint = "/home/ann",
                                .fileSystemType = "nfs4",
                                .source = "server:/export/home/ann"};
    const MountInfo::Mount neighbour{.device = device,
                                     .root = "/home/bob",
                                     .mountPoint = "/home/bob",
                                     .fileSystemType = "nfs4",
                                     .source = "server:/export/home/bob"};
    const MountInfo::Mount root{.device = makedev(8, 1),
                                .root = "/",
                                .mountPoint = "/",
                                .fileSystemType = "ext4",
                                .source = "/dev/sda1"};
    const Uuid mark = Uuid::random();
    int asked = 0;
    const auto readMark = [&] {
        ++asked;
        return std::optional<Uuid>(mark);
    };
    const auto identity =
        VolumeIdentity::servedIdentity(MountTable{{root, home}}, device, "/home/ann/", readMark);
    ASSERT_TRUE(identity);
    const std::vector<std::vector<MountInfo::Mount>> tables{
        {root, whole, home}, {root, home, whole}, {root, neighbour, home, whole}, {root, home, neighbour}};
    for (const auto& mounts : tables) {
        SCOPED_TRACE(mounts.size());
        EXPECT_EQ(VolumeIdentity::servedIdentity(MountTable{mounts}, device, "/home/ann", readMark),
                  identity);
    }
    EXPECT_EQ(asked, 5);
    for (const auto& mounts :
         std::vector<std::vector<MountInfo::Mount>>{{root, whole}, {root, neighbour, whole}}) {
        const auto other = VolumeIdentity::servedIdentity(MountTable{mounts}, device, "/home/ann", readMark);
        EXPECT_TRUE(other && other != identity);
    }
    EXPECT_EQ(asked, 5) << "the mark is read only on the home's disk";
    EXPECT_EQ(VolumeIdentity::servedIdentity(MountTable{{root, home}}, device, "/home/ann",
                                             [] { return std::optional<Uuid>(); }),
              std::nullopt);
}

// A btrfs subvolume is named by its file-system id, which joins the file system's UUID and the
// subvolume: the kernel numbers its device in the order subvolumes are first reached, so one
// subvolume keeps its identity under another device number, and two subvolumes of one file system
// (or one given the other's old number) are told apart. Any other such disk names its device.
TEST(VolumeIdentity, ABtrfsSubvolumeIsNamedByItsFileSystemIdWhateverItsDevice) {
    const auto facts = [](std::uint32_t low, std::uint32_t high, long type) {
        struct statfs fs {};
        fs.f_type = type;
        const std::uint32_t words[2] = {low, high};
        std::memcpy(&fs.f_fsid, words, sizeof words);
        return fs;
    };
    struct Disk {
        struct statfs facts;
        dev_t device;
    };
    struct Case {
        const char* what;
        Disk first;
        Disk second;
        bool same;
    };
    const Case cases[] = {
        {.what = "one subvolume under another device number",
         .first = {facts(0x1234, 0x5678, BTRFS_SUPER_MAGIC), makedev(0, 40)},
         .second = {facts(0x1234, 0x5678, BTRFS_SUPER_MAGIC), makedev(0, 57)},
         .same = true},
        {.what = "two subvolumes of one file system",
         .first = {facts(0x1234, 0x5678, BTRFS_SUPER_MAGIC), makedev(0, 40)},
         .second = {facts(0x1234, 0x5678 ^ 257, BTRFS_SUPER_MAGIC), makedev(0, 41)},
         .same = false},
        {.what = "a subvolume given the other's old device number",
         .first = {facts(0x1234, 0x5678, BTRFS_SUPER_MAGIC), makedev(0, 40)},
         .second = {facts(0x1234, 0x5678 ^ 258, BTRFS_SUPER_MAGIC), makedev(0, 40)},
         .same = false},
        {.what = "a tmpfs mounted again",
         .first = {facts(0x1234, 0x5678, TMPFS_MAGIC), makedev(0, 40)},
         .second = {facts(0x1234, 0x5678, TMPFS_MAGIC), makedev(0, 57)},
         .same = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto first = VolumeIdentity::localIdentity(c.first.facts, c.first.device, nullptr);
        const auto second = VolumeIdentity::localIdentity(c.second.facts, c.second.device, nullptr);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(*first == *second, c.same);
    }
}

// Files cleaned from a home on a FUSE disk, with the history in that home.
class HomeOnFuse : public test::CleanupFixture {
public:
    explicit HomeOnFuse(const fs::path& home) : CleanupFixture(home) {}
    void TestBody() override {}

    std::vector<ItemResult> clean(const std::vector<ReviewItem>& items) {
        SystemTrashMover mover(environment());
        const auto result =
            runner(mover).run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
        const auto* finished = result.as<CleanupRunResult::Finished>();
        return finished != nullptr ? finished->report.results : std::vector<ItemResult>{};
    }
};

// The same FUSE disk, holding the home, unmounted and mounted again after another mount took its
// device number: its identity stays, so what was cleaned there before is connected and goes back
// through the program, both what this version recorded and what an earlier one recorded in the
// form made of the device number, and a Review item saved in that form is restored as one made
// now; any other identity stays as it was.
TEST(VolumeIdentity, AHomeOnFuseMountedAgainKeepsItsIdentityAndWhatWasCleanedThere) {
    if (const std::string unavailable = test::passThroughFuseUnavailable(); !unavailable.empty())
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << unavailable;
    test::TempTree tree;
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    const fs::path other = tree.folder("other");
    const int status = test::runWithOwnMounts([&] {
        const fs::path home = mount / "home";
        ::setenv("HOME", home.c_str(), 1);
        auto first = std::make_unique<test::PassThroughFuse>(backing, mount, true);
        if (!first->mounted())
            return test::cannotMount;
        fs::create_directories(home);
        auto disk = std::make_unique<HomeOnFuse>(home);
        const fs::path report = disk->tree.text("docs/report.txt", "report");
        const fs::path older = disk->tree.text("docs/older.txt", "older");
        const dev_t before = deviceOf(mount);
        const auto identity = VolumeIdentity::uuidOfPath(report.string());
        if (!identity || !VolumeIdentity::mountedVolumeUUIDs().contains(*identity)) {
            ADD_FAILURE() << "the home's disk is not among the connected ones";
            return 1;
        }
        const auto results = disk->clean({disk->itemAt(report), disk->itemAt(older)});
        if (results.size() != 2 || results[0].status != ItemStatus::trashed ||
            results[1].status != ItemStatus::trashed) {
            ADD_FAILURE() << "the files were not cleaned";
            return 1;
        }
        // The second as an earlier version recorded it.
        const std::string earlier = earlierForm(before);
        test::RawDatabase(disk->tree.path("history/history.sqlite"))
            .exec("UPDATE items SET volume_uuid = '" + earlier + "' WHERE id = '" +
                  results[1].historyItemID->text() + "'");

        disk->store.reset();
        first.reset();
        if (!test::mountTmpfs(other))
            return test::cannotMount;
        auto second = std::make_unique<test::PassThroughFuse>(backing, mount, true);
        // Tests beside this one mount and unmount too, and the kernel hands out the lowest number
        // free: spare mounts take the old number until the disk comes back with another.
        for (int spare = 0; second->mounted() && deviceOf(mount) == before && spare < 8; ++spare) {
            second.reset();
            if (!test::mountTmpfs(tree.folder("spare" + std::to_string(spare))))
                return test::cannotMount;
            second = std::make_unique<test::PassThroughFuse>(backing, mount, true);
        }
        if (!second->mounted())
            return test::cannotMount;
        disk->openStore();
        EXPECT_NE(deviceOf(mount), before) << "the disk came back with its old device number";
        EXPECT_EQ(VolumeIdentity::uuidOfPath(disk->tree.path("docs").string()), identity);
        EXPECT_TRUE(VolumeIdentity::mountedVolumeUUIDs().contains(*identity));
        EXPECT_NE(VolumeIdentity::uuidOfPath(other.string()), identity);

        // Only the earlier form of the mount now holding the path is taken for it.
        EXPECT_EQ(VolumeIdentity::adoptedIdentity(earlier, older.string()), identity);
        EXPECT_EQ(VolumeIdentity::adoptedIdentity(earlier, (other / "older.txt").string()), std::nullopt);
        EXPECT_EQ(VolumeIdentity::adoptedIdentity(earlierForm(before, 7), older.string()), std::nullopt);
        EXPECT_EQ(VolumeIdentity::adoptedIdentity(*identity, older.string()), std::nullopt);

        // Settling at start, then Recovery's check and put back.
        const TrashLocator locator = disk->locator();
        PendingResolver settling{*disk->store, FileIdentityReader{}, locator};
        EXPECT_TRUE(settling.resolve(disk->tick()).has_value());
        EXPECT_EQ(disk->store->item(*results[1].historyItemID)->identity.volumeUUID, identity);
        AvailabilityChecker checker{*disk->store, FileIdentityReader{}, locator};
        const auto checked = checker.check(disk->tick());
        EXPECT_TRUE(checked && checked->unavailable.empty() && checked->restoredOutside.empty());
        SystemTrashMover mover(disk->environment());
        RestoreRunner restore{*disk->store, mover, FileIdentityReader{}, locator};
        EXPECT_EQ(restore.putBack(*results[0].historyItemID, std::nullopt, disk->tick()),
                  RestoreResult::restored(report.string()));
        EXPECT_EQ(restore.putBack(*results[1].historyItemID, std::nullopt, disk->tick()),
                  RestoreResult::restored(older.string()));
        EXPECT_EQ(test::fileBytes(report), "report");
        EXPECT_EQ(test::fileBytes(older), "older");

        // A Review item saved under the earlier form, with its kept copy, is restored as one made now.
        ReviewItem now = disk->itemAt(older);
        now.keptCopy = KeptCopy{report.string(), disk->itemAt(report).fileIdentity};
        ReviewItem saved = now;
        saved.fileIdentity.volumeUUID = earlier;
        saved.keptCopy->identity.volumeUUID = earlier;
        EXPECT_EQ(ReviewPruner{}.prune({saved}).kept, std::vector<ReviewItem>{now});
        // Nothing stays open on the disk: its unmount ends its server.
        disk.reset();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                     << " (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

// Two FUSE disks served under one name, mounted in turn at the place of a user's home, with the
// history on a disk of its own, as it is for a data home outside the served one.
class TwoDisksAtTheHome {
public:
    test::TempTree tree;
    const fs::path first = tree.folder("first");
    const fs::path second = tree.folder("second");
    const fs::path mount = tree.folder("mount");
    const fs::path home = mount / "home";

    // Runs `body` in a child with mounts of its own, with the first disk mounted and the home's
    // user made; `body` answers its child's status. Skips where no FUSE disk can be had.
    void run(const std::function<int(HomeOnFuse&)>& body) {
        if (const std::string unavailable = test::passThroughFuseUnavailable(); !unavailable.empty())
            GTEST_SKIP() << "no FUSE disk can be mounted here: " << unavailable;
        const int status = test::runWithOwnMounts([&] {
            ::setenv("HOME", home.c_str(), 1);
            ::unsetenv("XDG_DATA_HOME");
            if (!mountDisk(first))
                return test::cannotMount;
            fs::create_directories(home);
            int answer = 0;
            {
                HomeOnFuse user(home);
                user.store.reset();
                user.store = std::move(*HistoryStore::open(tree.path("history.sqlite")));
                answer = body(user);
            }
            disk_.reset(); // its unmount ends its server
            return answer != 0 || !::testing::Test::HasFailure() ? answer : 1;
        });
        if (status == test::cannotMount)
            GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                         << " (or no mount namespace)";
        EXPECT_EQ(status, 0);
    }

    // The disk of `backing` at the home's place, in place of the one there; false when it cannot be.
    bool mountDisk(const fs::path& backing) {
        disk_.reset();
        disk_ = std::make_unique<test::PassThroughFuse>(backing, mount);
        return disk_->mounted();
    }

private:
    std::unique_ptr<test::PassThroughFuse> disk_;
};

// Another disk served under the same source text at the home's place (a FUSE program that names
// every disk alike) is another disk: while it is there, nothing cleaned on the first is connected,
// so the history marks none of it gone and nothing on the second is put back or deleted for it, not
// even a look-alike at the very place with a copy of the item's trash info; once the first is back,
// its items go back through the program.
TEST(VolumeIdentity, TwoDisksServedUnderOneNameAtTheHomesPlaceAreTwoDisks) {
    TwoDisksAtTheHome disks;
    const fs::path other = disks.tree.folder("other");
    disks.run([&](HomeOnFuse& user) {
        const fs::path report = user.tree.text("docs/report.txt", "report");
        const auto identity = VolumeIdentity::uuidOfPath(report.string());
        const auto results = user.clean({user.itemAt(report)});
        if (!identity || results.size() != 1 || results[0].status != ItemStatus::trashed) {
            ADD_FAILURE() << "the file was not cleaned";
            return 1;
        }
        const Uuid id = *results[0].historyItemID;
        const fs::path copy = *results[0].trashPath;
        const fs::path info = user.trashInfo() / (copy.filename().string() + ".trashinfo");
        const std::string infoText = test::fileBytes(info);
        struct stat copyFacts {};
        EXPECT_EQ(::lstat(copy.c_str(), &copyFacts), 0);

        // The second disk, served by the same program under the same name, holds a look-alike at
        // the copy's very place: the same bytes, date and trash info.
        if (!disks.mountDisk(disks.second))
            return test::cannotMount;
        fs::create_directories(copy.parent_path());
        fs::create_directories(info.parent_path());
        std::ofstream(copy) << "report";
        std::ofstream(info) << infoText;
        const struct timespec times[2] = {copyFacts.st_mtim, copyFacts.st_mtim};
        EXPECT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        EXPECT_NE(VolumeIdentity::uuidOfPath(disks.home.string()), identity);
        EXPECT_FALSE(VolumeIdentity::mountedVolumeUUIDs().contains(*identity));

        const TrashLocator locator = user.locator();
        EXPECT_TRUE(PendingResolver(*user.store, FileIdentityReader{}, locator).resolve(user.tick()));
        const auto checked =
            AvailabilityChecker(*user.store, FileIdentityReader{}, locator).check(user.tick());
        EXPECT_TRUE(checked && checked->unavailable.empty());
        SystemTrashMover mover(user.environment());
        RestoreRunner restore{*user.store, mover, FileIdentityReader{}, locator};
        EXPECT_EQ(restore.putBack(id, std::nullopt, user.tick()), RestoreResult::volumeNotConnected());
        SystemTrashEraser eraser(user.environment());
        const auto erased =
            TrashEmptier{*user.store, eraser, FileIdentityReader{}, locator}.deleteForGood({id}, user.tick());
        EXPECT_TRUE(erased.deleted.empty());
        EXPECT_EQ(user.store->item(id)->status, ItemStatus::trashed);
        EXPECT_EQ(test::fileBytes(copy), "report") << "the second disk's look-alike stays";
        EXPECT_EQ(test::fileBytes(info), infoText);
        EXPECT_FALSE(fs::exists(report));

        // The first disk back, after another mount took its device number.
        if (!test::mountTmpfs(other) || !disks.mountDisk(disks.first))
            return test::cannotMount;
        EXPECT_EQ(VolumeIdentity::uuidOfPath(disks.home.string()), identity);
        EXPECT_EQ(restore.putBack(id, std::nullopt, user.tick()), RestoreResult::restored(report.string()));
        EXPECT_EQ(test::fileBytes(report), "report");
        return 0;
    });
}

// Items an earlier version recorded under a served disk's name by source (which another disk served
// under the same name shares), among them one it wrongly took for gone: while that other disk
// stands at the home's place they stay as they are, its look-alikes untouched; once their own disk
// is back, whose Trash still holds the info the program wrote for them, they take its identity, the
// one taken for gone is found again, and both go back through the program. A Review item saved under
// that name is restored as one made now.
TEST(VolumeIdentity, ItemsRecordedUnderAServedDisksSourceGoOnlyToTheDiskWhoseTrashHoldsTheirInfo) {
    TwoDisksAtTheHome disks;
    disks.run([&](HomeOnFuse& user) {
        const fs::path report = user.tree.text("docs/report.txt", "report");
        const fs::path older = user.tree.text("docs/older.txt", "older");
        const auto results = user.clean({user.itemAt(report), user.itemAt(older)});
        if (results.size() != 2 || results[0].status != ItemStatus::trashed ||
            results[1].status != ItemStatus::trashed) {
            ADD_FAILURE() << "the files were not cleaned";
            return 1;
        }
        const auto identity = VolumeIdentity::uuidOfPath(disks.home.string());
        // The name the disk's mount gives by its source, as an earlier version named it.
        const auto bySource = VolumeIdentity::servedIdentity(
            MountTable::current(), deviceOf(disks.mount), "/nowhere", [] { return std::optional<Uuid>(); });
        if (!identity || !bySource || *bySource == *identity) {
            ADD_FAILURE() << "no earlier name";
            return 1;
        }
        test::RawDatabase database(disks.tree.path("history.sqlite"));
        database.exec("UPDATE items SET volume_uuid = '" + *bySource + "'");
        // Taken for gone, as an earlier version did while another disk stood in its place.
        database.exec("UPDATE items SET status = 'unavailable', reason = 'trashCopyMissing' WHERE id = '" +
                      results[0].historyItemID->text() + "'");
        const auto copies = {*results[0].trashPath, *results[1].trashPath};

        if (!disks.mountDisk(disks.second))
            return test::cannotMount;
        for (const std::string& copy : copies) {
            fs::create_directories(fs::path(copy).parent_path());
            std::ofstream(copy) << "look-alike";
        }
        const TrashLocator locator = user.locator();
        SystemTrashMover mover(user.environment());
        RestoreRunner restore{*user.store, mover, FileIdentityReader{}, locator};
        const auto settle = [&] {
            EXPECT_TRUE(PendingResolver(*user.store, FileIdentityReader{}, locator).resolve(user.tick()));
            return AvailabilityChecker(*user.store, FileIdentityReader{}, locator).check(user.tick());
        };
        const auto whileAway = settle();
        EXPECT_TRUE(whileAway && whileAway->unavailable.empty() && whileAway->foundAgain.empty());
        for (const auto& result : results)
            EXPECT_EQ(user.store->item(*result.historyItemID)->identity.volumeUUID, *bySource);
        EXPECT_EQ(restore.putBack(*results[1].historyItemID, std::nullopt, user.tick()),
                  RestoreResult::volumeNotConnected());
        for (const std::string& copy : copies)
            EXPECT_EQ(test::fileBytes(copy), "look-alike");

        if (!disks.mountDisk(disks.first))
            return test::cannotMount;
        const auto back = settle();
        if (!back) {
            ADD_FAILURE() << "the check failed";
            return 1;
        }
        EXPECT_EQ(back->foundAgain.size(), 1u);
        for (const auto& result : results) {
            const auto row = user.store->item(*result.historyItemID);
            EXPECT_EQ(row->identity.volumeUUID, *identity);
            EXPECT_EQ(row->status, ItemStatus::trashed);
        }
        EXPECT_EQ(restore.putBack(*results[0].historyItemID, std::nullopt, user.tick()),
                  RestoreResult::restored(report.string()));
        EXPECT_EQ(restore.putBack(*results[1].historyItemID, std::nullopt, user.tick()),
                  RestoreResult::restored(older.string()));
        EXPECT_EQ(test::fileBytes(report), "report");
        EXPECT_EQ(test::fileBytes(older), "older");

        ReviewItem earlier = user.itemAt(older);
        const std::string volume = earlier.fileIdentity.volumeUUID;
        earlier.fileIdentity.volumeUUID = *bySource;
        const auto pruned = ReviewPruner{}.prune({earlier});
        EXPECT_EQ(volume, *identity);
        EXPECT_TRUE(pruned.kept.size() == 1 && pruned.kept.front().fileIdentity.volumeUUID == *identity);
        return 0;
    });
}

// The disk's name by the source and type of its mount at the home's place, as an earlier version
// named it; none when there is no mount there.
std::optional<std::string> sourceNameAt(const fs::path& mount) {
    return VolumeIdentity::servedIdentity(MountTable::current(), deviceOf(mount), "/nowhere",
                                          [] { return std::optional<Uuid>(); });
}

// Settles the history as a start and a Recovery load do.
std::optional<AvailabilityChecker::Changes> settle(HomeOnFuse& user, const TrashLocator& locator) {
    EXPECT_TRUE(PendingResolver(*user.store, FileIdentityReader{}, locator).resolve(user.tick()));
    const auto checked = AvailabilityChecker(*user.store, FileIdentityReader{}, locator).check(user.tick());
    return checked ? std::optional(*checked) : std::nullopt;
}

// Looking at a served home (its identity, the connected disks, an item offered for cleaning) writes
// nothing there, not even its Trash folder. The first move into its Trash writes the disk's mark as
// the identity its items were read under, so their re-check holds, and records them under it. A
// run with another data home on the disk looks without writing either, and leaves what was cleaned
// before as it was, to go back through the program once the first data home is back.
TEST(VolumeIdentity, AServedHomeIsLookedAtWithoutAWriteAndMarkedAtItsFirstMove) {
    TwoDisksAtTheHome disks;
    disks.run([&](HomeOnFuse& user) {
        const fs::path data = user.tree.path("data");
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        const fs::path report = user.tree.text("docs/report.txt", "report");
        const auto identity = VolumeIdentity::uuidOfPath(report.string());
        EXPECT_TRUE(identity && VolumeIdentity::mountedVolumeUUIDs().contains(*identity));
        const ReviewItem item = user.itemAt(report);
        EXPECT_EQ(item.fileIdentity.volumeUUID, identity);
        EXPECT_FALSE(fs::exists(data / "Trash")) << "a look made the Trash";

        const auto results = user.clean({item});
        if (!identity || results.size() != 1 || results[0].status != ItemStatus::trashed) {
            ADD_FAILURE() << "the file was not cleaned";
            return 1;
        }
        const Uuid id = *results[0].historyItemID;
        EXPECT_TRUE(VolumeMark::parse(test::fileBytes(data / "Trash" / std::string(VolumeMark::fileName))))
            << "the first move wrote the mark";
        EXPECT_EQ(user.store->item(id)->identity.volumeUUID, *identity);
        EXPECT_EQ(VolumeIdentity::uuidOfPath(disks.home.string()), identity);

        // Another data home on the same disk.
        const fs::path otherData = user.tree.path("other-data");
        ::setenv("XDG_DATA_HOME", otherData.c_str(), 1);
        EXPECT_TRUE(VolumeIdentity::uuidOfPath(disks.home.string()));
        TrashLocator elsewhere = user.locator();
        elsewhere.environment = TrashEnvironment::current();
        EXPECT_TRUE(settle(user, elsewhere));
        EXPECT_EQ(user.store->item(id)->identity.volumeUUID, *identity);
        EXPECT_EQ(user.store->item(id)->status, ItemStatus::trashed);
        EXPECT_FALSE(fs::exists(otherData)) << "a run with another data home wrote there";

        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        EXPECT_EQ(VolumeIdentity::uuidOfPath(disks.home.string()), identity);
        SystemTrashMover mover(user.environment());
        RestoreRunner restore{*user.store, mover, FileIdentityReader{}, user.locator()};
        EXPECT_EQ(restore.putBack(id, std::nullopt, user.tick()), RestoreResult::restored(report.string()));
        return 0;
    });
}

// A served home not marked yet keeps the mark it is given while the mount holding it stays: a disk
// plugged in elsewhere between the look and the clean, or while the first move writes the mark,
// leaves its items on that disk, cleaned and recorded under the mark then written.
TEST(VolumeIdentity, AServedHomeNotMarkedYetKeepsItsNameWhileItsMountStays) {
    if (!test::kernelTellsMountsApart())
        GTEST_SKIP() << test::mountsNotToldApartReason;
    TwoDisksAtTheHome disks;
    const fs::path stick = disks.tree.folder("stick");
    const fs::path card = disks.tree.folder("card");
    disks.run([&](HomeOnFuse& user) {
        const fs::path data = user.tree.path("data");
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        const fs::path markFile = data / "Trash" / std::string(VolumeMark::fileName);
        struct Case {
            const char* what;
            fs::path backing;
            fs::path mountedElsewhere;
            bool whileMarking;
        };
        const Case cases[] = {
            {"a disk mounted after the look", disks.first, stick, false},
            {"a disk mounted while the mark is written", disks.second, card, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            if (!disks.mountDisk(c.backing))
                return test::cannotMount;
            fs::create_directories(disks.home);
            const fs::path report = user.tree.text("docs/report.txt", "report");
            const auto identity = VolumeIdentity::uuidOfPath(report.string());
            const ReviewItem item = user.itemAt(report);
            EXPECT_FALSE(fs::exists(markFile)) << "a look wrote the mark";
            bool mounted = false;
            if (c.whileMarking) {
                test::PassThroughFuse::afterEachLink([&](const char*, const char*) {
                    if (!mounted)
                        mounted = test::mountTmpfs(c.mountedElsewhere);
                });
            } else {
                mounted = test::mountTmpfs(c.mountedElsewhere);
                EXPECT_EQ(VolumeIdentity::uuidOfPath(report.string()), identity);
            }
            const auto results = user.clean({item});
            test::PassThroughFuse::afterEachLink({});
            if (!mounted)
                return test::cannotMount;
            if (!identity || results.size() != 1) {
                ADD_FAILURE() << "the clean gave no result for the item";
                continue;
            }
            EXPECT_EQ(results[0].status, ItemStatus::trashed)
                << (results[0].reason ? results[0].reason->description() : std::string());
            EXPECT_FALSE(fs::exists(report));
            const auto mark = VolumeMark::parse(test::fileBytes(markFile));
            EXPECT_TRUE(mark) << "the move wrote the mark";
            EXPECT_EQ(VolumeIdentity::uuidOfPath(disks.home.string()), identity);
            const auto row = user.store->item(results[0].historyItemID.value_or(Uuid()));
            EXPECT_TRUE(row && row->identity.volumeUUID == *identity)
                << "recorded under the name it was read under";
        }
        return 0;
    });
}

// Looks at a served home's mark that find none there yet, and writes of one that fail as the disk
// says.
class MarksThatCannotBeWritten final : public VolumeIdentity::MarkReader {
public:
    explicit MarksThatCannotBeWritten(int error) : error_(error) {}
    VolumeIdentity::MarkReading read(dev_t, const std::string&) override {
        return {VolumeIdentity::MarkReading::Kind::unmarked};
    }
    VolumeIdentity::MarkReading make(dev_t, const std::string&, const Uuid&) override {
        ++made;
        return {.error = error_};
    }
    std::atomic<int> made = 0;

private:
    const int error_;
};

// A served home whose disk is full has no mark written: its items are refused before anything
// moves, in the system's words for that disk, not as items whose volume cannot be told.
TEST(VolumeIdentity, AServedHomeThatCannotBeMarkedRefusesTheMoveInTheDisksWords) {
    struct Case {
        const char* what;
        int error;
        const char* text;
    };
    const Case cases[] = {
        {.what = "a full disk", .error = ENOSPC, .text = "No space left on device"},
        {.what = "a quota used up", .error = EDQUOT, .text = "Disk quota exceeded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoDisksAtTheHome disks;
        disks.run([&](HomeOnFuse& user) {
            auto marks = std::make_shared<MarksThatCannotBeWritten>(c.error);
            VolumeIdentity::useMarkReader(marks);
            const fs::path report = user.tree.text("docs/report.txt", "report");
            const auto results = user.clean({user.itemAt(report)});
            if (results.size() != 1) {
                ADD_FAILURE() << "no result";
                return 1;
            }
            const CleanupReason refused{CleanupReason::Code::trashFailed, std::string(c.text)};
            EXPECT_EQ(results[0].status, ItemStatus::needsReview);
            EXPECT_EQ(results[0].reason, refused);
            EXPECT_EQ(user.store->item(*results[0].historyItemID)->reason, refused.description());
            EXPECT_EQ(test::fileBytes(report), "report") << "nothing moved";
            EXPECT_GE(marks->made.load(), 1);
            VolumeIdentity::useMarkReader(nullptr);
            return 0;
        });
    }
}

// A mark removed from its Trash (the user deleted it) while the program runs is written again as it
// was at the next move: the disk stays on its mount, so it is the disk that bore it. Removed between
// runs, it leaves the disk unmarked until the program needs its mark again: the items cleaned there
// before then take the disk's new identity, each where its own trash info, as the program wrote it,
// lies in that Trash, and go back through the program. One whose info was changed since, as a copy
// made later would be, stays as it was: not connected, never taken for gone, even right after its
// move on a server whose clock lags this computer's by two seconds.
TEST(VolumeIdentity, ItemsCleanedUnderAMarkRemovedSinceStayConnected) {
    TwoDisksAtTheHome disks;
    disks.run([&](HomeOnFuse& user) {
        test::PassThroughFuse::lagTimesBy(2);
        const fs::path data = user.tree.path("data");
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        const fs::path report = user.tree.text("docs/report.txt", "report");
        const fs::path older = user.tree.text("docs/older.txt", "older");
        const fs::path touched = user.tree.text("docs/touched.txt", "touched");
        const auto results = user.clean({user.itemAt(report), user.itemAt(older), user.itemAt(touched)});
        const auto identity = VolumeIdentity::uuidOfPath(disks.home.string());
        if (!identity || results.size() != 3 || std::ranges::any_of(results, [](const ItemResult& r) {
                return r.status != ItemStatus::trashed;
            })) {
            ADD_FAILURE() << "the files were not cleaned";
            return 1;
        }
        const fs::path mark = data / "Trash" / std::string(VolumeMark::fileName);
        const std::string markText = test::fileBytes(mark);
        EXPECT_TRUE(fs::remove(mark));
        const fs::path later = user.tree.text("docs/later.txt", "later");
        const auto laterResults = user.clean({user.itemAt(later)});
        EXPECT_EQ(test::fileBytes(mark), markText) << "written again as it was";
        EXPECT_EQ(VolumeIdentity::uuidOfPath(disks.home.string()), identity);
        if (laterResults.size() != 1 || laterResults[0].status != ItemStatus::trashed) {
            ADD_FAILURE() << "the later file was not cleaned";
            return 1;
        }
        EXPECT_EQ(user.store->item(*laterResults[0].historyItemID)->identity.volumeUUID, *identity);
        EXPECT_TRUE(fs::remove(mark));
        const fs::path touchedInfo =
            user.trashInfo() / (fs::path(*results[2].trashPath).filename().string() + ".trashinfo");
        EXPECT_EQ(::chmod(touchedInfo.c_str(), 0600), 0) << "its info changed since its move";

        // The program started again, with the disk mounted again.
        if (!disks.mountDisk(disks.first))
            return test::cannotMount;
        const auto now = VolumeIdentity::uuidOfPath(disks.home.string());
        EXPECT_TRUE(now && now != identity);
        EXPECT_FALSE(fs::exists(mark)) << "a look wrote the mark";
        const auto checked = settle(user, user.locator());
        EXPECT_TRUE(checked && checked->unavailable.empty());
        EXPECT_TRUE(VolumeMark::parse(test::fileBytes(mark))) << "the disk is marked again";
        EXPECT_EQ(VolumeIdentity::uuidOfPath(disks.home.string()), now);
        for (std::size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(i);
            const auto row = user.store->item(*results[i].historyItemID);
            EXPECT_EQ(row->identity.volumeUUID, i < 2 ? *now : *identity);
            EXPECT_EQ(row->status, ItemStatus::trashed);
        }
        SystemTrashMover mover(user.environment());
        RestoreRunner restore{*user.store, mover, FileIdentityReader{}, user.locator()};
        EXPECT_EQ(restore.putBack(*results[0].historyItemID, std::nullopt, user.tick()),
                  RestoreResult::restored(report.string()));
        EXPECT_EQ(restore.putBack(*results[1].historyItemID, std::nullopt, user.tick()),
                  RestoreResult::restored(older.string()));
        EXPECT_EQ(restore.putBack(*results[2].historyItemID, std::nullopt, user.tick()),
                  RestoreResult::volumeNotConnected());
        EXPECT_EQ(user.store->item(*laterResults[0].historyItemID)->identity.volumeUUID, *now);
        EXPECT_EQ(test::fileBytes(report), "report");
        EXPECT_EQ(test::fileBytes(older), "older");
        return 0;
    });
}

// Two disks served at one home path, holding the same files with the same sizes and dates (a
// replica of the home), each cleaned by the program into Trash folders that give the same names.
// Once the first disk's Trash was emptied by another tool and its rows taken for gone, the second
// disk's infos at those places, written by the program for its own items, are not taken for the
// first disk's: its rows stay under their mark, and deleting them for good leaves the second disk's
// items in its Trash. Each proof holds on its own: an info dated outside the row's own move, one a
// row of the disk there names, one written after the disk's mark.
TEST(VolumeIdentity, ADisksRowsTakenForGoneAreNotTakenForAnotherDisksItemsAtTheirPlaces) {
    enum class FirstClean { asIs, earlier, settledAfterTheSecond };
    struct Case {
        const char* what;
        FirstClean first;
        bool secondRowsForgotten;
        bool secondMarkWrittenAgain;
    };
    const Case cases[] = {
        {"the second disk cleaned after the first", FirstClean::asIs, false, false},
        {"the second disk's rows forgotten and its mark written again", FirstClean::earlier, true, true},
        {"the first clean settled after the second, the second disk's mark written again",
         FirstClean::settledAfterTheSecond, false, true},
        {"the first clean settled after the second, the second disk's rows forgotten",
         FirstClean::settledAfterTheSecond, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoDisksAtTheHome disks;
        disks.run([&](HomeOnFuse& user) {
            const fs::path data = user.tree.path("data");
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            const auto cleanSame = [&] {
                fs::create_directories(disks.home);
                std::vector<ReviewItem> items;
                for (int i = 0; i < 4; ++i) {
                    const fs::path file = user.tree.text("docs/file" + std::to_string(i) + ".txt", "same");
                    const timespec dated[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
                    EXPECT_EQ(::utimensat(AT_FDCWD, file.c_str(), dated, AT_SYMLINK_NOFOLLOW), 0);
                    items.push_back(user.itemAt(file));
                }
                return user.clean(items);
            };
            const auto onFirst = cleanSame();
            if (!disks.mountDisk(disks.second))
                return test::cannotMount;
            const auto onSecond = cleanSame();
            const auto trashed = [](const std::vector<ItemResult>& results) {
                return results.size() == 4 && std::ranges::all_of(results, [](const ItemResult& r) {
                           return r.status == ItemStatus::trashed && r.trashPath && r.historyItemID;
                       });
            };
            if (!trashed(onFirst) || !trashed(onSecond)) {
                ADD_FAILURE() << "the files were not cleaned";
                return 1;
            }
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_EQ(onFirst[i].trashPath, onSecond[i].trashPath);
            const auto firstRow = user.store->item(*onFirst[0].historyItemID);
            const auto secondRow = user.store->item(*onSecond[0].historyItemID);
            if (!firstRow || !secondRow) {
                ADD_FAILURE() << "no rows";
                return 1;
            }
            test::RawDatabase database(disks.tree.path("history.sqlite"));
            const std::string firstSession = "'" + firstRow->sessionID.text() + "'";
            switch (c.first) {
            case FirstClean::asIs:
                break;
            case FirstClean::earlier:
                database.exec(
                    "UPDATE sessions SET started_at = started_at - 60, finished_at = finished_at - 60 "
                    "WHERE id = " +
                    firstSession);
                database.exec("UPDATE items SET created_at = created_at - 60, updated_at = updated_at - 60 "
                              "WHERE session_id = " +
                              firstSession);
                break;
            case FirstClean::settledAfterTheSecond:
                database.exec("UPDATE sessions SET finished_at = " + std::to_string(user.tick() + 1) +
                              " WHERE id = " + firstSession);
                break;
            }
            if (c.secondRowsForgotten)
                database.exec("DELETE FROM items WHERE session_id = '" + secondRow->sessionID.text() + "'");
            if (c.secondMarkWrittenAgain) {
                const fs::path mark = data / "Trash" / std::string(VolumeMark::fileName);
                const std::string text = test::fileBytes(mark);
                EXPECT_TRUE(fs::remove(mark));
                std::ofstream(mark) << text;
            }

            // Another tool empties the first disk's Trash; settling there takes its items for gone.
            if (!disks.mountDisk(disks.first))
                return test::cannotMount;
            for (const char* folder : {"files", "info"}) {
                for (const auto& entry : fs::directory_iterator(data / "Trash" / folder))
                    fs::remove_all(entry.path());
            }
            const auto emptied = settle(user, user.locator());
            EXPECT_TRUE(emptied && emptied->unavailable.size() == 4);

            if (!disks.mountDisk(disks.second))
                return test::cannotMount;
            EXPECT_TRUE(settle(user, user.locator()));
            std::vector<Uuid> firstRows;
            for (const ItemResult& result : onFirst) {
                firstRows.push_back(*result.historyItemID);
                const auto row = user.store->item(*result.historyItemID);
                EXPECT_TRUE(row && row->identity.volumeUUID == firstRow->identity.volumeUUID &&
                            row->status == ItemStatus::unavailable)
                    << "taken for the second disk's";
            }
            SystemTrashEraser eraser(user.environment());
            const TrashDeletionReport report =
                TrashEmptier{*user.store, eraser, FileIdentityReader{}, user.locator()}.deleteForGood(
                    firstRows, user.tick());
            EXPECT_TRUE(report.deleted.empty());
            for (const ItemResult& result : onSecond) {
                EXPECT_EQ(test::fileBytes(*result.trashPath), "same") << "the second disk's item was deleted";
                if (!c.secondRowsForgotten) {
                    const auto row = user.store->item(*result.historyItemID);
                    EXPECT_TRUE(row && row->status == ItemStatus::trashed);
                }
            }
            return 0;
        });
    }
}

// Items of two disks recorded under the one source name both were served under go each to its own
// disk, where its own trash info lies, whichever disk comes first. The other disk's items stay as
// they are meanwhile, not connected and never taken for gone, and go back through the program
// once their disk is there.
TEST(VolumeIdentity, ItemsOfTwoDisksRecordedUnderOneSourceGoEachToItsOwnDisk) {
    TwoDisksAtTheHome disks;
    disks.run([&](HomeOnFuse& user) {
        ::setenv("XDG_DATA_HOME", user.tree.path("data").c_str(), 1);
        const fs::path firstFile = user.tree.text("docs/first.txt", "first");
        const auto onFirst = user.clean({user.itemAt(firstFile)});
        const auto firstIdentity = VolumeIdentity::uuidOfPath(disks.home.string());
        const auto source = sourceNameAt(disks.mount);
        if (!disks.mountDisk(disks.second))
            return test::cannotMount;
        const fs::path secondFile = user.tree.text("docs/second.txt", "second");
        const auto onSecond = user.clean({user.itemAt(secondFile)});
        const auto secondIdentity = VolumeIdentity::uuidOfPath(disks.home.string());
        if (onFirst.size() != 1 || onFirst[0].status != ItemStatus::trashed || onSecond.size() != 1 ||
            onSecond[0].status != ItemStatus::trashed || !source || sourceNameAt(disks.mount) != source ||
            !firstIdentity || !secondIdentity || firstIdentity == secondIdentity) {
            ADD_FAILURE() << "no items on two disks served under one name";
            return 1;
        }
        test::RawDatabase(disks.tree.path("history.sqlite"))
            .exec("UPDATE items SET volume_uuid = '" + *source + "'");
        const Uuid first = *onFirst[0].historyItemID;
        const Uuid second = *onSecond[0].historyItemID;
        SystemTrashMover mover(user.environment());
        RestoreRunner restore{*user.store, mover, FileIdentityReader{}, user.locator()};

        if (!disks.mountDisk(disks.first))
            return test::cannotMount;
        const auto withFirst = settle(user, user.locator());
        EXPECT_TRUE(withFirst && withFirst->unavailable.empty());
        EXPECT_EQ(user.store->item(first)->identity.volumeUUID, *firstIdentity);
        EXPECT_EQ(user.store->item(second)->identity.volumeUUID, *source);
        EXPECT_EQ(user.store->item(second)->status, ItemStatus::trashed);
        EXPECT_EQ(restore.putBack(second, std::nullopt, user.tick()), RestoreResult::volumeNotConnected());
        EXPECT_EQ(restore.putBack(first, std::nullopt, user.tick()),
                  RestoreResult::restored(firstFile.string()));

        if (!disks.mountDisk(disks.second))
            return test::cannotMount;
        const auto withSecond = settle(user, user.locator());
        EXPECT_TRUE(withSecond && withSecond->unavailable.empty());
        EXPECT_EQ(user.store->item(second)->identity.volumeUUID, *secondIdentity);
        EXPECT_EQ(restore.putBack(second, std::nullopt, user.tick()),
                  RestoreResult::restored(secondFile.string()));
        EXPECT_EQ(test::fileBytes(secondFile), "second");
        return 0;
    });
}

// One pass of adoption reads so many items' infos at most; the items it leaves stay as they are and
// are tried by the next passes, which go on where it stopped: items of this disk behind more than a
// pass's worth of another disk's are reached too.
TEST(VolumeIdentity, AdoptionReadsABoundedNumberOfInfosAPassAndReachesEveryItemInTurn) {
    TwoDisksAtTheHome disks;
    disks.run([&](HomeOnFuse& user) {
        ::setenv("XDG_DATA_HOME", user.tree.path("data").c_str(), 1);
        const std::size_t many = VolumeAdoption::proofsTried + 6;
        std::vector<ReviewItem> items;
        for (const char* name : {"a", "z"}) {
            for (std::size_t i = 0; i < many; ++i) {
                const std::string file = std::string("docs/") + name + "-" + std::to_string(1000 + i);
                items.push_back(user.itemAt(user.tree.text(file, file)));
            }
        }
        const auto results = user.clean(items);
        const auto identity = VolumeIdentity::uuidOfPath(disks.home.string());
        const auto source = sourceNameAt(disks.mount);
        if (results.size() != items.size() || !identity || !source ||
            std::ranges::any_of(results,
                                [](const ItemResult& r) { return r.status != ItemStatus::trashed; })) {
            ADD_FAILURE() << "the files were not cleaned";
            return 1;
        }
        test::RawDatabase(disks.tree.path("history.sqlite"))
            .exec("UPDATE items SET volume_uuid = '" + *source + "'");
        // The first ones' infos gone: nothing ties them to this disk, as nothing ties another disk's.
        for (std::size_t i = 0; i < many; ++i)
            EXPECT_TRUE(fs::remove(user.trashInfo() /
                                   (fs::path(*results[i].trashPath).filename().string() + ".trashinfo")));

        const TrashLocator locator = user.locator();
        for (int pass = 0; pass < 4; ++pass) {
            const auto adopted = VolumeAdoption{*user.store, locator}.adopt();
            if (!adopted) {
                ADD_FAILURE() << describe(adopted.error());
                return 1;
            }
            EXPECT_LE(*adopted, VolumeAdoption::proofsTried);
        }
        for (std::size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(results[i].path);
            EXPECT_EQ(user.store->item(*results[i].historyItemID)->identity.volumeUUID,
                      i < many ? *source : *identity);
        }
        return 0;
    });
}

// An overlay on its folders, as a stacked home is: mounted again after another mount took its device
// number it keeps its identity, which an earlier version's form made of the device number gives
// way to; a second overlay on the same disk with other folders is another volume.
TEST(VolumeIdentity, AStackedDiskKeepsItsIdentityAcrossMountsAndTellsTwoStacksApart) {
    test::TempTree tree;
    for (const char* folder : {"lower", "upper", "work", "upper2", "work2", "stack", "stack2", "other"})
        tree.folder(folder);
    tree.text("lower/kept.txt", "kept");
    const int status = test::runWithOwnMounts([&] {
        const auto mountStack = [&](const char* upper, const char* work, const fs::path& at) {
            const std::string options = "lowerdir=" + tree.path("lower").string() +
                                        ",upperdir=" + tree.path(upper).string() +
                                        ",workdir=" + tree.path(work).string();
            // A user who is not root mounts one in its user namespace with the extended attributes
            // it may write.
            return ::mount("overlay", at.c_str(), "overlay", 0, options.c_str()) == 0 ||
                   ::mount("overlay", at.c_str(), "overlay", 0, (options + ",userxattr").c_str()) == 0;
        };
        const fs::path stack = tree.path("stack");
        if (!mountStack("upper", "work", stack))
            return test::cannotMount;
        const auto identity = VolumeIdentity::uuidOfPath((stack / "kept.txt").string());
        struct statfs facts {};
        EXPECT_EQ(::statfs(stack.c_str(), &facts), 0);
        std::uint32_t fsid[2] = {};
        std::memcpy(fsid, &facts.f_fsid, sizeof fsid);
        const std::string earlier = earlierForm(deviceOf(stack), fsid[0], fsid[1]);
        EXPECT_TRUE(identity && VolumeIdentity::mountedVolumeUUIDs().contains(*identity));

        if (::umount(stack.c_str()) != 0 || !test::mountTmpfs(tree.path("other")) ||
            !mountStack("upper", "work", stack) || !mountStack("upper2", "work2", tree.path("stack2")))
            return test::cannotMount;
        EXPECT_EQ(VolumeIdentity::uuidOfPath((stack / "kept.txt").string()), identity);
        EXPECT_NE(VolumeIdentity::uuidOfPath(tree.path("stack2").string()), identity);
        EXPECT_EQ(VolumeIdentity::adoptedIdentity(earlier, (stack / "kept.txt").string()), identity);
        EXPECT_EQ(VolumeIdentity::adoptedIdentity(earlier, tree.path("other/kept.txt").string()),
                  std::nullopt);
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no overlay can be mounted here";
    EXPECT_EQ(status, 0);
}

// A served home not marked yet keeps its name across a restart of the program while the mount
// holding it stays, kept in the user's runtime folder under that mount's number: an item saved
// before the restart is cleaned after it, and the mark the move writes then names the disk. Only
// what the program kept there in a folder of the user's own that no one else may enter is taken;
// another disk served at the home's place, by the same device number, does not take the name.
TEST(VolumeIdentity, AServedHomeNotMarkedYetKeepsItsNameAcrossARestartWhileItsMountStays) {
    if (!test::kernelTellsMountsApart())
        GTEST_SKIP() << test::mountsNotToldApartReason;
    TwoDisksAtTheHome disks;
    const fs::path runtime = disks.tree.folder("run", 0700);
    const fs::path elsewhere = disks.tree.folder("elsewhere", 0700);
    const auto restart = [] { VolumeIdentity::useMarkReader(nullptr); };
    const auto mountNumber = [&] {
        struct statx facts {};
        return ::statx(AT_FDCWD, disks.mount.c_str(), AT_SYMLINK_NOFOLLOW, test::neverReusedMountNumber,
                       &facts) == 0
                   ? std::to_string(facts.stx_mnt_id)
                   : std::string();
    };
    disks.run([&](HomeOnFuse& user) {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const fs::path marks = runtime / "kelvarin" / "unwritten-marks";
        const fs::path kept = marks / mountNumber();
        const fs::path report = user.tree.text("docs/report.txt", "report");
        const ReviewItem item = user.itemAt(report);
        const auto identity = VolumeIdentity::uuidOfPath(report.string());
        restart();
        EXPECT_EQ(VolumeIdentity::uuidOfPath(report.string()), identity) << "named anew after a restart";
        const std::string keptText = test::fileBytes(kept);
        if (!identity || !VolumeMark::parse(keptText)) {
            ADD_FAILURE() << "the served home's name was not kept in the runtime folder";
            return 1;
        }

        // What stands where the name is kept, as the program left it or otherwise.
        const auto keepAsLeft = [&] {
            ::chmod(runtime.c_str(), 0700);
            fs::remove_all(runtime / "kelvarin");
            fs::create_directories(marks);
            ::chmod((runtime / "kelvarin").c_str(), 0700);
            ::chmod(marks.c_str(), 0700);
            std::ofstream(kept) << keptText;
            ::chmod(kept.c_str(), 0600);
        };
        struct Case {
            const char* what;
            std::function<void()> change;
            bool taken;
        };
        const Case cases[] = {
            {"as the program kept it", [] {}, true},
            {"a runtime folder others may enter", [&] { ::chmod(runtime.c_str(), 0755); }, false},
            {"no runtime folder", [] { ::unsetenv("XDG_RUNTIME_DIR"); }, false},
            {"a name others may read", [&] { ::chmod(kept.c_str(), 0644); }, false},
            {"more than a mark", [&] { std::ofstream(kept, std::ios::app) << keptText; }, false},
            {"a mark without its line's end", [&] { std::ofstream(kept) << keptText.substr(0, 36); }, false},
            {"a link to a mark",
             [&] {
                 const fs::path target = elsewhere / "mark";
                 fs::rename(kept, target);
                 fs::create_symlink(target, kept);
             },
             false},
            {"a folder reached through a link",
             [&] {
                 fs::rename(runtime / "kelvarin", elsewhere / "kelvarin");
                 fs::create_directory_symlink(elsewhere / "kelvarin", runtime / "kelvarin");
             },
             false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            fs::remove_all(elsewhere / "kelvarin");
            fs::remove(elsewhere / "mark");
            keepAsLeft();
            c.change();
            restart();
            EXPECT_EQ(VolumeIdentity::uuidOfPath(report.string()) == identity, c.taken);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
        keepAsLeft();
        restart();
        EXPECT_EQ(VolumeIdentity::uuidOfPath(disks.home.string()), identity);

        // The item saved before the restarts is cleaned; the disk's mark names the disk from then on.
        const auto results = user.clean({item});
        if (results.size() != 1) {
            ADD_FAILURE() << "the clean gave no result for the item";
            return 1;
        }
        EXPECT_EQ(results[0].status, ItemStatus::trashed)
            << (results[0].reason ? results[0].reason->description() : std::string());
        EXPECT_FALSE(fs::exists(kept)) << "the name kept outlived the mark written";
        restart();
        EXPECT_EQ(VolumeIdentity::uuidOfPath(disks.home.string()), identity);

        // Another disk served at the home's place is named anew, and keeps that name in turn.
        const dev_t firstDevice = deviceOf(disks.mount);
        if (!disks.mountDisk(disks.second))
            return test::cannotMount;
        fs::create_directories(disks.home);
        restart();
        const auto another = VolumeIdentity::uuidOfPath(disks.home.string());
        EXPECT_TRUE(another.has_value());
        EXPECT_NE(another, identity) << (deviceOf(disks.mount) == firstDevice ? "under the same device number"
                                                                              : "");
        restart();
        EXPECT_EQ(VolumeIdentity::uuidOfPath(disks.home.string()), another);
        return 0;
    });
}

// A served home not marked yet is named by a mark held in memory. Where that name is lost (a restart
// that finds no runtime folder, as a mount change does where the kernel cannot tell one mount from
// the next), an item read under it is refused as on a disk that cannot be told, not as on another
// disk: whether the disk is still unmarked or was marked since by another item's move. Read again,
// it is cleaned. An item read on a disk that bore its mark is on another disk once another disk is
// at the home's place.
TEST(VolumeIdentity, AnItemReadUnderANameTheProgramGaveAndLostIsNotSaidToBeOnAnotherDisk) {
    enum class Since { restarted, restartedAndMarkedByAnotherMove, anotherDiskCame };
    struct Case {
        const char* what;
        Since since;
        CleanupReason::Code refused;
    };
    const Case cases[] = {
        {"restarted, the disk still unmarked", Since::restarted, CleanupReason::Code::volumeUntold},
        {"restarted, the disk marked since by another item's move", Since::restartedAndMarkedByAnotherMove,
         CleanupReason::Code::volumeUntold},
        {"read on a disk that bore its mark, another disk there now", Since::anotherDiskCame,
         CleanupReason::Code::changedVolume},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoDisksAtTheHome disks;
        disks.run([&](HomeOnFuse& user) {
            ::unsetenv("XDG_RUNTIME_DIR");
            const fs::path data = user.tree.path("data");
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            const fs::path markFile = data / "Trash" / std::string(VolumeMark::fileName);
            const auto cleanedAnother = [&](const char* name) {
                const auto results = user.clean({user.itemAt(user.tree.text(name, name))});
                return results.size() == 1 && results[0].status == ItemStatus::trashed;
            };
            if (c.since == Since::anotherDiskCame && !cleanedAnother("docs/before.txt")) {
                ADD_FAILURE() << "the disk was not marked";
                return 1;
            }
            const fs::path report = user.tree.text("docs/report.txt", "report");
            const ReviewItem item = user.itemAt(report);
            EXPECT_EQ(fs::exists(markFile), c.since == Since::anotherDiskCame);
            switch (c.since) {
            case Since::restarted:
            case Since::restartedAndMarkedByAnotherMove:
                VolumeIdentity::useMarkReader(nullptr);
                if (c.since == Since::restartedAndMarkedByAnotherMove) {
                    EXPECT_TRUE(cleanedAnother("docs/after.txt"));
                    EXPECT_TRUE(fs::exists(markFile)) << "the move wrote the mark";
                }
                break;
            case Since::anotherDiskCame:
                if (!disks.mountDisk(disks.second))
                    return test::cannotMount;
                fs::create_directories(report.parent_path());
                std::ofstream(report) << "report";
                break;
            }
            EXPECT_NE(VolumeIdentity::uuidOfPath(report.string()), item.fileIdentity.volumeUUID);

            // Every item refused, the run records nothing and gives the checks for Review to show.
            SystemTrashMover mover(user.environment());
            const auto run =
                user.runner(mover).run({item}, [] { return std::vector<RunningApplication>{}; }, {}, {});
            const auto* refused = run.as<CleanupRunResult::NeedsReview>();
            if (refused == nullptr || refused->checks.size() != 1) {
                ADD_FAILURE() << "the item was not refused alone";
                return 1;
            }
            EXPECT_EQ(refused->checks[0].result.reason(), (CleanupReason{c.refused, std::nullopt}));
            EXPECT_EQ(test::fileBytes(report), "report") << "nothing moved";

            const auto again = user.clean({user.itemAt(report)});
            EXPECT_TRUE(again.size() == 1 && again[0].status == ItemStatus::trashed)
                << "read again, not cleaned";
            EXPECT_FALSE(fs::exists(report));
            return 0;
        });
    }
}

// The readings' scope asked from another file than the one that keeps its thread-local, as an
// optimised build compiles it.
TEST(VolumeIdentity, AScopesReadingsAreAskedFromAnyFile) {
    test::expectCurrentAskedFromAnotherFile<VolumeIdentity::Scope>();
}

} // namespace
// A served home's mark is looked for once a stretch, not once an item: within one scope, however
// many items' disks it names and records, the mount table is polled once for whether the marks
// known still hold, and a new scope polls it again. A clean of one or six of the home's files polls
// it for the marks once in the checks before its moves and once in its group, and besides only for
// each item's own move: as it begins, and right before and after its rename.
TEST(VolumeIdentity, AServedHomesMarkIsCheckedOnceAStretchWhateverItsItems) {
    TwoDisksAtTheHome disks;
    disks.run([&](HomeOnFuse& user) {
        const fs::path data = user.tree.path("data");
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        std::vector<fs::path> files;
        for (int i = 0; i < 6; ++i)
            files.push_back(user.tree.text("docs/file" + std::to_string(i) + ".txt", "text"));
        // The first look of a process opens the table rather than polling it.
        const auto seen = VolumeIdentity::uuidOfPath(files.front().string());
        if (!seen) {
            ADD_FAILURE() << "the served home has no identity";
            return 1;
        }
        for (int scope = 0; scope < 2; ++scope) {
            SCOPED_TRACE(scope);
            const VolumeIdentity::Scope volumes;
            const test::CountedDiskLooks counted;
            for (const fs::path& file : files) {
                EXPECT_EQ(VolumeIdentity::uuidOfPath(file.string()), seen);
                const auto recorded = VolumeIdentity::identityToRecord(deviceOf(file), *seen);
                EXPECT_TRUE(recorded && *recorded == *seen);
            }
            EXPECT_TRUE(VolumeIdentity::mountedVolumeUUIDs().contains(*seen));
            EXPECT_EQ(counted.mountTablePolls(), 1);
        }

        for (const std::size_t count : {std::size_t{1}, std::size_t{6}}) {
            SCOPED_TRACE(count);
            std::vector<ReviewItem> items;
            for (std::size_t i = 0; i < count; ++i)
                items.push_back(user.itemAt(user.tree.text(
                    "clean" + std::to_string(count) + "/file" + std::to_string(i) + ".txt", "text")));
            const test::CountedDiskLooks counted;
            const auto results = user.clean(items);
            const int polls = counted.mountTablePolls();
            EXPECT_EQ(results.size(), count);
            EXPECT_TRUE(std::ranges::all_of(
                results, [](const ItemResult& r) { return r.status == ItemStatus::trashed; }));
            EXPECT_EQ(polls, 2 + 3 * static_cast<int>(count));
        }
        return 0;
    });
}

} // namespace kelvarin
