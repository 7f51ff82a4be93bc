// The kernel's mount table as MountInfo reads /proc/self/mountinfo.
#include "tests/fuzz/FuzzSupport.h"

#include "FileSystemPrimitives/MountInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view table = kelvarin::fuzz::text(data, size);
    for (const auto& mount : kelvarin::MountInfo::parse(table)) {
        // What a lookup does with a line: its fields compared and joined as paths.
        if (mount.mountPoint.empty() || mount.root.empty())
            __builtin_trap();
    }
    kelvarin::MountInfo::unescapeField(table);
    return 0;
}
