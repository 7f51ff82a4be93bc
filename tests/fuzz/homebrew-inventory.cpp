// The package manager's `du`-style listing of its Cellar, read against a Cellar folder.
#include "tests/fuzz/FuzzSupport.h"

#include "Integrations/HomebrewInventory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)kelvarin::HomebrewInventory::formulae(kelvarin::fuzz::text(data, size), "/opt/homebrew/Cellar");
    return 0;
}
