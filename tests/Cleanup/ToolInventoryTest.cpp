#include "Cleanup/ToolInventory.h"

#include "tests/Cleanup/ReviewItemFixture.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// Answers every listing with the state the test set, and writes down what it was asked.
class TableTools final : public ToolInventorying {
public:
    ToolInventoryState state = ToolInventoryState::loading();
    std::vector<std::pair<std::string, std::string>> asked;
    ToolInventoryState inventory(const std::string& ruleID, const std::string& folder) override {
        asked.emplace_back(ruleID, folder);
        return state;
    }
};

ToolObject volume(std::optional<std::int64_t> bytes, std::string context = "default") {
    return ToolObject{.kind = ToolObjectKind::dockerVolume,
                      .id = "web_db",
                      .name = "web_db",
                      .bytes = bytes,
                      .facts = {{"project", "web"}},
                      .context = std::move(context)};
}

// An object its tool holds is measured again by asking the tool: at its size now while listed, gone
// once the tool no longer lists it (that engine's object, not another's of the same name), and kept
// as it was when the tool cannot tell.
TEST(ToolInventory, AnObjectIsListedAgainByItsTool) {
    ReviewItem item = test::itemAt("/var/lib/docker", 7, 1000);
    item.action = RuleAction::toolCommand;
    item.ruleID = "docker.unused-volume";
    item.toolObject = volume(1000);
    item.allocatedSize = 1000;
    item = ReviewItem::make(std::move(item), true);

    const ToolDescription docker{"Docker", "27.3.1", "/usr/bin/docker"};
    const auto listing = [&](std::vector<ToolObject> objects) {
        std::vector<DeveloperObject> listed;
        for (ToolObject& object : objects)
            listed.push_back({.object = std::move(object), .blocked = std::nullopt, .folder = std::nullopt});
        return ToolInventoryState::listed(docker, std::move(listed));
    };
    struct Case {
        const char* name;
        ToolInventoryState state;
        bool kept;
        std::optional<std::int64_t> bytes;
    };
    const Case cases[] = {
        {.name = "grown", .state = listing({volume(1500)}), .kept = true, .bytes = 1500},
        {.name = "its size unknown now", .state = listing({volume(std::nullopt)}), .kept = true},
        {.name = "gone", .state = listing({}), .kept = false},
        {.name = "only another engine's of that name",
         .state = listing({volume(1000, "rootless")}),
         .kept = false},
        {.name = "its engine not running",
         .state = ToolInventoryState::unavailable({ToolProblem::Kind::notRunning, "Docker", "default"}),
         .kept = true,
         .bytes = 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableTools tools;
        tools.state = c.state;
        const auto again = listedAgain(tools, item);
        EXPECT_EQ(tools.asked, (std::vector<std::pair<std::string, std::string>>{
                                   {"docker.unused-volume", "/var/lib/docker"}}));
        ASSERT_EQ(again.has_value(), c.kept);
        if (!again)
            continue;
        EXPECT_EQ(again->id, item.id);
        EXPECT_TRUE(again->isSelected);
        EXPECT_EQ(again->toolObject->bytes, c.bytes);
        EXPECT_EQ(again->allocatedSize, c.bytes);
        EXPECT_EQ(again->estimatedReclaim, c.bytes);
        EXPECT_EQ(again->mayFreeLess, !c.bytes.has_value());
        EXPECT_EQ(again->size(), c.bytes.value_or(0));
    }
}

} // namespace
} // namespace kelvarin
