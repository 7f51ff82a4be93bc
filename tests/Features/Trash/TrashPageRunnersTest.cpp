#include "Features/Trash/TrashModel.h"

#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "tests/Cleanup/CleanupFixture.h"
#include "tests/Features/Trash/TrashModelHarness.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// The Trash page with the reader and the deletion the program uses, over the user's own Trash
// folders: the data home is the fixture's for the test's length, so its Trash is the home Trash.
class TrashPageRunnersTest : public test::CleanupFixture {
protected:
    TrashPageRunnersTest() {
        test::testApplication();
        if (const char* before = std::getenv("XDG_DATA_HOME"))
            dataHomeBefore = before;
        ::setenv("XDG_DATA_HOME", tree.path("data").c_str(), 1);
    }
    ~TrashPageRunnersTest() override {
        if (dataHomeBefore)
            ::setenv("XDG_DATA_HOME", dataHomeBefore->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // Moves the files to the Trash as a clean does; the history is then the page's alone.
    std::vector<ItemResult> clean(const std::vector<fs::path>& paths) {
        std::vector<ReviewItem> items;
        for (const fs::path& path : paths)
            items.push_back(itemAt(path));
        SystemTrashMover mover(environment());
        const auto result =
            runner(mover).run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
        store.reset();
        const auto* finished = result.as<CleanupRunResult::Finished>();
        return finished ? finished->report.results : std::vector<ItemResult>{};
    }

    void settle() {
        test::runUntil([&] { return queue.isIdle(); });
    }

    std::optional<std::string> dataHomeBefore;
    std::shared_ptr<HistoryProvider> provider = test::historyAt(tree.path("history/history.sqlite"));
    HistoryQueue queue;
    std::vector<std::string> events;
    test::FakePutBacks recovery{queue, events};
};

// A copy another program renamed inside the Trash is listed as ours and deleted for good from its
// row by the program's own deletion, which finds it where it lies; its info under the recorded name
// goes with it, and the history records it deleted.
TEST_F(TrashPageRunnersTest, ACopyRenamedInsideTheTrashIsDeletedForGoodFromThePage) {
    const auto results = clean({tree.text("docs/report.txt", "twelve bytes")});
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].status, ItemStatus::trashed);
    const fs::path recorded = *results[0].trashPath;
    const fs::path renamed = trashFiles() / "report (renamed).txt";
    fs::rename(recorded, renamed);

    TrashModel model{provider, queue, recovery};
    model.reload();
    settle();
    ASSERT_EQ(model.stateName(), "loaded") << model.failedMessage().toStdString();
    ASSERT_EQ(model.mineList()->count(), 1);
    EXPECT_EQ(model.mineList()->entry(0)->path, renamed.string());
    EXPECT_EQ(model.selectableCount(), 1);

    model.toggle(0);
    ASSERT_EQ(model.deletableCount(), 1);
    model.deleteChecked();
    settle();
    ASSERT_TRUE(model.outcome());
    EXPECT_EQ(model.outcome()->deleted.size(), 1u);
    EXPECT_TRUE(model.outcome()->kept.empty());
    EXPECT_FALSE(isPresent(renamed));
    EXPECT_FALSE(isPresent(trashInfo() / (recorded.filename().string() + ".trashinfo")));
    EXPECT_EQ(model.mineList()->count(), 0);
    const auto history = (*provider->store())->item(*results[0].historyItemID);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->status, ItemStatus::deleted);
}

} // namespace
} // namespace kelvarin
