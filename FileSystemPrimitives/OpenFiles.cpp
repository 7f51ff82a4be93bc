#include "FileSystemPrimitives/OpenFiles.h"

#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/SystemErrorText.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/WholeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kelvarin::OpenFiles {

namespace {

constexpr std::string_view logCategory = "open-files";
constexpr std::string_view deletedSuffix = " (deleted)";
constexpr std::size_t maximumLink = 64 * 1024;

using Paths = std::vector<std::string>;
using UnixSockets = std::unordered_map<std::uint64_t, std::string>; // socket inode -> bound path

std::optional<std::string> readLinkAt(int at, const char* name) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(at, name, buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        if (buffer.size() >= maximumLink) {
            errno = ENAMETOOLONG;
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A pinned /proc/<pid> folder whose entries are gone belongs to a process that has ended.
bool processEnded(int process) {
    struct stat st {};
    return ::fstatat(process, "stat", &st, 0) != 0 && (errno == ENOENT || errno == ESRCH);
}

bool isGoneError(int code) {
    return code == ENOENT || code == ESRCH;
}

bool isRefusal(int code) {
    return code == EACCES || code == EPERM;
}

// Whether a process that refused a step of its read is now out of the user's hands as a whole,
// looked at afresh whichever step it was. The kernel gives an undumpable process's entries to
// root and another user's to that user, as the listing would see them had it come a moment later;
// a process whose current folder is refused as well may not be inspected at all (another user
// namespace, a privileged supervisor). Anything else that refuses may still hold the item.
bool sealedNow(int process, const char* entry, uid_t uid) {
    struct stat facts {};
    if ((::fstat(process, &facts) == 0 && facts.st_uid != uid) ||
        (::fstatat(process, entry, &facts, AT_SYMLINK_NOFOLLOW) == 0 && facts.st_uid != uid))
        return true;
    char ignored = 0;
    return ::readlinkat(process, "cwd", &ignored, 1) < 0 && isRefusal(errno);
}

// A pinned /proc/<pid> folder of a zombie: the kernel keeps its entries but answers EACCES for
// its descriptors to anyone but root, since the memory that made it the user's is gone.
bool processIsZombie(int process) {
    const auto stat = WholeFile::read(process, "stat");
    return stat && hasEnded(*stat);
}

// A deleted file keeps its old path with " (deleted)" appended; a file may also really be
// named so. Both forms are held, so neither reading misses an item.
void addHeld(Paths& paths, std::string path) {
    if (path.empty() || path.front() != '/')
        return;
    if (path.ends_with(deletedSuffix))
        paths.push_back(path.substr(0, path.size() - deletedSuffix.size()));
    paths.push_back(std::move(path));
}

// /proc/<pid>/maps writes a newline in a path as "\012".
std::string decodeMapsPath(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field.substr(i, 4) == "\\012") {
            out.push_back('\n');
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// Splits off `count` fields separated by runs of spaces; returns what follows them.
std::optional<std::string_view> afterFields(std::string_view line, int count,
                                            std::vector<std::string_view>* fields = nullptr) {
    for (int i = 0; i < count; ++i) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string_view::npos)
            return std::nullopt;
        line.remove_prefix(start);
        const auto end = line.find(' ');
        if (fields != nullptr)
            fields->push_back(line.substr(0, end));
        if (end == std::string_view::npos)
            return std::string_view{};
        line.remove_prefix(end);
    }
    const auto rest = line.find_first_not_of(' ');
    return rest == std::string_view::npos ? std::string_view{} : line.substr(rest);
}

void addMappedPaths(Paths& paths, std::string_view maps) {
    while (!maps.empty()) {
        const auto end = maps.find('\n');
        const std::string_view line = maps.substr(0, end);
        maps.remove_prefix(end == std::string_view::npos ? maps.size() : end + 1);
        // address perms offset device inode path
        if (const auto path = afterFields(line, 5); path && !path->empty() && path->front() == '/')
            addHeld(paths, decodeMapsPath(*path));
    }
}

UnixSockets parseUnixSockets(std::string_view table) {
    UnixSockets sockets;
    bool header = true;
    while (!table.empty()) {
        const auto end = table.find('\n');
        const std::string_view line = table.substr(0, end);
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
        if (std::exchange(header, false))
            continue;
        // Num RefCount Protocol Flags Type St Inode Path
        std::vector<std::string_view> fields;
        const auto path = afterFields(line, 7, &fields);
        if (!path || fields.size() < 7 || path->empty() || path->front() != '/')
            continue;
        std::uint64_t inode = 0;
        const auto inodeField = fields[6];
        if (std::from_chars(inodeField.data(), inodeField.data() + inodeField.size(), inode).ec !=
            std::errc{})
            continue;
        sockets.emplace(inode, std::string(*path));
    }
    return sockets;
}

std::optional<std::uint64_t> socketInode(std::string_view link) {
    constexpr std::string_view prefix = "socket:[";
    if (!link.starts_with(prefix) || !link.ends_with(']'))
        return std::nullopt;
    link = link.substr(prefix.size(), link.size() - prefix.size() - 1);
    std::uint64_t inode = 0;
    if (std::from_chars(link.data(), link.data() + link.size(), inode).ec != std::errc{})
        return std::nullopt;
    return inode;
}

// What one process holds; the error is the errno that made it unreadable.
struct ProcessPaths {
    Paths paths;
    int error = 0;
};

class TableReader final {
public:
    using SocketTables = std::map<std::string, UnixSockets>; // by network namespace

    TableReader(std::string_view pid, uid_t uid, SocketTables& tables)
        : pid_(pid), uid_(uid), tables_(tables) {}

    // Empty paths when the process ended while it was read.
    ProcessPaths read(int process) {
        ProcessPaths result;
        // `entry`: the one of /proc/<pid> whose step failed.
        const auto failed = [&](int code, const char* entry) {
            if (((isGoneError(code) || isRefusal(code)) && processEnded(process)) || processIsZombie(process))
                return ProcessPaths{};
            if (isRefusal(code) && sealedNow(process, entry, uid_)) {
                // Not one of the user's own processes, or no longer one; what it held while it
                // was stays held.
                logDebug(logCategory, "process " + pid_ + " may not be inspected; not the user's");
                return ProcessPaths{std::move(result.paths)};
            }
            logError(logCategory, "process " + pid_ + ": " + systemErrorText(code));
            return ProcessPaths{{}, code};
        };

        // A process without a current folder or executable (a kernel thread, a zombie) is
        // still read for the rest.
        for (const char* link : {"cwd", "exe"}) {
            if (auto path = readLinkAt(process, link)) {
                if (std::string_view(link) == "exe")
                    system_ = path->starts_with("/usr/");
                addHeld(result.paths, std::move(*path));
            } else if (errno == ENAMETOOLONG) {
                // Deeper than the kernel can name: no path to hold, as with an empty one.
                continue;
            } else if (!isGoneError(errno)) {
                return failed(errno, link);
            } else if (processEnded(process)) {
                return {};
            }
        }

        if (auto maps = WholeFile::read(process, "maps")) {
            addMappedPaths(result.paths, *maps);
        } else {
            return failed(errno, "maps");
        }

        UniqueFd fdFolder(
            retryOnInterrupt([&] { return ::openat(process, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
        if (!fdFolder)
            return failed(errno, "fd");
        const FolderStream descriptors = openFolderStream(std::move(fdFolder));
        if (!descriptors)
            return failed(errno, "fd");
        std::vector<std::uint64_t> sockets;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(descriptors.get());
            if (entry == nullptr) {
                if (errno != 0)
                    return failed(errno, "fd");
                break;
            }
            if (entry->d_name[0] == '.')
                continue;
            auto link = readLinkAt(::dirfd(descriptors.get()), entry->d_name);
            if (!link) {
                // A descriptor closed since the listing; a system program may refuse a peek.
                // A path deeper than the kernel can name (ENAMETOOLONG) holds nothing nameable.
                if (errno == ENOENT || errno == EBADF || errno == ENAMETOOLONG)
                    continue;
                if (system_ && isRefusal(errno))
                    continue;
                return failed(errno, "fd");
            }
            if (const auto inode = socketInode(*link)) {
                sockets.push_back(*inode);
            } else {
                addHeld(result.paths, std::move(*link));
            }
        }

        if (!sockets.empty()) {
            const UnixSockets* bound = unixSockets(process);
            if (bound == nullptr)
                return failed(errno, "net/unix");
            for (const auto inode : sockets) {
                if (const auto it = bound->find(inode); it != bound->end())
                    addHeld(result.paths, it->second);
            }
        }
        return result;
    }

private:
    // Bound unix sockets of the process's network namespace, read once per namespace.
    const UnixSockets* unixSockets(int process) {
        const std::string space = readLinkAt(process, "ns/net").value_or(std::string());
        auto& cache = tables_;
        if (!space.empty()) {
            if (const auto it = cache.find(space); it != cache.end())
                return &it->second;
        }
        const auto table = WholeFile::read(process, "net/unix");
        if (!table)
            return nullptr;
        auto sockets = parseUnixSockets(*table);
        if (space.empty()) {
            uncached_ = std::move(sockets);
            return &uncached_;
        }
        return &cache.emplace(space, std::move(sockets)).first->second;
    }

    std::string pid_;
    uid_t uid_;
    SocketTables& tables_;
    bool system_ = false; // its executable is one of the system's own
    UnixSockets uncached_;
};

bool isProcessName(const char* name) {
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

} // namespace

bool hasEnded(std::string_view stat) {
    // "pid (name) S ppid ...": the name may hold anything, so the fields start after the last ")".
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos)
        return false;
    std::vector<std::string_view> fields;
    if (!afterFields(stat.substr(close + 1), 18, &fields) || fields.size() < 18)
        return false;
    const std::string_view state = fields[0];
    if (state != "Z" && state != "X" && state != "x")
        return false;
    // The thread count, the 20th field of the line; the zombie leader counts itself.
    const std::string_view count = fields[17];
    long threads = 0;
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), threads);
    return error == std::errc{} && end == count.data() + count.size() && threads <= 1;
}

std::string canonicalPath(std::string_view path) {
    const std::string text(path);
    const std::unique_ptr<char, decltype(&::free)> real(::realpath(text.c_str(), nullptr), &::free);
    return real ? std::string(real.get()) : text;
}

std::optional<OpenFileSnapshot> read() {
    return read("/proc", ::getuid());
}

std::optional<OpenFileSnapshot> read(const std::filesystem::path& processTable, uid_t uid) {
    UniqueFd tableFd(
        retryOnInterrupt([&] { return ::open(processTable.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!tableFd) {
        logError(logCategory, "cannot list processes: " + systemErrorText(errno));
        return std::nullopt;
    }
    const int table = tableFd.get();
    const FolderStream processes = openFolderStream(std::move(tableFd));
    if (!processes)
        return std::nullopt;

    TableReader::SocketTables socketTables;
    Paths held;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(processes.get());
        if (entry == nullptr) {
            if (errno != 0)
                return std::nullopt;
            break;
        }
        if (!isProcessName(entry->d_name))
            continue;
        UniqueFd process(retryOnInterrupt(
            [&] { return ::openat(table, entry->d_name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
        if (!process) {
            if (isGoneError(errno))
                continue;
            return std::nullopt;
        }
        // Another user's process is not the user's to guard, and is not read.
        struct stat st {};
        if (::fstat(process.get(), &st) != 0)
            return std::nullopt;
        if (st.st_uid != uid)
            continue;

        auto paths = TableReader(entry->d_name, uid, socketTables).read(process.get());
        if (paths.error != 0)
            return std::nullopt;
        held.insert(held.end(), std::make_move_iterator(paths.paths.begin()),
                    std::make_move_iterator(paths.paths.end()));
    }
    return OpenFileSnapshot(std::move(held));
}

} // namespace kelvarin::OpenFiles
