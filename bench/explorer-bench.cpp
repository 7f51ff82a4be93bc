// Scans TREE once, then times the Explorer engine's steps over it: the pick policy (marks, and
// locating 10,000 Review paths), the widest folder's sort under each key (collation keys and the
// sort apart, and a sort of 2,000 keys as the main thread would run it) and its rows, and with
// --listing the live listing of FOLDER, its keys and its merged rows. Prints one JSON line;
// --check exits 1 when a step misses its target.
// The home the rules and places are resolved for is TREE itself unless --home names another, so the
// policy's home walk covers the tree.
//   explorer-bench TREE [--listing FOLDER] [--home DIR] [--check] [--repeat N]

#include "Features/Explorer/ExplorerOutline.h"
#include "Features/Explorer/ExplorerPickPolicy.h"
#include "Features/Resources/HomePlaces.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathNormalisation.h"
#include "Rules/MatchContext.h"
#include "Rules/NameCollation.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/NodeAtPath.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>
#include <string>

namespace {

using namespace kelvarin;
using Clock = std::chrono::steady_clock;

// The best of `repeat` runs, in milliseconds.
double bestMilliseconds(int repeat, const std::function<void()>& step) {
    double best = 1e300;
    for (int run = 0; run < repeat; ++run) {
        const auto start = Clock::now();
        step();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

NodeID widestFolder(const ScanTree& tree) {
    NodeID widest = tree.root;
    std::vector<NodeID> stack{tree.root};
    while (!stack.empty()) {
        const NodeID node = stack.back();
        stack.pop_back();
        const NodeChildren children = tree.children(node);
        if (children.size() > tree.children(widest).size())
            widest = node;
        for (const NodeID child : children) {
            if (tree.kind(child) == NodeKind::directory)
                stack.push_back(child);
        }
    }
    return widest;
}

// Up to `count` paths of the tree, as a Review list would hold them.
std::set<std::string> somePaths(const ScanTree& tree, std::size_t count) {
    std::set<std::string> paths;
    std::vector<NodeID> stack{tree.root};
    while (!stack.empty() && paths.size() < count) {
        const NodeID node = stack.back();
        stack.pop_back();
        if (node != tree.root && !tree.flags(node).contains(NodeFlags::aggregate))
            paths.insert(tree.rawPath(node));
        for (const NodeID child : tree.children(node))
            stack.push_back(child);
    }
    return paths;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: explorer-bench TREE [--listing FOLDER] [--home DIR] [--check] [--repeat N]\n";
        return 2;
    }
    const std::string root = argv[1];
    std::optional<std::string> listingFolder;
    bool check = false;
    int repeat = 3;
    std::string home = canonicalPath(root);
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--listing" && i + 1 < argc) {
            listingFolder = argv[++i];
        } else if (option == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--home" && i + 1 < argc) {
            home = argv[++i];
        } else if (option == "--check") {
            check = true;
        } else {
            std::cerr << "unknown option " << option << "\n";
            return 2;
        }
    }
    auto start = Clock::now();
    const ScanResult scan =
        Scanner().scan(ScanConfiguration(canonicalPath(root), 1'000'000), [](const ScanProgress&) {});
    const double scanMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const ScanTree& tree = scan.tree;

