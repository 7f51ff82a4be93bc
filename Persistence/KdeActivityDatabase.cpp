#include "Persistence/KdeActivityDatabase.h"

#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/WholeFile.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace kelvarin::KdeActivityDatabase {

namespace {

// Far above a real activity database (a few MiB) and its write-ahead log (a few MiB).
constexpr std::size_t fileLimit = WholeFile::defaultLimit;

constexpr std::size_t walHeaderSize = 32;
constexpr std::size_t frameHeaderSize = 24;

std::uint32_t bigEndian(const unsigned char* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
           std::uint32_t(bytes[3]);
}

std::uint32_t littleEndian(const unsigned char* bytes) {
    return std::uint32_t(bytes[3]) << 24 | std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[1]) << 8 |
           std::uint32_t(bytes[0]);
}

// SQLite's checksum of a log: pairs of 32-bit words, in the byte order the log's magic names,
// summed on from `sums`.
void addChecksum(std::array<std::uint32_t, 2>& sums, const unsigned char* bytes, std::size_t size,
                 bool bigEndianWords) {
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        const std::uint32_t first = bigEndianWords ? bigEndian(bytes + at) : littleEndian(bytes + at);
        const std::uint32_t second =
            bigEndianWords ? bigEndian(bytes + at + 4) : littleEndian(bytes + at + 4);
        sums[0] += first + sums[1];
        sums[1] += second + sums[0];
    }
}

// Lays the committed frames of a write-ahead log over the database's bytes, as SQLite recovers a
// log: frames are taken in order while each carries the log's salts and a checksum that follows on
// from the one before, and only up to the last frame that ends a transaction, whose page count
// becomes the database's. A log SQLite would not use leaves the bytes as they are. False when the
// database would pass `limit`.
bool applyLog(std::string& database, std::string_view log, std::size_t limit) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(log.data());
    if (log.size() < walHeaderSize)
        return true;
    const std::uint32_t magic = bigEndian(bytes);
    const std::uint32_t pageSize = bigEndian(bytes + 8);
    if ((magic & 0xFFFFFFFE) != 0x377F0682 || bigEndian(bytes + 4) != 3007000 || pageSize < 512 ||
        pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return true;
    const bool bigEndianWords = (magic & 1) != 0;
    std::array<std::uint32_t, 2> sums{0, 0};
    addChecksum(sums, bytes, 24, bigEndianWords);
    if (sums[0] != bigEndian(bytes + 24) || sums[1] != bigEndian(bytes + 28))
        return true;

    struct Frame {
        std::uint32_t page;
        std::size_t offset;
    };
    std::vector<Frame> committed;
    std::vector<Frame> pending;
    std::uint64_t pages = 0;
    for (std::size_t at = walHeaderSize; at + frameHeaderSize + pageSize <= log.size();
         at += frameHeaderSize + pageSize) {
        const unsigned char* frame = bytes + at;
        const std::uint32_t page = bigEndian(frame);
        if (page == 0 || std::memcmp(frame + 8, bytes + 16, 8) != 0)
            break;
        addChecksum(sums, frame, 8, bigEndianWords);
        addChecksum(sums, frame + frameHeaderSize, pageSize, bigEndianWords);
        if (sums[0] != bigEndian(frame + 16) || sums[1] != bigEndian(frame + 20))
            break;
        pending.push_back({page, at + frameHeaderSize});
        if (const std::uint32_t size = bigEndian(frame + 4); size != 0) {
            committed.insert(committed.end(), pending.begin(), pending.end());
            pending.clear();
            pages = size;
        }
    }
    if (committed.empty())
        return true;
    if (pages * pageSize > limit)
        return false;
    database.resize(pages * pageSize, '\0');
    for (const Frame& frame : committed) {
        // A page past the end of a transaction is one that transaction cut off.
        if (frame.page <= pages)
            std::memcpy(database.data() + std::size_t(frame.page - 1) * pageSize, log.data() + frame.offset,
                        pageSize);
    }
    return true;
}

