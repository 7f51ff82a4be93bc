#include "Cleanup/TrashCopyTie.h"

#include "Cleanup/AvailabilityChecker.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/PendingResolver.h"
#include "Cleanup/RestoreRunner.h"
#include "Cleanup/TrashEmptier.h"
#include "Cleanup/TrashReader.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "tests/Cleanup/CleanupFixture.h"
#include "tests/Persistence/HistoryTestSupport.h"
#include "tests/Support/ScopedVariable.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using Code = CleanupReason::Code;

using test::Disk;

// What happens in the Trash between the clean of docs/report.txt and the act. "Theirs" is the
// user's copy of the item with its times kept (`cp -p`, `rsync -a`, a restored backup): the same
// length and modification time, other bytes.
enum class Scene {
    // Ours emptied by hand; theirs trashed from elsewhere as "report (copy).txt".
    theirCopyAfterOursEmptied,
    // Ours emptied; theirs restored at the item's place and trashed from there a minute later.
    theirRestoredCopyAtTheFreedName,
    // Ours emptied; theirs trashed from elsewhere as "report.txt".
    theirCopyFromElsewhereAtTheFreedName,
    // Ours renamed inside the Trash to "renamed.txt", its info left under the recorded name.
    oursRenamed,
    // The same, then written to.
    oursRenamedAndWrittenTo,
    // Ours where it went; theirs trashed from elsewhere beside it as "report (copy).txt".
    oursBesideTheirTwin,
    // Ours removed without its info; theirs trashed from elsewhere as "report (copy).txt".
    oursRemovedAloneTheirsElsewhere,
    // Ours renamed to "renamed.txt"; theirs trashed from elsewhere as "report (copy).txt".
    oursRenamedTheirsElsewhere,
    // Ours written to where it went; theirs moved into files/ as "report (copy).txt" with no info.
    oursWrittenToTheirsDroppedIn,
    // Ours removed without its info; two copies of theirs moved into files/ with no info, as
    // "report (copy).txt" and "report (copy 2).txt".
    oursRemovedAloneTwoOfTheirsDroppedIn,
};

// What an act takes the row's copy to be.
enum class Found {
    ours,    // put back, deleted, listed as ours, still in the Trash
    missing, // trashCopyMissing
    changed, // trashCopyChanged
    untold,  // left alone and the row left as it is
};

enum class Act { putBack, deleteForGood, trashPage, availabilityCheck };

const char* actName(Act act) {
    switch (act) {
    case Act::putBack:
        return "put back";
    case Act::deleteForGood:
        return "delete for good";
    case Act::trashPage:
        return "Trash page";
    case Act::availabilityCheck:
        return "availability check";
    }
    return "";
}

struct Case {
    const char* name;
    Scene scene;
    Found keepsNumbers;
    Found numbersEachName;
    const char* lyingAs = "report.txt"; // ours: its name in the Trash
};

class TrashCopyTieOnEachDisk : public test::OnEachDisk {
public:
    HistoryItem clean(const fs::path& path) {
        SystemTrashMover mover(environment());
        const auto run =
            runner(mover).run({itemAt(path)}, [] { return std::vector<RunningApplication>{}; }, {}, {});
        const auto* finished = run.as<CleanupRunResult::Finished>();
        if (finished == nullptr || finished->report.results.size() != 1 ||
            !finished->report.results.front().historyItemID)
            throw std::runtime_error("the clean did not run");
        return *store->item(*finished->report.results.front().historyItemID);
    }

    // Another Trash client's move of `file` into the Trash as `name`, its info in the same format.
    void trashAs(const fs::path& file, const std::string& name, std::time_t when) {
        const std::string original = file.string();
        fs::rename(file, trashFiles() / name);
        std::ofstream(trashInfo() / (name + ".trashinfo")) << SystemTrash::trashInfoText(original, when);
    }

    // Everything in the Trash, by name, with its bytes: the user's files and infos, compared after.
    std::map<std::string, std::string> trashContents() const {
        std::map<std::string, std::string> contents;
        for (const fs::path& folder : {trashFiles(), trashInfo()})
            for (const auto& entry : fs::directory_iterator(folder))
                contents.emplace(folder.filename().string() + "/" + entry.path().filename().string(),
                                 test::fileBytes(entry.path()));
        return contents;
    }

    void emptyTheTrash() const {
        for (const fs::path& folder : {trashFiles(), trashInfo()}) {
            fs::create_directories(folder);
            for (const auto& entry : fs::directory_iterator(folder))
                fs::remove_all(entry.path());
        }
        fs::permissions(trashFiles().parent_path(), fs::perms::owner_all);
    }

