#include "Cleanup/RestoreRunner.h"
#include "Cleanup/TrashMover.h"
#include "tests/Cleanup/CleanupFixture.h"
#include "tests/Cleanup/CountedDiskLooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

class PutBackOnEachDisk : public test::OnEachDisk {};

INSTANTIATE_TEST_SUITE_P(Disks, PutBackOnEachDisk,
                         ::testing::Values(test::Disk::keepsNumbers, test::Disk::numbersEachName),
                         test::diskName);

// A put back measures each copy in the Trash once in its checks. Where each name has a number of
// its own, it also reads the copy's stamp from the disk as its checks begin and again right before
// the move, to tell a copy put at the name since, and the move, a link and an unlink there, looks at
// the old name twice more; elsewhere the copy's own number, compared by the move's own look through
// its held folder, tells that, and no stamp is read: one look at each copy by its name, however
// many the group holds.
TEST_P(PutBackOnEachDisk, LooksAfreshAtACopyForItsStampOnlyWhereEachNameHasItsOwnNumber) {
    onDisk([&] {
        std::vector<ReviewItem> items;
        for (int i = 0; i < 6; ++i)
            items.push_back(itemAt(tree.text("docs/file" + std::to_string(i) + ".txt", "text")));
        SystemTrashMover cleaner(environment());
        const auto run = runner(cleaner).run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
        const auto* finished = run.as<CleanupRunResult::Finished>();
        ASSERT_NE(finished, nullptr);
        ASSERT_EQ(finished->report.results.size(), items.size());
        std::vector<RestoreRequest> requests;
        for (const ItemResult& result : finished->report.results) {
            ASSERT_EQ(result.status, ItemStatus::trashed);
            requests.push_back({*result.historyItemID, std::nullopt});
        }

        SystemTrashMover mover(environment());
        const test::CountedFreshLooks looks;
        RestoreRunner{*store, mover, FileIdentityReader{}, locator()}.putBack(requests, tick());
        for (const ItemResult& result : finished->report.results) {
            SCOPED_TRACE(*result.trashPath);
            EXPECT_EQ(store->item(*result.historyItemID)->status, ItemStatus::restored);
            if (numbersEachName())
                EXPECT_GE(looks.at(*result.trashPath), 5) << "the stamp was not read as the checks began "
                                                             "and right before the move";
            else
                EXPECT_EQ(looks.at(*result.trashPath), 1);
        }
    });
}

} // namespace
} // namespace kelvarin
