/*
 * Refreshes an item that stands for a tool's object from the tool's current listing. The match
 * goes by kind, id and engine, so an object whose name or size changed is still found.
 */
#include "Cleanup/ToolInventory.h"

#include <algorithm>

namespace kelvarin {

std::string DeveloperObject::id() const {
    return std::string(name(object.kind)) + ":" + object.id;
}

std::optional<ReviewItem> listedAgain(ToolInventorying& tools, const ReviewItem& item) {
    if (!item.toolObject || !item.ruleID)
        return item;
    const ToolInventoryState state = tools.inventory(*item.ruleID, item.path());
    const auto* listing = state.listing();
    if (!listing)
        return item;
    const std::vector<DeveloperObject>& objects = listing->objects;
    const auto found = std::ranges::find_if(
        objects, [&](const DeveloperObject& listed) { return listed.object.isSameObject(*item.toolObject); });
    if (found == objects.end())
        return std::nullopt;
    ReviewItem fields = item;
    fields.toolObject = found->object;
    // With no size listed, the identity gets 0 while both estimates stay absent, and mayFreeLess
    // becomes true.
    fields.fileIdentity.size = found->object.bytes.value_or(0);
    fields.allocatedSize = found->object.bytes;
    fields.estimatedReclaim = found->object.bytes;
    fields.mayFreeLess = !found->object.bytes.has_value();
    return ReviewItem::make(std::move(fields), item.isSelected);
}

} // namespace kelvarin
