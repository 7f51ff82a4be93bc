#include "tests/Cleanup/CleanupFixture.h"

#include "Cleanup/TrashEmptier.h"
#include "Cleanup/TrashListedEraser.h"
#include "Cleanup/TrashReader.h"
#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/SystemErase.h"
#include "tests/Persistence/HistoryTestSupport.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace kelvarin {

namespace fs = std::filesystem;
using test::CleanupFixture;
using Code = CleanupReason::Code;

namespace {

class FailingEraser final : public TrashEraser {
public:
    std::expected<void, FileManagerError> erase(const std::string&, const FileIdentity&) override {
        return std::unexpected(FileManagerError::fromErrno(EACCES));
    }
};

// The system eraser, failing for the paths it is told to.
class PickyEraser final : public TrashEraser {
public:
    PickyEraser(TrashEnvironment environment, std::set<std::string> refused)
        : inner_(std::move(environment)), refused_(std::move(refused)) {}
    std::expected<void, FileManagerError> erase(const std::string& path,
                                                const FileIdentity& expected) override {
        if (refused_.contains(path))
            return std::unexpected(FileManagerError::fromErrno(EBUSY));
        return inner_.erase(path, expected);
    }

private:
    SystemTrashEraser inner_;
    std::set<std::string> refused_;
};

} // namespace

class TrashEmptierTest : public CleanupFixture {
public:
    std::vector<ItemResult> clean(const std::vector<ReviewItem>& items) {
        SystemTrashMover mover(environment());
        const auto result =
            runner(mover).run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
        return result.as<CleanupRunResult::Finished>()->report.results;
    }
    TrashEmptier emptier(TrashEraser& eraser) {
        return TrashEmptier{*store, eraser, FileIdentityReader{}, locator()};
    }
};

TEST_F(TrashEmptierTest, DeletesOnlyWhatWeMovedAndStillIsWhatWeMoved) {
    auto withCompanion = itemAt(tree.text("docs/a.txt", "aaaa"));
    const auto sidecar = tree.text("docs/a.xmp", "x");
    withCompanion.companion = KeptCopy{sidecar.string(), itemAt(sidecar).fileIdentity};
    const auto results = clean({withCompanion, itemAt(tree.text("docs/changed.txt", "c")),
                                itemAt(tree.text("docs/moved-deeper.txt", "m"))});
    ASSERT_EQ(results.size(), 3u);
    fs::remove(*results[1].trashPath);
    std::ofstream(*results[1].trashPath) << "someone else's";
    fs::create_directory(trashFiles() / "sub");
    const fs::path deeper = trashFiles() / "sub" / "moved-deeper.txt";
    fs::rename(*results[2].trashPath, deeper);
    // The history now says the copy lies in a subfolder of the Trash: it is not ours to remove.
    ASSERT_TRUE(store->markUnavailable(*results[2].historyItemID, "x", tick()));

    SystemTrashEraser eraser(environment());
    const Uuid missing = Uuid::random();
    const auto report = emptier(eraser).deleteForGood(
        {*results[0].historyItemID, *results[1].historyItemID, *results[2].historyItemID, missing}, tick());
    ASSERT_EQ(report.deleted.size(), 2u); // the item and its companion
    EXPECT_EQ(report.deleted[0].status, ItemStatus::deleted);
    EXPECT_EQ(report.deleted[1].companionOf, results[0].historyItemID);
    EXPECT_FALSE(isPresent(*results[0].trashPath));
    EXPECT_FALSE(isPresent(trashInfo() / "a.txt.trashinfo"));
    EXPECT_FALSE(isPresent(trashInfo() / "a.xmp.trashinfo"));
    ASSERT_EQ(report.kept.size(), 3u);
    EXPECT_EQ(report.kept[0].reason, (CleanupReason{Code::trashCopyChanged, std::nullopt}));
    EXPECT_TRUE(isPresent(*results[1].trashPath));
    EXPECT_EQ(report.kept[1].reason.code, Code::notTrashed);
    EXPECT_EQ(report.kept[2].reason, (CleanupReason{Code::notTrashed, std::nullopt}));
    EXPECT_FALSE(report.kept[2].item);
    EXPECT_EQ(report.deletedBytes(), report.deleted[0].bytes() + report.deleted[1].bytes());

    const auto twice = emptier(eraser).deleteForGood({*results[0].historyItemID}, tick());
    EXPECT_EQ(twice.kept.at(0).reason.code, Code::notTrashed);
}

