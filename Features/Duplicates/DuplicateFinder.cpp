/*
 * Finds files with equal content in two stages. `candidates` walks the scan's tree from the chosen
 * roots and groups files by logical size; `run` then reads those groups, first a sample of each
 * file, then the whole of the files whose size and sample agree. The reads are spread over worker
 * threads and come back by position, while the grouping between the passes is done by the caller's
 * thread. Cancelling leaves a partial report marked as stopped.
 */
#include "Features/Duplicates/DuplicateFinder.h"

#include "Features/Duplicates/ReadingThreads.h"
#include "Rules/LargePackage.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/ScanTree.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace kelvarin::DuplicateFinder {
namespace {

// With 100 files, sampling reports at 0, 32, 64 and 96; the last four bring no report of their
// own.
constexpr std::int64_t samplingReportEvery = 32;

// One bit per node of each fragment: a home of a million nodes costs 125 KB.
class VisitedNodes {
public:
    // Bits are addressed by a node's fragment and index, so only nodes of this same tree may be
    // passed to `insert`.
    explicit VisitedNodes(const ScanTree& tree) {
        for (const auto& fragment : tree.fragments())
            bits_.emplace_back(fragment.flags.size(), false);
    }
    // True when the node was not visited before.
    bool insert(NodeID node) {
        auto& fragment = bits_[node.fragment()];
        if (fragment[node.index()])
            return false;
        fragment[node.index()] = true;
        return true;
    }

private:
    std::vector<std::vector<bool>> bits_;
};

// Finds the node a root path names, going down from the tree's root one name at a time; none when
// the path lies outside the tree or a name is missing. With the tree at "/home/a", "/home/ab" is
// refused because the character after the prefix is "b", not a slash.
std::optional<NodeID> nodeOf(const ScanTree& tree, const std::string& root) {
    if (root == tree.rootPath)
        return tree.root;
    std::string_view relative;
    // The slash test below would fail for "/", whose own last character is the separator. The
    // `min` keeps `substr` from throwing on an empty root.
    if (tree.rootPath == "/")
        relative = std::string_view(root).substr(std::min<std::size_t>(1, root.size()));
    else if (root.size() > tree.rootPath.size() && root.starts_with(tree.rootPath) &&
             root[tree.rootPath.size()] == '/')
        relative = std::string_view(root).substr(tree.rootPath.size() + 1);
    else
        return std::nullopt;
    NodeID node = tree.root;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t slash = relative.find('/', start);
        if (slash == std::string_view::npos)
            slash = relative.size();
        const std::string_view piece = relative.substr(start, slash - start);
        start = slash + 1;
        // Doubled and trailing slashes give empty pieces: "x//y/" leads to the same node as "x/y".
        if (piece.empty())
            continue;
        std::optional<NodeID> found;
        for (const NodeID child : tree.children(node)) {
            if (tree.nameBytes(child) == piece && !tree.flags(child).contains(NodeFlags::aggregate)) {
                found = child;
                break;
            }
        }
        if (!found)
            return std::nullopt;
        node = *found;
    }
    return node;
}

// The size is part of the key, so files of different sizes stay apart even if their samples agree.
// The second pass's key also becomes the group's id.
std::string sizeKey(std::int64_t size, const ContentDigest& digest) {
    return std::to_string(size) + "|" + digest.hex();
}

// Keys in the order first met, each with its files in the order added.
class KeyedFiles {
public:
    void add(std::string key, const DuplicateFile* file) {
        // The list's present length is the place a new key is about to take: the third new key
        // gets 2. A known key keeps its old place, and `inserted` is false.
        const auto [at, inserted] = index_.try_emplace(std::move(key), lists_.size());
        if (inserted)
            lists_.push_back({at->first, {}});
        lists_[at->second].second.push_back(file);
    }
    const std::vector<std::pair<std::string, std::vector<const DuplicateFile*>>>& lists() const {
        return lists_;
    }

private:
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<std::pair<std::string, std::vector<const DuplicateFile*>>> lists_;
};

} // namespace

