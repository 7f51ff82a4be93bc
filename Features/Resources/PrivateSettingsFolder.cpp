#include "Features/Resources/PrivateSettingsFolder.h"

#include "FileSystemPrimitives/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <system_error>

namespace kelvarin {
namespace {

constexpr std::string_view privateMark = ".private-";
// What earlier builds named theirs with, followed by the host name alone.
constexpr std::string_view earlierMark = ".copy-";
constexpr std::size_t uniqueLength = 6;
constexpr std::size_t bootLength = 36;
// A /proc/<pid>/stat line is a few hundred bytes; a longer one is not one.
constexpr std::size_t statLimit = 4096;

// A whole decimal number in its one spelling: digits only, no leading zero unless it is "0".
std::optional<std::uint64_t> decimal(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The six characters mkdtemp and QSaveFile make a name unique with.
bool isUnique(std::string_view text) {
    return text.size() == uniqueLength &&
           std::ranges::all_of(text, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

std::string namesStart(std::string_view fileName, std::string_view mark) {
    return "." + std::string(fileName) + std::string(mark);
}

// The start time of process `pid` in this boot; an errno when it cannot be read (ENOENT or ESRCH:
// there is no such process), EINVAL when /proc answers with something that is not its line.
std::expected<std::uint64_t, int> startOf(std::uint64_t pid) {
    const std::string name = "/proc/" + std::to_string(pid) + "/stat";
    const UniqueFd fd(retryOnInterrupt(
        [&] { return ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
    if (!fd)
        return std::unexpected(errno);
    const auto line = WholeFile::readToEnd(fd.get(), statLimit);
    if (!line)
        return std::unexpected(line.error());
    const auto started = PrivateFolderOwner::startIn(*line, pid);
    if (!started)
        return std::unexpected(EINVAL);
    return *started;
}

// Removes the program's files from the open folder `folder`, regular files of the user's alone,
// then the folder, named `name` in `parent`, when that left it empty. Whether the folder went.
bool removeProgramsFiles(int parent, const char* name, int folder, std::string_view fileName) {
    if (FolderStream entries = openFolderStream(UniqueFd(::fcntl(folder, F_DUPFD_CLOEXEC, 0)))) {
        while (const dirent* entry = ::readdir(entries.get())) {
            struct stat facts {};
            if (PrivateSettingsFolders::isProgramsFile(entry->d_name, fileName) &&
                ::fstatat(folder, entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(facts.st_mode) && facts.st_uid == ::geteuid())
                ::unlinkat(folder, entry->d_name, 0);
        }
    }
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

} // namespace

std::optional<PrivateFolderOwner> PrivateFolderOwner::thisProcess() {
    const auto bootText = WholeFile::readRegular(AT_FDCWD, "/proc/sys/kernel/random/boot_id", 64);
    const auto boot = bootText ? bootIn(*bootText) : std::nullopt;
    struct stat space {};
    if (!boot || ::stat("/proc/self/ns/pid", &space) != 0)
        return std::nullopt;
    // Only a /proc of this process's namespace names it by its own number; in another, the numbers
    // read there would not be this namespace's.
    const auto pid = static_cast<std::uint64_t>(::getpid());
    char self[32] = {};
    if (::readlink("/proc/self", self, sizeof self - 1) <= 0 || std::string_view(self) != std::to_string(pid))
        return std::nullopt;
    const auto started = startOf(pid);
    if (!started)
        return std::nullopt;
    return PrivateFolderOwner{.boot = *boot, .pidNamespace = space.st_ino, .pid = pid, .started = *started};
}

std::optional<Uuid> PrivateFolderOwner::bootIn(std::string_view text) {
    if (!text.ends_with('\n'))
        return std::nullopt;
    text.remove_suffix(1);
    return Uuid::parse(text);
}

std::optional<std::uint64_t> PrivateFolderOwner::startIn(std::string_view stat, std::uint64_t pid) {
    // "<pid> (<name>) <state> <field 4> ... <field 22, the start time> ...": the name may hold
    // anything, spaces and parentheses too, so the fields are counted from its last ")".
    const std::string own = std::to_string(pid) + " (";
    const auto close = stat.rfind(')');
    if (!stat.starts_with(own) || close == std::string_view::npos || close < own.size())
        return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    for (int field = 3;; ++field) {
        if (!rest.starts_with(' '))
            return std::nullopt;
        rest.remove_prefix(1);
        const auto end = std::min(rest.find_first_of(" \n"), rest.size());
        if (field == 22)
            return decimal(rest.substr(0, end));
        if (end == 0)
            return std::nullopt;
        rest.remove_prefix(end);
    }
}

namespace PrivateSettingsFolders {

std::string prefix(std::string_view fileName, const PrivateFolderOwner& owner) {
    return namesStart(fileName, privateMark) + owner.boot.text() + "-" + std::to_string(owner.pidNamespace) +
           "-" + std::to_string(owner.pid) + "-" + std::to_string(owner.started) + "-";
}

std::optional<PrivateFolderOwner> ownerOf(std::string_view entry, std::string_view fileName) {
    const std::string start = namesStart(fileName, privateMark);
    if (!entry.starts_with(start))
        return std::nullopt;
    std::string_view rest = entry.substr(start.size());
    const auto boot = Uuid::parse(rest.substr(0, bootLength));
    if (!boot)
        return std::nullopt;
    PrivateFolderOwner owner{.boot = *boot};
    rest.remove_prefix(bootLength);
    for (std::uint64_t* field : {&owner.pidNamespace, &owner.pid, &owner.started}) {
        if (!rest.starts_with('-'))
            return std::nullopt;
        rest.remove_prefix(1);
        const auto end = std::min(rest.find('-'), rest.size());
        const auto number = decimal(rest.substr(0, end));
        if (!number)
            return std::nullopt;
        *field = *number;
        rest.remove_prefix(end);
    }
    // Read back only in the one spelling the program writes.
    const std::string written = prefix(fileName, owner);
    if (entry.size() != written.size() + uniqueLength || !entry.starts_with(written) ||
        !isUnique(entry.substr(written.size())))
        return std::nullopt;
    return owner;
}

bool isProgramsFile(std::string_view entry, std::string_view fileName) {
    if (!entry.starts_with(fileName))
        return false;
    const std::string_view after = entry.substr(fileName.size());
    return after.empty() || after == ".lock" || after == ".lock.rmlock" ||
           (after.starts_with('.') && isUnique(after.substr(1)));
}

bool hasEnded(const PrivateFolderOwner& owner, const PrivateFolderOwner& self) {
    // Another boot may be another computer's, and another namespace's numbers are not this one's.
    if (owner.boot != self.boot || owner.pidNamespace != self.pidNamespace)
        return false;
    const auto started = startOf(owner.pid);
    if (started)
        return *started != owner.started;
    return started.error() == ENOENT || started.error() == ESRCH;
}

Sweep removeEnded(const std::filesystem::path& folder, std::string_view fileName) {
    Sweep sweep;
    const UniqueFd parent(retryOnInterrupt(
        [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); }));
    FolderStream entries =
        parent ? openFolderStream(UniqueFd(::fcntl(parent.get(), F_DUPFD_CLOEXEC, 0))) : FolderStream();
    if (!entries)
        return sweep;
    const auto self = PrivateFolderOwner::thisProcess();
    const std::string ours = namesStart(fileName, privateMark);
    const std::string earlier = namesStart(fileName, earlierMark);
    while (const dirent* entry = ::readdir(entries.get())) {
        const std::string_view name = entry->d_name;
        struct stat named {};
        if ((!name.starts_with(ours) && !name.starts_with(earlier)) ||
            ::fstatat(parent.get(), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        const auto owner = ownerOf(name, fileName);
        if (!owner || !self || !hasEnded(*owner, *self)) {
            ++sweep.kept;
            continue;
        }
        const UniqueFd ended(retryOnInterrupt([&] {
            return ::openat(parent.get(), entry->d_name,
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        }));
        struct stat opened {};
        if (!ended || ::fstat(ended.get(), &opened) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev)
            continue;
        if (removeProgramsFiles(parent.get(), entry->d_name, ended.get(), fileName))
            ++sweep.removed;
        else
            ++sweep.kept;
    }
    return sweep;
}

} // namespace PrivateSettingsFolders

std::expected<std::shared_ptr<PrivateSettingsFolder>, int>
PrivateSettingsFolder::make(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    const std::string name = file.filename().string();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const auto swept = PrivateSettingsFolders::removeEnded(folder, name);
    // Without this process's facts its folder gets a name no sweep reads an owner from: only this
    // process removes it.
    const auto owner = PrivateFolderOwner::thisProcess();
    std::string path =
        (folder /
         ((owner ? PrivateSettingsFolders::prefix(name, *owner) : namesStart(name, privateMark)) + "XXXXXX"))
            .string();
    if (!::mkdtemp(path.data()))
        return std::unexpected(errno);
    UniqueFd opened(retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
    if (!opened) {
        // Not even opened: the empty folder goes.
        const int error = errno;
        ::rmdir(path.c_str());
        return std::unexpected(error);
    }
    return std::make_shared<PrivateSettingsFolder>(
        PrivateSettingsFolder{.path = path, .fileName = name, .opened = std::move(opened), .swept = swept});
}

void PrivateSettingsFolder::remove() {
    if (!opened)
        return;
    const UniqueFd parent(retryOnInterrupt(
        [&] { return ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); }));
    if (parent)
        (void)removeProgramsFiles(parent.get(), path.filename().c_str(), opened.get(), fileName);
    opened = UniqueFd();
}

} // namespace kelvarin
