// Scans TREE once, then times the Explorer engine's steps over it: the pick policy (marks, and
// locating 10,000 Review paths), the widest folder's sort under each key (collation keys and the
// sort apart, and a sort of 2,000 keys as the main thread would run it) and its rows, and with
// --listing the live listing of FOLDER, its keys and its merged rows. Prints one JSON line;
// --check exits 1 when a step misses its target.
// With --model (where the Explorer's library is built) it also installs the tree through the real
// model, with a fake scan handing the tree over, a fake Review list and no window, and times the
// main thread's steps: the install, opening the widest folder and --listing's folder, closing, an
// order change with both open, a check, a search typed and applied, and a Review change of 10,000
// items; each the call, and the longest event-loop step until its background work landed. Then,
// over a made tree whose one folder holds 1,000,000 files, the longest main-thread stall while that
// folder opens and is sorted by name and back.
// The home the rules and places are resolved for is TREE itself unless --home names another, so the
// policy's home walk covers the tree.
//   explorer-bench TREE [--listing FOLDER] [--home DIR] [--check] [--repeat N] [--model [--query Q]]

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

#ifdef KELVARIN_EXPLORER_MODEL
#include "Features/Explorer/ExplorerLineList.h"
#include "Features/Explorer/ExplorerSearch.h"
#include "Features/Resources/MimeFileTypes.h"
#include "StorageEngine/TreeFragment.h"
#include "bench/ExplorerBenchModel.h"
#include "tests/QtSupport/FakeSectionReview.h"

#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <thread>
#endif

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

#ifdef KELVARIN_EXPLORER_MODEL
// One step of the model: the call, then the longest event-loop turn until its background work
// landed (a worker's result applied on the main thread), in milliseconds.
struct ModelStep {
    double call = 0;
    double longest = 0;
    double worst() const { return std::max(call, longest); }
};

