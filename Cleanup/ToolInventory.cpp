#include "Cleanup/ToolInventory.h"

namespace kelvarin {

std::string DeveloperObject::id() const {
    return std::string(name(object.kind)) + ":" + object.id;
}

} // namespace kelvarin
