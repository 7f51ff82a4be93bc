#include "tests/Cleanup/CleanupFixture.h"

#include "Cleanup/AvailabilityChecker.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/PendingResolver.h"
#include "Cleanup/ProjectActivityReader.h"
#include "Cleanup/RestoreRunner.h"
#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "tests/Cleanup/CountedDiskLooks.h"
#include "tests/Persistence/HistoryTestSupport.h"
#include "tests/Support/ChosenLinkFaults.h"
#include "tests/Support/MountNamespace.h"
#include "tests/Support/PassThroughFuse.h"
#include "tests/Support/RefusedRenameFlags.h"
#include "tests/Support/Sanitizer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>

namespace kelvarin {

namespace fs = std::filesystem;
using test::CleanupFixture;
using Code = CleanupReason::Code;

class RestoreRunnerTest : public CleanupFixture {
public:
    // Cleans the items through the real runner and answers their results.
    std::vector<ItemResult> clean(const std::vector<ReviewItem>& items) {
        SystemTrashMover mover(environment());
        const auto result =
            runner(mover).run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
        return result.as<CleanupRunResult::Finished>()->report.results;
    }
    RestoreResult putBack(const ItemResult& r, std::optional<std::string> destination = std::nullopt) {
        RestoreRunner restore{*store, mover, FileIdentityReader{}, locator()};
        return restore.putBack(*r.historyItemID, destination, tick());
    }
    // A folder holding a file, made at `folder`/project and cleaned.
    ItemResult cleanedFolder(const std::string& folder) {
        tree.text(folder + "/project/src/main.c", "int main;");
        return clean({itemAt(tree.path(folder + "/project"))}).at(0);
    }
    SystemTrashMover mover{environment()};
};

TEST_F(RestoreRunnerTest, PutsBackOntoAFreeNameWithItsCompanion) {
    const auto photo = tree.text("photos/a.heic", "photo");
    const auto sidecar = tree.text("photos/a.xmp", "sidecar");
    auto item = itemAt(photo);
    item.companion = KeptCopy{sidecar.string(), itemAt(sidecar).fileIdentity};
    const auto results = clean({item});
    ASSERT_EQ(results[0].status, ItemStatus::trashed);
    ASSERT_FALSE(isPresent(sidecar));

    const auto back = putBack(results[0]);
    EXPECT_EQ(back, RestoreResult::restored(photo.string()));
    EXPECT_TRUE(isPresent(photo));
    EXPECT_TRUE(isPresent(sidecar));
    EXPECT_TRUE(fs::is_empty(trashInfo()));
    EXPECT_EQ(store->item(*results[0].historyItemID)->status, ItemStatus::restored);
    EXPECT_EQ(store->companions(*results[0].historyItemID)->at(0).status, ItemStatus::restored);
    EXPECT_EQ(putBack(results[0]), RestoreResult::notRestorable(ItemStatus::restored));
}

// A home on a file system that refuses exclusive renames (NFS, 9p and many FUSE file systems
// answer EINVAL): files and folders are cleaned and put back as the same files and folders, and
// no empty folder a move made for a folder is left anywhere.
TEST_F(RestoreRunnerTest, WithoutExclusiveRenamesFilesAndFoldersCleanAndComeBack) {
    const test::RefusedRenameFlags refusal;
    const auto file = tree.text("docs/report.txt", "report");
    tree.text("docs/project/src/main.c", "int main;");
    const auto inodeOf = [](const fs::path& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t inode = inodeOf(file);
    const ino_t folderInode = inodeOf(tree.path("docs/project"));
    const auto results = clean({itemAt(file), itemAt(tree.path("docs/project"))});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_GT(refusal.refused(), 0);
    ASSERT_EQ(results[0].status, ItemStatus::trashed);
    EXPECT_FALSE(isPresent(file));
    ASSERT_EQ(results[1].status, ItemStatus::trashed)
        << (results[1].reason ? results[1].reason->description() : "");
    EXPECT_FALSE(isPresent(tree.path("docs/project")));
    EXPECT_EQ(inodeOf(trashFiles() / "project"), folderInode);

    EXPECT_EQ(putBack(results[0]), RestoreResult::restored(file.string()));
    EXPECT_EQ(inodeOf(file), inode);
    EXPECT_EQ(putBack(results[1]), RestoreResult::restored(tree.path("docs/project").string()));
    EXPECT_EQ(inodeOf(tree.path("docs/project")), folderInode);
    std::string text;
    std::getline(std::ifstream(tree.path("docs/project/src/main.c")), text);
    EXPECT_EQ(text, "int main;");
    EXPECT_TRUE(fs::is_empty(trashFiles()));
    EXPECT_TRUE(fs::is_empty(trashInfo()));
}

// The move out and the move back are the program's, not the user's: a project untouched for 200
// days whose dependencies were cleaned and put back is still untouched for 200 days.
TEST_F(RestoreRunnerTest, CleaningAndPuttingBackLeavesAnInactiveProjectInactive) {
    const auto project = tree.folder("old-cli");
    tree.text("old-cli/package.json", "{}");
    tree.text("old-cli/node_modules/left-pad/index.js", "module.exports = 1;");
    const auto now = std::chrono::system_clock::now();
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>((now - std::chrono::days(200)).time_since_epoch())
            .count();
    const timespec old[2] = {{seconds, 0}, {seconds, 0}};
    for (const char* path : {"old-cli/node_modules/left-pad/index.js", "old-cli/node_modules/left-pad",
                             "old-cli/node_modules", "old-cli/package.json", "old-cli"})
        ASSERT_EQ(::utimensat(AT_FDCWD, tree.path(path).c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << path;
    const double cutoff = ItemDate::fromTimePoint(now) - 30 * 86'400.0;
    const auto inactive = [&] {
        const auto newest = ProjectActivityReader{}.newestChange(project.string(), {"node_modules"}, cutoff);
        return newest && *newest < cutoff;
    };
    ASSERT_TRUE(inactive());

    const auto results = clean({itemAt(tree.path("old-cli/node_modules"))});
    ASSERT_EQ(results[0].status, ItemStatus::trashed);
    EXPECT_TRUE(inactive());
    ASSERT_EQ(putBack(results[0]), RestoreResult::restored(tree.path("old-cli/node_modules").string()));
    EXPECT_TRUE(inactive());
}

TEST_F(RestoreRunnerTest, NeverReplacesAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(CleanupFixture&, const fs::path& original)> occupy;
        RestoreConflict::Kind conflict;
    };
    const Case cases[] = {
        {"a new file took the name", [](CleanupFixture&, const fs::path& p) { std::ofstream(p) << "new"; },
         RestoreConflict::Kind::destinationExists},
        {"a dangling link took the name",
         // Dangling into the test's own folder: were the put back to follow it, it would stay there.
         [](CleanupFixture& f, const fs::path& p) { fs::create_symlink(f.tree.path("nowhere"), p); },
         RestoreConflict::Kind::destinationExists},
        {"its folder was removed",
         [](CleanupFixture&, const fs::path& p) { fs::remove_all(p.parent_path()); },
         RestoreConflict::Kind::folderMissing},
        {"its folder became a file",
         [](CleanupFixture&, const fs::path& p) {
             fs::remove_all(p.parent_path());
             std::ofstream(p.parent_path()) << "file";
         },
         RestoreConflict::Kind::folderMissing},
        {"its folder became a link to another folder",
         [](CleanupFixture& f, const fs::path& p) {
             fs::remove_all(p.parent_path());
             fs::create_directory_symlink(f.tree.folder("elsewhere-" + p.parent_path().filename().string()),
                                          p.parent_path());
         },
         RestoreConflict::Kind::folderMissing},
        {"a folder further up became a link",
         [](CleanupFixture& f, const fs::path& p) {
             const auto above = p.parent_path().parent_path();
             fs::rename(above, f.tree.path("moved-" + above.filename().string()));
             fs::create_directory_symlink(f.tree.path("moved-" + above.filename().string()), above);
         },
         RestoreConflict::Kind::folderMissing},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto original =
            tree.text("up" + std::to_string(round) + "/r" + std::to_string(round) + "/doc.txt", "mine");
        ++round;
        const auto results = clean({itemAt(original)});
        c.occupy(*this, original);
        const auto back = putBack(results[0]);
        EXPECT_EQ(back, RestoreResult::conflicted({c.conflict, original.string()}));
        EXPECT_TRUE(isPresent(*results[0].trashPath));
        EXPECT_EQ(store->item(*results[0].historyItemID)->status, ItemStatus::trashed);
    }
    // The user then chooses another place: it goes there.
    const auto results = clean({itemAt(tree.text("elsewhere/doc.txt", "doc"))});
    std::ofstream(tree.path("elsewhere/doc.txt")) << "taken";
    const auto chosen = tree.folder("chosen") / "doc.txt";
    EXPECT_EQ(putBack(results[0], chosen.string()), RestoreResult::restored(chosen.string()));
    EXPECT_TRUE(isPresent(chosen));
}

TEST_F(RestoreRunnerTest, ATrashPathOutsideTheTrashMovesNothing) {
    // The history is a file other programs of the user can write: its Trash path is checked like
    // any outside input before anything moves.
    struct Case {
        const char* name;
        std::function<fs::path(CleanupFixture&, const fs::path& copy)> forge;
    };
    const Case cases[] = {
        {"a file elsewhere with the moved file's identity",
         [](CleanupFixture& f, const fs::path& copy) {
             const auto elsewhere = f.tree.folder("elsewhere") / "doc.txt";
             fs::rename(copy, elsewhere);
             return elsewhere;
         }},
        {"the Trash folder reached through a link",
         [](CleanupFixture& f, const fs::path& copy) {
             return f.tree.symlink(f.trashFiles().string(), "alias") / copy.filename();
         }},
        {"a folder inside the Trash folder",
         [](CleanupFixture& f, const fs::path& copy) {
             const auto inside = f.trashFiles() / "inside";
             fs::rename(copy, inside / copy.filename());
             return inside / copy.filename();
         }},
        {"a path with \"..\" parts",
         [](CleanupFixture& f, const fs::path& copy) {
             return f.trashFiles() / "inside" / ".." / copy.filename();
         }},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tree.path("elsewhere"));
        const auto original = tree.text("p" + std::to_string(round++) + "/doc.txt", "mine");
        const auto results = clean({itemAt(original)});
        ASSERT_EQ(results[0].status, ItemStatus::trashed);
        fs::remove_all(trashFiles() / "inside");
        fs::create_directory(trashFiles() / "inside");
        const auto forged = c.forge(*this, *results[0].trashPath);
        {
            test::RawDatabase raw(tree.path("history/history.sqlite"));
            SQLite::Statement update(raw.database(), "UPDATE items SET trash_path = ? WHERE id = ?");
            update.bind(1, forged.string());
            update.bind(2, results[0].historyItemID->text());
            ASSERT_EQ(update.exec(), 1);
        }
        EXPECT_EQ(putBack(results[0]), RestoreResult::failed(RestoreRunner::notInTrash));
        EXPECT_FALSE(isPresent(original));
        EXPECT_TRUE(isPresent(forged));
        EXPECT_EQ(store->item(*results[0].historyItemID)->status, ItemStatus::trashed);
    }
}

TEST_F(RestoreRunnerTest, AReplacedTrashCopyIsUnavailable) {
    const auto original = tree.text("docs/a.txt", "a");
    const auto results = clean({itemAt(original)});
    fs::remove(*results[0].trashPath);
    std::ofstream(*results[0].trashPath) << "another file";
    EXPECT_EQ(putBack(results[0]), RestoreResult::unavailable({Code::trashCopyChanged, std::nullopt}));
    EXPECT_EQ(store->item(*results[0].historyItemID)->reason, "trashCopyChanged");
    EXPECT_FALSE(isPresent(original));
}

TEST_F(RestoreRunnerTest, AVolumeNotConnectedIsNotTouched) {
    const auto results = clean({itemAt(tree.text("docs/a.txt", "a"))});
    RestoreRunner restore{*store, mover, FileIdentityReader{}, locator()};
    restore.locator.mountedOverride = [](const std::string&) { return false; };
    EXPECT_EQ(restore.putBack(*results[0].historyItemID, std::nullopt, tick()),
              RestoreResult::volumeNotConnected());
    EXPECT_TRUE(isPresent(*results[0].trashPath));
}

TEST_F(RestoreRunnerTest, TheAvailabilityCheckFollowsItemsThatLeftTheTrashWithoutUs) {
    const auto a = tree.text("docs/a.txt", "a");
    const auto b = tree.text("docs/b.txt", "b");
    const auto c = tree.text("docs/c.txt", "c");
    const auto results = clean({itemAt(a), itemAt(b), itemAt(c)});
    fs::rename(*results[0].trashPath, a); // the file manager's "Restore"
    fs::remove(*results[1].trashPath);    // the Trash emptied
    AvailabilityChecker checker{*store, FileIdentityReader{}, locator()};
    const auto changes = checker.check(tick());
    ASSERT_TRUE(changes);
    ASSERT_EQ(changes->restoredOutside.size(), 1u);
    EXPECT_EQ(changes->restoredOutside[0].restoredPath, a.string());
    ASSERT_EQ(changes->unavailable.size(), 1u);
    EXPECT_EQ(changes->unavailable[0].reason, "trashCopyMissing");
    EXPECT_EQ(store->item(*results[2].historyItemID)->status, ItemStatus::trashed);
    const auto again = checker.check(tick());
    EXPECT_TRUE(again->restoredOutside.empty() && again->unavailable.empty());
}

TEST_F(RestoreRunnerTest, APutBackIntoAChosenFolderIsFoundThereWhenItsRecordFails) {
    const auto original = tree.text("docs/a.txt", "a");
    const auto results = clean({itemAt(original)});
    ASSERT_EQ(results[0].status, ItemStatus::trashed);
    const auto chosen = tree.folder("chosen") / "a.txt";
    // The history refuses to mark anything restored, as a full disk or a held lock would.
    test::RawDatabase(tree.path("history/history.sqlite"))
        .exec("CREATE TRIGGER refuse BEFORE UPDATE OF status ON items WHEN NEW.status = 'restored' "
              "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_EQ(putBack(results[0], chosen.string()).kind, RestoreResult::Kind::failed);
    EXPECT_TRUE(isPresent(chosen));
    test::RawDatabase(tree.path("history/history.sqlite")).exec("DROP TRIGGER refuse");

    const auto changes = AvailabilityChecker{*store, FileIdentityReader{}, locator()}.check(tick());
    ASSERT_TRUE(changes);
    ASSERT_EQ(changes->restoredOutside.size(), 1u);
    EXPECT_TRUE(changes->unavailable.empty());
    const auto stored = store->item(*results[0].historyItemID);
    EXPECT_EQ(stored->status, ItemStatus::restored);
    EXPECT_EQ(stored->restoredPath, chosen.string());
}

// Another program (a file manager's Restore, a command-line Trash tool) moved the copy back to the
// place it was moved from and removed its info. The put back then finds the very file recorded at
// one of the item's own places and records it back there, saying so, instead of recording the Trash
// emptied; nothing moves. A copy of the user's at the place, alike in volume, size and date, is not
// taken for it. Companions follow the same rule; one the other program left in the Trash stays.
TEST_F(RestoreRunnerTest, AnItemAnotherProgramPutBackIsRecordedBackWhereItLies) {
    // What happened to a copy in the Trash before the put back.
    enum class Outside {
        none,                   // it is still there
        putBack,                // moved back to its place, its info removed
        putBackLeavingItsInfo,  // moved back to its place, its info left in the Trash
        emptiedAndCopiedThere,  // removed with its info; a copy of the user's at its place
        putBackIntoChosenPlace, // our put back into a chosen place whose history write failed
        // saved over where it lies (an editor's save), its freed file number taken by a copy of
        // the user's at its place
        savedOverAndItsNumberAtItsPlace,
    };
    enum class Answer { foundBack, moved, unavailable };
    struct Case {
        const char* name;
        Outside item = Outside::putBack;
        std::optional<Outside> companion; // none: no companion
        Answer answer = Answer::foundBack;
        ItemStatus itemStatus = ItemStatus::restored;
        std::optional<ItemStatus> companionStatus;
        Code reason = Code::trashCopyMissing; // unavailable
    };
    const Case cases[] = {
        {.name = "put back where it was"},
        {.name = "put back where it was, its info left in the Trash", .item = Outside::putBackLeavingItsInfo},
        {.name = "put back into a chosen place whose record failed", .item = Outside::putBackIntoChosenPlace},
        {.name = "emptied, and a copy alike put where it was",
         .item = Outside::emptiedAndCopiedThere,
         .answer = Answer::unavailable,
         .itemStatus = ItemStatus::unavailable},
        {.name = "saved over in the Trash, its freed file number at its place",
         .item = Outside::savedOverAndItsNumberAtItsPlace,
         .answer = Answer::unavailable,
         .itemStatus = ItemStatus::unavailable,
         .reason = Code::trashCopyChanged},
        {.name = "put back with its companion",
         .companion = Outside::putBack,
         .companionStatus = ItemStatus::restored},
        {.name = "put back without its companion",
         .companion = Outside::none,
         .companionStatus = ItemStatus::trashed},
        {.name = "still in the Trash, its companion put back",
         .item = Outside::none,
         .companion = Outside::putBack,
         .answer = Answer::moved,
         .companionStatus = ItemStatus::restored},
        {.name = "still in the Trash, its companion emptied and a copy alike put where it was",
         .item = Outside::none,
         .companion = Outside::emptiedAndCopiedThere,
         .answer = Answer::moved,
         .companionStatus = ItemStatus::unavailable},
    };
    const auto inodeOf = [](const fs::path& path) {
        struct stat facts {};
        return ::lstat(path.c_str(), &facts) == 0 ? facts.st_ino : 0;
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "round" + std::to_string(++round);
        const fs::path photo = tree.text(folder + "/" + folder + ".heic", "photo of " + folder);
        const fs::path sidecar = tree.text(folder + "/" + folder + ".xmp", "sidecar of " + folder);
        auto selected = itemAt(photo);
        if (c.companion)
            selected.companion = KeptCopy{sidecar.string(), itemAt(sidecar).fileIdentity};
        const auto results = clean({selected});
        ASSERT_EQ(results[0].status, ItemStatus::trashed);
        const Uuid id = *results[0].historyItemID;
        std::optional<HistoryItem> companion;
        if (c.companion) {
            companion = store->companions(id)->at(0);
            ASSERT_EQ(companion->status, ItemStatus::trashed);
        }

        std::string itemPlace = photo.string();
        const auto happen = [&](Outside outside, const HistoryItem& row) {
            const fs::path copy = *row.trashPath;
            const fs::path info = trashInfo() / (copy.filename().string() + ".trashinfo");
            const fs::path place = row.originalPath;
            switch (outside) {
            case Outside::none:
                break;
            case Outside::putBack:
                fs::rename(copy, place);
                fs::remove(info);
                break;
            case Outside::putBackLeavingItsInfo:
                fs::rename(copy, place);
                break;
            case Outside::emptiedAndCopiedThere: {
                // Same bytes and times, so the same volume, size and date: another file number.
                fs::copy_file(copy, place);
                struct stat facts {};
                ASSERT_EQ(::lstat(copy.c_str(), &facts), 0);
                const timespec times[2] = {facts.st_atim, facts.st_mtim};
                ASSERT_EQ(::utimensat(AT_FDCWD, place.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
                fs::remove(copy);
                fs::remove(info);
                break;
            }
            case Outside::savedOverAndItsNumberAtItsPlace: {
                // The file at the place has the copy's volume, number, size and date, as the next
                // file made takes a freed number: a second name of the copy stands for it here.
                fs::create_hard_link(copy, place);
                const fs::path saving = copy.string() + ".saving";
                std::ofstream(saving) << "edited";
                fs::rename(saving, copy);
                break;
            }
            case Outside::putBackIntoChosenPlace: {
                const fs::path chosen = tree.folder(folder + "-chosen") / photo.filename();
                test::RawDatabase(tree.path("history/history.sqlite"))
                    .exec("CREATE TRIGGER refuse BEFORE UPDATE OF status ON items WHEN NEW.status = "
                          "'restored' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
                EXPECT_EQ(putBack(results[0], chosen.string()).kind, RestoreResult::Kind::failed);
                test::RawDatabase(tree.path("history/history.sqlite")).exec("DROP TRIGGER refuse");
                ASSERT_TRUE(isPresent(chosen));
                itemPlace = chosen.string();
                break;
            }
            }
        };
        const HistoryItem row = *store->item(id);
        happen(c.item, row);
        if (c.companion)
            happen(*c.companion, *companion);
        const ino_t itemInode = inodeOf(itemPlace);
        const std::string itemBytes = test::fileBytes(itemPlace);

        const RestoreResult back = putBack(results[0]);
        switch (c.answer) {
        case Answer::foundBack:
            EXPECT_EQ(back, RestoreResult::foundBack(itemPlace));
            EXPECT_TRUE(back.alreadyBack);
            // Nothing moved: the same file, as it was.
            EXPECT_EQ(inodeOf(itemPlace), itemInode);
            EXPECT_EQ(test::fileBytes(itemPlace), itemBytes);
            break;
        case Answer::moved:
            EXPECT_EQ(back, RestoreResult::restored(photo.string()));
            EXPECT_FALSE(back.alreadyBack);
            EXPECT_EQ(test::fileBytes(photo), "photo of " + folder);
            break;
        case Answer::unavailable:
            EXPECT_EQ(back, RestoreResult::unavailable({c.reason, std::nullopt}));
            break;
        }
        const auto stored = store->item(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->status, c.itemStatus);
        if (c.itemStatus == ItemStatus::restored) {
            EXPECT_EQ(stored->restoredPath, itemPlace);
        } else {
            EXPECT_EQ(stored->reason, name(c.reason));
        }
        // What lies at the place stays as it was.
        EXPECT_EQ(test::fileBytes(itemPlace), "photo of " + folder);
        // No info of the item is left in the Trash, but with its copy changed there.
        const bool changedThere = c.item == Outside::savedOverAndItsNumberAtItsPlace;
        EXPECT_EQ(isPresent(trashInfo() / (fs::path(*row.trashPath).filename().string() + ".trashinfo")),
                  changedThere);
        if (changedThere) {
            EXPECT_EQ(test::fileBytes(*row.trashPath), "edited");
        }
        if (c.companion) {
            const auto side = store->item(companion->id);
            ASSERT_TRUE(side);
            EXPECT_EQ(side->status, *c.companionStatus);
            if (side->status == ItemStatus::restored) {
                EXPECT_EQ(side->restoredPath, sidecar.string());
            }
            EXPECT_EQ(isPresent(*companion->trashPath), side->status == ItemStatus::trashed);
            if (side->status != ItemStatus::trashed) {
                EXPECT_EQ(test::fileBytes(sidecar), "sidecar of " + folder);
            }
        }
    }
}

TEST_F(RestoreRunnerTest, ABatchChecksEachItemAfterTheMovesBeforeItThatConcernIt) {
    tree.text("tree/inner/file", "inner");
    const auto file = tree.text("loose.txt", "loose");
    // The folder and a file from inside it, moved separately: the file goes back into the folder
    // only once the folder is back.
    const auto folderResult = clean({itemAt(tree.path("tree"))});
    tree.text("tree/inner/file", "inner again");
    const auto innerResult = clean({itemAt(tree.path("tree/inner/file"))});
    fs::remove_all(tree.path("tree"));
    const auto looseResult = clean({itemAt(file)});
    ASSERT_EQ(folderResult[0].status, ItemStatus::trashed);
    ASSERT_EQ(innerResult[0].status, ItemStatus::trashed);

    RestoreRunner restore{*store, mover, FileIdentityReader{}, locator()};
    const std::vector<RestoreRequest> requests{{*folderResult[0].historyItemID, std::nullopt},
                                               {*innerResult[0].historyItemID, std::nullopt},
                                               {*looseResult[0].historyItemID, std::nullopt},
                                               {*looseResult[0].historyItemID, std::nullopt}};
    const auto results = restore.putBack(requests, tick());
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0], RestoreResult::restored(tree.path("tree").string()));
    // Its place is taken by the folder's own copy of that file.
    EXPECT_EQ(results[1], RestoreResult::conflicted({RestoreConflict::Kind::destinationExists,
                                                     tree.path("tree/inner/file").string()}));
    EXPECT_EQ(results[2], RestoreResult::restored(file.string()));
    EXPECT_EQ(results[3], RestoreResult::notRestorable(ItemStatus::restored));
}

// A copy renamed inside the Trash is the item still: it goes back from where it lies, with its
// companion renamed as well, and no info of it stays behind. One renamed there and then written
// to, or given a second name, still lies in the Trash: it is changed, not emptied, and stays.
TEST_F(RestoreRunnerTest, ACopyRenamedInTheTrashGoesBackFromWhereItLies) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& copy, const fs::path& renamed)> disturb;
        std::optional<Code> unavailable; // none: put back
    };
    const std::vector<Case> cases{
        {"renamed", [](const fs::path& copy, const fs::path& renamed) { fs::rename(copy, renamed); }},
        {"renamed, and another item took its name",
         [](const fs::path& copy, const fs::path& renamed) {
             fs::rename(copy, renamed);
             std::ofstream(copy) << "someone else's";
         }},
        {"renamed, then written to",
         [](const fs::path& copy, const fs::path& renamed) {
             fs::rename(copy, renamed);
             std::ofstream(renamed, std::ios::app) << " and more";
         },
         Code::trashCopyChanged},
        {"renamed, and another name shares its file",
         [](const fs::path& copy, const fs::path& renamed) {
             fs::rename(copy, renamed);
             fs::create_hard_link(renamed, renamed.string() + ".link");
         },
         Code::trashCopyChanged},
        {"renamed, written to, and another item took its name",
         [](const fs::path& copy, const fs::path& renamed) {
             fs::rename(copy, renamed);
             std::ofstream(renamed, std::ios::app) << " and more";
             std::ofstream(copy) << "someone else's";
         },
         Code::trashCopyChanged},
        {"moved out of the Trash",
         [this](const fs::path& copy, const fs::path& renamed) {
             fs::rename(copy, tree.folder("elsewhere") / renamed.filename());
         },
         Code::trashCopyMissing},
        {"emptied", [](const fs::path& copy, const fs::path&) { fs::remove(copy); }, Code::trashCopyMissing},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string name = "item" + std::to_string(i);
        const auto photo = tree.text("photos/" + name + ".heic", "photo " + name);
        const auto sidecar = tree.text("photos/" + name + ".xmp", "sidecar " + name);
        auto item = itemAt(photo);
        item.companion = KeptCopy{sidecar.string(), itemAt(sidecar).fileIdentity};
        const auto results = clean({item});
        ASSERT_EQ(results.at(0).status, ItemStatus::trashed);
        const fs::path copy = *results[0].trashPath;
        const auto companion = store->companions(*results[0].historyItemID);
        ASSERT_TRUE(companion && companion->size() == 1u && companion->at(0).trashPath);
        const fs::path companionCopy = *companion->at(0).trashPath;
        c.disturb(copy, trashFiles() / ("renamed-" + name + ".heic"));
        fs::rename(companionCopy, trashFiles() / ("renamed-" + name + ".xmp"));

        const RestoreResult back = putBack(results[0]);
        const auto stored = store->item(*results[0].historyItemID);
        ASSERT_TRUE(stored);
        if (c.unavailable) {
            EXPECT_EQ(back, RestoreResult::unavailable(CleanupReason{*c.unavailable, std::nullopt}));
            EXPECT_EQ(stored->status, ItemStatus::unavailable);
            EXPECT_FALSE(isPresent(photo));
            continue;
        }
        EXPECT_EQ(back, RestoreResult::restored(photo.string()));
        EXPECT_EQ(stored->status, ItemStatus::restored);
        EXPECT_EQ(store->companions(*results[0].historyItemID)->at(0).status, ItemStatus::restored);
        std::string text;
        std::getline(std::ifstream(photo), text);
        EXPECT_EQ(text, "photo " + name);
        EXPECT_TRUE(isPresent(sidecar));
        for (const fs::path& recorded : {copy, companionCopy}) {
            const bool taken = isPresent(recorded);
            // The info under the recorded name goes with the copy, unless another item now has it.
            EXPECT_EQ(isPresent(trashInfo() / (recorded.filename().string() + ".trashinfo")), taken)
                << recorded;
        }
    }
}

// A put back on a disk without exclusive renames, stopped between its link and its unlink, left the
// item under its name in the Trash and where it was going: putting it back again finishes it (the
// Trash name and its info go, the row is restored) instead of answering that its place is taken by
// itself; its companion's too.
TEST_F(RestoreRunnerTest, APutBackLeftUnderTwoNamesFinishesInsteadOfConflicting) {
    struct Case {
        const char* name;
        bool chosenPlace;
        bool companionLeftToo; // the item's own put back had ended; its companion's had not
        bool withoutExclusiveRenames;
    };
    const Case cases[] = {
        {"where it was", false, false, false},
        {"where it was, without exclusive renames", false, false, true},
        {"to a chosen place", true, false, false},
        {"with its companion", false, true, false},
        {"with its companion, without exclusive renames", false, true, true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "photos" + std::to_string(round++);
        const auto photo = tree.text(folder + "/a.heic", "photo");
        const auto sidecar = tree.text(folder + "/a.xmp", "sidecar");
        auto item = itemAt(photo);
        item.companion = KeptCopy{sidecar.string(), itemAt(sidecar).fileIdentity};
        const auto results = clean({item});
        ASSERT_EQ(results.at(0).status, ItemStatus::trashed);
        const fs::path copy = *results[0].trashPath;
        const auto companion = store->companions(*results[0].historyItemID)->at(0);
        const fs::path companionCopy = *companion.trashPath;
        const fs::path place = c.chosenPlace ? tree.folder(folder + "/chosen") / "a.heic" : photo;
        const fs::path companionPlace = place.parent_path() / "a.xmp";
        fs::create_hard_link(copy, place);
        if (c.companionLeftToo)
            fs::create_hard_link(companionCopy, companionPlace);
        std::optional<test::RefusedRenameFlags> refusal;
        if (c.withoutExclusiveRenames)
            refusal.emplace();

        const auto back = putBack(results[0], c.chosenPlace ? std::optional(place.string()) : std::nullopt);
        EXPECT_EQ(back, RestoreResult::restored(place.string()));
        const auto row = store->item(*results[0].historyItemID);
        EXPECT_EQ(row->status, ItemStatus::restored);
        EXPECT_EQ(row->restoredPath, place.string());
        EXPECT_EQ(store->companions(*results[0].historyItemID)->at(0).status, ItemStatus::restored);
        for (const fs::path& kept : {place, companionPlace}) {
            struct stat st {};
            ASSERT_EQ(::lstat(kept.c_str(), &st), 0) << kept;
            EXPECT_EQ(st.st_nlink, 1u) << kept;
        }
        EXPECT_FALSE(isPresent(copy));
        EXPECT_FALSE(isPresent(companionCopy));
        EXPECT_TRUE(fs::is_empty(trashInfo()));
        EXPECT_TRUE(fs::is_empty(trashFiles()));
    }
}

// Where a folder moves over an empty folder made at its place, its put back records that place and
// the time before anything is made there, and what the disk shows of that folder right after it is
// made, before anything moves over it; a put back that did not happen forgets the place, so a
// folder someone made there at that very moment is never taken for the put back's by the settling
// that follows, where it was put back to or to a chosen place. Where what was made cannot be
// recorded, the folder it made goes again and nothing moves.
TEST_F(RestoreRunnerTest, AFoldersPutBackRecordsItsPlaceBeforeMakingAnythingAndForgetsItIfItFails) {
    using Kind = test::LinkStep::Kind;
    struct Case {
        const char* name;
        bool chosenPlace;
        std::function<test::LinkFault(const fs::path& place, const Uuid& id)> atMkdir;
        RestoreResult::Kind result;
        bool someonesFolder;
        const char* failure = nullptr; // what a failed put back says
    };
    const auto someoneMakesIt = [](const fs::path& place, const Uuid&) {
        fs::create_directory(place);
        return test::LinkFault{};
    };
    const Case cases[] = {
        {"left alone", false, [](const fs::path&, const Uuid&) { return test::LinkFault{}; },
         RestoreResult::Kind::restored, false},
        {"someone's folder made at its place right before", false, someoneMakesIt,
         RestoreResult::Kind::conflict, true},
        {"someone's folder made at a chosen place right before", true, someoneMakesIt,
         RestoreResult::Kind::conflict, true},
        {"no folder can be made there", false,
         [](const fs::path&, const Uuid&) {
             return test::LinkFault{.action = test::LinkFault::Action::fail, .error = EACCES};
         },
         RestoreResult::Kind::failed, false, "Permission denied"},
        // Another program of the user's changes the row in the history right after the folder is made.
        {"what was made there cannot be recorded", false,
         [this](const fs::path&, const Uuid& id) {
             return test::LinkFault{.then = [this, id] {
                 test::RawDatabase(tree.path("history/history.sqlite"))
                     .exec("UPDATE items SET restored_path = '/elsewhere' WHERE id = '" + id.text() + "'");
             }};
         },
         RestoreResult::Kind::failed, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "work" + std::to_string(round++);
        const ItemResult cleaned = cleanedFolder(folder);
        ASSERT_EQ(cleaned.status, ItemStatus::trashed);
        const Uuid id = *cleaned.historyItemID;
        const fs::path place =
            c.chosenPlace ? tree.folder(folder + "/chosen") / "project" : tree.path(folder + "/project");

        const test::RefusedRenameFlags refusal;
        std::optional<HistoryItem> atTheMaking;
        // The row, and what the disk shows of the folder made, right before the folder moves over it.
        std::optional<HistoryItem> atTheRename;
        std::optional<PlaceholderFacts> made;
        const double before = ItemDate::fromTimePoint(std::chrono::system_clock::now());
        RestoreResult back;
        {
            const test::ChosenLinkFaults faults([&](const test::LinkStep& step) {
                if (step.kind == Kind::rename && step.to == place.filename()) {
                    atTheRename = *store->item(id);
                    made = diskFactsOf(place);
                }
                if (step.kind != Kind::mkdir || step.from != place.filename())
                    return test::LinkFault{};
                atTheMaking = *store->item(id);
                return c.atMkdir(place, id);
            });
            back = putBack(cleaned, c.chosenPlace ? std::optional(place.string()) : std::nullopt);
        }
        const double after = ItemDate::fromTimePoint(std::chrono::system_clock::now());
        EXPECT_EQ(back.kind, c.result) << back.text;
        if (c.failure) {
            EXPECT_EQ(back.text, c.failure);
        }
        ASSERT_TRUE(atTheMaking) << "no empty folder was made";
        EXPECT_EQ(atTheMaking->restoredPath, place.string());
        EXPECT_EQ(atTheMaking->placeholder, "") << "something was taken for made before it was";
        EXPECT_GE(atTheMaking->updatedAt, before);
        EXPECT_LE(atTheMaking->updatedAt, after);
        EXPECT_EQ(atTheRename.has_value(), c.result == RestoreResult::Kind::restored);
        if (atTheRename) {
            EXPECT_EQ(atTheRename->placeholder, made->text()) << "moved before what was made was recorded";
        }

        const auto row = store->item(id);
        if (c.result == RestoreResult::Kind::restored) {
            EXPECT_EQ(row->status, ItemStatus::restored);
            continue;
        }
        EXPECT_EQ(row->status, ItemStatus::trashed);
        EXPECT_EQ(row->restoredPath, std::nullopt) << "the place of a put back that did not happen is kept";
        ASSERT_TRUE((PendingResolver{*store, FileIdentityReader{}, locator()}.resolve(tick())));
        EXPECT_EQ(isPresent(place), c.someonesFolder);
        EXPECT_TRUE(isPresent(*row->trashPath));
    }
}

// An empty folder stands where a folder goes back, where the history shows a put back of it begun
// there but not that it made that folder (begun right before it, or an hour before): settling leaves
// it, and the put back answers with the conflict, whose choice of another place stays open, and
// says why it stays. A folder with something in it, or an empty one where no put back began, is a
// plain conflict. Once the user takes it away, the folder goes back.
TEST_F(RestoreRunnerTest, AnEmptyFolderAStoppedPutBackMayHaveLeftIsNamedAndKept) {
    struct Case {
        const char* name;
        std::optional<std::chrono::system_clock::duration> recordAgo; // none: no put back began
        bool filled;
        const char* why;
    };
    const Case cases[] = {
        {"a put back began there right before it was made", std::chrono::system_clock::duration::zero(),
         false, RestoreRunner::placeholderKept},
        {"a put back began there an hour before it was made", std::chrono::hours(1), false,
         RestoreRunner::placeholderKept},
        {"a put back began there, and something is in it", std::chrono::hours(1), true, ""},
        {"no put back began there", std::nullopt, false, ""},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "work" + std::to_string(round++);
        const ItemResult cleaned = cleanedFolder(folder);
        ASSERT_EQ(cleaned.status, ItemStatus::trashed);
        const Uuid id = *cleaned.historyItemID;
        const fs::path place = tree.path(folder + "/project");
        if (c.recordAgo) {
            const auto recorded = std::chrono::system_clock::now() - *c.recordAgo;
            ASSERT_TRUE(store->recordPutBackBegun(id, place.string(), ItemDate::fromTimePoint(recorded)));
        }
        tree.folder(folder + "/project", 0700);
        if (c.filled)
            tree.text(folder + "/project/mine.txt", "mine");
        ASSERT_TRUE((PendingResolver{*store, FileIdentityReader{}, locator()}.resolve(tick())));
        ASSERT_TRUE(isPresent(place)) << "settling removed it";

        EXPECT_EQ(putBack(cleaned), RestoreResult::conflicted(
                                        {RestoreConflict::Kind::destinationExists, place.string(), c.why}));
        EXPECT_TRUE(isPresent(place));
        EXPECT_EQ(store->item(id)->status, ItemStatus::trashed);

        fs::remove_all(place);
        EXPECT_EQ(putBack(cleaned), RestoreResult::restored(place.string()));
        std::string text;
        std::getline(std::ifstream(place / "src/main.c"), text);
        EXPECT_EQ(text, "int main;");
    }
}

namespace {

// Acts on the disk once, right before the real mover's first put back: after the put back's checks,
// before its move.
class ActingBeforePutBack final : public TrashMover {
public:
    ActingBeforePutBack(TrashEnvironment environment, std::function<void()> act)
        : real_(std::move(environment)), act_(std::move(act)) {}
    std::expected<std::optional<std::string>, FileManagerError>
    move(const std::string& path, const std::optional<FileIdentity>& expected,
         const std::optional<CheckedStamp>& stamp, const Reserve& reserve) override {
        return real_.move(path, expected, stamp, reserve);
    }
    std::expected<void, PutBackError> putBack(const std::string& from, const std::string& to,
                                              const std::optional<FileIdentity>& expected,
                                              const std::optional<CheckedStamp>& stamp) override {
        if (act_)
            std::exchange(act_, nullptr)();
        return real_.putBack(from, to, expected, stamp);
    }

private:
    SystemTrashMover real_;
    std::function<void()> act_;
};

class RestoreRunnerOnEachDisk : public test::OnEachDisk {};

INSTANTIATE_TEST_SUITE_P(Disks, RestoreRunnerOnEachDisk,
                         ::testing::Values(test::Disk::keepsNumbers, test::Disk::numbersEachName),
                         test::diskName);

// Gives `to`, and everything in it, the times of the same names in `from`.
void keepTimes(const fs::path& from, const fs::path& to) {
    const auto same = [](const fs::path& source, const fs::path& target) {
        struct stat facts {};
        ASSERT_EQ(::lstat(source.c_str(), &facts), 0) << source;
        const timespec times[2] = {facts.st_atim, facts.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << target;
    };
    for (const auto& entry : fs::recursive_directory_iterator(from))
        same(entry.path(), to / fs::relative(entry.path(), from));
    same(from, to);
}

} // namespace

// A folder put at the copy's name in the Trash after a put back's checks, or between its last check
// and its rename, the copy itself moved aside in the Trash, is not put back on a disk that keeps its
// files' numbers or one that numbers each name on its own, where size and date fit any folder no
// newer than the item: both end where they were, with the copy's info, the put back says the item in
// the Trash was replaced, and the row stays in the Trash. Left alone, a folder goes back on each.
TEST_P(RestoreRunnerOnEachDisk, AFolderPutAtTheCopysNameBeforeThePutBacksMoveIsNotPutBack) {
    enum class Swap { none, usersOlderEmptyFolder, copyWithItsTimesKept };
    enum class When { afterTheChecks, atTheRename };
    struct Case {
        const char* name;
        Swap swap;
        bool withoutExclusiveRenames = false;
    };
    const Case cases[] = {
        {.name = "left alone", .swap = Swap::none},
        {.name = "left alone, without exclusive renames",
         .swap = Swap::none,
         .withoutExclusiveRenames = true},
        {.name = "an older empty folder of the user's", .swap = Swap::usersOlderEmptyFolder},
        {.name = "an older empty folder of the user's, without exclusive renames",
         .swap = Swap::usersOlderEmptyFolder,
         .withoutExclusiveRenames = true},
        {.name = "a copy of it with its times kept", .swap = Swap::copyWithItsTimesKept},
        {.name = "a copy of it with its times kept, without exclusive renames",
         .swap = Swap::copyWithItsTimesKept,
         .withoutExclusiveRenames = true},
    };
    onDisk([&] {
        int round = 0;
        for (const When when : {When::afterTheChecks, When::atTheRename}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                SCOPED_TRACE(when == When::afterTheChecks ? "after the checks" : "at the rename");
                const std::string folder = "work" + std::to_string(round++);
                const fs::path place = tree.path(folder + "/project");
                tree.text(folder + "/project/src/main.c", "int main; // " + folder);
                SystemTrashMover cleaner(environment());
                const auto run = runner(cleaner).run(
                    {itemAt(place)}, [] { return std::vector<RunningApplication>{}; }, {}, {});
                const auto* finished = run.as<CleanupRunResult::Finished>();
                ASSERT_TRUE(finished && finished->report.results.size() == 1u);
                const ItemResult& cleaned = finished->report.results[0];
                ASSERT_EQ(cleaned.status, ItemStatus::trashed);
                const fs::path copy = *cleaned.trashPath;
                const fs::path aside = trashFiles() / ("aside-" + folder);
                const fs::path info =
                    trashFiles().parent_path() / "info" / (copy.filename().string() + ".trashinfo");
                const std::string infoText = test::fileBytes(info);
                ASSERT_FALSE(infoText.empty());

                std::function<void()> swap;
                if (c.swap != Swap::none) {
                    swap = [&] {
                        fs::rename(copy, aside);
                        if (c.swap == Swap::usersOlderEmptyFolder) {
                            fs::create_directory(copy);
                            const timespec old[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
                            EXPECT_EQ(::utimensat(AT_FDCWD, copy.c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
                        } else {
                            fs::copy(aside, copy, fs::copy_options::recursive);
                            keepTimes(aside, copy);
                        }
                    };
                }
                std::optional<test::RefusedRenameFlags> refusal;
                if (c.withoutExclusiveRenames)
                    refusal.emplace();
                // At the rename: right before the first rename of the copy's name reaches the disk,
                // after every look of the put back at it.
                bool swapped = false;
                const test::ChosenLinkFaults faults([&](const test::LinkStep& step) {
                    if (when == When::atTheRename && swap && !swapped &&
                        (step.kind == test::LinkStep::Kind::exclusiveRename ||
                         step.kind == test::LinkStep::Kind::rename) &&
                        step.from == copy.filename()) {
                        swapped = true;
                        swap();
                    }
                    return test::LinkFault{};
                });
                ActingBeforePutBack mover(environment(),
                                          when == When::afterTheChecks ? swap : std::function<void()>());
                const RestoreResult back =
                    RestoreRunner{*store, mover, FileIdentityReader{}, locator()}.putBack(
                        *cleaned.historyItemID, std::nullopt, tick());
                refusal.reset();
                const auto row = store->item(*cleaned.historyItemID);
                ASSERT_TRUE(row);
                if (c.swap == Swap::none) {
                    EXPECT_EQ(back, RestoreResult::restored(place.string())) << back.text;
                    EXPECT_EQ(row->status, ItemStatus::restored);
                    EXPECT_EQ(test::fileBytes(place / "src/main.c"), "int main; // " + folder);
                    EXPECT_FALSE(isPresent(info));
                    continue;
                }
                EXPECT_EQ(swapped, when == When::atTheRename);
                EXPECT_EQ(back, RestoreResult::failed(PutBackError::replaced)) << back.text;
                EXPECT_EQ(row->status, ItemStatus::trashed);
                EXPECT_FALSE(isPresent(place)) << "something was put back";
                EXPECT_EQ(test::fileBytes(aside / "src/main.c"), "int main; // " + folder)
                    << "the copy moved";
                EXPECT_TRUE(fs::is_directory(copy)) << "the folder put at its name moved";
                EXPECT_EQ(isPresent(copy / "src/main.c"), c.swap == Swap::copyWithItsTimesKept);
                EXPECT_EQ(test::fileBytes(info), infoText) << "the copy's info";
            }
        }
    });
}

// Another program put the item back where it was and removed its info, and a copy of the user's
// with its times kept lies in the Trash under a name of its own, with an info naming the place it
// came from or with none: the put back looks at the item's own place first, finds it there and says
// so, and leaves that copy and its info as they are. On the tests' own disk, and on a FUSE disk that
// shows each file's own number (as bindfs does), where nothing in the Trash tells that copy from the
// item's.
TEST_F(RestoreRunnerTest, AnItemAnotherProgramPutBackIsFoundThereBesideAFileAlikeInTheTrash) {
    int round = 0;
    const auto rows = [&] {
        for (const bool withInfo : {true, false}) {
            SCOPED_TRACE(withInfo ? "the file alike with an info of its own" : "the file alike with no info");
            const std::string folder = "back" + std::to_string(round++);
            const fs::path place = tree.text(folder + "/report.txt", "ours " + folder);
            const fs::path theirs = tree.text(folder + "/elsewhere/report.txt", "OURS " + folder);
            struct stat facts {};
            ASSERT_EQ(::lstat(place.c_str(), &facts), 0);
            const timespec times[2] = {facts.st_atim, facts.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, theirs.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
            const auto cleaned = clean({itemAt(place)});
            ASSERT_EQ(cleaned.size(), 1u);
            ASSERT_EQ(cleaned[0].status, ItemStatus::trashed);
            const fs::path copy = *cleaned[0].trashPath;

            fs::rename(copy, place);
            fs::remove(trashInfo() / (copy.filename().string() + ".trashinfo"));
            const fs::path alike = trashFiles() / (folder + " report.txt");
            const fs::path alikeInfo = trashInfo() / (alike.filename().string() + ".trashinfo");
            fs::rename(theirs, alike);
            if (withInfo)
                std::ofstream(alikeInfo) << SystemTrash::trashInfoText(theirs.string(), std::time(nullptr));
            const auto trashBefore = std::pair{test::fileBytes(alike), isPresent(alikeInfo)};

            EXPECT_EQ(putBack(cleaned[0]), RestoreResult::foundBack(place.string()));
            const auto row = store->item(*cleaned[0].historyItemID);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->status, ItemStatus::restored);
            EXPECT_EQ(row->restoredPath, place.string());
            EXPECT_EQ(test::fileBytes(place), "ours " + folder);
            EXPECT_EQ((std::pair{test::fileBytes(alike), isPresent(alikeInfo)}), trashBefore);
            fs::remove(alike);
            fs::remove(alikeInfo);
        }
    };
    {
        SCOPED_TRACE("on the tests' own disk");
        rows();
    }
    if (test::underThreadSanitizer)
        GTEST_SKIP() << test::forkedBesideThreads;
    if (const std::string unavailable = test::passThroughFuseUnavailable(); !unavailable.empty())
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << unavailable;
    store.reset();
    followRealTime();
    const int status = test::runWithOwnMounts([&] {
        const test::PassThroughFuse disk(tree.root(), tree.root(), true);
        if (!disk.mounted())
            return test::cannotMount;
        ::setenv("HOME", tree.root().c_str(), 1);
        openStore();
        {
            SCOPED_TRACE("on a FUSE disk showing each file's own number");
            rows();
        }
        store.reset();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here (no mount namespace)";
    EXPECT_EQ(status, 0);
}

// What decides many items of one Trash together: a put back of them all, and the availability
// check that Recovery's load makes.
enum class Batch { putBack, availabilityCheck };

class BatchOnEachDisk : public test::OnEachDisk {
public:
    // Files cleaned into the Trash one by one, as rows of their own.
    std::vector<HistoryItem> cleanFiles(const std::string& folder, int count) {
        std::vector<HistoryItem> rows;
        SystemTrashMover cleaner(environment());
        for (int i = 0; i < count; ++i) {
            const auto file = tree.text(folder + "/file" + std::to_string(i) + ".txt", "text " + folder);
            const auto run =
                runner(cleaner).run({itemAt(file)}, [] { return std::vector<RunningApplication>{}; }, {}, {});
            const auto* finished = run.as<CleanupRunResult::Finished>();
            if (finished == nullptr || finished->report.results.size() != 1 ||
                !finished->report.results.front().historyItemID)
                throw std::runtime_error("the clean did not run");
            rows.push_back(*store->item(*finished->report.results.front().historyItemID));
        }
        return rows;
    }

    // The batch over `rows`, with each row's status after it; `looks` gets the disk looks it made.
    std::vector<ItemStatus> decide(Batch batch, const std::vector<HistoryItem>& rows, int& looks) {
        if (batch == Batch::putBack) {
            std::vector<RestoreRequest> requests;
            for (const HistoryItem& row : rows)
                requests.push_back({row.id, std::nullopt});
            SystemTrashMover mover(environment());
            const test::CountedDiskLooks counted;
            RestoreRunner{*store, mover, FileIdentityReader{}, locator()}.putBack(requests, tick());
            looks = counted.count();
        } else {
            // The check also closes a group once it has taken long enough: the scopes are held for
            // the whole check here, so what is left to count is what each item costs.
            const VolumeIdentity::Scope volumes;
            const SystemTrash::HeldFolders trashFolders;
            const test::CountedDiskLooks counted;
            EXPECT_TRUE((AvailabilityChecker{*store, FileIdentityReader{}, locator()}.check(tick())));
            looks = counted.count();
        }
        std::vector<ItemStatus> statuses;
        for (const HistoryItem& row : rows)
            statuses.push_back(store->item(row.id)->status);
        return statuses;
    }
};

INSTANTIATE_TEST_SUITE_P(Disks, BatchOnEachDisk,
                         ::testing::Values(test::Disk::keepsNumbers, test::Disk::numbersEachName),
                         test::diskName);

// A put back, and the availability check of Recovery's load, tell what kind of disk holds a Trash
// once for all the items of it they decide together, not once per item: six items cost the looks
// one does, but for each move's own. Each item is still measured, and where each name has its own
// number tied to its row by its info: all go back, or all stay in the Trash.
TEST_P(BatchOnEachDisk, LooksAtTheKindOfItsTrashsDiskOnceForAllItsItems) {
    struct Case {
        const char* name;
        Batch batch;
        ItemStatus after;
    };
    const Case cases[] = {
        {.name = "a put back", .batch = Batch::putBack, .after = ItemStatus::restored},
        {.name = "the availability check", .batch = Batch::availabilityCheck, .after = ItemStatus::trashed},
    };
    onDisk([&] {
        int round = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            int looksForOne = 0;
            int looksForSix = 0;
            const auto one = cleanFiles("one" + std::to_string(round), 1);
            EXPECT_EQ(decide(c.batch, one, looksForOne), std::vector<ItemStatus>(1, c.after));
            const auto six = cleanFiles("six" + std::to_string(round), 6);
            EXPECT_EQ(decide(c.batch, six, looksForSix), std::vector<ItemStatus>(6, c.after));
            // Where each name has its own number a file goes back by a link and an unlink, and the
            // move looks afresh at the name it linked before the old one goes: a re-check of each
            // item, right at its move, which stays.
            const int eachMoveLooks = c.batch == Batch::putBack && numbersEachName() ? 1 : 0;
            EXPECT_EQ(looksForSix, looksForOne + 5 * eachMoveLooks) << "a look per item";
            if (c.after == ItemStatus::restored) {
                for (const auto& row : six)
                    EXPECT_TRUE(isPresent(row.originalPath)) << row.originalPath;
            }
            ++round;
        }
    });
}

} // namespace kelvarin
