#include "Features/Leftovers/SeenApps.h"

#include "FileSystemPrimitives/ProgramFolders.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "Rules/ToolText.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

namespace kelvarin {

using ToolText::lowercasedAscii;
using ToolText::split;

namespace {

// One update at a time in this process: two that overlap would each write back what they read and
// drop the other's entry.
std::mutex& updates() {
    static std::mutex lock;
    return lock;
}

bool writeWhole(const std::filesystem::path& file, const std::string& data) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    // A name of its own: another program sharing this home may be writing the record too, and a
    // shared name would put its bytes into the file this one renames into place.
    std::string temporary = file.string() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The record's lock, held across a read, merge and write: another program sharing this home (an
// NFS home used from two systems) would otherwise write back what it read and drop this one's
// entry. Waits a little for it; none while it keeps the lock longer. A lock file that cannot be
// made (a read-only folder) leaves the update unlocked, as the record cannot be written either.
std::optional<UniqueFd> lockRecord(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    const std::string path = file.string() + ".lock";
    UniqueFd fd(retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600); }));
    if (!fd)
        return UniqueFd();
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (retryOnInterrupt([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) == 0)
            return fd;
        if (errno != EWOULDBLOCK)
            return UniqueFd();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> SeenApps::fileURL() {
    const auto folder = ProgramFolders::folder(ProgramFolders::Base::data);
    if (folder.empty())
        return std::nullopt;
    return folder / "seen-apps.json";
}

std::optional<SeenApps> SeenApps::decode(std::string_view text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    SeenApps record;
    if (const auto format = json.find("format"); format != json.end()) {
        if (!format->is_number_integer())
            return std::nullopt;
        record.format = format->get<long long>();
    }
    const auto disks = json.find("disks");
    if (disks == json.end() || !disks->is_object())
        return std::nullopt;
    for (const auto& [uuid, entry] : disks->items()) {
        if (!entry.is_object())
            return std::nullopt;
        const auto name = entry.find("name");
        const auto ids = entry.find("identifiers");
        if (name == entry.end() || !name->is_string() || ids == entry.end() || !ids->is_array())
            return std::nullopt;
        Disk disk{.name = name->get<std::string>(), .identifiers = {}};
        for (const auto& id : *ids) {
            if (!id.is_string())
                return std::nullopt;
            disk.identifiers.insert(id.get<std::string>());
        }
        record.disks.emplace(uuid, std::move(disk));
    }
    return record;
}

std::string SeenApps::encode() const {
    nlohmann::json json = nlohmann::json::object();
    if (format)
        json["format"] = *format;
    nlohmann::json disksJson = nlohmann::json::object();
    for (const auto& [uuid, disk] : disks)
        disksJson[uuid] = {{"name", disk.name}, {"identifiers", disk.identifiers}};
    json["disks"] = std::move(disksJson);
    // Names come from the disk's label and the system's files: bytes that are not UTF-8 are
    // replaced rather than failing the whole record.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

DiskApps SeenApps::update(const std::optional<std::filesystem::path>& file,
                          const std::vector<Mounted>& mounted, const std::set<std::string>& mountedUUIDs) {
    DiskApps result;
    for (const auto& entry : mounted)
        for (const auto& id : entry.identifiers)
            result.connected.insert(lowercasedAscii(id));
    if (!file)
        return result;
    std::lock_guard lock(updates());
    const auto held = lockRecord(*file);
    if (!held)
        return result;
    SeenApps record;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(*file, error))) {
        if (error && error != std::errc::no_such_file_or_directory)
            return result;
        record.format = 1;
    } else {
        constexpr std::size_t recordLimit = 16 * 1024 * 1024;
        const auto text = WholeFile::readRegular(AT_FDCWD, file->c_str(), recordLimit);
        if (!text)
            return result;
        auto decoded = decode(*text);
        if (!decoded || (decoded->format && *decoded->format >= 2))
            return result;
        record = std::move(*decoded);
    }
    for (const auto& entry : mounted) {
        if (entry.identifiers.empty() && !entry.replaces)
            continue;
        Disk& disk = record.disks[entry.uuid];
        disk.name = entry.name;
        if (entry.replaces)
            disk.identifiers.clear();
        for (const auto& id : entry.identifiers)
            disk.identifiers.insert(lowercasedAscii(id));
    }
    writeWhole(*file, record.encode());
    for (const auto& [uuid, disk] : record.disks) {
        if (mountedUUIDs.contains(uuid))
            continue;
        for (const auto& id : disk.identifiers)
            result.disconnected.emplace(id, disk.name);
    }
    result.isKnown = true;
    return result;
}

std::string SeenApps::systemName(std::string_view osRelease, std::string_view hostName) {
    std::string pretty;
    std::istringstream lines{std::string(osRelease)};
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("PRETTY_NAME="))
            continue;
        std::string value = line.substr(12);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        pretty = value;
    }
    std::string host(hostName);
    while (!host.empty() && std::isspace(static_cast<unsigned char>(host.back())))
        host.pop_back();
    if (pretty.empty())
        pretty = "Linux";
    return host.empty() ? pretty : pretty + " (" + host + ")";
}

} // namespace kelvarin
