// The bounded reader's refusals: the input's first byte picks what lies at the name (a regular
// file, a FIFO, a link to the file, a link to /dev/zero, a folder, a socket) and whether a final
// link is followed, its second byte the size limit; the rest is the file's content. The reader
// answers only for a regular file within the limit, and then with exactly its content.
#include "tests/fuzz/FuzzSupport.h"

#include "FileSystemPrimitives/WholeFile.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

const kelvarin::fuzz::ScratchFolder scratch;

enum class Kind { regular, fifo, linkToFile, linkToZero, folder, socket, count };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    namespace fs = std::filesystem;
    if (size < 2)
        return 0;
    const auto kind = static_cast<Kind>(data[0] % static_cast<int>(Kind::count));
    const auto link = (data[0] / static_cast<int>(Kind::count)) % 2 == 0 ? WholeFile::FinalLink::refused
                                                                         : WholeFile::FinalLink::followed;
    const std::size_t limit = std::size_t(data[1]) * 257;
    const auto content = fuzz::text(data + 2, size - 2);
    scratch.clear();
    const fs::path target = scratch.path() / "target";
    const fs::path name = scratch.path() / "name";
    switch (kind) {
    case Kind::regular:
        fuzz::writeFile(name, content);
        break;
    case Kind::fifo:
        ::mkfifo(name.c_str(), 0600);
        break;
    case Kind::linkToFile:
        fuzz::writeFile(target, content);
        ::symlink(target.c_str(), name.c_str());
        break;
    case Kind::linkToZero:
        ::symlink("/dev/zero", name.c_str());
        break;
    case Kind::folder:
        fs::create_directory(name);
        break;
    case Kind::socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd >= 0 && name.string().size() < sizeof address.sun_path) {
            std::memcpy(address.sun_path, name.c_str(), name.string().size());
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
        if (fd >= 0)
            ::close(fd);
        break;
    }
    case Kind::count:
        break;
    }
    const auto read = WholeFile::readRegular(AT_FDCWD, name.c_str(), limit, link);
    const bool regular =
        kind == Kind::regular || (kind == Kind::linkToFile && link == WholeFile::FinalLink::followed);
    const bool answers = regular && content.size() <= limit;
    if (read.has_value() != answers || (read && *read != content))
        std::abort();
    return 0;
}