    // The clean, the case's scene, then the act and what it must find: the user's files and infos
    // stay as they were, byte for byte, whatever is found; only our copy and its info ever go.
    void row(const Case& c, Act act, int round) {
        emptyTheTrash();
        // Names of the round's own: an older row's look never meets this round's Trash names.
        const std::string folder = "round" + std::to_string(round);
        const auto named = [&](std::string_view name) { return folder + "-" + std::string(name); };
        const std::string text = "ours, round " + std::to_string(round);
        const fs::path ours = tree.text(folder + "/" + named("report.txt"), text);
        std::string upper = text;
        std::ranges::transform(upper, upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
        const fs::path theirs = tree.text(folder + "/elsewhere/" + named("report.txt"), upper);
        struct stat facts {};
        ASSERT_EQ(::stat(ours.c_str(), &facts), 0);
        const timespec times[2] = {facts.st_mtim, facts.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, theirs.c_str(), times, 0), 0);

        const HistoryItem item = clean(ours);
        ASSERT_EQ(item.status, ItemStatus::trashed);
        ASSERT_EQ(item.trashPath, (trashFiles() / named("report.txt")).string());
        const fs::path recorded = *item.trashPath;
        const fs::path recordedInfo = trashInfo() / named("report.txt.trashinfo");
        const auto emptyOurs = [&] {
            fs::remove(recorded);
            fs::remove(recordedInfo);
        };
        const std::time_t now = std::time(nullptr);
        switch (c.scene) {
        case Scene::theirCopyAfterOursEmptied:
            emptyOurs();
            trashAs(theirs, named("report (copy).txt"), now);
            break;
        case Scene::theirRestoredCopyAtTheFreedName:
            emptyOurs();
            fs::rename(theirs, ours);
            trashAs(ours, named("report.txt"), now + 60);
            break;
        case Scene::theirCopyFromElsewhereAtTheFreedName:
            emptyOurs();
            trashAs(theirs, named("report.txt"), now);
            break;
        case Scene::oursRenamed:
            fs::rename(recorded, trashFiles() / named("renamed.txt"));
            break;
        case Scene::oursRenamedAndWrittenTo:
            fs::rename(recorded, trashFiles() / named("renamed.txt"));
            std::ofstream(trashFiles() / named("renamed.txt"), std::ios::app) << " and more";
            break;
        case Scene::oursBesideTheirTwin:
            trashAs(theirs, named("report (copy).txt"), now);
            break;
        case Scene::oursRemovedAloneTheirsElsewhere:
            fs::remove(recorded);
            trashAs(theirs, named("report (copy).txt"), now);
            break;
        case Scene::oursRenamedTheirsElsewhere:
            fs::rename(recorded, trashFiles() / named("renamed.txt"));
            trashAs(theirs, named("report (copy).txt"), now);
            break;
        case Scene::oursWrittenToTheirsDroppedIn:
            std::ofstream(recorded, std::ios::app) << " and more";
            fs::rename(theirs, trashFiles() / named("report (copy).txt"));
            break;
        case Scene::oursRemovedAloneTwoOfTheirsDroppedIn: {
            // Made while ours is there, so it cannot take the number ours had.
            const fs::path second = tree.path(folder + "/elsewhere/" + named("report 2.txt"));
            fs::copy_file(theirs, second);
            ASSERT_EQ(::utimensat(AT_FDCWD, second.c_str(), times, 0), 0);
            fs::remove(recorded);
            fs::rename(theirs, trashFiles() / named("report (copy).txt"));
            fs::rename(second, trashFiles() / named("report (copy 2).txt"));
            break;
        }
        }
        const Found found = numbersEachName() ? c.numbersEachName : c.keepsNumbers;
        const fs::path lying = trashFiles() / named(c.lyingAs);
        // What may go is ours alone: our copy when it is found, and our info, also when it is
        // found without its copy.
        const auto others = [&] {
            auto contents = trashContents();
            if (found == Found::ours)
                contents.erase("files/" + named(c.lyingAs));
            if (found == Found::ours || found == Found::missing)
                contents.erase("info/" + named("report.txt.trashinfo"));
            return contents;
        };
        const auto theirsBefore = others();

        std::optional<ItemStatus> status;  // the row's status after the act
        std::optional<std::string> reason; // and its reason
        switch (act) {
        case Act::putBack: {
            SystemTrashMover mover(environment());
            const RestoreResult result =
                RestoreRunner{*store, mover, FileIdentityReader{}, locator()}.putBack(item.id, std::nullopt,
                                                                                      tick());
            switch (found) {
            case Found::ours:
                EXPECT_EQ(result, RestoreResult::restored(ours.string()));
                EXPECT_EQ(test::fileBytes(ours), text);
                status = ItemStatus::restored;
                break;
            case Found::missing:
            case Found::changed: {
                const Code code = found == Found::missing ? Code::trashCopyMissing : Code::trashCopyChanged;
                EXPECT_EQ(result, RestoreResult::unavailable({code, std::nullopt}));
                status = ItemStatus::unavailable;
                reason = std::string(name(code));
                break;
            }
            case Found::untold:
                EXPECT_EQ(result, RestoreResult::failed(TrashCopyTie::untold));
                status = ItemStatus::trashed;
                break;
            }
            break;
        }
        case Act::deleteForGood: {
            SystemTrashEraser eraser(environment());
            const auto report = TrashEmptier{*store, eraser, FileIdentityReader{}, locator()}.deleteForGood(
                {item.id}, tick());
            if (found == Found::ours) {
                EXPECT_EQ(report.deleted.size(), 1u);
                EXPECT_TRUE(report.kept.empty());
                status = ItemStatus::deleted;
            } else {
                ASSERT_EQ(report.kept.size(), 1u);
                const CleanupReason expected =
                    found == Found::missing   ? CleanupReason{Code::trashCopyMissing, std::nullopt}
                    : found == Found::changed ? CleanupReason{Code::trashCopyChanged, std::nullopt}
                                              : CleanupReason{Code::unreadable, TrashCopyTie::untold};
                EXPECT_EQ(report.kept[0].reason, expected);
                status = ItemStatus::trashed;
            }
            break;
        }
        case Act::trashPage: {
            TrashReader reader;
            reader.locator = locator();
            reader.volumes = [environment = environment()] { return TrashReader::foldersOf(environment); };
            const TrashSnapshot snapshot = reader.read(*store->itemsInTrash());
            ASSERT_EQ(snapshot.volumes.size(), 1u);
            for (const TrashEntry& entry : snapshot.volumes[0].entries) {
                SCOPED_TRACE(entry.name);
                const bool owned = entry.owner && entry.owner->id == item.id;
                EXPECT_EQ(owned, found == Found::ours && entry.path == lying.string());
            }
            status = ItemStatus::trashed;
            break;
        }
        case Act::availabilityCheck: {
            ASSERT_TRUE(AvailabilityChecker(*store, FileIdentityReader{}, locator()).check(tick()));
            if (found == Found::missing || found == Found::changed) {
                status = ItemStatus::unavailable;
                reason = std::string(
                    name(found == Found::missing ? Code::trashCopyMissing : Code::trashCopyChanged));
            } else {
                status = ItemStatus::trashed;
            }
            break;
        }
        }

        const auto after = store->item(item.id);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->status, status);
        if (reason) {
            EXPECT_EQ(after->reason, reason);
        }
        if (found == Found::ours && (act == Act::putBack || act == Act::deleteForGood)) {
            EXPECT_FALSE(isPresent(lying));
            EXPECT_FALSE(isPresent(recordedInfo));
        }
        EXPECT_EQ(others(), theirsBefore);
    }
};

