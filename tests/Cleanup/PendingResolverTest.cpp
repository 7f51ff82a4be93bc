#include "tests/Cleanup/CleanupFixture.h"

#include "Cleanup/AvailabilityChecker.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/PendingResolver.h"
#include "Cleanup/RestoreRunner.h"
#include "Cleanup/TrashEmptier.h"
#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "tests/Support/ChosenLinkFaults.h"
#include "tests/Support/MountNamespace.h"
#include "tests/Support/PassThroughFuse.h"
#include "tests/Support/RefusedRenameFlags.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace kelvarin {

namespace fs = std::filesystem;
using test::CleanupFixture;
using Code = CleanupReason::Code;

namespace {

enum class KillPoint {
    afterSessionBegan,
    afterIntentBeforeMove,
    afterInfoBeforeRename,
    afterInfoInAnUnplannedPlace,
    afterMoveBeforeOutcome,
    afterOutcome
};

// Writes the info the mover writes for `place` (files/NAME) and dies before the rename that follows.
[[noreturn]] void dieAfterInfo(const fs::path& place, const std::string& path) {
    const fs::path info =
        place.parent_path().parent_path() / "info" / (place.filename().string() + ".trashinfo");
    std::ofstream(info) << SystemTrash::trashInfoText(path, std::time(nullptr));
    ::raise(SIGKILL);
    ::_exit(4);
}

// Kills the process at one point of the third item's turn.
class KillingMover final : public TrashMover {
public:
    KillingMover(TrashEnvironment environment, KillPoint point)
        : real_(std::move(environment)), point_(point) {}
    std::expected<std::optional<std::string>, FileManagerError>
    move(const std::string& path, const std::optional<FileIdentity>& expected,
         const std::optional<CheckedStamp>& stamp, const Reserve& reserve) override {
        const bool third = ++moves_ == 3;
        if (third && point_ == KillPoint::afterIntentBeforeMove)
            ::raise(SIGKILL);
        // The first free name of the item is where the mover puts its info.
        if (third && point_ == KillPoint::afterInfoBeforeRename) {
            const auto place = real_.freePlace(path, {});
            if (!place)
                return std::unexpected(FileManagerError::fromErrno(ENOENT));
            dieAfterInfo(*place, path);
        }
        // The place no intent named is recorded before the info is written.
        if (third && point_ == KillPoint::afterInfoInAnUnplannedPlace) {
            const auto dying = [&](const std::string& place, std::int64_t zone) {
                if (reserve && !reserve(place, zone))
                    return false;
                dieAfterInfo(place, path);
            };
            return real_.move(path, expected, stamp, dying);
        }
        auto moved = real_.move(path, expected, stamp, reserve);
        if (third && point_ == KillPoint::afterMoveBeforeOutcome)
            ::raise(SIGKILL);
        return moved;
    }
    std::optional<std::string> freePlace(const std::string& path,
                                         const std::set<std::string>& taken) override {
        if (point_ == KillPoint::afterInfoInAnUnplannedPlace)
            return std::nullopt;
        return real_.freePlace(path, taken);
    }
    std::expected<void, PutBackError> putBack(const std::string& from, const std::string& to,
                                              const std::optional<FileIdentity>& expected,
                                              const std::optional<CheckedStamp>& stamp) override {
        return real_.putBack(from, to, expected, stamp);
    }

private:
    SystemTrashMover real_;
    KillPoint point_;
    int moves_ = 0;
};

// Where a deletion for good of a folder is killed: before its walk, part way through it, after the
// folder but before its trash info, after both but before the history heard of it.
enum class DeletionKill { beforeRemoval, midWalk, beforeInfo, beforeRecord };

class KillingEraser final : public TrashEraser {
public:
    KillingEraser(TrashEnvironment environment, DeletionKill point)
        : real_(std::move(environment)), point_(point) {}
    std::expected<void, FileManagerError> erase(const std::string& path,
                                                const FileIdentity& expected) override {
        switch (point_) {
        case DeletionKill::beforeRemoval:
            break;
        case DeletionKill::midWalk:
            fs::remove(fs::path(path) / "inner/leaf0");
            fs::remove(fs::path(path) / "inner/leaf1");
            break;
        case DeletionKill::beforeInfo:
            fs::remove_all(path);
            break;
        case DeletionKill::beforeRecord:
            if (!real_.erase(path, expected))
                ::_exit(4);
            break;
        }
        ::raise(SIGKILL);
        return {};
    }

private:
    SystemTrashEraser real_;
    DeletionKill point_;
};

} // namespace

class PendingResolverTest : public CleanupFixture {
public:
    PendingResolver resolver() { return PendingResolver{*store, FileIdentityReader{}, locator()}; }
};

