/*
 * Ties an object listed by a tool to the item for its folder, working on a copy so the given item
 * stays unchanged.
 */
#include "Cleanup/ToolObjectAttachment.h"
#include "FileSystemPrimitives/PathComponents.h"

#include <string_view>

namespace kelvarin {

std::optional<ReviewItem> attachingToolObject(const ReviewItem& item, const ToolObject& object) {
    if (item.toolObject || item.action != RuleAction::toolCommand)
        return std::nullopt;
    const std::string path = item.path();
    const std::string_view last = lastComponent(path);
    if (last != object.id && object.kind != ToolObjectKind::simulatorTestSet)
        return std::nullopt;
    ReviewItem copy = item;
    copy.toolObject = object;
    // Attaching can clear a selection but never makes one.
    copy.isSelected = item.isSelected && item.risk != Risk::protected_;
    return copy;
}

} // namespace kelvarin
