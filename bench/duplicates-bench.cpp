// Scans HOME, collects the duplicate candidates of the folders the program searches there and runs a find
// with the live reader; prints one JSON line of seconds per step, counts, peak memory and how much of the
// candidates' page cache survived the run. With --groups FILE it also writes the groups found, as
// member paths relative to HOME, for a comparison with a tree's truth; with --candidates FILE the
// candidate paths, NUL-separated, for a peer that hashes the same files.
#include "Features/Duplicates/DuplicateFinder.h"
#include "Features/Duplicates/DuplicateScope.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "StorageEngine/Scanner.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock cannot jump when the system time is set, so a step's length is never negative.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Bytes of the file in the page cache now, by mincore over an untouched mapping.
std::int64_t residentBytes(const std::string& path) {
    // O_NOATIME keeps the probe from touching the access time. The kernel refuses it on a file
    // owned by someone else unless the process is privileged, and such a file then counts as 0
    // bytes, like one that cannot be opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
    if (fd < 0)
        return 0;
    struct stat status {};
    std::int64_t resident = 0;
    // An empty file is left out because mmap fails for a length of zero.
    if (::fstat(fd, &status) == 0 && status.st_size > 0) {
        const auto length = static_cast<std::size_t>(status.st_size);
        const long page = ::sysconf(_SC_PAGESIZE);
        // One entry per page, rounded up, as mincore needs: with 4,096-byte pages a file of 4,097
        // bytes gets two.
        std::vector<unsigned char> pages((length + page - 1) / page);
        void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            if (::mincore(map, length, pages.data()) == 0) {
                // Only the lowest bit of an entry says whether its page is resident. Whole pages
                // are added, so the result can exceed the file's size: a cached file of 1 byte
                // counts as 4,096.
                for (const auto flag : pages)
                    resident += (flag & 1) * page;
            }
            ::munmap(map, length);
        }
    }
    ::close(fd);
    return resident;
}

} // namespace