// What identifies a file's state: a write in between changes its change time.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileState& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// The state of the file at `path`, never through a link; none when it cannot be known.
std::optional<FileState> stateOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileState{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// Whether anything at all, of any kind, is at `path`.
bool entryAt(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// The bytes of the log beside the database: none when there is no log; unreadable when one is
// there but cannot be read whole (a FIFO, a link, a file past the limit).
struct LogRead {
    bool readable = true;
    std::optional<std::string> bytes;
};
LogRead readLog(const std::string& path) {
    if (!entryAt(path))
        return {};
    auto bytes = WholeFile::readRegular(AT_FDCWD, path.c_str(), fileLimit);
    return {.readable = bytes.has_value(), .bytes = std::move(bytes)};
}

// Whether a rollback journal at `path` is one SQLite would roll back: a file with a first byte that
// is not zero. A journal kept at length 0 or with a zeroed header (the TRUNCATE and PERSIST journal
// modes between writes) holds nothing; anything but a regular file (a FIFO, a link) cannot be told,
// so it counts as a write under way, and is never opened.
bool hotJournal(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno != ENOENT;
    if (!S_ISREG(info.st_mode))
        return true;
    if (info.st_size == 0)
        return false;
    const UniqueFd fd(retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
    struct stat opened {};
    if (!fd || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return true;
    char first = 0;
    const ssize_t read = retryOnInterrupt([&] { return ::pread(fd.get(), &first, 1, 0); });
    return read != 0 && (read < 0 || first != 0);
}

// Whether the database's header says it keeps a write-ahead log.
bool inLogMode(const std::string& database) {
    return database.size() > 19 && database[18] == 2 && database[19] == 2;
}

// The database as one consistent state, read whole with its log, or none. Its own side files are
// only read: SQLite opening it would make or change a log and a shared-memory index beside it, and
// its check of a rollback journal would wait for good on a FIFO in the journal's place.
std::optional<std::string> consistentBytes(const std::filesystem::path& database) {
    const std::string path = database.string();
    const std::string logPath = path + "-wal";
    const std::string journalPath = path + "-journal";
    // A write that lands between the two reads of the log changes what was read: tried again, then
    // left for next time.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto before = stateOf(path);
        if (!before)
            return std::nullopt;
        const LogRead logBefore = readLog(logPath);
        auto bytes = WholeFile::readRegular(AT_FDCWD, path.c_str(), fileLimit);
        const LogRead logAfter = readLog(logPath);
        const auto after = stateOf(path);
        if (!bytes || !logBefore.readable || !logAfter.readable)
            return std::nullopt;
        // A live journal beside a database in rollback mode is a transaction under way or one a
        // crash left: what the file holds now may be half of it.
        if (!inLogMode(*bytes) && hotJournal(journalPath))
            return std::nullopt;
        // The same log throughout is one that only grew: its header changes when it starts over.
        const auto header = [](const LogRead& log) {
            return log.bytes ? std::optional(log.bytes->substr(0, walHeaderSize)) : std::nullopt;
        };
        if (before != after || header(logBefore) != header(logAfter))
            continue;
        if (logAfter.bytes && !applyLog(*bytes, *logAfter.bytes, fileLimit))
            return std::nullopt;
        // The copy in memory has no log of its own: it reads as a database in rollback mode.
        if (inLogMode(*bytes))
            (*bytes)[18] = (*bytes)[19] = 1;
        return bytes;
    }
    return std::nullopt;
}

} // namespace

std::filesystem::path location(const std::filesystem::path& dataHome) {
    return dataHome / "kactivitymanagerd/resources/database";
}

std::vector<std::pair<std::string, std::int64_t>> applicationUses(const std::filesystem::path& database) {
    std::vector<std::pair<std::string, std::int64_t>> uses;
    auto bytes = consistentBytes(database);
    if (!bytes)
        return uses;
    try {
        // The bytes are opened in memory, read-only: nothing of this reaches the disk.
        SQLite::Database connection(":memory:", SQLite::OPEN_READWRITE);
        if (sqlite3_deserialize(connection.getHandle(), "main",
                                reinterpret_cast<unsigned char*>(bytes->data()), sqlite3_int64(bytes->size()),
                                sqlite3_int64(bytes->size()), SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
            return uses;
        SQLite::Statement query(connection,
                                "SELECT targettedResource, MAX(lastUpdate) FROM ResourceScoreCache "
                                "WHERE typeof(targettedResource) = 'text' AND typeof(lastUpdate) = 'integer' "
                                "AND substr(targettedResource, 1, 13) = 'applications:' "
                                "GROUP BY targettedResource");
        while (query.executeStep())
            uses.emplace_back(query.getColumn(0).getString(), query.getColumn(1).getInt64());
    } catch (const SQLite::Exception&) {
        uses.clear();
    }
    return uses;
}

} // namespace kelvarin::KdeActivityDatabase
