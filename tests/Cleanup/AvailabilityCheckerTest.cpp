/*
 * Moves a real file to the Trash through the cleanup runner, disturbs the copy directly on disk,
 * then compares the row the availability check leaves in the history with the expected status and
 * reason. The order matters: the copy's path and row ID come from the clean, and the row is read
 * back only after the check. Cases that stay trashed go on to the Trash listing, which must name
 * the row as owner of the renamed entry. The cases share one store, clock and Trash folder, so
 * later ones run beside what earlier ones left.
 */
#include "tests/Cleanup/CleanupFixture.h"

#include "Cleanup/AvailabilityChecker.h"
#include "Cleanup/TrashReader.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

namespace kelvarin {

namespace fs = std::filesystem;
using test::CleanupFixture;

class AvailabilityCheckerTest : public CleanupFixture {
public:
    // The file must exist already, since itemAt measures its identity and throws if it can't. The
    // result is dereferenced without a test, so this suits only runs that end as Finished.
    ItemResult clean(const fs::path& path) {
        SystemTrashMover mover(environment());
        const auto result =
            runner(mover).run({itemAt(path)}, [] { return std::vector<RunningApplication>{}; }, {}, {});
        return result.as<CleanupRunResult::Finished>()->report.results.at(0);
    }
};

// A copy renamed inside the Trash is still there: the check leaves it in the Trash, so Recovery
// does not call it missing and the Trash page lists it as ours under its new name. One renamed and
// then changed there is changed, not emptied; anything else that left the recorded name is decided
// as before.
TEST_F(AvailabilityCheckerTest, ACopyRenamedInTheTrashIsStillInTheTrash) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& copy, const fs::path& renamed)> disturb;
        ItemStatus status;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"renamed", [](const fs::path& copy, const fs::path& renamed) { fs::rename(copy, renamed); },
         ItemStatus::trashed, ""},
        {"renamed, and another item took its name",
         [](const fs::path& copy, const fs::path& renamed) {
             fs::rename(copy, renamed);
             // The rename freed the old path, so this creates a new file there: the recorded name
             // now leads to a different file than the one trashed.
             std::ofstream(copy) << "someone else's";
         },
         ItemStatus::trashed, ""},
        {"renamed, then written to",
         [](const fs::path& copy, const fs::path& renamed) {
             fs::rename(copy, renamed);
             // Appending keeps the same file but grows it from 8 bytes to 17.
             std::ofstream(renamed, std::ios::app) << " and more";
         },
         ItemStatus::unavailable, "trashCopyChanged"},
        {"renamed, and another name shares its file",
         [](const fs::path& copy, const fs::path& renamed) {
             fs::rename(copy, renamed);
             // The contents stay as they were; the file just gains a second name.
             fs::create_hard_link(renamed, renamed.string() + ".link");
         },
         ItemStatus::unavailable, "trashCopyChanged"},
        {"moved out of the Trash",
         [this](const fs::path& copy, const fs::path&) { fs::rename(copy, tree.folder("elsewhere") / "x"); },
         ItemStatus::unavailable, "trashCopyMissing"},
        {"emptied", [](const fs::path& copy, const fs::path&) { fs::remove(copy); }, ItemStatus::unavailable,
         "trashCopyMissing"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The index keeps names apart in the shared Trash: case 1 uses item1.txt and
        // renamed-item1.txt.
        const std::string name = "item" + std::to_string(i) + ".txt";
        const ItemResult result = clean(tree.text("docs/" + name, "contents"));
        ASSERT_EQ(result.status, ItemStatus::trashed);
        const fs::path copy = *result.trashPath;
        const fs::path renamed = trashFiles() / ("renamed-" + name);
        c.disturb(copy, renamed);

        AvailabilityChecker checker{*store, FileIdentityReader{}, locator()};
        ASSERT_TRUE(checker.check(tick()));
        const auto stored = store->item(*result.historyItemID);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->status, c.status);
        // A row without a reason compares as the empty text in the table.
        EXPECT_EQ(stored->reason.value_or(""), c.reason);
        if (c.status != ItemStatus::trashed)
            continue;
        // Its trash info stays: the copy is not an orphan of a stopped put back.
        EXPECT_TRUE(isPresent(trashInfo() / (copy.filename().string() + ".trashinfo")));

        TrashReader reader;
        reader.volumes = [this] { return std::vector<TrashFolder>{{"Home", trashFiles().string(), true}}; };
        reader.locator = locator();
        const TrashSnapshot snapshot = reader.read(*store->itemsInTrash());
        ASSERT_EQ(snapshot.volumes.size(), 1u);
        const auto& entries = snapshot.volumes[0].entries;
        // Searched by the new path, because the old name may be gone or belong to the other item.
        const auto listed = std::ranges::find(entries, renamed.string(), &TrashEntry::path);
        ASSERT_NE(listed, entries.end());
        ASSERT_TRUE(listed->owner);
        EXPECT_EQ(listed->owner->id, *result.historyItemID);
    }
}

} // namespace kelvarin
