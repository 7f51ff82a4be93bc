#include "Features/Recovery/RecoveryLoad.h"

#include "Cleanup/TrashCopyTie.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "tests/Cleanup/CleanupFixture.h"
#include "tests/Persistence/HistoryTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using test::Disk;

// What lies in the Trash at the item's recorded name when Recovery loads. "Theirs" is the user's
// copy of the item with its times kept (`cp -p`, a restored backup): its length and date, other bytes.
enum class Scene {
    oursThere,                // our copy where it went, with the info the program wrote
    theirsAtTheFreedName,     // ours emptied by hand; theirs trashed from elsewhere under its name
    theirsElsewhereInTheTrash // ours emptied by hand; theirs trashed beside, as "report (copy).txt"
};

// How Recovery shows the item's row.
struct Shown {
    const char* state;
    bool offered; // a put back is offered, and its size counts among what can be put back
};

class RecoveryOfACopyNothingTies : public test::OnEachDisk {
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
    void trashAs(const fs::path& file, const std::string& name) {
        const std::string original = file.string();
        fs::rename(file, trashFiles() / name);
        std::ofstream(trashInfo() / (name + ".trashinfo"))
            << SystemTrash::trashInfoText(original, std::time(nullptr));
    }

    std::vector<RecoveryEntryView> load() {
        RecoveryLoad::Input input{.keptDays = std::nullopt,
                                  .texts = {.now = tick(), .timeZone = "UTC", .home = tree.root().string()},
                                  .locator = locator(),
                                  .reader = {}};
        auto views = RecoveryLoad::run(*store, input);
        if (!views)
            throw std::runtime_error("the load failed: " + views.error());
        return std::move(*views);
    }
};

// Where the disk numbers each name on its own, a file in the Trash with the item's volume, length
// and date that no info the program wrote ties to the item cannot be put back (TrashCopyTie), so
// Recovery does not offer it: the row asks for a look in the Trash and its size is not among what
// can be put back, while the history keeps the row as it was. Where the disk keeps its file numbers,
// the same scenes are told apart by the number; the program's own copy is offered on either disk.
TEST_P(RecoveryOfACopyNothingTies, ItsRowIsToBeCheckedInTheTrashAndIsNotOfferedToGoBack) {
    struct Case {
        const char* name;
        Scene scene;
        Shown keepsNumbers;
        Shown numbersEachName;
    };
    const Case cases[] = {
        {.name = "our copy where it went",
         .scene = Scene::oursThere,
         .keepsNumbers = {"inTrash", true},
         .numbersEachName = {"inTrash", true}},
        {.name = "their copy trashed at the name ours freed",
         .scene = Scene::theirsAtTheFreedName,
         .keepsNumbers = {"trashEmptied", false},
         .numbersEachName = {"checkTrash", false}},
        {.name = "their copy trashed beside after ours was emptied",
         .scene = Scene::theirsElsewhereInTheTrash,
         .keepsNumbers = {"trashEmptied", false},
         .numbersEachName = {"checkTrash", false}},
    };
    onDisk([&] {
        int round = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Names of the round's own, so an earlier round's copies never meet this one's.
            const std::string folder = "round" + std::to_string(++round);
            const std::string name = folder + "-report.txt";
            const fs::path ours = tree.text(folder + "/" + name, "ours, " + folder);
            const fs::path theirs = tree.text(folder + "/elsewhere/" + name, "OURS, " + folder);
            struct stat facts {};
            ASSERT_EQ(::stat(ours.c_str(), &facts), 0);
            const timespec times[2] = {facts.st_mtim, facts.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, theirs.c_str(), times, 0), 0);

            const HistoryItem item = clean(ours);
            ASSERT_EQ(item.status, ItemStatus::trashed);
            ASSERT_EQ(item.trashPath, (trashFiles() / name).string());
            if (c.scene != Scene::oursThere) {
                fs::remove(*item.trashPath);
                fs::remove(trashInfo() / (name + ".trashinfo"));
                trashAs(theirs,
                        c.scene == Scene::theirsAtTheFreedName ? name : folder + "-report (copy).txt");
            }

            const std::vector<RecoveryEntryView> views = load();
            const auto entry = std::ranges::find_if(views, [&](const RecoveryEntryView& view) {
                return std::ranges::any_of(view.entry.items,
                                           [&](const HistoryItem& one) { return one.id == item.id; });
            });
            ASSERT_NE(entry, views.end());
            ASSERT_EQ(entry->rows->size(), 1u);
            const RowListModel::Row& row = entry->rows->front();
            const auto value = [&](RecoveryRowRole role) {
                return row.values[qsizetype(std::to_underlying(role))];
            };
            const Shown expected = numbersEachName() ? c.numbersEachName : c.keepsNumbers;
            EXPECT_EQ(value(RecoveryRowRole::state).toString(), expected.state);
            EXPECT_EQ(value(RecoveryRowRole::isRestorable).toBool(), expected.offered);
            EXPECT_EQ(entry->restorableIDs.isEmpty(), !expected.offered);
            EXPECT_EQ(entry->restorableBytes, expected.offered ? item.bytes() : 0);
            if (std::string_view(expected.state) == "checkTrash") {
                EXPECT_EQ(value(RecoveryRowRole::stateHelp).toString(), TrashCopyTie::untold);
                // Nothing is decided for good from a look that may be at the user's file.
                EXPECT_EQ(store->item(item.id)->status, ItemStatus::trashed);
            }
            // The user's copy stays as it was, wherever it lies.
            if (c.scene != Scene::oursThere) {
                const fs::path lying =
                    trashFiles() /
                    (c.scene == Scene::theirsAtTheFreedName ? name : folder + "-report (copy).txt");
                EXPECT_EQ(test::fileBytes(lying), "OURS, " + folder);
            }
        }
    });
}