// A copy renamed inside the Trash and changed there, or given a second name, still lies in the
// Trash: deleting it for good keeps it as changed, not as gone; one that left the Trash is gone.
TEST_F(TrashEmptierTest, ACopyRenamedAndChangedInTheTrashIsKeptAsChanged) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& copy, const fs::path& renamed)> disturb;
        Code reason;
    };
    const std::vector<Case> cases{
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
        {"moved out of the Trash",
         [this](const fs::path& copy, const fs::path& renamed) {
             fs::rename(copy, tree.folder("elsewhere") / renamed.filename());
         },
         Code::trashCopyMissing},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string name = "item" + std::to_string(i) + ".txt";
        const auto results = clean({itemAt(tree.text("docs/" + name, "contents"))});
        ASSERT_EQ(results.at(0).status, ItemStatus::trashed);
        const fs::path renamed = trashFiles() / ("renamed-" + name);
        c.disturb(*results[0].trashPath, renamed);

        SystemTrashEraser eraser(environment());
        const auto report = emptier(eraser).deleteForGood({*results[0].historyItemID}, tick());
        EXPECT_TRUE(report.deleted.empty());
        ASSERT_EQ(report.kept.size(), 1u);
        EXPECT_EQ(report.kept[0].reason, (CleanupReason{c.reason, std::nullopt}));
        EXPECT_EQ(store->item(*results[0].historyItemID)->status, ItemStatus::trashed);
        if (c.reason == Code::trashCopyChanged) {
            EXPECT_TRUE(isPresent(renamed));
        }
    }
}

// A stopped clean left these copies in the Trash with their moves unconfirmed (unknown): Recovery
// may put them back, but they are never deleted for good, asked for or as a companion, and keep
// their status and reason.
TEST_F(TrashEmptierTest, AnItemWhoseMoveWasNotConfirmedIsNeverDeleted) {
    auto withCompanion = itemAt(tree.text("docs/a.txt", "aaaa"));
    const auto sidecar = tree.text("docs/a.xmp", "x");
    withCompanion.companion = KeptCopy{sidecar.string(), itemAt(sidecar).fileIdentity};
    const auto results = clean({withCompanion, itemAt(tree.text("docs/b.txt", "b"))});
    ASSERT_EQ(results.size(), 2u);
    const auto companions = store->companions(*results[0].historyItemID);
    ASSERT_TRUE(companions && companions->size() == 1u);
    const HistoryItem companion = companions->front();
    const Uuid found = *results[1].historyItemID;
    for (const Uuid& id : {found, companion.id}) {
        test::RawDatabase(tree.path("history/history.sqlite"))
            .exec("UPDATE items SET status = 'unknown', reason = 'interruptedFoundInTrash' WHERE id = '" +
                  id.text() + "'");
    }

    SystemTrashEraser eraser(environment());
    const auto report = emptier(eraser).deleteForGood({found, *results[0].historyItemID}, tick());
    ASSERT_EQ(report.deleted.size(), 1u); // the item alone, without its unconfirmed companion
    EXPECT_EQ(report.deleted[0].id, *results[0].historyItemID);
    ASSERT_EQ(report.kept.size(), 1u);
    EXPECT_EQ(report.kept[0].id, found);
    EXPECT_EQ(report.kept[0].reason, (CleanupReason{Code::notTrashed, std::nullopt}));
    ASSERT_TRUE(report.kept[0].item);
    EXPECT_EQ(report.kept[0].item->status, ItemStatus::unknown);
    for (const auto& [id, trashPath] :
         {std::pair{found, *results[1].trashPath}, std::pair{companion.id, *companion.trashPath}}) {
        SCOPED_TRACE(trashPath);
        const auto stored = store->item(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->status, ItemStatus::unknown);
        EXPECT_EQ(stored->reason, "interruptedFoundInTrash");
        EXPECT_TRUE(isPresent(trashPath));
    }
    EXPECT_FALSE(isPresent(*results[0].trashPath));
}

