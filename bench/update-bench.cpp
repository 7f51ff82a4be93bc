// Scans PATH, changes N of its folders on disk (a file added, one removed and one grown in each),
// applies the incremental update and prints one JSON line with the full-scan and update times and
// whether the updated totals equal a fresh full scan. PATH is changed: it must be a synthetic
// tree made by bench/make-tree (or a copy of one), never real data.
#include "StorageEngine/ChangeSet.h"
#include "StorageEngine/IncrementalScanner.h"
#include "StorageEngine/Scanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace kelvarin;
namespace fs = std::filesystem;

ScanConfiguration configurationFor(const std::string& root) {
    return ScanConfiguration(root, 1'000'000, std::nullopt, ScanConfiguration::Priority::userInitiated);
}

// Folders holding a link of a multiply-linked file, and all their ancestors, by path.
std::set<std::string> linkHolders(const ScanResult& result) {
    std::set<std::string> holders;
    if (!result.hardLinks)
        return holders;
    const ScanTree& tree = result.tree;
    std::set<NodeID> seen;
    for (const NodeID site : result.hardLinks->linkSites) {
        if (!tree.isLive(site))
            continue;
        for (auto up = tree.parent(site); up; up = tree.parent(*up)) {
            if (!seen.insert(*up).second)
                break;
            holders.insert(tree.path(*up));
        }
    }
    return holders;
}

// Every live folder's path with its item count and flags, and its sizes unless it holds a link of
// a multiply-linked file: which link carries such a file's bytes may differ from scan to scan,
// the totals above all of its links do not (the root's are compared on their own).
std::map<std::string, std::tuple<std::int64_t, std::int64_t, std::int64_t, std::uint16_t>>
folderTotals(const ScanTree& tree, const std::set<std::string>& unsized) {
    std::map<std::string, std::tuple<std::int64_t, std::int64_t, std::int64_t, std::uint16_t>> totals;
    std::vector<NodeID> stack{tree.root};
    while (!stack.empty()) {
        const NodeID node = stack.back();
        stack.pop_back();
        if (!tree.flags(node).isDirectory())
            continue;
        std::string path = tree.path(node);
        const bool sized = !unsized.contains(path);
        totals[std::move(path)] = {sized ? tree.allocatedSize(node) : -1, sized ? tree.logicalSize(node) : -1,
                                   tree.itemCount(node), tree.flags(node).rawValue};
        for (const NodeID child : tree.children(node))
            stack.push_back(child);
    }
    return totals;
}

// Folders spread evenly over the tree, below the root, that the scan could enter.
std::vector<NodeID> pickFolders(const ScanTree& tree, std::size_t count) {
    std::vector<NodeID> folders;
    std::vector<NodeID> stack{tree.root};
    while (!stack.empty()) {
        const NodeID node = stack.back();
        stack.pop_back();
        const NodeFlags flags = tree.flags(node);
        if (!flags.isDirectory() || flags.intersects(NodeFlags::mountPoint | NodeFlags::unreadable))
            continue;
        if (node != tree.root)
            folders.push_back(node);
        for (const NodeID child : tree.children(node))
            stack.push_back(child);
    }
    std::sort(folders.begin(), folders.end());
    std::vector<NodeID> picked;
    if (folders.empty() || count == 0)
        return picked;
    const double step =
        static_cast<double>(folders.size()) / static_cast<double>(std::min(count, folders.size()));
    for (std::size_t k = 0; k < count && k < folders.size(); ++k) {
        picked.push_back(folders[static_cast<std::size_t>(static_cast<double>(k) * step)]);
    }
    return picked;
}

bool writeBytes(const std::string& path, std::size_t size, int flags) {
    const int fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    std::vector<char> data(size, 'u');
    const bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    ::close(fd);
    return ok;
}

