#pragma once

#include "Cleanup/ReviewItem.h"
#include "Cleanup/ToolObject.h"

#include <optional>

namespace kelvarin {

// A tool-command item built from a rule match taking the object its tool listed for its folder: a
// copy with the object, when the item has none yet and its folder's last name is the object's id
// (a simulator test set attaches whatever its folder is called); otherwise none. The copy keeps the
// item's id and stays selected only when it was and its risk is not protected.
std::optional<ReviewItem> attachingToolObject(const ReviewItem& item, const ToolObject& object);

} // namespace kelvarin
