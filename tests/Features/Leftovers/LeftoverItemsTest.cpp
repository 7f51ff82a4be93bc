#include "Features/Leftovers/LeftoverFinder.h"

#include "tests/Support/ChangeTime.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// A gone application's items carry the change time they were seen with, a file's and a folder's
// own: the re-check before the move compares it, and catches an edit that put size and date back.
TEST(LeftoverItems, ItemsCarryTheChangeTimesTheyWereSeenWith) {
    test::TempTree tree;
    const auto folder = tree.folder("home/.var/app/org.example.Gone");
    tree.file("home/.var/app/org.example.Gone/config/settings", 4'000);
    const auto file = tree.file("home/.config/org.example.Gone.conf", 100);
    const auto offered = [](const std::filesystem::path& path, std::int64_t bytes) {
        return FootprintItem{.path = path.string(), .bytes = bytes, .risk = Risk::low};
    };
    const LeftoverApp gone{.identifier = "org.example.Gone",
                           .doubt = std::nullopt,
                           .items = {offered(folder, 4'000), offered(file, 100)},
                           .appGroups = {},
                           .relatedApp = std::nullopt};
    const auto items = gone.reviewItems(1.0);
    ASSERT_EQ(items.size(), 2u);
    for (const ReviewItem& item : items) {
        SCOPED_TRACE(item.path());
        ASSERT_TRUE(test::changeTimeOf(item.path()));
        EXPECT_EQ(item.changeTime, test::changeTimeOf(item.path()));
    }
}

} // namespace
} // namespace kelvarin