TEST_F(TrashEmptierTest, ACopyOutsideTheTrashFolderIsNeverRemoved) {
    const auto results = clean({itemAt(tree.text("docs/a.txt", "a"))});
    const fs::path inside = trashFiles() / "sub";
    fs::create_directory(inside);
    const fs::path deeper = inside / "a.txt";
    fs::rename(*results[0].trashPath, deeper);
    SystemTrashEraser eraser(environment());
    TrashEmptier e = emptier(eraser);
    // A group asks within one reading of the volumes, which remembers each folder's Trash folders.
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "in a group" : "alone");
        std::optional<VolumeIdentity::Scope> group;
        if (grouped)
            group.emplace();
        EXPECT_TRUE(e.isInTrash((trashFiles() / "sub").string()));
        EXPECT_FALSE(e.isInTrash(deeper.string()));
        EXPECT_FALSE(e.isInTrash((trashFiles() / ".." / "files" / "a.txt").string()));
        EXPECT_FALSE(e.isInTrash(tree.path("docs/a.txt").string()));
        fs::rename(deeper, *results[0].trashPath);
        EXPECT_TRUE(e.isInTrash(*results[0].trashPath));
        EXPECT_FALSE(e.isInTrash(deeper.string()));
        fs::rename(*results[0].trashPath, deeper);
    }
}

TEST_F(TrashEmptierTest, AFailedRemovalReturnsTheItemToTheTrashWithTheReason) {
    const auto results = clean({itemAt(tree.text("docs/a.txt", "a"))});
    FailingEraser eraser;
    const auto report = emptier(eraser).deleteForGood({*results[0].historyItemID}, tick());
    ASSERT_EQ(report.kept.size(), 1u);
    EXPECT_EQ(report.kept[0].reason.code, Code::deleteFailed);
    const auto stored = store->item(*results[0].historyItemID);
    EXPECT_EQ(stored->status, ItemStatus::trashed);
    EXPECT_EQ(stored->reason, "deleteFailed: Permission denied");
    EXPECT_TRUE(isPresent(*results[0].trashPath));
}

// A disk mounted inside an item in the Trash keeps it, and says so as a clean would: in the report
// and in the history, where Recovery reads it.
TEST_F(TrashEmptierTest, ADiskMountedInsideIsTheReasonAnItemStays) {
    class MountedInside final : public TrashEraser {
    public:
        std::expected<void, FileManagerError> erase(const std::string&, const FileIdentity&) override {
            return std::unexpected(FileManagerError::make(FileManagerError::Kind::otherVolume, EXDEV,
                                                          SystemErase::mountedInside));
        }
    } eraser;
    const auto results = clean({itemAt(tree.text("docs/a.txt", "a"))});
    const auto report = emptier(eraser).deleteForGood({*results[0].historyItemID}, tick());
    ASSERT_EQ(report.kept.size(), 1u);
    EXPECT_EQ(report.kept[0].reason, (CleanupReason{Code::mountedInside, std::nullopt}));
    const auto stored = store->item(*results[0].historyItemID);
    EXPECT_EQ(stored->status, ItemStatus::trashed);
    EXPECT_EQ(stored->reason, "mountedInside");
    EXPECT_TRUE(isPresent(*results[0].trashPath));
}

TEST_F(TrashEmptierTest, AnItemAskedForTwiceInOneCallIsDeletedOnce) {
    const auto results = clean({itemAt(tree.text("docs/a.txt", "a")), itemAt(tree.text("docs/b.txt", "b"))});
    ASSERT_EQ(results.size(), 2u);
    const Uuid a = *results[0].historyItemID;
    const Uuid b = *results[1].historyItemID;
    SystemTrashEraser eraser(environment());
    const auto report = emptier(eraser).deleteForGood({a, b, a}, tick());
    ASSERT_EQ(report.deleted.size(), 2u);
    EXPECT_EQ(report.deleted[0].id, a);
    EXPECT_EQ(report.deleted[1].id, b);
    ASSERT_EQ(report.kept.size(), 1u);
    EXPECT_EQ(report.kept[0].id, a);
    EXPECT_EQ(report.kept[0].reason.code, Code::notTrashed);
    EXPECT_EQ(store->item(a)->status, ItemStatus::deleted);
}