TEST_F(PendingResolverTest, ARunKilledAnywhereLosesAndDuplicatesNothing) {
    struct Case {
        const char* name;
        KillPoint point;
    };
    const Case cases[] = {
        {"right after the session began", KillPoint::afterSessionBegan},
        {"after an item's intent was committed, before its move", KillPoint::afterIntentBeforeMove},
        {"after an item's info was written, before its rename", KillPoint::afterInfoBeforeRename},
        {"after the info of an item whose intent named no place", KillPoint::afterInfoInAnUnplannedPlace},
        {"after an item's move, before its outcome", KillPoint::afterMoveBeforeOutcome},
        {"after an item's outcome", KillPoint::afterOutcome},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "run" + std::to_string(round++);
        std::vector<ReviewItem> items;
        for (int i = 0; i < 5; ++i)
            items.push_back(
                itemAt(tree.text(folder + "/item" + std::to_string(i), std::string(100 + i, 'x'))));
        tree.text(folder + "/tree/inner/leaf", "leaf");
        items.push_back(itemAt(tree.path(folder + "/tree")));

        store.reset(); // the child owns the history while it runs
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            openStore();
            KillingMover mover(environment(), c.point);
            int runningCalls = 0;
            const auto running = [&] {
                if (++runningCalls == 2 && c.point == KillPoint::afterSessionBegan)
                    ::raise(SIGKILL);
                return std::vector<RunningApplication>{};
            };
            const auto progress = [&](const CleanupProgress& p) {
                if (p.completed == 3 && c.point == KillPoint::afterOutcome)
                    ::raise(SIGKILL);
            };
            (void)runner(mover).run(items, running, progress, {});
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        openStore();

        const auto resolution = resolver().resolve(tick());
        ASSERT_TRUE(resolution);
        EXPECT_TRUE(resolution->unresolved.empty());
        EXPECT_EQ(resolution->closedSessions.size(), 1u);
        EXPECT_TRUE(store->pendingItems()->empty());
        EXPECT_TRUE(store->unfinishedSessions()->empty());

        // Every history row, by the file it stands for.
        std::map<std::uint64_t, std::vector<HistoryItem>> rows;
        const auto sessions = store->sessions();
        ASSERT_TRUE(sessions);
        for (const auto& session : *sessions) {
            const auto sessionItems = store->items(session.id);
            ASSERT_TRUE(sessionItems);
            for (const auto& row : *sessionItems)
                rows[row.identity.inode].push_back(row);
        }
        for (const auto& item : items) {
            SCOPED_TRACE(item.url.path);
            const bool inPlace = isPresent(item.url.path);
            std::vector<fs::path> inTrash;
            std::error_code noTrashYet;
            for (const auto& entry : fs::directory_iterator(trashFiles(), noTrashYet)) {
                struct stat st {};
                if (::lstat(entry.path().c_str(), &st) == 0 && st.st_ino == item.fileIdentity.inode)
                    inTrash.push_back(entry.path());
            }
            ASSERT_LE(inTrash.size(), 1u);
            EXPECT_NE(inPlace, inTrash.size() == 1) << "lost or in two places";
            const auto& itemRows = rows[item.fileIdentity.inode];
            ASSERT_LE(itemRows.size(), 1u);
            if (!inTrash.empty()) {
                EXPECT_TRUE(isPresent(trashInfo() / (inTrash[0].filename().string() + ".trashinfo")));
                ASSERT_EQ(itemRows.size(), 1u) << "moved without a history row";
                EXPECT_TRUE(isRestorable(itemRows[0].status));
                EXPECT_EQ(itemRows[0].trashPath, inTrash[0].string());
            } else if (!itemRows.empty()) {
                EXPECT_EQ(itemRows[0].status, ItemStatus::skipped);
            }
        }
        // However the pace grouped the run, the killed item's group committed every intent before
        // its first move: the kill left that group's rows pending, one stretch of the run holding the
        // killed item, and each is settled by where its item is. The groups before it had their
        // outcomes written with its intents; none after it had begun.
        if (c.point != KillPoint::afterSessionBegan && c.point != KillPoint::afterOutcome) {
            constexpr std::size_t killed = 2;
            const std::size_t moved = c.point == KillPoint::afterMoveBeforeOutcome ? 3 : 2;
            std::set<std::size_t> pending;
            for (const auto& row : resolution->resolved) {
                const auto at = std::ranges::find(items, row.originalPath, &ReviewItem::path);
                ASSERT_NE(at, items.end()) << row.originalPath;
                const auto position = static_cast<std::size_t>(at - items.begin());
                SCOPED_TRACE(row.originalPath);
                const auto reason = CleanupReason::parse(row.reason.value_or(""));
                ASSERT_TRUE(reason);
                EXPECT_EQ(reason->code,
                          position < moved ? Code::interruptedFoundInTrash : Code::interruptedNotMoved);
                pending.insert(position);
            }
            ASSERT_EQ(pending.size(), resolution->resolved.size());
            ASSERT_FALSE(pending.empty());
            const std::size_t first = *pending.begin();
            const std::size_t last = *pending.rbegin();
            EXPECT_EQ(last - first + 1, pending.size()) << "the pending rows are not one group";
            EXPECT_LE(first, killed);
            EXPECT_GE(last, killed);
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (pending.contains(i))
                    continue;
                SCOPED_TRACE(items[i].url.path);
                const auto& itemRows = rows[items[i].fileIdentity.inode];
                if (i < first) {
                    ASSERT_EQ(itemRows.size(), 1u);
                    EXPECT_EQ(itemRows[0].status, ItemStatus::trashed);
                } else {
                    EXPECT_TRUE(itemRows.empty());
                }
            }
        }
        // Every info left in the Trash has its item: the desktop's Trash lists nothing that is gone.
        std::error_code noInfoYet;
        for (const auto& entry : fs::directory_iterator(trashInfo(), noInfoYet)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(
                isPresent(trashFiles() / name.substr(0, name.size() - std::string(".trashinfo").size())))
                << name << " has no item";
        }
        // A second settling finds nothing more to do.
        const auto again = resolver().resolve(tick());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->resolved.size() + again->unresolved.size() + again->closedSessions.size(), 0u);
    }
}

TEST_F(PendingResolverTest, ADeletionOfAFolderKilledAnywhereLeavesNothingBehindThatTheHistoryCallsDeleted) {
    struct Case {
        const char* name;
        DeletionKill point;
        ItemStatus settled;
    };
    const Case cases[] = {
        {"before its walk", DeletionKill::beforeRemoval, ItemStatus::trashed},
        {"part way through its walk", DeletionKill::midWalk, ItemStatus::deleted},
        {"after the folder, before its info", DeletionKill::beforeInfo, ItemStatus::deleted},
        {"after both, before the history", DeletionKill::beforeRecord, ItemStatus::deleted},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "cache" + std::to_string(round++);
        for (int i = 0; i < 4; ++i)
            tree.text(folder + "/inner/leaf" + std::to_string(i), std::string(10 + i, 'x'));
        SystemTrashMover mover(environment());
        const auto result = runner(mover).run({itemAt(tree.path(folder))},
                                              [] { return std::vector<RunningApplication>{}; }, {}, {});
        const auto& results = result.as<CleanupRunResult::Finished>()->report.results;
        ASSERT_EQ(results.size(), 1u);
        ASSERT_EQ(results[0].status, ItemStatus::trashed);
        const fs::path copy = *results[0].trashPath;
        const fs::path info = trashInfo() / (copy.filename().string() + ".trashinfo");

        store.reset(); // the child owns the history while it runs
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            openStore();
            KillingEraser eraser(environment(), c.point);
            (void)TrashEmptier{*store, eraser, FileIdentityReader{}, locator()}.deleteForGood(
                {*results[0].historyItemID}, tick());
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        openStore();
        ASSERT_EQ(store->item(*results[0].historyItemID)->status, ItemStatus::deleting);

        const auto resolution = resolver().resolve(tick());
        ASSERT_TRUE(resolution);
        ASSERT_EQ(resolution->resolved.size(), 1u);
        EXPECT_EQ(resolution->resolved[0].status, c.settled);
        // What the history calls deleted is gone with its info, as the page would have left it; what
        // it calls trashed is there whole.
        const bool kept = c.settled == ItemStatus::trashed;
        EXPECT_EQ(isPresent(copy), kept);
        EXPECT_EQ(isPresent(info), kept);
        if (kept) {
            EXPECT_TRUE(isPresent(copy / "inner/leaf0"));
        }
        const auto again = resolver().resolve(tick());
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->resolved.empty() && again->unresolved.empty());
    }
}

