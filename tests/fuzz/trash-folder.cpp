// A home Trash as another Trash client leaves it: a fuzzed name in files/ with its fuzzed
// .trashinfo beside it in info/, and a second entry of another name. The Trash is read, matched
// against a history item recorded there, checked, its info read as the program reads its own, and
// the entry put back and moved to the Trash again, as the Trash section and the restore do. The
// input holds, cut at NULs: the name, its trash info, what the entry is (a text for a file, "d" and
// a name for a folder holding one, "l" and a target for a link, kept inside the scratch folder),
// and a second name whose trash info lies in info/ alone.
#include "tests/fuzz/FuzzSupport.h"

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashCopyTie.h"
#include "Cleanup/TrashReader.h"
#include "FileSystemPrimitives/SystemTrash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

using namespace kelvarin;
namespace fs = std::filesystem;

const fuzz::ScratchFolder scratch;

// Makes the entry `kind` describes at `path`; false when it cannot be made.
bool makeEntry(const fs::path& path, std::string_view kind) {
    if (kind.starts_with('d')) {
        std::error_code error;
        if (!fs::create_directory(path, error))
            return false;
        const std::string_view inner = kind.substr(1);
        return !fuzz::isFileName(inner) || fuzz::writeFile(path / inner, "inside");
    }
    if (kind.starts_with('l')) {
        // A link names anything, but only inside the scratch folder: were the code that moves it to
        // follow it, what it wrote through it would stay there. An absolute target is taken as one
        // below the scratch folder; one that climbs out with ".." is not made.
        fs::path target(kind.substr(1));
        if (target.is_absolute())
            target = scratch.path() / target.relative_path();
        for (const fs::path& part : target)
            if (part == "..")
                return false;
        return ::symlink(target.c_str(), path.c_str()) == 0;
    }
    return fuzz::writeFile(path, kind);
}

HistoryItem recordedAt(const fs::path& path) {
    HistoryItem item;
    item.id = *Uuid::parse("0C9D5B0E-8D4C-4F5A-9C1B-2E3F4A5B6C7D");
    item.originalPath = "/home/u/x";
    item.trashPath = path.string();
    item.status = ItemStatus::trashed;
    item.sourceModule = "QZ-05";
    if (const auto measured = FileIdentityReader().measure(path.string()); measured && *measured)
        item.identity = (*measured)->identity;
    return item;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::parts(fuzz::text(data, size), 4);
    const std::string_view name = parts[0];
    if (!fuzz::isFileName(name) || name.size() > 200)
        return 0;
    scratch.clear();
    const TrashEnvironment environment{scratch.path() / "data", {scratch.path()}, ::getuid()};
    const fs::path trash = environment.homeTrash();
    const fs::path files = trash / "files";
    const fs::path info = trash / "info";
    fs::create_directories(files);
    fs::create_directories(info);
    ::chmod(trash.c_str(), 0700);
    const fs::path entry = files / name;
    if (!makeEntry(entry, fuzz::part(parts, 2)))
        return 0;
    fuzz::writeFile(info / (std::string(name) + ".trashinfo"), fuzz::part(parts, 1));
    if (const std::string_view other = fuzz::part(parts, 3); fuzz::isFileName(other) && other != name)
        fuzz::writeFile(info / (std::string(other) + ".trashinfo"), fuzz::part(parts, 1));

    TrashReader reader;
    reader.volumes = [&] { return std::vector<TrashFolder>{{"Home", files.string(), true}}; };
    reader.locator.mountedOverride = [](const std::string&) { return true; };
    reader.locator.environment = environment;
    const TrashSnapshot snapshot = reader.read({recordedAt(entry)});
    // The fuzzed info read as the one the mover would have written for the item, as a disk that
    // numbers each name on its own has it read.
    (void)TrashCopyTie::holds(recordedAt(entry), environment);
    // Every entry of a readable Trash is listed under its own name, but for the two marker files
    // other systems leave in folders.
    const bool marker = name == ".DS_Store" || name == ".localized";
    if (snapshot.volumes.size() != 1 || snapshot.volumes[0].entries.size() != (marker ? 0u : 1u) ||
        (!marker && snapshot.volumes[0].entries[0].name != name))
        __builtin_trap();

    (void)SystemTrash::checkedTrashFolders(scratch.path(), environment);
    if (!SystemTrash::isDirectlyInTrash(entry, environment))
        __builtin_trap();
    // Put back and trashed again: the restore and the mover take the name as it is.
    const fs::path restored = scratch.path() / "restored";
    const auto check = [](const struct stat&) { return true; };
    if (SystemTrash::moveOutOfTrash(entry.string(), restored.string(), environment, check)) {
        struct stat facts {};
        if (::lstat(restored.c_str(), &facts) != 0 || ::lstat(entry.c_str(), &facts) == 0)
            __builtin_trap();
        if (const auto landed = SystemTrash::moveToTrash(restored, environment);
            landed && !SystemTrash::isDirectlyInTrash(*landed, environment))
            __builtin_trap();
    }
    return 0;
}
