#pragma once

#include "Integrations/ObjectCatalog.h"

#include <string_view>
#include <vector>

namespace kelvarin {

// Reads the package manager's dry run ("cleanup -n"): one object per formula with old versions in
// the Cellar folder found on the scanned disk. Lines it cannot use are skipped.
namespace HomebrewInventory {

std::vector<InventoryObject> formulae(std::string_view output, std::string_view cellar);

} // namespace HomebrewInventory

} // namespace kelvarin
