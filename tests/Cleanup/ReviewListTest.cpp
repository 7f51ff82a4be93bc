#include "Cleanup/ReviewList.h"

#include "tests/Cleanup/ReviewItemFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kelvarin {
namespace {

using test::itemAt;
using Reason = ReviewList::Merge::Reason;

std::vector<std::string> paths(const std::vector<ReviewItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items)
        result.push_back(item.path());
    return result;
}

ReviewItem toolItem(std::string id, std::string path = "/x") {
    ReviewItem item = itemAt(std::move(path), 9);
    item.ruleID = "docker.images";
    item.action = RuleAction::toolCommand;
    item.toolObject = ToolObject{ToolObjectKind::dockerImage, std::move(id), "img", 1, {}};
    return item;
}

TEST(ReviewList, MergesDuplicatesAndNestedItems) {
    ReviewList list;
    const auto file = itemAt("/home/a/cache/f1", 1);
    const auto again = itemAt("/home/a/cache/f1", 1);
    const auto sibling = itemAt("/home/a/cache2", 2);
    auto added = list.add({file, again, sibling});
    EXPECT_EQ(paths(added.added), (std::vector<std::string>{"/home/a/cache/f1", "/home/a/cache2"}));
    ASSERT_EQ(added.merged.size(), 1u);
    EXPECT_EQ(added.merged[0], (ReviewList::Merge{again, file.id, Reason::duplicate}));

    // The folder absorbs the file inside it but not the sibling whose name merely begins the same.
    const auto folder = itemAt("/home/a/cache/", 3);
    added = list.add({folder});
    EXPECT_EQ(paths(list.items), (std::vector<std::string>{"/home/a/cache2", "/home/a/cache"}));
    ASSERT_EQ(added.merged.size(), 1u);
    EXPECT_EQ(added.merged[0], (ReviewList::Merge{file, folder.id, Reason::insideParent}));

    // Same path spelled with a trailing "/", and same volume and inode elsewhere: duplicates.
    added =
        list.add({itemAt("/home/a/cache", 40), itemAt("/elsewhere", 2), itemAt("/home/a/cache/deep/x", 41)});
    EXPECT_TRUE(added.added.empty());
    ASSERT_EQ(added.merged.size(), 3u);
    EXPECT_EQ(added.merged[0].keptID, folder.id);
    EXPECT_EQ(added.merged[1].keptID, sibling.id);
    EXPECT_EQ(added.merged[2].reason, Reason::insideParent);
}

TEST(ReviewList, ItemsAbsorbedInTheSameCallAreNotAddedAndRootTakesEverything) {
    ReviewList list;
    const auto result = list.add({itemAt("/v/a/1", 1), itemAt("/v/a/2", 2), itemAt("/v/a", 3)});
    EXPECT_EQ(paths(result.added), std::vector<std::string>{"/v/a"});
    EXPECT_EQ(result.merged.size(), 2u);

    ReviewList rooted;
    rooted.add({itemAt("/", 10)});
    const auto under = rooted.add({itemAt("/anything", 11)});
    ASSERT_EQ(under.merged.size(), 1u);
    EXPECT_EQ(under.merged[0].reason, Reason::insideParent);
}

TEST(ReviewList, ToolObjectsMergeOnlyWithTheSameObjectAndNeverNest) {
    ReviewList list;
    const auto image = toolItem("sha256:1", "/v/a");
    const auto result =
        list.add({image, toolItem("sha256:1"), toolItem("sha256:2"), itemAt("/v/a", 5), itemAt("/v/a/b", 6)});
    ASSERT_EQ(result.merged.size(), 2u);
    EXPECT_EQ(result.merged[0].reason, Reason::duplicate);
    EXPECT_EQ(result.merged[0].keptID, image.id);
    EXPECT_EQ(result.merged[1].reason,
              Reason::insideParent); // the file inside the file item, not the tool item
    EXPECT_EQ(list.items.size(), 3u);
}

