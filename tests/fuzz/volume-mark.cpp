// A disk's mark as the program finds it in the user's Trash folder: the fuzzed bytes stand at the
// mark's name, and the mark is looked at, then read, or written anew where it reads as a stopped
// write of the program's own. Whatever identifier comes back is the one the mark's name now holds.
#include "tests/fuzz/FuzzSupport.h"

#include "Cleanup/VolumeMark.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {

using namespace kelvarin;

const fuzz::ScratchFolder scratch;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    const auto parsed = VolumeMark::parse(input);
    if (parsed && VolumeMark::text(*parsed).size() != input.size())
        __builtin_trap();
    scratch.clear();
    const auto mark = scratch.path() / std::string(VolumeMark::fileName);
    if (!fuzz::writeFile(mark, input))
        return 0;
    const UniqueFd folder(::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return 0;
    // A look alone takes what a write would find, and writes nothing.
    const auto looked = VolumeMark::read(folder.get(), ::geteuid());
    const auto read = VolumeMark::readOrMake(folder.get(), ::geteuid(), Uuid::random());
    if (looked && *looked && read != **looked)
        __builtin_trap();
    if (read) {
        std::ifstream in(mark, std::ios::binary);
        const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (VolumeMark::parse(now) != *read)
            __builtin_trap();
    }
    return 0;
}