TEST_F(PendingResolverTest, AnInterruptedDeletionIsSettledFromTheTrash) {
    SystemTrashMover mover(environment());
    std::vector<ReviewItem> items{itemAt(tree.text("docs/kept", "kept")),
                                  itemAt(tree.text("docs/gone", "gone")),
                                  itemAt(tree.text("docs/replaced", "replaced"))};
    const auto result = runner(mover).run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
    const auto& results = result.as<CleanupRunResult::Finished>()->report.results;
    ASSERT_EQ(results.size(), 3u);
    for (const auto& r : results)
        ASSERT_TRUE(store->markDeleting(*r.historyItemID, tick()));
    fs::remove(*results[1].trashPath);
    fs::remove(*results[2].trashPath);
    std::ofstream(*results[2].trashPath) << "another file";

    const auto resolution = resolver().resolve(tick());
    ASSERT_TRUE(resolution);
    ASSERT_EQ(resolution->resolved.size(), 3u);
    EXPECT_EQ(resolution->resolved[0].status, ItemStatus::trashed);
    EXPECT_EQ(resolution->resolved[0].reason, "interruptedNotDeleted");
    EXPECT_EQ(resolution->resolved[1].status, ItemStatus::deleted);
    EXPECT_EQ(resolution->resolved[2].status, ItemStatus::deleted);
    // The removal stopped before the info's: only the info of an item no longer there goes.
    const auto infoOf = [&](std::size_t i) {
        return trashInfo() / (fs::path(*results[i].trashPath).filename().string() + ".trashinfo");
    };
    EXPECT_TRUE(isPresent(infoOf(0)));
    EXPECT_FALSE(isPresent(infoOf(1)));
    EXPECT_TRUE(isPresent(infoOf(2)));
}

TEST_F(PendingResolverTest, APutBackStoppedBeforeItsInfoWentLeavesNoInfo) {
    SystemTrashMover mover(environment());
    const auto original = tree.text("docs/back", "back");
    const auto result =
        runner(mover).run({itemAt(original)}, [] { return std::vector<RunningApplication>{}; }, {}, {});
    const auto& results = result.as<CleanupRunResult::Finished>()->report.results;
    ASSERT_EQ(results.size(), 1u);
    // The put back's rename happened; the info and the history's record did not.
    fs::rename(*results[0].trashPath, original);
    // Another client's info without its item, under a name our history never gave.
    const fs::path theirs = trashInfo() / "theirs.trashinfo";
    std::ofstream(theirs) << "[Trash Info]\nPath=/elsewhere/theirs\n";

    const auto changes = AvailabilityChecker{*store, FileIdentityReader{}, locator()}.check(tick());
    ASSERT_TRUE(changes);
    ASSERT_EQ(changes->restoredOutside.size(), 1u);
    EXPECT_FALSE(isPresent(trashInfo() / "back.trashinfo"));
    EXPECT_TRUE(isPresent(theirs));
}