INSTANTIATE_TEST_SUITE_P(Disks, TrashCopyTieOnEachDisk,
                         ::testing::Values(Disk::keepsNumbers, Disk::numbersEachName), test::diskName);

// A put back, a deletion for good, the Trash page and the availability check each take a file in
// the Trash for the item only where the disk's file number, or on a disk that numbers each name on
// its own the info the program wrote under the item's recorded name, ties it to the item. A user's
// copy with the item's length and date, elsewhere in the Trash or at the name the item's copy freed,
// is never put back, deleted or listed as ours, and there the row is not given up on from a look at
// it; a copy renamed inside the Trash is still ours, and written to since it is changed.
TEST_P(TrashCopyTieOnEachDisk, EachActTakesAFileForTheItemOnlyWhereWhatTheProgramKeptTiesItToIt) {
    const Case cases[] = {
        {.name = "their copy elsewhere after ours was emptied",
         .scene = Scene::theirCopyAfterOursEmptied,
         .keepsNumbers = Found::missing,
         .numbersEachName = Found::untold},
        {.name = "their restored copy trashed at the freed name",
         .scene = Scene::theirRestoredCopyAtTheFreedName,
         .keepsNumbers = Found::changed,
         .numbersEachName = Found::untold},
        {.name = "their copy from elsewhere trashed at the freed name",
         .scene = Scene::theirCopyFromElsewhereAtTheFreedName,
         .keepsNumbers = Found::changed,
         .numbersEachName = Found::untold},
        {.name = "ours renamed in the Trash",
         .scene = Scene::oursRenamed,
         .keepsNumbers = Found::ours,
         .numbersEachName = Found::ours,
         .lyingAs = "renamed.txt"},
        {.name = "ours renamed in the Trash and written to",
         .scene = Scene::oursRenamedAndWrittenTo,
         .keepsNumbers = Found::changed,
         .numbersEachName = Found::changed},
        {.name = "ours beside their twin",
         .scene = Scene::oursBesideTheirTwin,
         .keepsNumbers = Found::ours,
         .numbersEachName = Found::ours},
        {.name = "ours removed without its info, their copy elsewhere",
         .scene = Scene::oursRemovedAloneTheirsElsewhere,
         .keepsNumbers = Found::missing,
         .numbersEachName = Found::untold},
        {.name = "ours renamed in the Trash, their copy elsewhere",
         .scene = Scene::oursRenamedTheirsElsewhere,
         .keepsNumbers = Found::ours,
         .numbersEachName = Found::ours,
         .lyingAs = "renamed.txt"},
        {.name = "ours written to, their copy dropped into the Trash without an info",
         .scene = Scene::oursWrittenToTheirsDroppedIn,
         .keepsNumbers = Found::changed,
         .numbersEachName = Found::untold},
        // The info under the recorded name still ties some file to the row, but two could be it.
        {.name = "ours removed without its info, two copies of theirs dropped into the Trash without one",
         .scene = Scene::oursRemovedAloneTwoOfTheirsDroppedIn,
         .keepsNumbers = Found::missing,
         .numbersEachName = Found::untold},
    };
    onDisk([&] {
        int round = 0;
        for (const Case& c : cases) {
            for (const Act act : {Act::putBack, Act::deleteForGood, Act::trashPage, Act::availabilityCheck}) {
                SCOPED_TRACE(std::string(c.name) + ", " + actName(act));
                row(c, act, ++round);
            }
        }
    });
}