// More items than one group holds: each group's outcomes are written with the next group's marks
// and the last group's at the end, so no row is left deleting and every report row is as written.
// A group may hold more items than by default, as a clean's own groups do: it reads ahead for as
// many as it takes.
TEST_F(TrashEmptierTest, OutcomesOfEveryGroupAreWrittenAndReported) {
    constexpr int count = 300;
    for (const std::size_t limit : {GroupPace::defaultItemLimit, std::size_t{1024}}) {
        SCOPED_TRACE("groups of at most " + std::to_string(limit));
        std::vector<ReviewItem> items;
        for (int i = 0; i < count; ++i)
            items.push_back(
                itemAt(tree.text("docs/" + std::to_string(limit) + "/f" + std::to_string(i) + ".txt", "x")));
        const auto results = clean(items);
        ASSERT_EQ(results.size(), std::size_t{count});
        std::vector<Uuid> ids;
        for (const auto& result : results)
            ids.push_back(*result.historyItemID);
        // One removal refused in the first group and one in the last; the first id asked again last.
        const std::set<std::string> refused{*results[5].trashPath, *results[count - 2].trashPath};
        ids.push_back(ids.front());
        PickyEraser eraser(environment(), refused);
        TrashEmptier grouped = emptier(eraser);
        grouped.groupItemLimit = limit;
        const auto report = grouped.deleteForGood(ids, tick());

        ASSERT_EQ(report.deleted.size(), std::size_t{count - 2});
        for (const auto& item : report.deleted) {
            EXPECT_EQ(item.status, ItemStatus::deleted);
            EXPECT_EQ(store->item(item.id)->status, ItemStatus::deleted);
            EXPECT_FALSE(isPresent(*item.trashPath));
        }
        ASSERT_EQ(report.kept.size(), 3u);
        for (const int at : {5, count - 2}) {
            const auto& kept = report.kept[at == 5 ? 0 : 1];
            EXPECT_EQ(kept.id, ids[at]);
            EXPECT_EQ(kept.reason, (CleanupReason{Code::deleteFailed, "Device or resource busy"}));
            ASSERT_TRUE(kept.item);
            EXPECT_EQ(kept.item->status, ItemStatus::trashed);
            EXPECT_EQ(kept.item->reason, "deleteFailed: Device or resource busy");
            EXPECT_EQ(store->item(ids[at])->status, ItemStatus::trashed);
            EXPECT_TRUE(isPresent(*results[at].trashPath));
        }
        EXPECT_EQ(report.kept[2].id, ids.front());
        EXPECT_EQ(report.kept[2].reason.code, Code::notTrashed);
        ASSERT_TRUE(report.kept[2].item);
        EXPECT_EQ(report.kept[2].item->status, ItemStatus::deleted);
        EXPECT_TRUE(store->deletingItems()->empty());
    }
}

// The eraser is the last step before a file is gone: what the name holds when it goes must be the
// checked file, reached through no link.
TEST_F(TrashEmptierTest, TheSystemEraserRemovesOnlyTheCheckedFileThroughNoLink) {
    const auto inode = [](const fs::path& path) {
        struct stat facts {};
        EXPECT_EQ(::lstat(path.c_str(), &facts), 0) << path;
        return static_cast<std::uint64_t>(facts.st_ino);
    };
    const auto kept = tree.text("data/Trash/files/kept", "k");
    const auto other = tree.text("data/Trash/files/other", "o");
    const auto swapped = tree.text("data/Trash/files/swapped", "s");
    const auto folder = tree.folder("data/Trash/files/folder");
    tree.text("data/Trash/files/folder/inside", "i");
    tree.symlink(tree.path("data/Trash/files").string(), "via");
    SystemTrashEraser eraser(environment());

    struct Case {
        std::string name;
        fs::path path;
        std::uint64_t expected;
        bool removed;
    };
    const std::vector<Case> cases{
        {"the checked file", kept, inode(kept), true},
        {"another file under the name", swapped, inode(other), false},
        {"the checked file through a linked folder", tree.path("via/other"), inode(other), false},
        {"a checked folder and what it holds", folder, inode(folder), true},
    };
    for (const auto& test : cases) {
        const bool present = fs::exists(fs::symlink_status(test.path));
        const auto result = eraser.erase(test.path.string(), FileIdentity{.inode = test.expected});
        EXPECT_EQ(result.has_value(), test.removed) << test.name;
        EXPECT_EQ(fs::exists(fs::symlink_status(test.path)), present && !test.removed) << test.name;
    }
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(swapped));
}

