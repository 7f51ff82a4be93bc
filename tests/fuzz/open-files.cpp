// One process of a process table as /proc shows it: the input holds, cut at NULs, the texts of
// its cwd and exe links, its maps, two descriptor links, its network namespace's net/unix table
// and its stat line (which tells a zombie, whose name any program may set to anything).
#include "tests/fuzz/FuzzSupport.h"

#include "FileSystemPrimitives/OpenFiles.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

const kelvarin::fuzz::ScratchFolder scratch;

// A link whose text is `target`; none when no link can hold it (empty or too long).
void link(std::string_view target, const std::filesystem::path& at) {
    if (!target.empty())
        (void)::symlink(std::string(target).c_str(), at.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    namespace fs = std::filesystem;
    const auto parts = fuzz::parts(fuzz::text(data, size), 7);
    scratch.clear();
    const fs::path process = scratch.path() / "4242";
    fs::create_directories(process / "fd");
    fs::create_directories(process / "ns");
    fs::create_directories(process / "net");
    const std::string_view stat = fuzz::part(parts, 6);
    fuzz::writeFile(process / "stat", stat.empty() ? std::string_view("4242 (fuzz) S 1") : stat);
    link(fuzz::part(parts, 0), process / "cwd");
    link(fuzz::part(parts, 1), process / "exe");
    fuzz::writeFile(process / "maps", fuzz::part(parts, 2));
    link(fuzz::part(parts, 3), process / "fd" / "0");
    link(fuzz::part(parts, 4), process / "fd" / "1");
    link("net:[4026531840]", process / "ns" / "net");
    fuzz::writeFile(process / "net" / "unix", fuzz::part(parts, 5));
    (void)OpenFiles::read(scratch.path(), ::getuid());
    return 0;
}
