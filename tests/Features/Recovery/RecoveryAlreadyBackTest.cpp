#include "Features/Recovery/RecoveryModel.h"

#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "tests/Cleanup/CleanupFixture.h"
#include "tests/Persistence/HistoryTestSupport.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/ReviewCollaborators.h"
#include "tests/QtSupport/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// Recovery over the user's own Trash with the put back the program uses: the data home is the
// fixture's for the test's length, so its Trash is the home Trash.
class RecoveryAlreadyBackTest : public test::CleanupFixture {
protected:
    RecoveryAlreadyBackTest() {
        test::testApplication();
        if (const char* before = std::getenv("XDG_DATA_HOME"))
            dataHomeBefore = before;
        ::setenv("XDG_DATA_HOME", tree.path("data").c_str(), 1);
        store.reset();
        model.locator = locator();
        model.retention = [] { return HistoryRetention::forever; };
        model.timeZone = "UTC";
        model.locale = "en_US";
        model.home = tree.root().string();
    }
    ~RecoveryAlreadyBackTest() override {
        if (dataHomeBefore)
            ::setenv("XDG_DATA_HOME", dataHomeBefore->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // Moves the files to the Trash as a clean does; the history is then the model's alone.
    std::vector<HistoryItem> clean(const std::vector<fs::path>& paths) {
        openStore();
        std::vector<ReviewItem> items;
        for (const fs::path& path : paths)
            items.push_back(itemAt(path));
        SystemTrashMover mover(environment());
        const auto result =
            runner(mover).run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
        std::vector<HistoryItem> rows;
        if (const auto* finished = result.as<CleanupRunResult::Finished>())
            for (const ItemResult& one : finished->report.results)
                if (one.historyItemID)
                    rows.push_back(*store->item(*one.historyItemID));
        store.reset();
        return rows;
    }

    // The details (the place) of the same rows.
    std::vector<QString> shownDetails(const Uuid& id) const {
        std::vector<QString> details;
        for (const RecoveryEntryView& view : model.entries())
            if (std::ranges::any_of(view.entry.items, [&](const HistoryItem& one) { return one.id == id; }))
                for (const RowListModel::Row& row : *view.rows)
                    details.push_back(
                        row.values[qsizetype(std::to_underlying(RecoveryRowRole::detail))].toString());
        return details;
    }

    void settle() {
        test::runUntil([&] { return queue.isIdle() && !model.isWorking(); });
    }

    // The states of the rows of the session that holds the item, as Recovery shows them.
    std::vector<QString> shownStates(const Uuid& id) const {
        std::vector<QString> states;
        for (const RecoveryEntryView& view : model.entries()) {
            if (std::ranges::none_of(view.entry.items, [&](const HistoryItem& one) { return one.id == id; }))
                continue;
            for (const RowListModel::Row& row : *view.rows)
                states.push_back(
                    row.values[qsizetype(std::to_underlying(RecoveryRowRole::state))].toString());
        }
        return states;
    }

    std::optional<std::string> dataHomeBefore;
    std::shared_ptr<HistoryProvider> provider = test::historyAt(tree.path("history/history.sqlite"));
    HistoryQueue queue;
    RecoveryModel model{provider, queue};
};

// Another program moved the copies back to where they were and removed their infos while Recovery
// showed them in the Trash. Putting them back moves nothing of theirs: the rows read as put back,
// and a notice, not the failure alert, names the item and its place (under the home written "~",
// as its row writes it), or counts several.
TEST_F(RecoveryAlreadyBackTest, ItemsAnotherProgramPutBackAreSaidSoAndShowAsPutBack) {
    struct Case {
        const char* name;
        std::vector<bool> putBackOutside; // one per item: whether another program put it back
        const char* notice;               // %1 the first item's name, %2 its place as the rows write it
    };
    const Case cases[] = {
        {.name = "one item",
         .putBackOutside = {true},
         .notice = "%1 was already put back at %2 by another program."},
        {.name = "two of three items",
         .putBackOutside = {true, false, true},
         .notice = "2 items were already put back by another program."},
        {.name = "an item still in the Trash", .putBackOutside = {false}, .notice = ""},
    };
    // Every case's clean first: once the model has read the history, it is the model's alone.
    std::vector<std::vector<fs::path>> cleanedFiles;
    std::vector<std::vector<HistoryItem>> cleanedRows;
    for (const Case& c : cases) {
        const std::string folder = "round" + std::to_string(cleanedFiles.size() + 1);
        std::vector<fs::path> files;
        for (std::size_t i = 0; i < c.putBackOutside.size(); ++i)
            files.push_back(tree.text(folder + "/" + folder + "-" + std::to_string(i) + ".txt",
                                      "file " + std::to_string(i) + " of " + folder));
        cleanedRows.push_back(clean(files));
        ASSERT_EQ(cleanedRows.back().size(), files.size());
        cleanedFiles.push_back(std::move(files));
    }
    for (std::size_t round = 0; round < std::size(cases); ++round) {
        const Case& c = cases[round];
        SCOPED_TRACE(c.name);
        const std::string folder = "round" + std::to_string(round + 1);
        const std::vector<fs::path>& files = cleanedFiles[round];
        const std::vector<HistoryItem>& rows = cleanedRows[round];
        model.load();
        settle();
        ASSERT_EQ(model.state(), RecoveryModel::State::loaded) << model.failedMessage().toStdString();
        EXPECT_EQ(shownStates(rows[0].id), std::vector<QString>{"inTrash"});

        // As a file manager's Restore does: the copy back at its place, its info gone.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!c.putBackOutside[i])
                continue;
            const fs::path copy = *rows[i].trashPath;
            fs::rename(copy, files[i]);
            fs::remove(trashInfo() / (copy.filename().string() + ".trashinfo"));
        }
        std::vector<Uuid> ids;
        for (const HistoryItem& row : rows)
            ids.push_back(row.id);
        model.putBack(ids);
        settle();

        EXPECT_EQ(model.failure(), std::nullopt);
        EXPECT_EQ(model.conflictCount(), 0);
        QString notice = QString::fromLatin1(c.notice);
        if (notice.contains("%1"))
            notice = notice.arg(files[0].filename().c_str(),
                                ("~/" + files[0].lexically_relative(tree.root()).string()).c_str());
        EXPECT_EQ(model.noticeText(), notice);
        EXPECT_EQ(shownStates(rows[0].id), std::vector<QString>{"putBack"});
        // One spelling of the place: the row's own under the notice.
        if (rows.size() == 1 && !notice.isEmpty())
            EXPECT_TRUE(notice.contains(" at " + shownDetails(rows[0].id).at(0) + " "))
                << notice.toStdString();
        const auto history = provider->store();
        ASSERT_TRUE(history);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto stored = (*history)->item(rows[i].id);
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->status, ItemStatus::restored);
            EXPECT_EQ(stored->restoredPath, files[i].string());
            EXPECT_EQ(test::fileBytes(files[i]), "file " + std::to_string(i) + " of " + folder);
        }
        model.clearNotice();
        EXPECT_EQ(model.noticeText(), QString());
    }
}

} // namespace
} // namespace kelvarin
