// A desktop entry, as any file in an applications folder may be written.
#include "tests/fuzz/FuzzSupport.h"

#include "Rules/DesktopEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const std::string_view bytes = fuzz::text(data, size);
    if (const auto entry = DesktopEntry::parse(bytes)) {
        (void)entry->arguments();
        (void)entry->programName();
        (void)entry->isLauncher("org.example.App");
        (void)entry->startsThroughInterpreter();
    }
    (void)desktopExecArguments(bytes);
    return 0;
}