// A clean or a put back on a disk without exclusive renames, stopped between the link and the
// unlink, leaves one file under two names: where it was and at its place in the Trash. Settling
// leaves one name and a true row: a clean not confirmed keeps the item where it was, a put back
// is finished where it went. Names that are not one file are left alone.
TEST_F(PendingResolverTest, AnItemLeftUnderTwoNamesKeepsOneAndATrueRow) {
    struct Left {
        Uuid id;
        fs::path trashName;
        fs::path kept; // the name outside the Trash
    };
    // The item as a finished clean left it: one row, trashed.
    const auto cleaned = [&](const fs::path& original, std::optional<KeptCopy> companion = std::nullopt) {
        auto item = itemAt(original);
        item.companion = std::move(companion);
        SystemTrashMover mover(environment());
        const auto result =
            runner(mover).run({item}, [] { return std::vector<RunningApplication>{}; }, {}, {});
        return result.as<CleanupRunResult::Finished>()->report.results.at(0);
    };
    const auto putBackCut = [&](const ItemResult& r, const fs::path& to) {
        fs::create_hard_link(*r.trashPath, to);
        return Left{*r.historyItemID, *r.trashPath, to};
    };
    struct Case {
        const char* name;
        std::function<Left(const std::string& folder)> leave;
        ItemStatus settled;
        std::optional<std::string> reason;
        bool oneName; // the Trash name and its info went
    };
    const Case cases[] = {
        {"a clean",
         [&](const std::string& folder) {
             // The intent with its place, the info, the link; the kill came before the unlink.
             const auto original = tree.text(folder + "/report.txt", "report");
             const auto session = store->beginSession("review", tick());
             const auto row =
                 store->addItem(CleanupRunner::newHistoryItem(itemAt(original)), session->id, tick());
             const fs::path place = trashFiles() / (folder + "-report.txt");
             EXPECT_TRUE(store->recordPlace(row->id, place.string(),
                                            SystemTrash::trashInfoZone(std::time(nullptr)), tick()));
             std::ofstream(trashInfo() / (place.filename().string() + ".trashinfo"))
                 << SystemTrash::trashInfoText(original.string(), std::time(nullptr));
             fs::create_hard_link(original, place);
             return Left{row->id, place, original};
         },
         ItemStatus::skipped, "interruptedNotMoved", true},
        {"a put back to where it was",
         [&](const std::string& folder) {
             const auto original = tree.text(folder + "/report.txt", "report");
             return putBackCut(cleaned(original), original);
         },
         ItemStatus::restored, std::nullopt, true},
        {"a put back to a chosen place",
         [&](const std::string& folder) {
             const auto r = cleaned(tree.text(folder + "/report.txt", "report"));
             const auto chosen = tree.folder(folder + "/chosen") / "report.txt";
             EXPECT_TRUE(store->recordPutBackDestinations(
                 std::vector<RestoredUpdate>{{*r.historyItemID, chosen.string()}}, tick()));
             return putBackCut(r, chosen);
         },
         ItemStatus::restored, std::nullopt, true},
        {"a companion's put back into the place chosen for its item",
         [&](const std::string& folder) {
             const auto photo = tree.text(folder + "/a.heic", "photo");
             const auto sidecar = tree.text(folder + "/a.xmp", "sidecar");
             const auto r = cleaned(photo, KeptCopy{sidecar.string(), itemAt(sidecar).fileIdentity});
             const auto chosen = tree.folder(folder + "/chosen");
             EXPECT_TRUE(store->recordPutBackDestinations(
                 std::vector<RestoredUpdate>{{*r.historyItemID, (chosen / "a.heic").string()}}, tick()));
             const auto companion = store->companions(*r.historyItemID)->at(0);
             // The item went whole; the kill came during its companion's move.
             fs::rename(*r.trashPath, chosen / "a.heic");
             fs::create_hard_link(*companion.trashPath, chosen / "a.xmp");
             return Left{companion.id, *companion.trashPath, chosen / "a.xmp"};
         },
         ItemStatus::restored, std::nullopt, true},
        {"a deletion for good begun after such a put back",
         [&](const std::string& folder) {
             const auto original = tree.text(folder + "/report.txt", "report");
             const auto left = putBackCut(cleaned(original), original);
             EXPECT_TRUE(store->markDeleting(left.id, tick()));
             return left;
         },
         ItemStatus::restored, std::nullopt, true},
        {"another file of the same contents where it was",
         [&](const std::string& folder) {
             const auto original = tree.text(folder + "/report.txt", "report");
             const auto r = cleaned(original);
             fs::copy_file(*r.trashPath, original);
             fs::create_hard_link(*r.trashPath, tree.folder(folder + "/elsewhere") / "report.txt");
             return Left{*r.historyItemID, *r.trashPath, original};
         },
         ItemStatus::trashed, std::nullopt, false},
        {"a link to the Trash copy where it was",
         [&](const std::string& folder) {
             const auto original = tree.path(folder + "/report.txt");
             const auto r = cleaned(tree.text(folder + "/report.txt", "report"));
             fs::create_symlink(*r.trashPath, original);
             fs::create_hard_link(*r.trashPath, tree.folder(folder + "/elsewhere") / "report.txt");
             return Left{*r.historyItemID, *r.trashPath, original};
         },
         ItemStatus::trashed, std::nullopt, false},
    };
    tree.folder("data/Trash/files");
    tree.folder("data/Trash/info");
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Left left = c.leave("two" + std::to_string(round++));
        if (HasFailure())
            return;
        struct stat before {};
        ASSERT_EQ(::lstat(left.kept.c_str(), &before), 0);
        const fs::path info = trashInfo() / (left.trashName.filename().string() + ".trashinfo");

        const auto resolution = resolver().resolve(tick());
        ASSERT_TRUE(resolution);
        const auto row = store->item(left.id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->status, c.settled);
        EXPECT_EQ(row->reason, c.reason);
        if (c.settled == ItemStatus::restored) {
            EXPECT_EQ(row->restoredPath, left.kept.string());
        }
        struct stat after {};
        ASSERT_EQ(::lstat(left.kept.c_str(), &after), 0) << "the name outside the Trash went";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(isPresent(left.trashName), !c.oneName);
        EXPECT_EQ(isPresent(info), !c.oneName);
        if (c.oneName) {
            EXPECT_EQ(after.st_nlink, 1u);
        }

        // The availability check and a second settling find the rows true as they stand.
        const auto checked = AvailabilityChecker{*store, FileIdentityReader{}, locator()}.check(tick());
        ASSERT_TRUE(checked);
        EXPECT_EQ(store->item(left.id)->status, c.settled);
        const auto again = resolver().resolve(tick());
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->resolved.empty());
        EXPECT_EQ(store->item(left.id)->status, c.settled);
    }
}

