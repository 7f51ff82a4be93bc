// A name as the file system returned it, made text for display.
#include "tests/fuzz/FuzzSupport.h"

#include "StorageEngine/Utf8Repair.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = kelvarin::fuzz::text(data, size);
    const std::string repaired = kelvarin::repairUtf8(bytes);
    // The repair always gives valid text, and valid text comes back as it was.
    if (!kelvarin::isValidUtf8(repaired))
        __builtin_trap();
    if (kelvarin::isValidUtf8(bytes) && repaired != bytes)
        __builtin_trap();
    return 0;
}