std::vector<std::string> linkedRoots(const std::vector<std::string>& roots) {
    std::vector<std::string> linked;
    for (const auto& root : roots) {
        struct stat facts {};
        // `lstat` looks at the link itself, where `stat` would describe its target. Roots that
        // can't be examined are left out.
        if (::lstat(root.c_str(), &facts) == 0 && S_ISLNK(facts.st_mode))
            linked.push_back(root);
    }
    return linked;
}

std::vector<std::vector<DuplicateFile>> candidates(const ScanTree& tree,
                                                   const std::vector<std::string>& givenRoots,
                                                   const std::set<std::string>& skipped,
                                                   const IgnoredFolders& ignored) {
    std::vector<std::string> roots = givenRoots;
    // Sorting puts "/a" before "/a/b", so the outer folder is walked first and the nested root is
    // then usually found visited.
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    // Without fragments there is no root node whose flags or children could be read.
    if (tree.fragments().empty())
        return {};

    VisitedNodes visited(tree);
    std::unordered_map<std::int64_t, std::vector<DuplicateFile>> bySize;
    LargePackage::Cache packages;
    for (const auto& root : roots) {
        const auto rootNode = nodeOf(tree, root);
        // A root the walk has already met is skipped, so no file is listed twice. One deep inside
        // a folder the walk declined to enter is still unvisited and gets its own walk.
        if (!rootNode || !visited.insert(*rootNode))
            continue;
        // An explicit stack instead of recursion, so deep folders don't use up the call stack. The
        // order of visits doesn't matter, as the results are sorted at the end.
        std::vector<std::pair<NodeID, std::string>> work;
        // Descended by exact names, so the root as given spells the node's path.
        work.emplace_back(*rootNode, root);
        while (!work.empty()) {
            auto [node, path] = std::move(work.back());
            work.pop_back();
            const NodeFlags flags = tree.flags(node);
            switch (flags.kind()) {
            case NodeKind::symbolicLink:
            case NodeKind::other:
                break;
            case NodeKind::directory: {
                // Children are filtered by size before they are pushed, but a root arrives here
                // unfiltered, so the floor is tested again; the same holds for files below.
                if (tree.allocatedSize(node) < sizeFloor || flags.contains(NodeFlags::dataless))
                    break;
                // This and the next test apply to roots too: a root that is itself such a package,
                // or is ignored or skipped, yields nothing.
                if (LargePackage::forPath(tree.nameBytes(node), packages))
                    break;
                if (ignored.contains(path) || skipped.contains(path))
                    break;
                for (const NodeID child : tree.children(node)) {
                    if (!visited.insert(child))
                        continue;
                    const NodeFlags childFlags = tree.flags(child);
                    // Aggregates of small files and folders below the floor never lead to a
                    // candidate: skip building their paths.
                    if (childFlags.contains(NodeFlags::aggregate))
                        continue;
                    if (childFlags.kind() == NodeKind::file && tree.logicalSize(child) < sizeFloor)
                        continue;
                    if (childFlags.kind() == NodeKind::directory && tree.allocatedSize(child) < sizeFloor)
                        continue;
                    if (childFlags.kind() == NodeKind::symbolicLink || childFlags.kind() == NodeKind::other)
                        continue;
                    // Directly under "/" no second slash is added: the child "etc" becomes "/etc",
                    // not "//etc".
                    std::string childPath = path == "/" ? "/" : path + "/";
                    childPath += tree.nameBytes(child);
                    work.emplace_back(child, std::move(childPath));
                }
                break;
            }
            case NodeKind::file: {
                if (tree.logicalSize(node) < sizeFloor)
                    break;
                if (flags.intersects(NodeFlags::aggregate | NodeFlags::hardLinkDuplicate |
                                     NodeFlags::dataless))
                    break;
                if (ignored.overlaps(path))
                    break;
                const std::int64_t size = tree.logicalSize(node);
                bySize[size].push_back(DuplicateFile{
                    .path = std::move(path),
                    .size = size,
                    .allocated = tree.allocatedSize(node),
                    .modified = tree.modificationDate(node),
                    .mayShareBlocks = flags.contains(NodeFlags::mayShareBlocks),
                });
                break;
            }
            }
        }
    }

    std::vector<std::vector<DuplicateFile>> groups;
    for (auto& [size, files] : bySize) {
        // A size only one file has can't hold duplicates, so that file is never read.
        if (files.size() < 2)
            continue;
        std::sort(files.begin(), files.end(),
                  [](const DuplicateFile& a, const DuplicateFile& b) { return a.path < b.path; });
        groups.push_back(std::move(files));
    }
    // Every group has a size of its own, so there are no ties and the order is fixed, although
    // `bySize` is unordered. Three files of 5 MB, one of 2 MB and two of 9 MB give the 9 MB group,
    // then the 5 MB group.
    std::sort(groups.begin(), groups.end(),
              [](const auto& a, const auto& b) { return a.front().size > b.front().size; });
    return groups;
}