// The same kill a step later, after a name was renamed to its hidden retiring name and before that
// name's removal, leaves the one file under that hidden name and one other. Settling removes the
// hidden name where it is proven a second name of the one that stays, and the row tells where the
// file is; a hidden name that holds another file stays.
TEST_F(PendingResolverTest, AHiddenNameLeftByAStopGoesAndTheRowIsTrue) {
    // Hidden names as a stopped move leaves them: marked with the item's row.
    const auto hidden = [](const fs::path& name, const Uuid& id) {
        return fs::path(retiringName(name.string(), id.text()));
    };
    struct Left {
        Uuid id;
        fs::path survivor;
        fs::path hiddenName;
        fs::path info;
    };
    const auto cleaned = [&](const fs::path& original) {
        SystemTrashMover mover(environment());
        const auto result =
            runner(mover).run({itemAt(original)}, [] { return std::vector<RunningApplication>{}; }, {}, {});
        return result.as<CleanupRunResult::Finished>()->report.results.at(0);
    };
    const auto infoOf = [&](const fs::path& place) {
        return trashInfo() / (place.filename().string() + ".trashinfo");
    };
    // A clean's intent with its place, the info and the link, as the move left them.
    const auto cleanCut = [&](const fs::path& original, const fs::path& place) {
        const auto session = store->beginSession("review", tick());
        const auto row = store->addItem(CleanupRunner::newHistoryItem(itemAt(original)), session->id, tick());
        EXPECT_TRUE(store->recordPlace(row->id, place.string(),
                                       SystemTrash::trashInfoZone(std::time(nullptr)), tick()));
        std::ofstream(infoOf(place)) << SystemTrash::trashInfoText(original.string(), std::time(nullptr));
        fs::create_hard_link(original, place);
        return row->id;
    };
    struct Case {
        const char* name;
        std::function<Left(const std::string& folder)> leave;
        ItemStatus settled;
        std::optional<Code> reason;
        bool restoredAtSurvivor;
        bool hiddenGoes;
        bool infoStays;
    };
    const Case cases[] = {
        {"a clean with the old name hidden",
         [&](const std::string& folder) {
             const auto original = tree.text(folder + "/report.txt", "report");
             const fs::path place = trashFiles() / (folder + "-report.txt");
             const Uuid id = cleanCut(original, place);
             fs::rename(original, hidden(original, id));
             return Left{id, place, hidden(original, id), infoOf(place)};
         },
         ItemStatus::unknown, Code::interruptedFoundInTrash, false, true, true},
        {"a clean whose Trash name was being taken back",
         [&](const std::string& folder) {
             const auto original = tree.text(folder + "/report.txt", "report");
             const fs::path place = trashFiles() / (folder + "-report.txt");
             const Uuid id = cleanCut(original, place);
             fs::rename(place, hidden(place, id));
             return Left{id, original, hidden(place, id), infoOf(place)};
         },
         ItemStatus::skipped, Code::interruptedNotMoved, false, true, false},
        {"a put back with the Trash name hidden",
         [&](const std::string& folder) {
             const auto original = tree.text(folder + "/report.txt", "report");
             const auto r = cleaned(original);
             const fs::path place(*r.trashPath);
             fs::create_hard_link(place, original);
             fs::rename(place, hidden(place, *r.historyItemID));
             return Left{*r.historyItemID, original, hidden(place, *r.historyItemID), infoOf(place)};
         },
         ItemStatus::restored, std::nullopt, true, true, false},
        {"a put back whose name made was being taken back",
         [&](const std::string& folder) {
             const auto original = tree.text(folder + "/report.txt", "report");
             const auto r = cleaned(original);
             const fs::path place(*r.trashPath);
             fs::create_hard_link(place, original);
             fs::rename(original, hidden(original, *r.historyItemID));
             return Left{*r.historyItemID, place, hidden(original, *r.historyItemID), infoOf(place)};
         },
         ItemStatus::trashed, std::nullopt, false, true, true},
        {"a deletion for good begun after such a put back",
         [&](const std::string& folder) {
             const auto original = tree.text(folder + "/report.txt", "report");
             const auto r = cleaned(original);
             const fs::path place(*r.trashPath);
             fs::create_hard_link(place, original);
             fs::rename(original, hidden(original, *r.historyItemID));
             EXPECT_TRUE(store->markDeleting(*r.historyItemID, tick()));
             return Left{*r.historyItemID, place, hidden(original, *r.historyItemID), infoOf(place)};
         },
         ItemStatus::trashed, Code::interruptedNotDeleted, false, true, true},
        // Files of two names each, so only their identity tells them apart.
        {"another file under the hidden name beside a cleaned item",
         [&](const std::string& folder) {
             const auto original = tree.text(folder + "/report.txt", "report");
             const auto r = cleaned(original);
             const fs::path place(*r.trashPath);
             fs::create_hard_link(place, tree.folder(folder + "/elsewhere") / "kept");
             tree.text(folder + "/" + hidden("report.txt", *r.historyItemID).string(), "report");
             fs::create_hard_link(hidden(original, *r.historyItemID), tree.path(folder + "/elsewhere/other"));
             return Left{*r.historyItemID, place, hidden(original, *r.historyItemID), infoOf(place)};
         },
         ItemStatus::trashed, std::nullopt, false, false, true},
        // A name no stop of ours made: the user's own, which only happens to be the unmarked one.
        {"the user's own second name under the unmarked hidden name beside a cleaned item",
         [&](const std::string& folder) {
             const auto original = tree.text(folder + "/report.txt", "report");
             const fs::path own = retiringName(original.string());
             fs::create_hard_link(original, own);
             const auto r = cleaned(original);
             EXPECT_EQ(r.status, ItemStatus::trashed);
             return Left{*r.historyItemID, fs::path(*r.trashPath), own, infoOf(*r.trashPath)};
         },
         ItemStatus::trashed, std::nullopt, false, false, true},
        {"another file under the hidden Trash name beside a clean cut short",
         [&](const std::string& folder) {
             const auto original = tree.text(folder + "/report.txt", "report");
             const fs::path place = trashFiles() / (folder + "-report.txt");
             const Uuid id = cleanCut(original, place);
             fs::remove(place);
             fs::create_hard_link(original, tree.folder(folder + "/elsewhere") / "kept");
             std::ofstream(hidden(place, id)) << "report";
             fs::create_hard_link(hidden(place, id), tree.path(folder + "/elsewhere/other"));
             return Left{id, original, hidden(place, id), infoOf(place)};
         },
         ItemStatus::skipped, Code::interruptedNotMoved, false, false, false},
    };
    tree.folder("data/Trash/files");
    tree.folder("data/Trash/info");
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Left left = c.leave("hid" + std::to_string(round++));
        if (HasFailure())
            return;
        struct stat before {};
        ASSERT_EQ(::lstat(left.survivor.c_str(), &before), 0);
        ASSERT_TRUE(isPresent(left.hiddenName));

        const auto resolution = resolver().resolve(tick());
        ASSERT_TRUE(resolution);
        const auto row = store->item(left.id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->status, c.settled);
        const auto reason = CleanupReason::parse(row->reason.value_or(""));
        EXPECT_EQ(reason ? std::optional(reason->code) : std::nullopt, c.reason);
        if (c.restoredAtSurvivor) {
            EXPECT_EQ(row->restoredPath, left.survivor.string());
        }
        if (c.settled == ItemStatus::unknown || c.settled == ItemStatus::trashed) {
            EXPECT_EQ(row->trashPath, left.survivor.string());
        }
        struct stat after {};
        ASSERT_EQ(::lstat(left.survivor.c_str(), &after), 0) << "the name that stays went";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(isPresent(left.hiddenName), !c.hiddenGoes);
        EXPECT_EQ(isPresent(left.info), c.infoStays);
        if (c.hiddenGoes) {
            EXPECT_EQ(after.st_nlink, 1u);
        }

        // A second settling finds the row true as it stands.
        const auto again = resolver().resolve(tick());
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->resolved.empty());
        EXPECT_EQ(store->item(left.id)->status, c.settled);
        EXPECT_EQ(isPresent(left.hiddenName), !c.hiddenGoes);
    }
}