// The Trash gives a name again once the copy that had it is emptied by hand: an older row's check,
// which finds its own copy gone, leaves the info under that name where it ties the newer row's copy
// renamed inside the Trash to it; the newer row's copy goes back from where it lies.
TEST_P(TrashCopyTieOnEachDisk, AnOlderRowsCheckLeavesTheInfoANewerRowsCopyIsTiedBy) {
    onDisk([&] {
        const HistoryItem first = clean(tree.text("first/report.txt", "first copy"));
        ASSERT_EQ(first.trashPath, (trashFiles() / "report.txt").string());
        fs::remove(trashFiles() / "report.txt");
        fs::remove(trashInfo() / "report.txt.trashinfo");
        const fs::path place = tree.text("second/report.txt", "second copy!");
        const HistoryItem second = clean(place);
        ASSERT_EQ(second.trashPath, first.trashPath) << "the Trash gave the name again";
        fs::rename(trashFiles() / "report.txt", trashFiles() / "renamed.txt");

        ASSERT_TRUE(AvailabilityChecker(*store, FileIdentityReader{}, locator()).check(tick()));
        EXPECT_EQ(store->item(first.id)->status, ItemStatus::unavailable);
        EXPECT_EQ(store->item(second.id)->status, ItemStatus::trashed);
        // Where the number ties the copy, the info is not what ties it (and may go as one left alone).
        if (numbersEachName()) {
            EXPECT_TRUE(isPresent(trashInfo() / "report.txt.trashinfo"));
        }
        SystemTrashMover mover(environment());
        EXPECT_EQ((RestoreRunner{*store, mover, FileIdentityReader{}, locator()}.putBack(
                      second.id, std::nullopt, tick())),
                  RestoreResult::restored(place.string()));
        EXPECT_EQ(test::fileBytes(place), "second copy!");
    });
}

// The computer's time zone changes after a clean (a journey, a new setting): the info the program
// wrote, dated in the zone of the day it was written, still ties its copy to its row, which kept
// that zone, so the copy is listed as ours, put back and deleted for good as before. A look-alike a
// user trashed at a name the program's copy freed, whose info has another date, is not the item's.
TEST_P(TrashCopyTieOnEachDisk, AChangeOfTimeZoneAfterTheCleanKeepsItsCopyTiedToItsRow) {
    onDisk([&] {
        // Zones with no data to load: nine hours east of UTC, then five hours west of it.
        std::optional<ScopedVariable> zone;
        zone.emplace("TZ", "JST-9");
        ::tzset();
        const fs::path place = tree.text("docs/report.txt", "report");
        const fs::path other = tree.text("docs/other.txt", "other");
        const fs::path gone = tree.text("docs/gone.txt", "gone!");
        const fs::path theirs = tree.text("elsewhere/gone.txt", "GONE!");
        struct stat facts {};
        ASSERT_EQ(::stat(gone.c_str(), &facts), 0);
        const timespec times[2] = {facts.st_mtim, facts.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, theirs.c_str(), times, 0), 0);
        const HistoryItem row = clean(place);
        const HistoryItem second = clean(other);
        const HistoryItem emptied = clean(gone);
        ASSERT_TRUE(row.trashPath && second.trashPath && emptied.trashPath);
        // Ours emptied by hand; theirs trashed at the freed name, on another day.
        fs::remove(*emptied.trashPath);
        fs::remove(trashInfo() / (fs::path(*emptied.trashPath).filename().string() + ".trashinfo"));
        trashAs(theirs, fs::path(*emptied.trashPath).filename().string(), std::time(nullptr) - 86'400);

        zone.reset();
        zone.emplace("TZ", "EST5");
        ::tzset();
        TrashReader reader;
        reader.locator = locator();
        reader.volumes = [environment = environment()] { return TrashReader::foldersOf(environment); };
        const TrashSnapshot snapshot = reader.read(*store->itemsInTrash());
        ASSERT_EQ(snapshot.volumes.size(), 1u);
        std::set<std::string> owned;
        for (const TrashEntry& entry : snapshot.volumes[0].entries)
            if (entry.owner)
                owned.insert(entry.path);
        EXPECT_EQ(owned, (std::set<std::string>{*row.trashPath, *second.trashPath}));
        ASSERT_TRUE(AvailabilityChecker(*store, FileIdentityReader{}, locator()).check(tick()));
        EXPECT_EQ(store->item(row.id)->status, ItemStatus::trashed);

        SystemTrashMover mover(environment());
        EXPECT_EQ((RestoreRunner{*store, mover, FileIdentityReader{}, locator()}.putBack(row.id, std::nullopt,
                                                                                         tick())),
                  RestoreResult::restored(place.string()));
        EXPECT_EQ(test::fileBytes(place), "report");
        SystemTrashEraser eraser(environment());
        const auto report =
            TrashEmptier{*store, eraser, FileIdentityReader{}, locator()}.deleteForGood({second.id}, tick());
        EXPECT_EQ(report.deleted.size(), 1u);
        EXPECT_EQ(store->item(second.id)->status, ItemStatus::deleted);
        EXPECT_FALSE(isPresent(*second.trashPath));

        const RestoreResult lookAlike = RestoreRunner{*store, mover, FileIdentityReader{}, locator()}.putBack(
            emptied.id, std::nullopt, tick());
        EXPECT_NE(lookAlike.kind, RestoreResult::Kind::restored);
        EXPECT_EQ(test::fileBytes(*emptied.trashPath), "GONE!");
        EXPECT_FALSE(isPresent(gone));
        zone.reset();
        ::tzset();
    });
}