// Adds a file, removes one regular file and grows another in the folder.
void changeFolder(const std::string& folder, std::size_t serial) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) && !entry.is_symlink(ec))
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    const std::size_t added = serial % 2 == 0 ? 1'500'000 : 3'000;
    writeBytes(folder + "/update-bench-added-" + std::to_string(serial), added, O_CREAT | O_TRUNC);
    if (!files.empty())
        fs::remove(files.front(), ec);
    if (files.size() > 1)
        writeBytes(files.back(), 64 * 1024, O_APPEND);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr,
                     "usage: update-bench PATH N   (PATH is changed: a copy of a bench/make-tree tree)\n");
        return 2;
    }
    const std::string root = argv[1];
    const auto count = static_cast<std::size_t>(std::stoll(argv[2]));
    if (!fs::exists(fs::path(root) / ".make-tree-done")) {
        std::fprintf(stderr,
                     "update-bench: %s is not a tree made by bench/make-tree; refusing to change it\n",
                     root.c_str());
        return 2;
    }

    auto start = std::chrono::steady_clock::now();
    const ScanResult base = Scanner().scan(configurationFor(root));
    const double fullScanSeconds = secondsSince(start);

    const std::vector<NodeID> folders = pickFolders(base.tree, count);
    ChangeSet changes;
    for (std::size_t k = 0; k < folders.size(); ++k) {
        const std::string path = base.tree.path(folders[k]);
        changeFolder(path, k);
        changes.insert(path, ChangeSet::Depth::shallow);
    }

    // The update is timed on a quiet disk, not against the write-back of the changes just made.
    ::sync();

    const UpdateOptions options{50'000, std::nullopt, ScanConfiguration::Priority::userInitiated};
    start = std::chrono::steady_clock::now();
    const ScanUpdateOutcome outcome = IncrementalScanner().update(base, changes, options);
    const double updateSeconds = secondsSince(start);
    if (!outcome.isUpdated()) {
        std::printf("{\"error\":\"%s\"}\n", describe(outcome).c_str());
        return 1;
    }
    const ScanUpdate& update = *outcome.update();
    const ScanResult fresh = Scanner().scan(configurationFor(root));

    const ScanTree& a = update.result.tree;
    const ScanTree& b = fresh.tree;
    const bool rootEqual = a.allocatedSize(a.root) == b.allocatedSize(b.root) &&
                           a.logicalSize(a.root) == b.logicalSize(b.root) &&
                           a.itemCount(a.root) == b.itemCount(b.root);
    const bool countsEqual =
        update.result.fileCount == fresh.fileCount && update.result.directoryCount == fresh.directoryCount;
    std::set<std::string> unsized = linkHolders(update.result);
    unsized.merge(linkHolders(fresh));
    const auto updatedFolders = folderTotals(a, unsized);
    const auto freshFolders = folderTotals(b, unsized);
    const bool foldersEqual = updatedFolders == freshFolders;
    int shown = 0;
    for (const auto& [path, facts] : freshFolders) {
        const auto found = updatedFolders.find(path);
        if (found != updatedFolders.end() && found->second == facts)
            continue;
        if (++shown > 5)
            break;
        const auto& [allocated, logical, items, flags] = facts;
        std::fprintf(stderr, "differs: %s fresh %lld %lld %lld %u", path.c_str(),
                     static_cast<long long>(allocated), static_cast<long long>(logical),
                     static_cast<long long>(items), flags);
        if (found != updatedFolders.end()) {
            const auto& [uAllocated, uLogical, uItems, uFlags] = found->second;
            std::fprintf(stderr, " updated %lld %lld %lld %u", static_cast<long long>(uAllocated),
                         static_cast<long long>(uLogical), static_cast<long long>(uItems), uFlags);
        }
        std::fprintf(stderr, "\n");
    }

    std::printf("{\"path\":\"%s\",\"entries\":%lld,\"changedFolders\":%zu,\"fullScanSeconds\":%.4f,"
                "\"updateSeconds\":%.4f,\"updateShare\":%.4f,\"foldersListed\":%lld,\"nodesAdded\":%lld,"
                "\"nodesDead\":%lld,\"shouldCompact\":%s,\"totalsEqual\":%s,\"allFolderTotalsEqual\":%s}\n",
                root.c_str(), static_cast<long long>(base.fileCount + base.directoryCount), folders.size(),
                fullScanSeconds, updateSeconds, updateSeconds / fullScanSeconds,
                static_cast<long long>(update.statistics.foldersListed),
                static_cast<long long>(update.statistics.nodesAdded),
                static_cast<long long>(update.statistics.nodesDead), update.shouldCompact ? "true" : "false",
                rootEqual && countsEqual ? "true" : "false", foldersEqual ? "true" : "false");
    return rootEqual && countsEqual && foldersEqual ? 0 : 1;
}