// The order of steps matters: the cache is measured after the candidates are known and before the
// find reads them, then again right after it. Only the scan, the candidate search and the find are
// timed.
int main(int argc, char** argv) {
    using namespace kelvarin;
    std::string home;
    std::string groupsFile;
    std::string candidatesFile;
    std::ptrdiff_t workers = DuplicateFinder::workerCount();
    // An unknown option, an option without its value or a second HOME reaches the last branch,
    // which empties home and ends the loop, so the usage text follows.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--workers" && i + 1 < argc)
            workers = std::stoll(argv[++i]);
        else if (argument == "--groups" && i + 1 < argc)
            groupsFile = argv[++i];
        else if (argument == "--candidates" && i + 1 < argc)
            candidatesFile = argv[++i];
        else if (home.empty() && !argument.starts_with("--"))
            home = argument;
        else
            home.clear(), i = argc;
    }
    if (home.empty()) {
        std::fprintf(stderr,
                     "usage: duplicates-bench HOME [--workers N] [--groups FILE] [--candidates FILE]\n");
        return 2;
    }
    // Trailing slashes go, but a lone "/" stays: "/data//" becomes "/data".
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();

    const auto scanStart = Clock::now();
    const ScanResult scan = Scanner().scan(ScanConfiguration(home, 1'000'000));
    const double scanSeconds = secondsSince(scanStart);

    const auto walkStart = Clock::now();
    // The folders the program searches: those "user-dirs.dirs" names when HOME is the running
    // user's home, the six usual names otherwise (as the Duplicates model chooses).
    const std::string desktopHome = FileSystemEnvironment::homeFolder();
    const std::map<std::string, std::string> desktopFolders = scan.tree.rootPath == desktopHome
                                                                  ? FileSystemEnvironment::userFolders()
                                                                  : std::map<std::string, std::string>{};
    const DuplicateHome searched = DuplicateHome::make(scan.tree.rootPath, desktopFolders, desktopHome);
    const auto scope = DuplicateScope::make(searched);
    const auto candidates = DuplicateFinder::candidates(scan.tree, scope.roots, scope.skipped, {});
    const double candidateSeconds = secondsSince(walkStart);

    // Written after the candidate clock has stopped, so the output does not count towards a step.
    // NUL can separate the paths because no path contains it.
    if (!candidatesFile.empty()) {
        std::ofstream out(candidatesFile, std::ios::binary);
        for (const auto& group : candidates) {
            for (const auto& file : group)
                out << file.path << '\0';
        }
    }
    std::int64_t candidateFiles = 0;
    std::int64_t residentBefore = 0;
    std::vector<std::pair<std::string, std::int64_t>> residentFiles;
    for (const auto& group : candidates) {
        for (const auto& file : group) {
            ++candidateFiles;
            const std::int64_t resident = residentBytes(file.path);
            residentBefore += resident;
            // Only files with cached pages are measured again, as the others have nothing to lose.
            if (resident > 0)
                residentFiles.emplace_back(file.path, resident);
        }
    }

    // Atomic because the find is given several workers, which may read at once; relaxed order is
    // enough for plain sums.
    std::atomic<std::int64_t> wholeFiles{0};
    std::atomic<std::int64_t> wholeBytes{0};
    DuplicateReader reader = DuplicateReader::live();
    // A copy of the live function, captured by value below: calling reader.full from inside its
    // replacement would recurse without end.
    const auto full = reader.full;
    reader.full = [&, full](const std::string& path, const std::function<bool()>& keepGoing,
                            const std::function<void(std::int64_t)>& chunk) {
        wholeFiles.fetch_add(1, std::memory_order_relaxed);
        return full(path, keepGoing, [&](std::int64_t bytes) {
            // The chunk is counted here and still passed on, so the finder's own callback sees the
            // same sizes.
            wholeBytes.fetch_add(bytes, std::memory_order_relaxed);
            chunk(bytes);
        });
    };
    // Nanoseconds from the find's start to its first report of the reading step. It stays 0 if no
    // such report comes, and the whole find then counts as reading. With 1,500,000,000 here and a
    // find of 4 s, sampling is 1.5 s and reading 2.5 s.
    std::atomic<std::int64_t> readingStartedAt{0};
    const auto findStart = Clock::now();
    const DuplicateReport report = DuplicateFinder::run(
        candidates, searched, reader, [] { return true; },
        [&](const DuplicateFinder::Progress& progress) {
            if (progress.step == DuplicateFinder::Progress::Step::reading && progress.done == 0) {
                readingStartedAt.store(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - findStart).count());
            }
        },
        workers);
    const double findSeconds = secondsSince(findStart);
    const double samplingSeconds = static_cast<double>(readingStartedAt.load()) / 1e9;

    std::int64_t residentAfter = 0;
    // Capped per file, so pages the find itself brought in cannot hide losses elsewhere: 8,192
    // bytes before and 40,960 after count as 8,192, while 8,192 before and 4,096 after count as
    // 4,096. Together that keeps 0.75.
    for (const auto& [path, before] : residentFiles)
        residentAfter += std::min(before, residentBytes(path));

    std::int64_t members = 0;
    nlohmann::json groups = nlohmann::json::array();
    for (const auto& group : report.groups) {
        members += static_cast<std::int64_t>(group.members.size());
        nlohmann::json paths = nlohmann::json::array();
        for (const auto& member : group.members)
            paths.push_back(member.path.substr(scan.tree.rootPath.size() + 1));
        groups.push_back(std::move(paths));
    }
    if (!groupsFile.empty())
        std::ofstream(groupsFile) << groups.dump() << "\n";

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, hence the factor 1,024, and it covers the whole process,
    // scan included. With nothing cached beforehand, resident_kept is 1.0 rather than a division
    // by zero.
    nlohmann::json line = {
        {"scan_seconds", scanSeconds},
        {"candidates_seconds", candidateSeconds},
        {"sampling_seconds", samplingSeconds},
        {"reading_seconds", findSeconds - samplingSeconds},
        {"find_seconds", findSeconds},
        {"total_seconds", scanSeconds + candidateSeconds + findSeconds},
        {"workers", workers},
        {"candidates", candidateFiles},
        {"files_read_whole", wholeFiles.load()},
        {"bytes_read_whole", wholeBytes.load()},
        {"groups", report.groups.size()},
        {"members", members},
        {"unreadable", report.unreadable.size()},
        {"partial", report.isPartial},
        {"peak_rss", static_cast<std::int64_t>(usage.ru_maxrss) * 1024},
        {"resident_before", residentBefore},
        {"resident_kept", residentBefore > 0 ? static_cast<double>(residentAfter) / residentBefore : 1.0},
    };
    std::printf("%s\n", line.dump().c_str());
    return 0;
}