std::ptrdiff_t workerCount() {
    // Worked out once per process: 2 processors give 2 workers, 16 give 4.
    static const std::ptrdiff_t count =
        static_cast<std::ptrdiff_t>(std::min<std::int64_t>(ScanConfiguration::activeProcessorCount(), 4));
    return count;
}

// `keepGoing`, `progress` and the reader are called from the reading threads, possibly several at
// once, so they must stand concurrent calls.
DuplicateReport run(const std::vector<std::vector<DuplicateFile>>& candidateGroups, const DuplicateHome& home,
                    const DuplicateReader& reader, const std::function<bool()>& keepGoing,
                    const std::function<void(const Progress&)>& progress, std::ptrdiff_t workers) {
    // Points into `candidateGroups`, as do both passes' lists, so the groups must stay unchanged
    // until the report is built.
    std::vector<const DuplicateFile*> flat;
    for (const auto& group : candidateGroups) {
        for (const auto& file : group)
            flat.push_back(&file);
    }
    const auto fileCount = static_cast<std::int64_t>(flat.size());
    const auto prepare = [&reader] {
        if (reader.prepareThread)
            reader.prepareThread();
    };
    std::vector<std::string> unreadable;
    bool stopped = false;

    // First pass: facts and the sample digest of every candidate.
    progress(Progress{Progress::Step::sampling, 0, fileCount});
    std::atomic<std::int64_t> sampled{0};
    using Sample = std::pair<std::optional<DuplicateReader::Facts>, ContentRead>;
    const auto samples = ReadingThreads::map(
        static_cast<std::ptrdiff_t>(flat.size()), workers, prepare, [&](std::ptrdiff_t i) -> Sample {
            // After a cancel the remaining files return here without being read.
            if (!keepGoing())
                return {std::nullopt, ContentRead::wasCancelled()};
            const std::string& path = flat[static_cast<std::size_t>(i)]->path;
            auto facts = reader.facts(path);
            auto read = reader.partial(path);
            // `fetch_add` returns the old value, so each file gets a count of its own and each
            // multiple of 32 is reported by one thread. Reports from different threads may arrive
            // out of order.
            const std::int64_t count = sampled.fetch_add(1) + 1;
            if (count % samplingReportEvery == 0)
                progress(Progress{Progress::Step::sampling, count, fileCount});
            return {std::move(facts), read};
        });

    std::unordered_map<std::string, DuplicateReader::Facts> factsByPath;
    std::unordered_set<std::string> seenIDs;
    KeyedFiles firstPass;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        const auto& sample = samples[i];
        // An empty slot counts as a cancelled read. The loop goes on, so files sampled before the
        // stop still take part.
        if (!sample || sample->second.kind == ContentRead::Kind::cancelled) {
            stopped = true;
            continue;
        }
        if (sample->second.kind != ContentRead::Kind::digest) {
            unreadable.push_back(flat[i]->path);
            continue;
        }
        const auto& facts = sample->first;
        // A file whose facts or ID are missing can't be compared with other links and is kept.
        if (facts && facts->fileID) {
            // Another link of a file already taken: read it once only.
            if (!seenIDs.insert(*facts->fileID).second)
                continue;
        }
        factsByPath[flat[i]->path] = facts.value_or(DuplicateReader::Facts{});
        firstPass.add(sizeKey(flat[i]->size, sample->second.digest), flat[i]);
    }

    std::vector<const DuplicateFile*> whole;
    std::int64_t wholeBytes = 0;
    for (const auto& [key, files] : firstPass.lists()) {
        // A file alone with its size and sample has no twin and is spared the full read. Of three
        // 5,000,000-byte files with samples A, A and B, two go on and `wholeBytes` grows by
        // 10,000,000.
        if (files.size() < 2)
            continue;
        for (const auto* file : files) {
            whole.push_back(file);
            wholeBytes += file->size;
        }
    }

    // Second pass: the whole content of files that share size and sample.
    progress(Progress{Progress::Step::reading, 0, wholeBytes});
    std::atomic<std::int64_t> bytesRead{0};
    const std::function<void(std::int64_t)> chunk = [&](std::int64_t bytes) {
        // Adding `bytes` to the old value gives the total as of this very chunk: 4096 on top of
        // 8192 reports 12288. `wholeBytes` comes from the sizes the scan recorded, so the count
        // need not end exactly there.
        const std::int64_t done = bytesRead.fetch_add(bytes) + bytes;
        progress(Progress{Progress::Step::reading, done, wholeBytes});
    };
    const auto reads = ReadingThreads::map(
        static_cast<std::ptrdiff_t>(whole.size()), workers, prepare, [&](std::ptrdiff_t i) -> ContentRead {
            if (!keepGoing())
                return ContentRead::wasCancelled();
            // The reader gets `keepGoing` too, so that a long read can be broken off partway.
            return reader.full(whole[static_cast<std::size_t>(i)]->path, keepGoing, chunk);
        });
    KeyedFiles secondPass;
    std::unordered_map<std::string, std::int64_t> changedAt;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const auto& read = reads[i];
        if (!read || read->kind == ContentRead::Kind::cancelled) {
            stopped = true;
            continue;
        }
        if (read->kind != ContentRead::Kind::digest) {
            unreadable.push_back(whole[i]->path);
            continue;
        }
        secondPass.add(sizeKey(whole[i]->size, read->digest), whole[i]);
        changedAt[whole[i]->path] = read->changedAt;
    }

    std::vector<DuplicateGroup> groups;
    for (const auto& [key, files] : secondPass.lists()) {
        // Files whose samples agreed but whose contents differ part here: each has a key of its
        // own and drops out.
        if (files.size() < 2)
            continue;
        DuplicateGroup group{.id = key, .size = files.front()->size, .members = {}, .keeper = {}};
        // Members in ascending path order, whatever order the reads finished in.
        std::vector<const DuplicateFile*> ordered = files;
        std::sort(ordered.begin(), ordered.end(),
                  [](const DuplicateFile* a, const DuplicateFile* b) { return a->path < b->path; });
        for (const auto* file : ordered) {
            // Every file of the second pass came through the first, which stored its facts, so
            // this lookup finds an entry and adds none.
            const auto& facts = factsByPath[file->path];
            group.members.push_back(DuplicateMember{
                .path = file->path,
                .allocated = file->allocated,
                .modified = file->modified,
                .changedAt = changedAt[file->path],
                .isCloud = facts.isCloud,
                .isHardLinked = facts.linkCount > 1,
                .mayShareBlocks = file->mayShareBlocks,
                .clone = facts.clone,
            });
        }
        // Picked from the finished member list, so it must come after the loop and before the
        // group is moved away.
        group.keeper = DuplicateGroup::defaultKeeper(group.members, home);
        groups.push_back(std::move(group));
    }
    // After a stop the groups still hold only files read in full, but twins whose reads were
    // cancelled are missing from them.
    return DuplicateReport(std::move(groups), std::move(unreadable), stopped);
}

} // namespace kelvarin::DuplicateFinder