// A copy the user wrote to inside the Trash, where it lies or renamed there, is recorded gone
// (trashCopyChanged) while its bytes lie in the Trash: Recovery says to check the Trash, row and
// session, offers no put back and counts nothing among what can be put back; once it is gone from
// the Trash, the row and the session read "Trash emptied".
TEST_P(RecoveryOfACopyNothingTies, ACopyChangedInTheTrashIsToBeCheckedThereUntilItIsGone) {
    struct Case {
        const char* name;
        bool renamed; // renamed inside the Trash before it was written to
    };
    const Case cases[] = {{.name = "written to where it lies", .renamed = false},
                          {.name = "renamed and written to", .renamed = true}};
    onDisk([&] {
        int round = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string folder = "changed" + std::to_string(++round);
            const HistoryItem item = clean(tree.text(folder + "/" + folder + ".txt", "moved, " + folder));
            ASSERT_EQ(item.status, ItemStatus::trashed);
            fs::path lying = *item.trashPath;
            if (c.renamed) {
                lying = trashFiles() / (folder + " renamed.txt");
                fs::rename(*item.trashPath, lying);
            }
            std::ofstream(lying, std::ios::app) << ", and written to since";

            const auto shown = [&](const char* state, const char* summary) {
                const std::vector<RecoveryEntryView> views = load();
                const auto entry = std::ranges::find_if(views, [&](const RecoveryEntryView& view) {
                    return std::ranges::any_of(view.entry.items,
                                               [&](const HistoryItem& one) { return one.id == item.id; });
                });
                ASSERT_NE(entry, views.end());
                ASSERT_EQ(entry->rows->size(), 1u);
                const RowListModel::Row& row = entry->rows->front();
                const auto value = [&](RecoveryRowRole role) {
                    return row.values[qsizetype(std::to_underlying(role))];
                };
                EXPECT_EQ(value(RecoveryRowRole::state).toString(), state);
                EXPECT_FALSE(value(RecoveryRowRole::isRestorable).toBool());
                EXPECT_EQ(entry->restorableBytes, 0);
                EXPECT_EQ(entry->summary, summary);
                EXPECT_EQ(store->item(item.id)->status, ItemStatus::unavailable);
            };
            {
                SCOPED_TRACE("in the Trash");
                shown("checkTrash", "Check the Trash");
            }
            fs::remove(lying);
            {
                SCOPED_TRACE("gone from the Trash");
                shown("trashEmptied", "Trash emptied");
            }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Disks, RecoveryOfACopyNothingTies,
                         ::testing::Values(Disk::keepsNumbers, Disk::numbersEachName), test::diskName);

} // namespace
} // namespace kelvarin
