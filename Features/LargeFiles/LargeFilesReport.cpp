/*
 * Lists the big files and packages of a scanned tree and gives each a status. build() first asks
 * RuleMatcher which nodes the rules claim, then walks down from the root with a stack, cutting off
 * small folders, separate places and the insides of packages. What remains becomes a LargeFile,
 * whose status comes from a covering rule, else from being a package, else from where its path
 * lies. PlaceTests, SeparateFolders and RememberedTypes are made anew for each build and hold work
 * that would otherwise be repeated per node.
 */
#include "Features/LargeFiles/LargeFilesReport.h"

#include "Cleanup/TrashReader.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "Rules/LinuxPlaces.h"
#include "Rules/MatchContext.h"
#include "Rules/RuleMatcher.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/ScanTree.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

namespace kelvarin {

namespace {

// The location tests of one build, made once: every prefix is the scan's home followed by "/".
struct PlaceTests {
    std::string home; // H + "/"
    std::vector<std::string> cloud;
    std::vector<std::string> library;
    std::vector<std::string> downloads;
    bool dotFolders = true;

    // The closing "/" on each prefix keeps neighbours apart: "/home/u/Downloads/" does not match
    // "/home/u/Downloads2/a".
    PlaceTests(std::string_view scanHome, const HomePlaces& places) : home(std::string(scanHome) + "/") {
        cloud = {home + "Library/Mobile Documents/", home + "Library/CloudStorage/"};
        for (const std::string& folder : places.library)
            library.push_back(home + folder + "/");
        for (const std::string& folder : places.downloads)
            downloads.push_back(home + folder + "/");
        dotFolders = places.dotFoldersAreLibrary;
    }

    static bool startsWithAny(std::string_view path, const std::vector<std::string>& prefixes) {
        return std::ranges::any_of(prefixes, [path](const std::string& p) { return path.starts_with(p); });
    }

    bool inDownloads(std::string_view path) const { return startsWithAny(path, downloads); }

    // Expects a path that starts with `home`, which place() checks first; the size test also keeps
    // the index of the first character after the home in range.
    bool inLibrary(std::string_view path) const {
        if (startsWithAny(path, library))
            return true;
        // A file inside a top-level dot folder of the home, not a dot file of the home itself.
        if (!dotFolders || path.size() <= home.size() || path[home.size()] != '.')
            return false;
        // With home "/home/u/", "/home/u/.cache/x" has a slash after position 8 and counts as
        // library data, while "/home/u/.bashrc" has none and does not.
        return path.find('/', home.size()) != std::string_view::npos;
    }

    // The first test that holds decides, so a cloud folder that also lies inside a library folder
    // is reported as cloud, not as app data.
    LargeFileStatus place(std::string_view path) const {
        if (!path.starts_with(home))
            return LargeFileStatus::of(LargeFileStatus::Case::outsideHome);
        if (startsWithAny(path, cloud))
            return LargeFileStatus::of(LargeFileStatus::Case::cloud);
        if (inLibrary(path))
            return LargeFileStatus::of(LargeFileStatus::Case::appData);
        return LargeFileStatus::of(LargeFileStatus::Case::available);
    }
};

// The folders that are places of their own (the user's Trash on every disk, which has its own
// page): never entered, so nothing in them is listed as if it were the home's or the disk's data.
// Only a folder whose name is a separate place's last component has its path built.
class SeparateFolders {
public:
    SeparateFolders(const RuleSet& rules, const HomePlaces& places) {
        for (const std::string& place : rules.separatePlaces)
            add(rules.resolve(place));
        for (const std::string& folder : places.trashFolders)
            add(folder);
    }

    bool contains(const ScanTree& tree, NodeID folder) const {
        const std::string_view name = tree.nameBytes(folder);
        // Compares the short name first, since rawPath() is needed just for the few folders that
        // share a name with a place.
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (names_[i] == name && tree.rawPath(folder) == paths_[i])
                return true;
        }
        return false;
    }

private:
    void add(std::string_view given) {
        const std::string_view path = withoutTrailingSlashes(given);
        const PathSplit split = splitAtLastSlash(path);
        if (!split.hasFolder || split.name.empty())
            return;
        names_.emplace_back(split.name);
        paths_.emplace_back(path);
    }

    // Parallel lists: names_[i] is the last component of paths_[i], so add() must append to both
    // or to neither.
    std::vector<std::string> names_;
    std::vector<std::string> paths_;
};

// Answers each extension once per build: the type database is the costly step of a kind.
class RememberedTypes final : public FileTypeLookup {
public:
    explicit RememberedTypes(const FileTypeLookup& types) : types_(types) {}
    std::optional<TypeClass> typeClass(std::string_view extension) const override {
        const std::string key(extension);
        // A missing answer is stored as well, so an extension the database does not know is also
        // asked for once.
        if (const auto found = answers_.find(key); found != answers_.end())
            return found->second;
        return answers_.emplace(key, types_.typeClass(extension)).first->second;
    }

private:
    const FileTypeLookup& types_;
    // Filled from a const method without a lock, so one object belongs to one build on one thread.
    mutable std::unordered_map<std::string, std::optional<TypeClass>> answers_;
};

} // namespace

