// The inotify limit of /proc/sys/fs/inotify/max_user_watches (and the user namespace's) and another
// process's /proc/<pid>/fdinfo/<fd> of an inotify descriptor, read for the watches left to this
// program: the input holds, cut at a NUL, the limit file's text and the fdinfo text. Both are read
// through the bounded reader from a file, as the program reads them.
#include "tests/fuzz/FuzzSupport.h"

#include "FileSystemPrimitives/InotifyHub.h"
#include "FileSystemPrimitives/WholeFile.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

const kelvarin::fuzz::ScratchFolder scratch;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto parts = fuzz::parts(fuzz::text(data, size), 2);
    const auto limitText = fuzz::part(parts, 0);
    const auto fdinfo = fuzz::part(parts, 1);
    // A limit is the number the file starts with (after blanks): its digits are in the text.
    if (const auto limit = InotifyHub::limitIn(limitText);
        limit && limitText.find(std::to_string(*limit)) == std::string_view::npos)
        std::abort();
    // At most one watch per line.
    const auto watches = InotifyHub::watchesIn(fdinfo);
    if (watches > static_cast<std::uint64_t>(std::ranges::count(fdinfo, '\n')) + 1)
        std::abort();
    // Read back from a file, the count is the same.
    scratch.clear();
    const auto file = scratch.path() / "fdinfo";
    if (fuzz::writeFile(file, fdinfo)) {
        const auto text = WholeFile::read(AT_FDCWD, file.c_str());
        if (!text || InotifyHub::watchesIn(*text) != watches)
            std::abort();
    }
    return 0;
}
