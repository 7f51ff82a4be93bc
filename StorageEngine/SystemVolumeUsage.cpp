/*
 * Measures the space held by swap files and a sleep image, and how much of it a scan of the root
 * counted. read() lists given folders and picks entries by name, while readSwaps() takes paths
 * from the kernel's swap list and stats each one. Both finish in the constructor that bounds the
 * figures, and both return nothing instead of a partial sum when a matching file cannot be
 * measured.
 */
#include "StorageEngine/SystemVolumeUsage.h"

#include "FileSystemPrimitives/BulkDirectoryReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>

namespace kelvarin {

SystemVolumeUsage::SystemVolumeUsage(std::int64_t swap, std::int64_t sleepImage, std::int64_t counted)
    : swapBytes(std::max<std::int64_t>(0, swap)), sleepImageBytes(std::max<std::int64_t>(0, sleepImage)) {
    // The two sizes are already clamped by the initializer list. With swap 5, sleep image 3 and
    // counted 10 this stores 8, so uncounted() is 0 and not -2.
    countedByScanBytes = std::min(swapBytes + sleepImageBytes, std::max<std::int64_t>(0, counted));
}

std::optional<SystemVolumeUsage> SystemVolumeUsage::read(std::span<const std::string_view> folders_,
                                                         std::string_view rootPath) {
    const std::string root(rootPath);
    struct stat rootFacts {};
    if (::lstat(root.c_str(), &rootFacts) != 0)
        return std::nullopt;
    const auto rootDevice = static_cast<std::uint64_t>(rootFacts.st_dev);

    std::int64_t swap = 0, sleepImage = 0, counted = 0;
    bool failed = false;
    BulkDirectoryReader reader(BulkDirectoryReader::listingCapacity, false);
    for (std::string_view folder : folders_) {
        const auto listed = reader.read(
            folder, [&failed] { return !failed; },
            [&](const DirectoryEntry& entry, std::string_view name) {
                // After a failure, entries still delivered are ignored; the whole reading is
                // discarded below.
                if (failed)
                    return;
                // Swap files are numbered, so a prefix is matched ("swapfile0", "swapfile12"); the
                // sleep image must match exactly.
                const bool isSwap = name.starts_with("swapfile");
                const bool isSleepImage = name == "sleepimage";
                if (!isSwap && !isSleepImage)
                    return;
                if (entry.errorCode != 0 || entry.kind != DirectoryEntry::Kind::file) {
                    failed = true;
                    return;
                }
                (isSwap ? swap : sleepImage) += entry.allocatedSize;
                if (entry.device == rootDevice)
                    counted += entry.allocatedSize;
                // The two sums are clamped first because their total is the upper bound for
                // `counted`.
                swap = std::max<std::int64_t>(0, swap);
                sleepImage = std::max<std::int64_t>(0, sleepImage);
                counted = std::clamp<std::int64_t>(counted, 0, swap + sleepImage);
            });
        if (failed)
            return std::nullopt;
        // A missing folder adds nothing and the next one is tried; other listing errors make the
        // total unknown.
        if (!listed && listed.error().kind != DirectoryReadError::Kind::notFound)
            return std::nullopt;
    }
    return SystemVolumeUsage(swap, sleepImage, counted);
}

namespace {

// The kernel writes a space, tab, newline and backslash of a path as "\040", "\011", "\012" and
// "\134"; any other backslash stays as it is.
std::string decodeSwapPath(std::string_view text) {
    std::string path;
    path.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs three characters after the backslash. In "/a\040b" the backslash is at
        // 2; the code adds a space, i moves to 5 and the loop goes on with "b" at 6. '\0' marks an
        // unknown code, whose backslash is then copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size()) {
            const auto code = text.substr(i + 1, 3);
            const char decoded = code == "040"   ? ' '
                                 : code == "011" ? '\t'
                                 : code == "012" ? '\n'
                                 : code == "134" ? '\\'
                                                 : '\0';
            if (decoded != '\0') {
                path += decoded;
                i += 3;
                continue;
            }
        }
        path += text[i];
    }
    return path;
}

} // namespace

std::optional<SystemVolumeUsage> SystemVolumeUsage::readSwaps(std::string_view swapsPath,
                                                              std::string_view rootPath,
                                                              std::span<const std::string> joined) {
    std::set<dev_t> devices;
    struct stat facts {};
    if (::stat(std::string(rootPath).c_str(), &facts) != 0)
        return std::nullopt;
    devices.insert(facts.st_dev);
    // A mount that cannot be read is left out, so swap files on it are not counted.
    for (const std::string& mount : joined)
        if (::stat(mount.c_str(), &facts) == 0)
            devices.insert(facts.st_dev);

    const std::string listPath(swapsPath);
    if (::stat(listPath.c_str(), &facts) != 0)
        return errno == ENOENT ? std::optional(SystemVolumeUsage()) : std::nullopt;
    std::ifstream list(listPath);
    if (!list)
        return std::nullopt;
    std::string line;
    std::getline(list, line); // the column titles
    std::int64_t swap = 0;
    while (std::getline(list, line)) {
        // "Filename Type Size Used Priority": the file name holds no blank, its blanks are escaped.
        std::istringstream fields(line);
        std::string name, type;
        if (!(fields >> name >> type) || type != "file")
            continue;
        const std::string path = decodeSwapPath(name);
        // The kernel adds " (deleted)" to the path of an unlinked file with its space escaped, so
        // this test works only on the decoded path. It comes before the device check: an
        // unreadable swap file on another disk also voids the reading.
        if (path.ends_with(" (deleted)") || ::lstat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode))
            return std::nullopt;
        // st_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks
        // are 4096 bytes.
        if (devices.contains(facts.st_dev))
            swap += static_cast<std::int64_t>(facts.st_blocks) * 512;
    }
    // Swap and counted are the same figure, so uncounted() is 0.
    return SystemVolumeUsage(swap, 0, swap);
}

} // namespace kelvarin
