/*
 * Checks when a tool's object is attached to a review item, by running a table of item and object
 * pairs through attachingToolObject. A refusal comes back as an empty optional; otherwise the
 * returned item must keep its id, carry the object given and have the expected selection.
 */
#include "Cleanup/ToolObjectAttachment.h"

#include "tests/Cleanup/ReviewItemFixture.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(ToolObjectAttachment, TakesTheObjectOfItsFolderOnly) {
    // The id and the name differ, so "/d/ABC-1" attaching shows that the folder is matched to the
    // id "ABC-1", not to "iPhone".
    const ToolObject device{ToolObjectKind::simulatorDevice, "ABC-1", "iPhone", std::nullopt, {}};
    const ToolObject testSet{ToolObjectKind::simulatorTestSet, "testing", "Tests", std::nullopt, {}};
    auto toolItem = [](std::string path, Risk risk = Risk::low) {
        ReviewItem item = test::itemAt(std::move(path), 1);
        item.action = RuleAction::toolCommand;
        item.risk = risk;
        return ReviewItem::make(std::move(item), true);
    };
    // The path matches the device's id, so only the object already held can account for the
    // refusal.
    ReviewItem carrying = toolItem("/d/ABC-1");
    carrying.toolObject = testSet;
    struct Case {
        const char* name;
        ReviewItem item;
        ToolObject object;
        bool attaches;
        // Read only where attaches is true; the false in the refused rows is never compared.
        bool selected;
    };
    const Case cases[] = {
        {.name = "same name",
         .item = toolItem("/d/ABC-1"),
         .object = device,
         .attaches = true,
         .selected = true},
        {.name = "other case",
         .item = toolItem("/d/abc-1"),
         .object = device,
         .attaches = false,
         .selected = false},
        {.name = "test set anywhere",
         .item = toolItem("/d/whatever"),
         .object = testSet,
         .attaches = true,
         .selected = true},
        {.name = "review risk stays selected",
         .item = toolItem("/d/ABC-1", Risk::review),
         .object = device,
         .attaches = true,
         .selected = true},
        {.name = "already has one", .item = carrying, .object = device, .attaches = false, .selected = false},
        {.name = "moved to the Trash",
         .item = test::itemAt("/d/ABC-1", 2),
         .object = device,
         .attaches = false,
         .selected = false},
    };
    for (const Case& c : cases) {
        const auto attached = attachingToolObject(c.item, c.object);
        // A mismatch ends the whole test here, which keeps the dereferences below from reaching an
        // empty optional.
        ASSERT_EQ(attached.has_value(), c.attaches) << c.name;
        if (!attached)
            continue;
        EXPECT_EQ(attached->id, c.item.id) << c.name;
        EXPECT_EQ(attached->toolObject, c.object) << c.name;
        EXPECT_EQ(attached->isSelected, c.selected) << c.name;
    }
}

} // namespace
} // namespace kelvarin