// A file alike at the item's place once its copy and info left the Trash by hand (a copy the user
// kept with its times) is no put back of the program's: the row says the copy is missing from the
// Trash, not that the item went back, where the disk numbers each name on its own as elsewhere.
TEST_P(TrashCopyTieOnEachDisk, AFileAlikeAtTheItemsPlaceIsNoPutBackWhereNothingTiesIt) {
    onDisk([&] {
        const fs::path place = tree.text("docs/report.txt", "report");
        const HistoryItem row = clean(place);
        ASSERT_TRUE(row.trashPath);
        const fs::path copy = *row.trashPath;
        const fs::path kept = tree.path("kept-by-the-user.txt");
        fs::copy_file(copy, kept);
        struct stat facts {};
        ASSERT_EQ(::stat(copy.c_str(), &facts), 0);
        fs::remove(copy);
        fs::remove(trashInfo() / (copy.filename().string() + ".trashinfo"));
        fs::rename(kept, place);
        const struct timespec times[2] = {facts.st_mtim, facts.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, place.c_str(), times, 0), 0);

        ASSERT_TRUE(PendingResolver(*store, FileIdentityReader{}, locator()).resolve(tick()));
        const auto checked = AvailabilityChecker(*store, FileIdentityReader{}, locator()).check(tick());
        ASSERT_TRUE(checked);
        EXPECT_TRUE(checked->restoredOutside.empty());
        const auto after = store->item(row.id);
        EXPECT_EQ(after->status, ItemStatus::unavailable);
        EXPECT_EQ(after->reason, "trashCopyMissing");
        EXPECT_EQ(test::fileBytes(place), "report");
    });
}

// Rows taken for gone while their copies lay in the Trash (an earlier version looked at another disk
// that stood in their disk's place): the one whose copy and info the program wrote are at its
// recorded place is trashed again and goes back through the program; one whose info is gone, and
// one whose place holds another file, stay as they are.
TEST_P(TrashCopyTieOnEachDisk, ARowTakenForGoneComesBackWhereItsCopyAndInfoAre) {
    // Rows dated as the program dates them, which the dates of their infos are checked against.
    followRealTime();
    onDisk([&] {
        const fs::path place = tree.text("docs/report.txt", "report");
        const HistoryItem row = clean(place);
        const HistoryItem withoutInfo = clean(tree.text("docs/other.txt", "other"));
        const HistoryItem replaced = clean(tree.text("docs/third.txt", "third"));
        ASSERT_TRUE(row.trashPath && withoutInfo.trashPath && replaced.trashPath);
        fs::remove(trashInfo() / (fs::path(*withoutInfo.trashPath).filename().string() + ".trashinfo"));
        fs::remove(*replaced.trashPath);
        std::ofstream(*replaced.trashPath) << "someone else's";
        for (const HistoryItem* gone : {&row, &withoutInfo, &replaced})
            ASSERT_TRUE(store->markUnavailable(gone->id, "trashCopyMissing", tick()));

        const auto back = AvailabilityChecker(*store, FileIdentityReader{}, locator()).check(tick());
        ASSERT_TRUE(back);
        ASSERT_EQ(back->foundAgain.size(), 1u);
        EXPECT_EQ(back->foundAgain.front().id, row.id);
        EXPECT_EQ(store->item(row.id)->status, ItemStatus::trashed);
        EXPECT_EQ(store->item(withoutInfo.id)->status, ItemStatus::unavailable);
        EXPECT_EQ(store->item(replaced.id)->status, ItemStatus::unavailable);
        EXPECT_EQ(test::fileBytes(*replaced.trashPath), "someone else's");
        SystemTrashMover mover(environment());
        EXPECT_EQ((RestoreRunner{*store, mover, FileIdentityReader{}, locator()}.putBack(row.id, std::nullopt,
                                                                                         tick())),
                  RestoreResult::restored(place.string()));
        EXPECT_EQ(test::fileBytes(place), "report");
    });
}