ModelStep modelStep(
    const ExplorerModel& model, const std::function<void()>& call,
    const std::function<bool()>& landed = [] { return true; }) {
    ModelStep step;
    auto start = Clock::now();
    call();
    step.call = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // A search waiting for its delay is not busy: `landed` says when the step is over.
    while (model.isBusy() || !landed()) {
        start = Clock::now();
        QCoreApplication::processEvents();
        step.longest =
            std::max(step.longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Waiting is not the main thread's work: the workers get the processor meanwhile.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return step;
}

nlohmann::json stepJson(const ModelStep& step) {
    return {{"call_ms", step.call}, {"longest_ms", step.longest}};
}

// A tree at `rootPath` whose one folder "wide" holds `count` files of scattered names, sizes and
// dates, appended in one pass.
ScanTree wideTree(const std::string& rootPath, std::uint32_t count) {
    std::vector<TreeFragment> fragments(1);
    TreeFragment& fragment = fragments[0];
    fragment.reserve(count + 2, rootPath.size() + 4 + std::size_t(count) * 12);
    const NodeFlags folder = NodeFlags::ofKind(NodeKind::directory);
    const NodeID root = fragment.append(NodeID::none(), folder, 0, 0, count, 1'700'000'000, rootPath);
    const NodeID wide = fragment.append(root, folder, 0, 0, count, 1'700'000'000, "wide");
    fragment.childStart[root.index()] = wide;
    fragment.childCount[root.index()] = 1;
    // A fixed linear congruential sequence: the same tree every run.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return std::uint32_t(state >> 33);
    };
    std::int64_t total = 0;
    char name[32];
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int64_t size = 4'096 * std::int64_t(1 + next() % 4'096);
        const int length = std::snprintf(name, sizeof name, "file-%08x-%u.dat", next(), i);
        const NodeID child =
            fragment.append(wide, NodeFlags::ofKind(NodeKind::file), size, size, 1,
                            1'600'000'000 + next() % 100'000'000, std::string_view(name, length));
        if (i == 0)
            fragment.childStart[wide.index()] = child;
        total += size;
    }
    fragment.childCount[wide.index()] = count;
    for (const NodeID node : {root, wide}) {
        fragment.allocated[node.index()] = total;
        fragment.logical[node.index()] = total;
    }
    return ScanTree(rootPath, root, std::move(fragments));
}

// The longest main-thread stall while a folder of 1,000,000 files opens, is sorted by name, and
// sorted back; the sorts of that folder run on workers.
nlohmann::json millionBench(const std::string& home, bool& met) {
    constexpr std::uint32_t count = 1'000'000;
    // A real folder for the scope to resolve; the tree under it is made, not scanned.
    const std::string root =
        canonicalPath(FileSystemEnvironment::temporaryDirectory().value_or("/tmp")) + "/explorer-bench-wide";
    std::filesystem::create_directories(root);
    auto start = Clock::now();
    ScanTree tree = wideTree(root, count);
    const double madeMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ExplorerModel::Dependencies deps;
    deps.searchDelay = 0;
    deps.factsReader = [](const std::string&) { return ExplorerFacts{}; };
    bench::ExplorerBenchModel made = bench::explorerBenchModel(
        root, home, RuleSet::builtInWithPlaces(home, FileSystemEnvironment::temporaryDirectory()),
        std::move(tree), std::move(deps));
    ExplorerModel& model = *made.model;
    made.scope->choose(made.scope->resolve(ExplorerScope::shared(root)), false);
    const ModelStep install = modelStep(
        model, [&] { made.sessions->startup()->startFullScan(); },
        [&] { return model.treeState() == ExplorerTreeState::ready; });
    const NodeID wide = *model.tree()->tree.children(model.tree()->root).begin();
    start = Clock::now();
    const ModelStep open = modelStep(model, [&] { model.setExpanded(true, wide); });
    const double openWall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const std::size_t lines = model.lineCount();
    start = Clock::now();
    const ModelStep byName = modelStep(model, [&] { model.setOrder({ExplorerOrder::Key::name, true}); });
    const double byNameWall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const ModelStep back = modelStep(model, [&] { model.setOrder({}); });
    const ModelStep close = modelStep(model, [&] { model.setExpanded(false, wide); });
    const double stall =
        std::max({install.longest, open.worst(), byName.worst(), back.worst(), close.worst()});
    met = met && stall <= 16 && lines == count + 1;
    return {{"children", count},
            {"made_ms", madeMs},
            {"lines", lines},
            {"install_longest_ms", install.longest},
            {"open", stepJson(open)},
            {"open_wall_ms", openWall},
            {"order_name", stepJson(byName)},
            {"order_name_wall_ms", byNameWall},
            {"order_back", stepJson(back)},
            {"close", stepJson(close)},
            {"longest_stall_ms", stall}};
}

// The model's steps over the scanned tree; `met` is cleared when one misses 16 ms.
nlohmann::json modelBench(const ScanResult& scan, const std::string& home,
                          std::optional<std::string> listingFolder, const std::string& query, int repeat,
                          bool& met) {
    using FakeReview = test::FakeSectionReview<ExplorerReview>;
    FakeReview review;
    ExplorerModel::Dependencies deps;
    deps.searchDelay = 0;
    deps.factsReader = [](const std::string&) { return ExplorerFacts{}; };
    const std::string root = scan.tree.rootPath;
    bench::ExplorerBenchModel made = bench::explorerBenchModel(
        root, home, RuleSet::builtInWithPlaces(home, FileSystemEnvironment::temporaryDirectory()), scan.tree,
        std::move(deps), &review);
    ExplorerModel& model = *made.model;
    made.scope->choose(made.scope->resolve(ExplorerScope::shared(root)), false);
    const ModelStep install = modelStep(
        model, [&] { made.sessions->startup()->startFullScan(); },
        [&] { return model.treeState() == ExplorerTreeState::ready; });
    const ScanTree& tree = model.tree()->tree;
    const NodeID widest = widestFolder(tree);
    nlohmann::json steps = nlohmann::json::object();
    std::vector<ModelStep> all;
    const auto record = [&](const char* name, const ModelStep& step) {
        steps[name] = stepJson(step);
        all.push_back(step);
    };
    // The install's call is the whole scan handed over and its policy built: only its longest
    // turn is the main thread's.
    steps["install"] = {{"longest_ms", install.longest}, {"lines", model.lineCount()}};
    all.push_back({0, install.longest});

    model.reveal(widest);
    modelStep(model, [] {});
    record("open_widest", modelStep(model, [&] { model.setExpanded(true, widest); }));
    const std::size_t wideLines = model.lineCount();
    std::optional<NodeID> listed;
    if (listingFolder) {
        listed = nodeAtPath(tree, canonicalPath(*listingFolder));
        if (listed) {
            model.reveal(*listed);
            modelStep(model, [] {});
            record("open_listed", modelStep(model, [&] { model.setExpanded(true, *listed); }));
        }
    }
    const std::size_t openLines = model.lineCount();
    record("order_change_both_open", modelStep(model, [&] {
               model.setOrder({ExplorerOrder::Key::name, true});
           }));
    record("order_back", modelStep(model, [&] { model.setOrder({}); }));
    std::optional<ExplorerRow::ID> checkable;
    for (std::size_t i = 0; i < model.lineCount() && !checkable; ++i) {
        if (model.lineStatus(model.lineRows()[i]).kind == ExplorerItemStatus::Case::available)
            checkable = model.lineRows()[i].id;
    }
    if (checkable)
        record("check", modelStep(model, [&] { model.setChecked(true, *checkable); }));
    record("close_widest", modelStep(model, [&] { model.setExpanded(false, widest); }));
    const auto searched = [&] { return model.search() && !model.search()->isRunning; };
    record("search", modelStep(
                         model, [&] { model.setSearchText(query); }, searched));
    const std::int64_t hits = model.search() ? model.search()->result.total : 0;
    record("search_cleared", modelStep(model, [&] { model.setSearchText(""); }));
    const std::set<std::string> paths = somePaths(tree, 10'000);
    // The list changes before the store tells its watchers, as the store's own change does.
    review.listed.insert(paths.begin(), paths.end());
    record("review_10000", modelStep(model, [&] { review.changed(); }));

    // The search walk alone, as the worker runs it.
    ExplorerFilter filter = ExplorerFilter::defaults();
    filter.query = query;
    const MimeFileTypes types;
    ExplorerSearch::Result walked;
    const double walkMs = bestMilliseconds(repeat, [&] {
        walked = ExplorerSearch::run(
            tree, tree.root, filter, ExplorerOrder{}, std::chrono::system_clock::now(), [] { return false; },
            types);
    });
    double worst = 0;
    for (const ModelStep& step : all)
        worst = std::max(worst, step.worst());
    met = met && worst <= 16;
    return {{"steps", steps},
            {"worst_step_ms", worst},
            {"widest_open_lines", wideLines},
            {"both_open_lines", openLines},
            {"query", query},
            {"search_hits", hits},
            {"search_walk_ms", walkMs},
            {"search_walk_hits", walked.total},
            // The line list keeps a line's row, beside the outline's own row.
            {"bytes_per_line", 2 * sizeof(ExplorerRow)}};
}
#endif

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: explorer-bench TREE [--listing FOLDER] [--home DIR] [--check] [--repeat N] "
                     "[--model [--query Q]]\n";
        return 2;
    }
    const std::string root = argv[1];
    std::optional<std::string> listingFolder;
    bool check = false;
    bool model = false;
    std::string query = "photo";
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
        } else if (option == "--model") {
            model = true;
        } else if (option == "--query" && i + 1 < argc) {
            query = argv[++i];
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
    if (model) {
#ifdef KELVARIN_EXPLORER_MODEL
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        line["model"] = modelBench(scan, home, listingFolder, query, repeat, met);
        line["model"]["million"] = millionBench(home, met);
#else
        std::cerr << "--model needs the Explorer's library, which this build leaves out\n";
        return 2;
#endif
    }
    line["targets_met"] = met;
    std::cout << line.dump() << std::endl;
    return check && !met ? 1 : 0;
}
