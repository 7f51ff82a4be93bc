/*
 * Sweeps a folder of fixed-size crash records and turns those marked crashed into diagnostics.
 * collect lists and sorts the names and passes each to readRecord, whose verdict decides whether
 * the file is left alone, removed, or removed and converted. The file lock tells a live process's
 * record from an abandoned one, so it is tried before any byte is read. Conversion looks up each
 * absolute address in the record's own module table and nests the frames into one JSON text.
 */
#include "CrashReports/CrashRecordReader.h"

#include "CrashReports/CrashRecord.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/Uuid.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace kelvarin::CrashRecordReader {
namespace {

using nlohmann::json;

constexpr std::string_view logCategory = "crashes";

// Invalid UTF-8 (a name of a file or a system that is not UTF-8) becomes U+FFFD, as JSON needs.
std::string validText(const std::string& bytes) {
    // Dumping with the replace handler swaps the bad bytes; parsing the result takes the quotes
    // and escapes off again.
    return json::parse(json(bytes).dump(-1, ' ', false, json::error_handler_t::replace)).get<std::string>();
}

template <std::size_t N> std::string fieldText(const std::array<char, N>& field) {
    // strnlen stops at N, so a field without a NUL is still read within its bounds.
    return validText(std::string(field.data(), ::strnlen(field.data(), N)));
}

// The GNU build-id written as a UUID: its first 16 bytes, zero-padded when shorter.
std::string buildIdText(const CrashRecordModule& module) {
    // A 20-byte build-id loses its last 4 bytes here; an 8-byte one is followed by 8 zero bytes.
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), module.buildId.data(), std::min<std::size_t>(module.buildIdSize, bytes.size()));
    return Uuid(bytes).text();
}

// The counts are checked because callStackTree and frameOf use them as loop limits over fixed
// arrays. Magic and version must match exactly, so a record of another layout counts as bad.
bool isWellFormed(const CrashRecord& record) {
    return record.magic == CrashRecord::expectedMagic && record.version == CrashRecord::layoutVersion &&
           (record.state == CrashRecord::State::prepared || record.state == CrashRecord::State::crashed) &&
           record.frameCount <= CrashRecord::maxFrames && record.moduleCount <= CrashRecord::maxModules;
}

// The first module whose range holds the address is used; its end is exclusive. An address in no
// module gives an empty object, which still keeps its place in the stack.
json frameOf(const CrashRecord& record, std::uint64_t address) {
    json frame = json::object();
    for (std::uint32_t i = 0; i < record.moduleCount; ++i) {
        const CrashRecordModule& module = record.modules[i];
        if (address < module.start || address >= module.end)
            continue;
        const std::string name = fieldText(module.name);
        if (!name.empty())
            frame["binaryName"] = name;
        if (module.buildIdSize > 0)
            frame["binaryUUID"] = buildIdText(module);
        // With base 0x1000, address 0x1a40 gives 0xa40, stored as 2624.
        frame["offsetIntoBinaryTextSegment"] = static_cast<std::int64_t>(address - module.base);
        break;
    }
    return frame;
}

// One attributed call stack whose root is the crashed instruction and whose first sub-frame at
// each level is the caller.
std::string callStackTree(const CrashRecord& record) {
    json chain;
    // Goes from the outermost frame inwards, wrapping the chain so far as the sub-frame of the
    // next one. With frames a, b, c, first c is built, then b holding c, then a holding b, so a,
    // the innermost, ends as the root.
    for (std::uint32_t i = record.frameCount; i-- > 0;) {
        json frame = frameOf(record, record.frames[i]);
        if (!chain.is_null())
            frame["subFrames"] = json::array({std::move(chain)});
        chain = std::move(frame);
    }
    json stack = {{"threadAttributed", true},
                  {"callStackRootFrames", chain.is_null() ? json::array() : json::array({std::move(chain)})}};
    return json{{"callStacks", json::array({std::move(stack)})}}.dump();
}

// `notAFile`: a folder, link or other non-file that only carries a record's name; not the
// program's to read or remove.
enum class Reading { running, ended, crashed, bad, notAFile };

