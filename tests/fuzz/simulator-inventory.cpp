// The simulator tool's JSON answers, cut at NULs: its device list (`simctl list devices --json`),
// its runtime list (`simctl runtime list --json`) and a second device list, as for the test
// devices' own folder.
#include "tests/fuzz/FuzzSupport.h"

#include "Integrations/SimulatorInventory.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto parts = fuzz::parts(fuzz::text(data, size), 3);
    const auto devices = fuzz::part(parts, 0);
    // A device that is not shut down is never offered as free to delete.
    if (const auto objects = SimulatorInventory::deviceObjects(devices))
        for (const InventoryObject& object : *objects)
            if (object.facts.at(ObjectFact::status) != "Shutdown" &&
                !object.facts.contains(ObjectFact::blocked))
                std::abort();
    if (const auto set = SimulatorInventory::testSet(fuzz::part(parts, 2), "/home/u/XCTestDevices"))
        (void)SimulatorInventory::runtimeName(set->name);
    (void)SimulatorInventory::runtimes(fuzz::part(parts, 1), {devices, fuzz::part(parts, 2)});
    return 0;
}
