// The desktop's user folders file, `user-dirs.dirs`, read for a home folder: the input holds, cut
// at a NUL, the home and the file's text.
#include "tests/fuzz/FuzzSupport.h"

#include "FileSystemPrimitives/FileSystemEnvironment.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto parts = fuzz::parts(fuzz::text(data, size), 2);
    const auto home = fuzz::part(parts, 0);
    const auto text = fuzz::part(parts, 1);
    // The program's home is always absolute, and so then is every folder read.
    for (const auto& [name, folder] : FileSystemEnvironment::parseUserFolders(text, home))
        if (home.starts_with('/') &&
            (!folder.starts_with('/') || (folder.size() > 1 && folder.ends_with('/'))))
            std::abort();
    // The download folder is scanned and offered: it is always a folder below the home, never the
    // home itself nor reached by climbing out of it.
    if (const auto downloads = FileSystemEnvironment::downloadFolderIn(text, home)) {
        const std::string root = home == "/" ? std::string() : std::string(home);
        if (!downloads->starts_with(root + "/") || downloads->size() <= root.size() + 1 ||
            downloads->find("/../") != std::string::npos || downloads->ends_with("/.."))
            std::abort();
    }
    return 0;
}