TEST(ReviewList, TheSameObjectOfAnotherEngineIsAnotherItem) {
    const auto onEngine = [](std::string id, std::optional<std::string> context, std::string path) {
        ReviewItem item = toolItem(std::move(id), std::move(path));
        item.ruleID = "docker.unused-volume";
        item.toolObject->kind = ToolObjectKind::dockerVolume;
        item.toolObject->context = std::move(context);
        return item;
    };
    ReviewList list;
    const auto desktop = onEngine("web_db", "desktop-linux", "/h/.docker/desktop/vms");
    const auto engine = onEngine("web_db", "default", "/var/lib/docker");
    const auto rootless = onEngine("web_db", "rootless", "/h/.local/share/docker");
    // Saved before engines were told apart: Docker Desktop's, the same as `desktop`.
    const auto saved = onEngine("web_db", std::nullopt, "/h/.docker/desktop/vms");
    const auto result = list.add({desktop, engine, rootless, saved});
    EXPECT_EQ(list.items.size(), 3u);
    ASSERT_EQ(result.merged.size(), 1u);
    EXPECT_EQ(result.merged[0].keptID, desktop.id);
    EXPECT_TRUE(ReviewList::sameItem(saved, desktop));
    EXPECT_FALSE(ReviewList::sameItem(engine, desktop));
    // Once Desktop's is sent, Engine's still goes.
    ReviewList sent;
    sent.add({desktop});
    EXPECT_EQ(sent.add({engine}).added.size(), 1u);
}

TEST(ReviewList, RefusesItemsThatCanNeverBeSelected) {
    ReviewList list;
    auto protectedItem = itemAt("/p", 1);
    protectedItem.risk = Risk::protected_;
    auto analysis = itemAt("/q", 2);
    analysis.action = RuleAction::analysisOnly;
    auto download = itemAt("/r", 3);
    download.action = RuleAction::removeDownload;
    const auto result = list.add({protectedItem, analysis, download});
    EXPECT_EQ(result.refused.size(), 3u);
    EXPECT_TRUE(list.items.empty());
    EXPECT_EQ(list.add({}), ReviewList::AddResult{});
}

TEST(ReviewList, SelectionRemovalAndTotals) {
    ReviewList list;
    auto unknownReclaim = itemAt("/b", 2, 50);
    unknownReclaim.estimatedReclaim.reset();
    auto noAllocated = itemAt("/c", 3, 70);
    noAllocated.allocatedSize.reset();
    list.add({itemAt("/a", 1, 100), unknownReclaim, noAllocated});
    EXPECT_EQ(list.totals(), (ReviewList::Totals{3, 3, 220, 170, true}));

    EXPECT_TRUE(list.setSelected(false, list.items[1].id));
    EXPECT_EQ(list.totals(), (ReviewList::Totals{3, 2, 170, 170, false}));
    for (const auto& item : list.items)
        list.setSelected(false, item.id);
    EXPECT_EQ(list.totals(), (ReviewList::Totals{3, 0, 0, 0, false}));
    EXPECT_FALSE(list.setSelected(true, Uuid::random()));

    auto unselectable = itemAt("/z", 9);
    unselectable.risk = Risk::protected_;
    list.items.push_back(unselectable); // put in place by hand, as a restore might
    EXPECT_TRUE(list.setSelected(true, unselectable.id));
    EXPECT_FALSE(list.items.back().isSelected);

    const auto before = list;
    EXPECT_FALSE(list.remove(Uuid::random()).has_value());
    EXPECT_EQ(list, before);
    EXPECT_EQ(list.remove(unselectable.id)->path(), "/z");
    EXPECT_EQ(list.items.size(), 3u);
}

TEST(ReviewList, JsonFormsUseFieldNamesAndOneKeyReasons) {
    ReviewList list;
    list.add({itemAt("/a", 1)});
    EXPECT_EQ(ReviewList::fromJson(nlohmann::json::parse(list.toJson().dump())), list);
    EXPECT_EQ(toJson(Reason::insideParent), nlohmann::json::parse(R"({"insideParent":{}})"));
    const auto twoKeys = mergeReasonFromJson(nlohmann::json::parse(R"({"duplicate":{},"insideParent":{}})"));
    ASSERT_FALSE(twoKeys.has_value());
    EXPECT_EQ(twoKeys.error().text, "Invalid number of keys found, expected one.");
    const ReviewList::Totals totals{1, 2, 3, 4, true};
    EXPECT_EQ(ReviewList::Totals::fromJson(totals.toJson()), totals);
}

} // namespace
} // namespace kelvarin