// A put back on a disk without exclusive renames, stopped between its link and its unlink, left the
// file under its name where it went back as well as in the Trash (stopped a step later, the Trash
// name was already its hidden retiring name). Deleting it for good removes nothing of it and counts
// nothing freed: the put back is finished (the Trash name and its info go) and recorded, and the
// item is kept as no longer in the Trash. Where the put back was being undone, the name it made
// already hidden, that hidden name goes and the item is deleted as asked.
TEST_F(TrashEmptierTest, AnItemThatKeepsItsNameWhereItWentBackIsNeverDeleted) {
    enum class Stop { beforeUnlink, trashNameHidden, placeNameHidden };
    struct Case {
        const char* name;
        bool chosenPlace;
        Stop stop;
    };
    const Case cases[] = {
        {"where it was", false, Stop::beforeUnlink},
        {"in a chosen place", true, Stop::beforeUnlink},
        {"where it was, the Trash name hidden", false, Stop::trashNameHidden},
        {"in a chosen place, the Trash name hidden", true, Stop::trashNameHidden},
        {"where it was, the name made hidden again", false, Stop::placeNameHidden},
    };
    // Hidden names as a stopped put back leaves them: marked with the item's row.
    const auto hidden = [](const fs::path& name, const Uuid& id) {
        return fs::path(retiringName(name.string(), id.text()));
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "docs" + std::to_string(round++);
        const auto original = tree.text(folder + "/report.txt", std::string(5000, 'r'));
        const auto results = clean({itemAt(original)});
        ASSERT_EQ(results.at(0).status, ItemStatus::trashed);
        const Uuid id = *results[0].historyItemID;
        const fs::path copy = *results[0].trashPath;
        fs::path place = original;
        if (c.chosenPlace) {
            place = tree.folder(folder + "/chosen") / "report.txt";
            ASSERT_TRUE(
                store->recordPutBackDestinations(std::vector<RestoredUpdate>{{id, place.string()}}, tick()));
        }
        fs::create_hard_link(copy, place);
        fs::path hiddenName;
        if (c.stop == Stop::trashNameHidden) {
            hiddenName = hidden(copy, id);
            fs::rename(copy, hiddenName);
        } else if (c.stop == Stop::placeNameHidden) {
            hiddenName = hidden(place, id);
            fs::rename(place, hiddenName);
        }

        SystemTrashEraser eraser(environment());
        const auto report = emptier(eraser).deleteForGood({id}, tick());
        if (!hiddenName.empty()) {
            EXPECT_FALSE(isPresent(hiddenName));
        }
        if (c.stop == Stop::placeNameHidden) {
            EXPECT_EQ(report.deleted.size(), 1u);
            EXPECT_TRUE(report.kept.empty());
            EXPECT_EQ(store->item(id)->status, ItemStatus::deleted);
            EXPECT_FALSE(isPresent(place));
            EXPECT_FALSE(isPresent(copy));
            continue;
        }
        EXPECT_TRUE(report.deleted.empty());
        EXPECT_EQ(report.deletedBytes(), 0);
        ASSERT_EQ(report.kept.size(), 1u);
        EXPECT_EQ(report.kept[0].reason, (CleanupReason{Code::notTrashed, std::nullopt}));
        const auto row = store->item(id);
        EXPECT_EQ(row->status, ItemStatus::restored);
        EXPECT_EQ(row->restoredPath, place.string());
        EXPECT_EQ(report.kept[0].item, *row);
        struct stat st {};
        ASSERT_EQ(::lstat(place.c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_FALSE(isPresent(copy));
        EXPECT_FALSE(isPresent(trashInfo() / (copy.filename().string() + ".trashinfo")));
    }
}

namespace {

// The page's own eraser, with something done to the Trash right before each removal.
class DisturbedEraser final : public TrashEraser {
public:
    DisturbedEraser(TrashEraser& inner, std::function<void(const std::string&)> before)
        : inner_(inner), before_(std::move(before)) {}
    std::expected<void, FileManagerError> erase(const std::string& path,
                                                const FileIdentity& expected) override {
        if (before_)
            before_(path);
        return inner_.erase(path, expected);
    }

private:
    TrashEraser& inner_;
    std::function<void(const std::string&)> before_;
};

} // namespace

// A copy renamed inside the Trash is deleted for good from where it lies, found by the identity a
// put back takes it by, and its info under the recorded name goes with it; the page lists it there,
// and its eraser looks again right before the removal. One changed, or a different file under its
// name by then, stays, and so does a file that took the recorded name.
TEST_F(TrashEmptierTest, ACopyRenamedInsideTheTrashIsDeletedForGoodWhereItLies) {
    struct Case {
        const char* name;
        // After the page listed it: what the recorded name holds by then.
        bool recordedNameTaken = false;
        // Right before the removal, on the renamed copy.
        std::function<void(const fs::path&)> beforeRemoval;
        std::optional<CleanupReason> kept; // none: deleted
    };
    const std::vector<Case> cases{
        {.name = "renamed"},
        {.name = "renamed, another file given the recorded name since", .recordedNameTaken = true},
        {.name = "written to right before it goes",
         .beforeRemoval = [](const fs::path& copy) { std::ofstream(copy, std::ios::app) << " and more"; },
         .kept = CleanupReason{Code::deleteFailed, TrashListedEraser::changed}},
        {.name = "another file under its name right before it goes",
         .beforeRemoval =
             [](const fs::path& copy) {
                 fs::rename(copy, copy.string() + " (kept)");
                 std::ofstream(copy) << "contents";
             },
         .kept = CleanupReason{Code::deleteFailed, TrashListedEraser::changed}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string name = "item" + std::to_string(i) + ".txt";
        const auto results = clean({itemAt(tree.text("docs/" + name, "contents"))});
        ASSERT_EQ(results.at(0).status, ItemStatus::trashed);
        const Uuid id = *results[0].historyItemID;
        const fs::path recorded = *results[0].trashPath;
        const fs::path renamed = trashFiles() / ("renamed " + name);
        fs::rename(recorded, renamed);

        TrashReader reader;
        reader.locator = locator();
        reader.volumes = [environment = environment()] { return TrashReader::foldersOf(environment); };
        const TrashSnapshot snapshot = reader.read(*store->itemsInTrash());
        std::map<std::string, FileIdentity> listed;
        for (const TrashEntry& entry : snapshot.volumes.at(0).entries) {
            if (entry.owner)
                listed.emplace(entry.path, entry.owner->identity);
        }
        ASSERT_EQ(listed.count(renamed.string()), 1u) << "the page does not list it as ours";
        if (c.recordedNameTaken)
            std::ofstream(recorded) << "another file";
        TrashListedEraser pageEraser(listed, FileIdentityReader{}, environment());
        DisturbedEraser eraser(pageEraser, [&](const std::string& path) {
            EXPECT_EQ(path, renamed.string());
            if (c.beforeRemoval)
                c.beforeRemoval(path);
        });
        const auto report = emptier(eraser).deleteForGood({id}, tick());

        if (!c.kept) {
            ASSERT_EQ(report.deleted.size(), 1u);
            EXPECT_TRUE(report.kept.empty());
            EXPECT_EQ(store->item(id)->status, ItemStatus::deleted);
            EXPECT_FALSE(isPresent(renamed));
            EXPECT_EQ(isPresent(recorded), c.recordedNameTaken);
            // The info stays with a file that took the recorded name.
            EXPECT_EQ(isPresent(trashInfo() / (name + ".trashinfo")), c.recordedNameTaken);
            continue;
        }
        EXPECT_TRUE(report.deleted.empty());
        ASSERT_EQ(report.kept.size(), 1u);
        EXPECT_EQ(report.kept[0].reason, *c.kept);
        EXPECT_EQ(store->item(id)->status, ItemStatus::trashed);
        EXPECT_TRUE(isPresent(renamed));
        EXPECT_TRUE(isPresent(trashInfo() / (name + ".trashinfo")));
    }
}

} // namespace kelvarin