// A real clean and a real put back on a disk that refuses exclusive renames, killed right before
// the hidden retiring name is removed: the next start leaves the item one name and a true row.
TEST_F(PendingResolverTest, AMoveKilledBeforeItsHiddenNameWentEndsUnderOneName) {
    const auto namesOf = [&](ino_t inode) {
        std::vector<fs::path> names;
        for (const auto& entry : fs::recursive_directory_iterator(tree.root())) {
            struct stat st {};
            if (::lstat(entry.path().c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && st.st_ino == inode)
                names.push_back(entry.path());
        }
        return names;
    };
    const std::vector<std::pair<const char*, bool>> cases = {{"a clean", false}, {"a put back", true}};
    int round = 0;
    for (const auto& [name, puttingBack] : cases) {
        SCOPED_TRACE(name);
        const auto original = tree.text("kill" + std::to_string(round++) + "/report.txt", "report");
        const auto item = itemAt(original);
        const ino_t inode = item.fileIdentity.inode;
        std::optional<Uuid> id;
        if (puttingBack) {
            SystemTrashMover mover(environment());
            const auto result =
                runner(mover).run({item}, [] { return std::vector<RunningApplication>{}; }, {}, {});
            id = result.as<CleanupRunResult::Finished>()->report.results.at(0).historyItemID;
            ASSERT_TRUE(id);
        }

        store.reset(); // the child owns the history while it runs
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            openStore();
            SystemTrashMover mover(environment());
            const test::RefusedRenameFlags refusal;
            const test::ChosenLinkFaults faults([](const test::LinkStep& step) {
                if (step.kind == test::LinkStep::Kind::unlink &&
                    step.from.find(".kelvarin-retiring-") != std::string::npos)
                    return test::LinkFault{.action = test::LinkFault::Action::killBefore};
                return test::LinkFault{};
            });
            if (puttingBack) {
                RestoreRunner restore{*store, mover, FileIdentityReader{}, locator()};
                (void)restore.putBack(*id, std::nullopt, tick());
            } else {
                (void)runner(mover).run({item}, [] { return std::vector<RunningApplication>{}; }, {}, {});
            }
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        openStore();
        ASSERT_EQ(namesOf(inode).size(), 2u) << "the kill came before the second name was hidden";

        const auto resolution = resolver().resolve(tick());
        ASSERT_TRUE(resolution);
        const auto names = namesOf(inode);
        ASSERT_EQ(names.size(), 1u);
        auto rows = store->pendingItems();
        ASSERT_TRUE(rows);
        EXPECT_TRUE(rows->empty());
        if (puttingBack) {
            EXPECT_EQ(names[0], original);
            const auto row = store->item(*id);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->status, ItemStatus::restored);
            EXPECT_EQ(row->restoredPath, original.string());
            ASSERT_TRUE(row->trashPath);
            EXPECT_FALSE(
                isPresent(trashInfo() / (fs::path(*row->trashPath).filename().string() + ".trashinfo")));
        } else {
            EXPECT_EQ(names[0].parent_path(), trashFiles());
            const auto sessions = store->sessions();
            ASSERT_TRUE(sessions);
            std::vector<HistoryItem> settled;
            for (const auto& session : *sessions) {
                for (auto& row : store->items(session.id).value_or(std::vector<HistoryItem>{})) {
                    if (row.identity.inode == inode)
                        settled.push_back(std::move(row));
                }
            }
            ASSERT_EQ(settled.size(), 1u);
            EXPECT_TRUE(isRestorable(settled.front().status));
            EXPECT_EQ(settled.front().trashPath, names[0].string());
            EXPECT_TRUE(isPresent(trashInfo() / (names[0].filename().string() + ".trashinfo")));
        }
    }
}

TEST_F(PendingResolverTest, AnItemOnAVolumeNotMountedKeepsItsSessionOpen) {
    const auto session = store->beginSession("review", tick());
    ASSERT_TRUE(session);
    const auto item = itemAt(tree.text("docs/a", "a"));
    ASSERT_TRUE(store->addItem(CleanupRunner::newHistoryItem(item), session->id, tick()));
    const auto empty = store->beginSession("review", tick());
    ASSERT_TRUE(empty);

    PendingResolver unmounted{*store, FileIdentityReader{}, locator()};
    unmounted.locator.mountedOverride = [](const std::string&) { return false; };
    const auto first = unmounted.resolve(tick());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->unresolved.size(), 1u);
    ASSERT_EQ(first->closedSessions.size(), 1u);
    EXPECT_EQ(first->closedSessions[0].id, empty->id);
    EXPECT_TRUE(first->closedSessions[0].interrupted);

    const auto second = resolver().resolve(tick());
    ASSERT_TRUE(second);
    ASSERT_EQ(second->resolved.size(), 1u);
    EXPECT_EQ(second->resolved[0].status, ItemStatus::skipped);
    EXPECT_EQ(second->resolved[0].reason, "interruptedNotMoved");
    ASSERT_EQ(second->closedSessions.size(), 1u);
    EXPECT_EQ(second->closedSessions[0].id, session->id);
}