std::string_view LargeFile::symbol(LargeFileKind kind) {
    return largeFileKindSymbol(kind);
}

std::string_view LargeFile::symbol() const {
    return package ? std::string_view(package->symbol) : symbol(kind);
}

// With root "/mnt/old" and home "/home/u" this gives "/mnt/old/home/u". Joining a root of "/" the
// same way would give "//home/u", which no scanned path starts with.
std::string LargeFilesReport::homeInScan(const RuleSet& rules) {
    return rules.root == "/" ? rules.home : rules.root + rules.home;
}

LargeFilesReport LargeFilesReport::build(const ScanTree& tree, const RuleSet& rules,
                                         const MatchContext& context, std::int64_t threshold,
                                         const HomePlaces& places, const FileTypeLookup& types) {
    LargeFilesReport report;
    report.threshold = threshold;
    const PlaceTests home(homeInScan(rules), places);

    // Node to rule id; the first match of a node keeps its rule.
    std::unordered_map<NodeID, std::string> coverage;
    for (RuleMatch& match : RuleMatcher(rules).actionableMatches(tree, context))
        coverage.try_emplace(match.node, match.rule->id);
    // Climbs from the node to the root and returns the rule of the nearest claimed folder, or of
    // the node itself. A rule on a folder thus covers the files below it. The pointer leads into
    // `coverage`, which must not change while it is used.
    const auto coveringRule = [&](NodeID node) -> const std::string* {
        if (coverage.empty())
            return nullptr;
        for (std::optional<NodeID> at = node; at; at = tree.parent(*at)) {
            if (const auto found = coverage.find(*at); found != coverage.end())
                return &found->second;
        }
        return nullptr;
    };

    const NodeFlags unlisted = NodeFlags::aggregate | NodeFlags::hardLinkDuplicate | NodeFlags::dataless;
    LargePackage::Cache packages;
    const RememberedTypes remembered(types);
    const SeparateFolders separate(rules, places);
    std::vector<NodeID> stack{tree.root};
    while (!stack.empty()) {
        const NodeID node = stack.back();
        stack.pop_back();
        const NodeFlags flags = tree.flags(node);
        const std::int64_t allocated = tree.allocatedSize(node);
        const NodeKind kind = flags.kind();
        // Dropping a folder here drops its whole subtree, which relies on a folder's size
        // including what it holds. With a threshold of 1,000,000, a folder of 999,999 is never
        // entered, while an entry of exactly 1,000,000 passes.
        if (kind == NodeKind::symbolicLink || kind == NodeKind::other || allocated < threshold)
            continue;
        std::optional<LargePackage> package;
        if (kind == NodeKind::directory) {
            // The root is exempt from both tests, so a scan started at a separate place or at a
            // package still looks inside it.
            if (node != tree.root) {
                if (separate.contains(tree, node))
                    continue;
                package = LargePackage::forPath(tree.nameBytes(node), packages);
            }
            // A plain folder is opened and gets no entry of its own. A package is listed whole and
            // its children are not pushed, so its bytes are not listed a second time.
            if (!package) {
                for (const NodeID child : tree.children(node))
                    stack.push_back(child);
                continue;
            }
        } else if (flags.intersects(unlisted)) {
            // One of the unlisted flags is enough to skip a file. Packages do not come through
            // this branch, so those flags do not hide them.
            continue;
        }

        LargeFile file;
        file.node = node;
        file.name = tree.name(node);
        file.path = tree.rawPath(node);
        file.allocated = allocated;
        file.logical = tree.logicalSize(node);
        file.modified = tree.modificationDate(node);
        file.mayFreeLess = flags.intersects(NodeFlags::mayShareBlocks);
        file.inDownloads = home.inDownloads(file.path);
        // A covering rule outranks both the package's owner and the file's place: a claimed file
        // in a cloud folder reads as covered, with the rule's id.
        const std::string* rule = coveringRule(node);
        if (package) {
            file.kind = LargeFileKind::package;
            // The owner must be read here, before `package` is moved into the entry.
            file.status = rule ? LargeFileStatus::covered(*rule) : LargeFileStatus::managed(package->owner);
            file.package = std::move(package);
        } else {
            // The node's own name: a folder named "Backups" above it says nothing of the file.
            file.kind = largeFileKindForPath(tree.nameBytes(node), remembered);
            file.status = rule ? LargeFileStatus::covered(*rule) : home.place(file.path);
        }
        report.files.push_back(std::move(file));
    }

    // The path breaks ties, so the order does not depend on how the stack visited the tree: "/b"
    // with 5, "/c" with 9 and "/a" with 5 come out as "/c", "/a", "/b".
    std::ranges::stable_sort(report.files, [](const LargeFile& a, const LargeFile& b) {
        if (a.allocated != b.allocated)
            return a.allocated > b.allocated;
        return a.path < b.path;
    });
    return report;
}

} // namespace kelvarin