    const RuleSet rules = RuleSet::builtInWithPlaces(home, FileSystemEnvironment::temporaryDirectory());
    const MatchContext context = MatchContext::standard();
    const HomePlaces places = HomePlaces::current(home);
    ExplorerPickMarks marks;
    const double marksMs =
        bestMilliseconds(repeat, [&] { marks = ExplorerPickMarks::build(tree, rules, context, places); });
    const std::set<std::string> reviewPaths = somePaths(tree, 10'000);
    ExplorerPickPolicy::Located located;
    const double locateMs =
        bestMilliseconds(repeat, [&] { located = ExplorerPickPolicy::locate(reviewPaths, tree); });

    ExplorerTree explorer{.tree = tree, .root = tree.root};
    const NodeID widest = widestFolder(tree);
    const std::size_t width = tree.children(widest).size();
    nlohmann::json sorts = nlohmann::json::object();
    double worstSort2000 = 0;
    for (const auto key : {ExplorerOrder::Key::size, ExplorerOrder::Key::name, ExplorerOrder::Key::modified,
                           ExplorerOrder::Key::files}) {
        const ExplorerOrder order{key, key == ExplorerOrder::Key::name};
        std::vector<ExplorerOrder::SortKey<NodeID>> keys;
        const double keysMs = bestMilliseconds(repeat, [&] { keys = explorer.childKeys(widest, key); });
        const double sortMs = bestMilliseconds(repeat, [&] {
            auto copy = keys;
            order.sort(copy);
        });
        // What the main thread sorts itself: a folder of up to 2,000 children, keys included.
        std::vector<NodeID> some;
        for (const NodeID child : tree.children(widest)) {
            if (some.size() == 2'000)
                break;
            some.push_back(child);
        }
        const double sort2000Ms = bestMilliseconds(repeat, [&] { (void)explorer.sorted(some, order); });
        worstSort2000 = std::max(worstSort2000, sort2000Ms);
        sorts[std::string(name(key))] = {
            {"keys_ms", keysMs}, {"sort_ms", sortMs}, {"sort_2000_ms", sort2000Ms}};
    }

    // The widest folder's rows once its sorted list is in the cache (a worker sorted it).
    const ExplorerOrder order;
    ExplorerTree shown{.tree = tree, .root = widest};
    ExplorerOutline outline;
    outline.expanded.insert(widest);
    ExplorerTree::storeSorted(widest, ExplorerTree::sortedIDs(shown.childKeys(widest, order.key), order),
                              order, outline.cache);
    const double rowsMs = bestMilliseconds(repeat, [&] { outline.rebuild(&shown, order); });
    const std::size_t rowCount = outline.rows.size();

    nlohmann::json line{
        {"path", root},
        {"home", home},
        {"home_found", marks.home.has_value()},
        {"nodes", tree.nodeCount()},
        {"scan_ms", scanMs},
        {"marks_ms", marksMs},
        {"locate_10000_ms", locateMs},
        {"located", located.nodes.size()},
        {"policy_share_of_scan", (marksMs + locateMs) / scanMs},
        {"widest_children", width},
        {"widest_sorts", sorts},
        {"widest_rows", rowCount},
        {"widest_rows_ms", rowsMs},
        {"bytes_per_row", sizeof(ExplorerRow)},
    };

    bool met = (marksMs + locateMs) <= 0.05 * scanMs && worstSort2000 <= 16 && rowsMs <= 16 &&
               sizeof(ExplorerRow) <= 32;
    if (listingFolder) {
        std::expected<std::vector<FolderListing::Entry>, FolderListing::Failure> listed;
        const double listMs = bestMilliseconds(repeat, [&] { listed = FolderListing::list(*listingFolder); });
        if (!listed) {
            std::cerr << "cannot list " << *listingFolder << ": " << FolderListing::describe(listed.error())
                      << "\n";
            return 2;
        }
        ExplorerListing listing{.entries = std::move(*listed)};
        const double nameKeysMs = bestMilliseconds(repeat, [&] {
            listing.nameKeys.clear();
            listing.nameKeys.reserve(listing.entries.size());
            for (const auto& entry : listing.entries)
                listing.nameKeys.push_back(NameCollation::key(entry.rawName));
        });
        const auto folder = nodeAtPath(tree, canonicalPath(*listingFolder));
        double mergeMs = 0;
        double mergedRowsMs = 0;
        std::size_t mergedRows = 0;
        if (folder) {
            ExplorerTree atFolder{.tree = tree, .root = *folder};
            ExplorerOutline listed;
            listed.expanded.insert(*folder);
            listed.setListing(*folder, listing);
            // The worker's part: the merged keys sorted, stored in the cache.
            mergeMs = bestMilliseconds(repeat, [&] {
                listed.cache.merged.clear();
                ExplorerTree::storeMerged(
                    *folder, ExplorerTree::sortedIDs(atFolder.mergedKeys(*folder, listing, order.key), order),
                    order, listed.cache);
            });
            // The main thread's part: the rows from the merged order.
            mergedRowsMs = bestMilliseconds(repeat, [&] { listed.rebuild(&atFolder, order); });
            mergedRows = listed.rows.size();
            met = met && mergedRowsMs <= 16;
        }
        line["listing"] = {
            {"folder", *listingFolder},   {"entries", listing.entries.size()}, {"list_ms", listMs},
            {"name_keys_ms", nameKeysMs}, {"in_tree", folder.has_value()},     {"merge_sort_ms", mergeMs},
            {"merged_rows", mergedRows},  {"merged_rows_ms", mergedRowsMs}};
    }
    line["targets_met"] = met;
    std::cout << line.dump() << std::endl;
    return check && !met ? 1 : 0;
}