// A FUSE disk that numbers each name on its own numbers them anew at every mount: a clean stopped
// before its move, settled after the disk was mounted again, finds the file where it was by what
// stays true there, and does not call it lost.
TEST_F(PendingResolverTest, AnItemStillInPlaceOnFuseMountedAgainIsToldByWhatStaysTrue) {
    if (const std::string unavailable = test::passThroughFuseUnavailable(); !unavailable.empty())
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << unavailable;
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    store.reset(); // the child owns the history while it runs
    const int status = test::runWithOwnMounts([&] {
        ::setenv("HOME", mount.c_str(), 1);
        openStore();
        const TrashEnvironment onDisk{mount / "data", {"/", mount}, ::getuid()};
        fs::create_directories(onDisk.dataHome / "Trash/files");
        fs::create_directories(onDisk.dataHome / "Trash/info");
        ReviewItem item;
        std::uint64_t numberBefore = 0;
        {
            const test::PassThroughFuse first(backing, mount);
            if (!first.mounted())
                return test::cannotMount;
            fs::create_directories(mount / "docs");
            std::ofstream(mount / "docs/report.txt") << "the report, whose size no other file has";
            item = itemAt(mount / "docs/report.txt");
            numberBefore = item.fileIdentity.inode;
            // The intent a clean records right before its move, under the disk's mark it writes then.
            const auto session = store->beginSession("review", tick());
            NewHistoryItem intent = CleanupRunner::newHistoryItem(item);
            const auto marked = VolumeIdentity::identityToRecord(CheckedStamp::read(item.url.path)->device,
                                                                 intent.identity.volumeUUID);
            EXPECT_TRUE(marked);
            intent.identity.volumeUUID = marked.value_or("");
            EXPECT_TRUE(session && store->addItem(intent, session->id, tick()));
        }
        // Other names looked up first at the next mount take the numbers the file had.
        for (int i = 0; i < 8; ++i)
            std::ofstream(backing / ("other" + std::to_string(i))) << i;
        const test::PassThroughFuse second(backing, mount);
        if (!second.mounted())
            return test::cannotMount;
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(fs::exists(mount / ("other" + std::to_string(i))));
        struct stat now {};
        EXPECT_EQ(::lstat((mount / "docs/report.txt").c_str(), &now), 0);
        EXPECT_NE(now.st_ino, numberBefore) << "the disk kept the file's number: nothing is shown";

        TrashLocator onFuse;
        onFuse.environment = onDisk;
        const auto settled = PendingResolver{*store, FileIdentityReader{}, onFuse}.resolve(tick());
        EXPECT_TRUE(settled);
        if (settled) {
            EXPECT_TRUE(settled->unresolved.empty());
            EXPECT_EQ(settled->resolved.size(), 1u);
            for (const HistoryItem& row : settled->resolved) {
                EXPECT_EQ(row.status, ItemStatus::skipped);
                EXPECT_EQ(row.reason, "interruptedNotMoved");
            }
        }
        EXPECT_TRUE(fs::exists(mount / "docs/report.txt"));
        store.reset();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

// A FUSE disk that numbers each name on its own numbers them anew at every mount: a folder whose
// deletion for good stopped half-way, settled after the disk was mounted again, is told by the info
// the program wrote under its name in the Trash. What is left of it goes with that info and the row
// says deleted, also once the removal had moved the folder's own date on a server whose clock lags
// this computer's by two seconds; a folder there that the info does not tie to the row, or that
// holds more than the item did, stays, and the row stays deleting.
TEST_F(PendingResolverTest, AFoldersDeletionStoppedHalfWayOnFuseMountedAgainEndsWhereItsInfoTiesIt) {
    if (const std::string unavailable = test::passThroughFuseUnavailable(); !unavailable.empty())
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << unavailable;
    // What lies at the copy's name in the Trash once the deletion stopped.
    enum class Left {
        innerFilesGone,        // two files deep inside removed
        fileBesideGone,        // those and a file right in the folder, which moves the folder's date
        innerFilesGoneAndMore, // those removed, then a larger file put in
        theirsAtTheFreedName,  // ours gone whole with its info; the user's own folder trashed there
    };
    struct Case {
        const char* name;
        Left left;
        bool infoNamesAnotherPath = false;
        bool removed;
    };
    const Case cases[] = {
        {.name = "two inner files gone", .left = Left::innerFilesGone, .removed = true},
        {.name = "a file right in the folder gone too", .left = Left::fileBesideGone, .removed = true},
        {.name = "two inner files gone, its info naming another path",
         .left = Left::innerFilesGone,
         .infoNamesAnotherPath = true,
         .removed = false},
        {.name = "two inner files gone, then more put in than it held",
         .left = Left::innerFilesGoneAndMore,
         .removed = false},
        {.name = "the user's look-alike trashed at the freed name",
         .left = Left::theirsAtTheFreedName,
         .removed = false},
    };
    struct Round {
        Uuid id;
        fs::path copy;
        fs::path info;
        std::uint64_t numberBefore = 0;
    };
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    followRealTime(); // the info ties a copy to its row by the date it was written
    store.reset();    // the child owns the history while it runs
    const int status = test::runWithOwnMounts([&] {
        ::setenv("HOME", mount.c_str(), 1);
        test::PassThroughFuse::lagTimesBy(2);
        openStore();
        const TrashEnvironment onDisk{mount / "data", {"/", mount}, ::getuid()};
        fs::create_directories(onDisk.dataHome / "Trash/files");
        fs::create_directories(onDisk.dataHome / "Trash/info");
        TrashLocator onFuse;
        onFuse.environment = onDisk;
        std::vector<Round> rounds;
        {
            const test::PassThroughFuse first(backing, mount);
            if (!first.mounted())
                return test::cannotMount;
            int at = 0;
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                const fs::path folder = mount / ("round" + std::to_string(at++)) / "project";
                fs::create_directories(folder / "inner");
                for (int i = 0; i < 4; ++i)
                    std::ofstream(folder / "inner" / ("leaf" + std::to_string(i)))
                        << std::string(10 + i, 'x');
                std::ofstream(folder / "beside.txt") << "beside";
                const ReviewItem item = itemAt(folder);
                SystemTrashMover mover(onDisk);
                const auto clock = [this] { return tick(); };
                CleanupRunner runner{*store, mover, revalidator(), onFuse, nullptr, {}, "review", clock};
                const auto run = runner.run({item}, [] { return std::vector<RunningApplication>{}; }, {}, {});
                const auto* finished = run.as<CleanupRunResult::Finished>();
                if (finished == nullptr || finished->report.results.size() != 1 ||
                    finished->report.results[0].status != ItemStatus::trashed) {
                    ADD_FAILURE() << "the folder was not cleaned";
                    return 1;
                }
                const auto& result = finished->report.results[0];
                const fs::path copy = *result.trashPath;
                const Round round{*result.historyItemID, copy,
                                  onDisk.dataHome / "Trash/info" / (copy.filename().string() + ".trashinfo"),
                                  item.fileIdentity.inode};
                EXPECT_TRUE(store->markDeleting(round.id, tick()));
                // What the stopped deletion's walk had removed, through the disk.
                fs::remove(copy / "inner/leaf0");
                fs::remove(copy / "inner/leaf1");
                switch (c.left) {
                case Left::innerFilesGone:
                    break;
                case Left::fileBesideGone:
                    fs::remove(copy / "beside.txt");
                    break;
                case Left::innerFilesGoneAndMore:
                    std::ofstream(copy / "inner/more") << std::string(1000, 'm');
                    break;
                case Left::theirsAtTheFreedName: {
                    fs::remove_all(copy);
                    fs::remove(round.info);
                    // The user's folder with less in it and an older date, trashed by another client.
                    const fs::path theirs = mount / "elsewhere" / copy.filename();
                    fs::create_directories(theirs);
                    std::ofstream(theirs / "leaf") << "theirs";
                    const timespec old[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
                    EXPECT_EQ(::utimensat(AT_FDCWD, (theirs / "leaf").c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
                    EXPECT_EQ(::utimensat(AT_FDCWD, theirs.c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
                    fs::rename(theirs, copy);
                    std::ofstream(round.info)
                        << SystemTrash::trashInfoText(theirs.string(), std::time(nullptr));
                    break;
                }
                }
                if (c.infoNamesAnotherPath)
                    std::ofstream(round.info) << SystemTrash::trashInfoText(
                        (mount / "elsewhere/project").string(), std::time(nullptr));
                rounds.push_back(round);
            }
        }
        // Other names looked up first at the next mount take the numbers the folders had.
        for (int i = 0; i < 8; ++i)
            std::ofstream(backing / ("other" + std::to_string(i))) << i;
        const test::PassThroughFuse second(backing, mount);
        if (!second.mounted())
            return test::cannotMount;
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(fs::exists(mount / ("other" + std::to_string(i))));
        struct stat now {};
        EXPECT_EQ(::lstat(rounds.at(0).copy.c_str(), &now), 0);
        EXPECT_NE(now.st_ino, rounds.at(0).numberBefore) << "the disk kept the folder's number";

        EXPECT_TRUE((PendingResolver{*store, FileIdentityReader{}, onFuse}.resolve(tick())));
        for (std::size_t i = 0; i < rounds.size(); ++i) {
            const Case& c = cases[i];
            const Round& round = rounds[i];
            SCOPED_TRACE(c.name);
            EXPECT_EQ(isPresent(round.copy), !c.removed);
            EXPECT_EQ(isPresent(round.info), !c.removed);
            const auto row = store->item(round.id);
            EXPECT_TRUE(row && row->status == (c.removed ? ItemStatus::deleted : ItemStatus::deleting))
                << (row ? name(row->status) : "no row");
        }
        store.reset();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

// Settling takes an empty folder at the place of a folder in the Trash for what a stopped put back
// left only where the row records that put back begun there and what it recorded proves the folder
// its own: what the disk showed of it right after it was made, exactly, or in a row recorded before
// that was kept, its own times right after the time recorded before it. Then it goes and the place
// is forgotten. A folder made right after a put back began but before it recorded what it made (as
// the user may make one when it stops there), one made in place of the recorded one, one made at
// any other time, or one where no put back began, stays, whatever its rights; only one the record
// may concern is kept in mind, for the next put back to name.
TEST_F(PendingResolverTest, AnEmptyFolderAtAFoldersPlaceGoesOnlyWhereItsTimesFitAPutBacksRecord) {
    using std::chrono::system_clock;
    enum class Record {
        none,
        timeBefore,    // the place and the time right before, in a row recorded before the facts
        begun,         // the place, with nothing seen of what was made there
        itsFacts,      // what the disk showed of this folder
        replacedFacts, // what the disk showed of a folder removed and made again at the place
    };
    struct Case {
        const char* name;
        Record record;
        system_clock::duration recordAgo = system_clock::duration::zero();
        bool removed;
        bool placeKept;
    };
    const Case cases[] = {
        {.name = "recorded before the facts were kept, made right after the record",
         .record = Record::timeBefore,
         .removed = true,
         .placeKept = false},
        {.name = "recorded before the facts were kept, made a minute after the record",
         .record = Record::timeBefore,
         .recordAgo = std::chrono::minutes(1),
         .removed = false,
         .placeKept = true},
        {.name = "recorded before the facts were kept, made a minute before the record",
         .record = Record::timeBefore,
         .recordAgo = -std::chrono::minutes(1),
         .removed = false,
         .placeKept = true},
        {.name = "made right after a put back began, before it recorded what it made",
         .record = Record::begun,
         .removed = false,
         .placeKept = true},
        {.name = "the folder whose facts the put back recorded", .record = Record::itsFacts, .removed = true},
        {.name = "made in place of the folder whose facts the put back recorded",
         .record = Record::replacedFacts,
         .removed = false,
         .placeKept = true},
        {.name = "no put back began", .record = Record::none, .removed = false, .placeKept = false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "work" + std::to_string(round++);
        tree.text(folder + "/project/src/main.c", "int main;");
        SystemTrashMover mover(environment());
        const auto run = runner(mover).run({itemAt(tree.path(folder + "/project"))},
                                           [] { return std::vector<RunningApplication>{}; }, {}, {});
        const auto results = run.as<CleanupRunResult::Finished>()->report.results;
        ASSERT_EQ(results.at(0).status, ItemStatus::trashed);
        const Uuid id = *results[0].historyItemID;
        const fs::path place = tree.path(folder + "/project");
        const auto recorded = system_clock::now() - c.recordAgo;
        if (c.record != Record::none) {
            ASSERT_TRUE(store->recordPutBackBegun(id, place.string(), ItemDate::fromTimePoint(recorded)));
        }
        if (c.record == Record::timeBefore)
            asRecordedBeforePlaceholderFacts(id);
        tree.folder(folder + "/project", 01700);
        ASSERT_EQ(::chmod(place.c_str(), 01700), 0) << "the rights a placeholder was once told by";
        if (c.record == Record::itsFacts || c.record == Record::replacedFacts) {
            ASSERT_TRUE(store->recordPlaceholder(id, place.string(), diskFactsOf(place).text()));
        }
        if (c.record == Record::replacedFacts) {
            fs::remove(place);
            tree.folder(folder + "/project", 0700);
        }

        ASSERT_TRUE(resolver().resolve(tick()));
        EXPECT_EQ(isPresent(place), !c.removed);
        const auto row = store->item(id);
        EXPECT_EQ(row->status, ItemStatus::trashed);
        EXPECT_EQ(row->restoredPath, c.placeKept ? std::optional(place.string()) : std::nullopt);
        EXPECT_TRUE(isPresent(*row->trashPath));
    }
}

// A deletion for good of a folder ends any put back of it: the place a stopped put back recorded is
// forgotten then, so when the removal fails and the row goes back to the Trash with a new update
// time, an empty folder at that place is not taken for the put back's by the settling after it.
TEST_F(PendingResolverTest, AFailedDeletionForGoodLeavesNoPutBacksPlaceToTakeAFolderFor) {
    class RefusingEraser final : public TrashEraser {
    public:
        std::expected<void, FileManagerError> erase(const std::string&, const FileIdentity&) override {
            return std::unexpected(FileManagerError::fromErrno(EACCES));
        }
    };
    tree.text("work/project/src/main.c", "int main;");
    SystemTrashMover mover(environment());
    const auto run = runner(mover).run({itemAt(tree.path("work/project"))},
                                       [] { return std::vector<RunningApplication>{}; }, {}, {});
    const auto results = run.as<CleanupRunResult::Finished>()->report.results;
    ASSERT_EQ(results.at(0).status, ItemStatus::trashed);
    const Uuid id = *results[0].historyItemID;
    const fs::path place = tree.path("work/project");
    const auto anHourAgo = std::chrono::system_clock::now() - std::chrono::hours(1);
    ASSERT_TRUE(store->recordPutBackBegun(id, place.string(), ItemDate::fromTimePoint(anHourAgo)));
    tree.folder("work/project", 0700);
    ASSERT_TRUE(resolver().resolve(tick()));
    ASSERT_TRUE(isPresent(place));

    RefusingEraser eraser;
    const double now = ItemDate::fromTimePoint(std::chrono::system_clock::now());
    const auto report =
        TrashEmptier{*store, eraser, FileIdentityReader{}, locator()}.deleteForGood({id}, now);
    ASSERT_EQ(report.kept.size(), 1u);
    EXPECT_EQ(store->item(id)->status, ItemStatus::trashed);
    ASSERT_TRUE(resolver().resolve(now + 1));
    EXPECT_TRUE(isPresent(place)) << "the folder at its place was taken for a put back's";
    EXPECT_EQ(store->item(id)->restoredPath, std::nullopt);
}

} // namespace kelvarin