Reading readRecord(int folder, const char* name, CrashRecord& record) {
    // Looked at by name first, so that a pipe or device is not opened just to learn what it is.
    struct stat entry {};
    if (::fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(entry.st_mode))
        return Reading::notAFile;
    // The name may point elsewhere since that look: O_NOFOLLOW refuses a link with ELOOP, and
    // O_NONBLOCK keeps a pipe without a writer from stalling the open.
    const UniqueFd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd)
        return errno == ELOOP ? Reading::notAFile : Reading::bad;
    // A process that still runs holds the lock on its record.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Reading::running : Reading::bad;
    struct stat facts {};
    if (::fstat(fd.get(), &facts) != 0)
        return Reading::bad;
    if (!S_ISREG(facts.st_mode))
        return Reading::notAFile;
    // The bytes are read straight into the struct, so the file must have exactly its size.
    if (facts.st_uid != ::geteuid() || facts.st_size != static_cast<off_t>(sizeof record))
        return Reading::bad;
    auto* bytes = reinterpret_cast<char*>(&record);
    std::size_t done = 0;
    // pread may give fewer bytes than asked; 0 means the file has shrunk since fstat, and the
    // record is bad.
    while (done < sizeof record) {
        const ssize_t got = retryOnInterrupt(
            [&] { return ::pread(fd.get(), bytes + done, sizeof record - done, static_cast<off_t>(done)); });
        if (got <= 0)
            return Reading::bad;
        done += static_cast<std::size_t>(got);
    }
    if (!isWellFormed(record))
        return Reading::bad;
    // The lock was free, so the process is gone; a state still at prepared means it recorded no
    // crash.
    return record.state == CrashRecord::State::crashed ? Reading::crashed : Reading::ended;
}

bool isRecordName(std::string_view name) {
    return name.starts_with("crash-") && name.ends_with(".record");
}

} // namespace

std::vector<CrashDiagnostic> collect(const std::filesystem::path& folder) {
    std::vector<CrashDiagnostic> diagnostics;
    const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folderFd)
        return diagnostics;
    std::vector<std::string> names;
    {
        // The stream takes a copy of the descriptor: the folder stays open for the removals below.
        const FolderStream listing = openFolderStream(UniqueFd(::fcntl(folderFd.get(), F_DUPFD_CLOEXEC, 0)));
        if (!listing)
            return diagnostics;
        while (const dirent* entry = ::readdir(listing.get())) {
            if (isRecordName(entry->d_name))
                names.emplace_back(entry->d_name);
        }
    }
    // readdir promises no order; sorting makes the result repeatable. It compares text, so
    // crash-10 comes before crash-9.
    std::sort(names.begin(), names.end());

    // One heap buffer serves all names, reset before each: the 384 modules of 192 bytes alone take
    // 73728 bytes, much for a stack.
    auto record = std::make_unique<CrashRecord>();
    for (const std::string& name : names) {
        *record = CrashRecord{};
        const Reading reading = readRecord(folderFd.get(), name.c_str(), *record);
        if (reading == Reading::running || reading == Reading::notAFile)
            continue;
        if (reading == Reading::bad)
            logError(logCategory, "Unreadable crash record removed: " + name);
        // The record goes first: one that cannot be turned into a diagnostic must not come back
        // at every start.
        ::unlinkat(folderFd.get(), name.c_str(), 0);
        if (reading != Reading::crashed)
            continue;
        try {
            diagnostics.push_back({.build = fieldText(record->build),
                                   .os = fieldText(record->os),
                                   .arch = fieldText(record->arch),
                                   .exceptionType = std::nullopt,
                                   .exceptionCode = std::nullopt,
                                   .signal = record->signal,
                                   .callStackTree = callStackTree(*record)});
        } catch (const std::exception& error) {
            logError(logCategory, "Unreadable crash record removed: " + name + ": " + error.what());
        }
    }
    return diagnostics;
}

} // namespace kelvarin::CrashRecordReader