// Settling a stopped clean or deletion for good: a row pending or deleting whose copy in the Trash
// was emptied by hand while a user's copy with its length and date lies there is not settled from
// a look at that copy where the disk numbers each name on its own; it waits, and the copy stays.
TEST_P(TrashCopyTieOnEachDisk, SettlingTakesNoFileInTheTrashForAStoppedRowThatNothingTiesToIt) {
    enum class Stopped { clean, deletion };
    enum class Scene { oursThere, oursEmptied, theirsElsewhere, theirsAtItsName };
    struct Case {
        const char* name;
        Stopped stopped;
        Scene scene;
        ItemStatus keepsNumbers;
        ItemStatus numbersEachName;
        std::optional<Code> reason; // of the row settled, on both disks
    };
    const Case cases[] = {
        {.name = "a clean stopped with the copy at its place",
         .stopped = Stopped::clean,
         .scene = Scene::oursThere,
         .keepsNumbers = ItemStatus::unknown,
         .numbersEachName = ItemStatus::unknown,
         .reason = Code::interruptedFoundInTrash},
        {.name = "a clean stopped, the copy emptied since",
         .stopped = Stopped::clean,
         .scene = Scene::oursEmptied,
         .keepsNumbers = ItemStatus::unknown,
         .numbersEachName = ItemStatus::unknown,
         .reason = Code::interruptedCheckTrash},
        {.name = "a clean stopped, the copy emptied and theirs elsewhere in the Trash",
         .stopped = Stopped::clean,
         .scene = Scene::theirsElsewhere,
         .keepsNumbers = ItemStatus::unknown,
         .numbersEachName = ItemStatus::pending},
        {.name = "a clean stopped, the copy emptied and theirs at its name",
         .stopped = Stopped::clean,
         .scene = Scene::theirsAtItsName,
         .keepsNumbers = ItemStatus::unknown,
         .numbersEachName = ItemStatus::pending},
        {.name = "a deletion stopped with the copy at its place",
         .stopped = Stopped::deletion,
         .scene = Scene::oursThere,
         .keepsNumbers = ItemStatus::trashed,
         .numbersEachName = ItemStatus::trashed,
         .reason = Code::interruptedNotDeleted},
        {.name = "a deletion stopped, the copy gone",
         .stopped = Stopped::deletion,
         .scene = Scene::oursEmptied,
         .keepsNumbers = ItemStatus::deleted,
         .numbersEachName = ItemStatus::deleted},
        {.name = "a deletion stopped, the copy gone and theirs at its name",
         .stopped = Stopped::deletion,
         .scene = Scene::theirsAtItsName,
         .keepsNumbers = ItemStatus::deleted,
         .numbersEachName = ItemStatus::deleting},
    };
    onDisk([&] {
        int round = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            emptyTheTrash();
            const std::string folder = "settle" + std::to_string(++round);
            const std::string text = "ours, " + folder;
            const fs::path ours = tree.text(folder + "/report.txt", text);
            const fs::path theirs = tree.text(folder + "/elsewhere/report.txt", "THEIRS" + text.substr(6));
            struct stat facts {};
            ASSERT_EQ(::stat(ours.c_str(), &facts), 0);
            const timespec times[2] = {facts.st_mtim, facts.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, theirs.c_str(), times, 0), 0);

            Uuid id;
            if (c.stopped == Stopped::clean) {
                // Moved, its place recorded before its info was written, as a clean does; stopped
                // before the outcome.
                const auto session = store->beginSession("review", tick());
                ASSERT_TRUE(session);
                const ReviewItem item = itemAt(ours);
                const auto added = store->addItem(CleanupRunner::newHistoryItem(item), session->id, tick());
                ASSERT_TRUE(added);
                id = added->id;
                SystemTrashMover mover(environment());
                const auto reserve = [&](const std::string& place, std::int64_t zone) {
                    return store->recordPlace(id, place, zone, tick()).has_value();
                };
                ASSERT_TRUE(mover.move(ours.string(), item.fileIdentity, std::nullopt, reserve));
            } else {
                id = clean(ours).id;
                ASSERT_TRUE(store->markDeleting(id, tick()));
            }
            const fs::path recorded = *store->item(id)->trashPath;
            if (c.scene != Scene::oursThere) {
                fs::remove(recorded);
                fs::remove(trashInfo() / (recorded.filename().string() + ".trashinfo"));
            }
            if (c.scene == Scene::theirsElsewhere || c.scene == Scene::theirsAtItsName)
                trashAs(theirs, c.scene == Scene::theirsElsewhere ? "report (copy).txt" : "report.txt",
                        std::time(nullptr));
            const auto theirsBefore = trashContents();

            ASSERT_TRUE((PendingResolver{*store, FileIdentityReader{}, locator()}.resolve(tick())));
            const auto after = store->item(id);
            ASSERT_TRUE(after);
            EXPECT_EQ(after->status, numbersEachName() ? c.numbersEachName : c.keepsNumbers);
            if (c.reason) {
                EXPECT_EQ(CleanupReason::parse(after->reason.value_or(""))->code, *c.reason);
            }
            if (c.stopped == Stopped::clean && c.scene == Scene::oursThere) {
                EXPECT_EQ(after->trashPath, recorded.string());
            }
            if (c.scene == Scene::theirsElsewhere || c.scene == Scene::theirsAtItsName) {
                EXPECT_EQ(trashContents(), theirsBefore);
            }
        }
    });
}

// The trash info under a row's recorded name ties its copy to it only when it is what the mover
// wrote for the row, read strictly: the original path as the mover spells it in that Trash, and a
// date in the row's life, as local time when it was written.
TEST(TrashCopyTie, HoldsForTheInfoTheMoverWroteForTheRowAlone) {
    test::TempTree tree;
    const std::string uid = std::to_string(::getuid());
    for (const char* trash : {"data/Trash", ".Trash-"})
        for (const char* part : {"/files", "/info"})
            tree.folder(std::string(trash) + (std::string_view(trash) == ".Trash-" ? uid : "") + part, 0700);
    ::chmod(tree.path("data/Trash").c_str(), 0700);
    ::chmod(tree.path(".Trash-" + uid).c_str(), 0700);
    // The tree's root stands for the top of its disk, for the Trash there.
    const TrashEnvironment environment{tree.path("data"), {"/", tree.root()}, ::getuid()};
    const std::string original = tree.path("docs/report.txt").string();
    constexpr std::time_t made = 1'700'000'000; // the row's life: made, then changed ten seconds on
    const auto historyDate = [](double unixSeconds) { return unixSeconds - ItemDate::referenceOffset; };
    const auto berlin = [] { return fs::exists("/usr/share/zoneinfo/Europe/Berlin"); };

    enum class Info { text, none, link, fifo };
    struct Case {
        const char* name;
        std::function<std::string()> text; // the info's bytes
        Info info = Info::text;
        bool inVolumeTrash = false; // at the top of the disk, where Path= is relative
        ItemStatus status = ItemStatus::trashed;
        const char* zone = "UTC";
        std::time_t createdAt = made;
        double createdIn = 0.7; // how far into its second the row was made
        std::time_t updatedAt = made + 10;
        bool holds;
    };
    const auto written = [&](std::string path, std::time_t when) {
        return [path, when] { return SystemTrash::trashInfoText(path, when); };
    };
    // The info written for the row within its life, then changed by `edit`.
    const auto edited = [&](std::function<void(std::string&)> edit) {
        return [&original, edit] {
            std::string text = SystemTrash::trashInfoText(original, made + 5);
            edit(text);
            return text;
        };
    };
    const auto replaced = [](std::string from, std::string to) {
        return [from, to](std::string& text) { text.replace(text.find(from), from.size(), to); };
    };
    const Case cases[] = {
        {.name = "as written, within the row's life", .text = written(original, made + 5), .holds = true},
        {.name = "written in the second the row was made, a fraction in",
         .text = written(original, made),
         .holds = true},
        {.name = "a second before the row was made", .text = written(original, made - 1), .holds = false},
        // The info's date comes from the coarse clock, which may still show the second before.
        {.name = "a second before a row made in the first moments of its second",
         .text = written(original, made - 1),
         .createdIn = 0.002,
         .holds = true},
        {.name = "two seconds before a row made in the first moments of its second",
         .text = written(original, made - 2),
         .createdIn = 0.002,
         .holds = false},
        {.name = "at the row's last change", .text = written(original, made + 10), .holds = true},
        {.name = "a second after it: trashed by another at the name freed",
         .text = written(original, made + 11),
         .holds = false},
        {.name = "after its last change while the row is pending",
         .text = written(original, made + 3600),
         .status = ItemStatus::pending,
         .holds = true},
        {.name = "another path", .text = written(original + "x", made + 5), .holds = false},
        {.name = "the path relative, in the home Trash",
         .text = written("docs/report.txt", made + 5),
         .holds = false},
        {.name = "the path relative to the top, in the disk's own Trash",
         .text = written("docs/report.txt", made + 5),
         .inVolumeTrash = true,
         .holds = true},
        {.name = "the path whole, in the disk's own Trash",
         .text = written(original, made + 5),
         .inVolumeTrash = true,
         .holds = false},
        {.name = "a key added",
         .text = edited(replaced("\nDeletionDate", "\nX=1\nDeletionDate")),
         .holds = false},
        {.name = "lines ended as on another system",
         .text = edited([](std::string& text) {
             for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
                 text.insert(at, 1, '\r');
         }),
         .holds = false},
        {.name = "no last line end",
         .text = edited([](std::string& text) { text.pop_back(); }),
         .holds = false},
        {.name = "the date in another form",
         .text = edited(replaced("=2023-11-14T", "=20231114T")),
         .holds = false},
        {.name = "a day no month has",
         .text = edited(replaced("=2023-11-14", "=2023-11-31")),
         .holds = false},
        {.name = "no info", .text = written(original, made + 5), .info = Info::none, .holds = false},
        {.name = "a link to the info",
         .text = written(original, made + 5),
         .info = Info::link,
         .holds = false},
        {.name = "a FIFO at the info's name",
         .text = written(original, made + 5),
         .info = Info::fifo,
         .holds = false},
        // 02:30 came twice on 2024-10-27 in Berlin, at 00:30 and at 01:30 UTC: either is the row's.
        {.name = "a local time a clock change repeats, the first time",
         .text = written(original, 1'729'989'000),
         .zone = "Europe/Berlin",
         .createdAt = 1'729'989'000,
         .updatedAt = 1'729'989'001,
         .holds = true},
        {.name = "a local time a clock change repeats, the second time",
         .text = written(original, 1'729'992'600),
         .zone = "Europe/Berlin",
         .createdAt = 1'729'992'600,
         .updatedAt = 1'729'992'601,
         .holds = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.zone) != "UTC" && !berlin())
            continue; // no time zone data here
        const ScopedVariable zone("TZ", c.zone);
        ::tzset();
        const fs::path files = tree.path(c.inVolumeTrash ? ".Trash-" + uid + "/files" : "data/Trash/files");
        const fs::path info = files.parent_path() / "info/report.txt.trashinfo";
        fs::remove(info);
        fs::remove(tree.path("elsewhere.trashinfo"));
        switch (c.info) {
        case Info::text:
            std::ofstream(info) << c.text();
            break;
        case Info::none:
            break;
        case Info::link:
            std::ofstream(tree.path("elsewhere.trashinfo")) << c.text();
            fs::create_symlink(tree.path("elsewhere.trashinfo"), info);
            break;
        case Info::fifo:
            ASSERT_EQ(::mkfifo(info.c_str(), 0600), 0);
            break;
        }
        HistoryItem item;
        item.originalPath = original;
        item.trashPath = (files / "report.txt").string();
        item.status = c.status;
        item.createdAt = historyDate(static_cast<double>(c.createdAt) + c.createdIn);
        item.updatedAt = historyDate(static_cast<double>(c.updatedAt) + 0.2);
        EXPECT_EQ(TrashCopyTie::holds(item, environment), c.holds);
    }
    ::tzset();
}

// The info's date is read in the zone the row kept when the mover wrote it, whatever the computer's
// zone is when the tie is looked at, and still falls in the row's life; a row recorded before the
// zone was kept reads it in the zone as it is now.
TEST(TrashCopyTie, ReadsTheInfosDateInTheZoneTheRowKept) {
    test::TempTree tree;
    tree.folder("data/Trash/files", 0700);
    tree.folder("data/Trash/info", 0700);
    ::chmod(tree.path("data/Trash").c_str(), 0700);
    const TrashEnvironment environment{tree.path("data"), {"/"}, ::getuid()};
    const std::string original = tree.path("docs/report.txt").string();
    constexpr std::time_t made = 1'700'000'000; // the row's life: made, then changed ten seconds on
    constexpr long east9 = 9 * 3600;
    constexpr long west5 = -5 * 3600;
    struct Case {
        const char* name;
        std::time_t written = made + 5;
        long writtenIn = east9;           // the zone the info's date is written in
        std::optional<long> kept = east9; // the zone the row kept
        const char* readIn = "EST5";      // the computer's zone when the tie is looked at
        ItemStatus status = ItemStatus::trashed;
        bool holds;
    };
    const Case cases[] = {
        {.name = "written nine hours east, read five hours west", .holds = true},
        {.name = "written and read nine hours east", .readIn = "JST-9", .holds = true},
        {.name = "written in another zone than the row kept", .writtenIn = west5, .holds = false},
        {.name = "another date", .written = made + 86'400, .holds = false},
        {.name = "a second before the row was made", .written = made - 1, .holds = false},
        {.name = "a second after its last change", .written = made + 11, .holds = false},
        {.name = "after its last change while the row is pending",
         .written = made + 3600,
         .status = ItemStatus::pending,
         .holds = true},
        {.name = "a zone a day wide kept", .writtenIn = 86'400, .kept = 86'400, .holds = false},
        {.name = "no zone kept, read in another zone", .kept = std::nullopt, .holds = false},
        {.name = "no zone kept, read in the zone it was written in",
         .kept = std::nullopt,
         .readIn = "JST-9",
         .holds = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(tree.path("data/Trash/info/report.txt.trashinfo"))
            << SystemTrash::trashInfoText(original, c.written, c.writtenIn);
        const ScopedVariable zone("TZ", c.readIn);
        ::tzset();
        HistoryItem item;
        item.originalPath = original;
        item.trashPath = tree.path("data/Trash/files/report.txt").string();
        item.status = c.status;
        item.createdAt = static_cast<double>(made) + 0.7 - ItemDate::referenceOffset;
        item.updatedAt = static_cast<double>(made + 10) + 0.2 - ItemDate::referenceOffset;
        item.trashInfoZone = c.kept;
        EXPECT_EQ(TrashCopyTie::holds(item, environment), c.holds);
    }
    ::tzset();
}

// The date written in a zone is the local one where that zone is the computer's.
TEST(TrashCopyTie, TheDateInTheZoneOfTheDayIsTheLocalDate) {
    for (const char* zone : {"UTC0", "JST-9", "EST5", "NPT-5:45"}) {
        SCOPED_TRACE(zone);
        const ScopedVariable set("TZ", zone);
        ::tzset();
        for (const std::time_t moment : {std::time_t{0}, std::time_t{1'700'000'000}, std::time(nullptr)}) {
            const long offset = SystemTrash::trashInfoZone(moment);
            EXPECT_EQ(SystemTrash::trashInfoText("/a", moment, offset),
                      SystemTrash::trashInfoText("/a", moment));
            EXPECT_EQ(SystemTrash::trashInfoTime(SystemTrash::trashInfoText("/a", moment), "/a", offset),
                      moment);
        }
    }
    ::tzset();
}

} // namespace
} // namespace kelvarin
