// developer-model-bench PROJECTS REVIEW_ITEMS: what the Developer model costs the main thread. It
// takes a synthetic report (one item of PROJECTS inactive node projects, one of PROJECTS Rust
// targets and the container engine's images behind its disk image) beside a Review list of
// REVIEW_ITEMS items, and times applying the report (choices, narrowing), changing the filter and
// the age, all items' Review states after a change of the list, and attaching an inventory of
// 5,000 images. Prints one JSON line of milliseconds per step (best of 9) and whether each fits in
// one frame of 16 ms; exits 1 when one does not.
#include "Features/Developer/DeveloperModel.h"
#include "Features/Developer/ToolInventories.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Review/ToolChecks.h"
#include "Features/Settings/SettingsStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace kelvarin;
using Clock = std::chrono::steady_clock;
using Date = std::chrono::system_clock::time_point;

// Builds a report, a review list and an image inventory in memory, hands them to one Developer
// model and times four kinds of change to it. Each step also reads back what the model shows, so
// work that waits for a read is measured too. The steps share the model, the store and the
// inventories and run in a fixed order, so whatever one leaves behind is the next one's starting
// point. The fastest round of each step is printed and decides the exit code.
constexpr int rounds = 9;
constexpr double frameMilliseconds = 16.0;

// Keeps the fastest round, so a cold first round or an interruption does not count: 12, 9.5 and 10
// ms give 9.5. The step runs nine times on the same objects, so it has to set up its own starting
// state.
template <class Step> double best(Step step) {
    double fastest = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        step();
        fastest = std::min(fastest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return fastest;
}

// Looks through the cleanup rules before the object rules and takes the first match. An unknown ID
// ends the process with 2, so callers need no check.
SharedRule ruleNamed(const RuleSet& rules, const std::string& id) {
    for (const auto* table : {&rules.cleanupRules, &rules.objectRules})
        for (const CleanupRule& rule : *table)
            if (rule.id == id)
                return SharedRule(rule);
    std::fprintf(stderr, "no rule %s\n", id.c_str());
    std::exit(2);
}

DeveloperItem projectItem(SharedRule rule, const std::string& folder, int projects, Date now) {
    DeveloperItem item;
    item.rule = std::move(rule);
    item.usage = ProjectUsage::inactive;
    for (int i = 0; i < projects; ++i) {
        const std::string project = "/home/u/Developer/" + std::to_string(i);
        // Spreads the dates over 400 days: project 399 was active 399 days ago and project 400 is
        // as recent as project 0. An age filter so meets both old and recent entries.
        const Date activity = now - std::chrono::hours(24 * (i % 400));
        DeveloperEntry entry;
        entry.path = project + "/" + folder;
        entry.name = folder;
        entry.size = 1'000'000 + i;
        entry.modified = activity;
        entry.projectName = std::to_string(i % 50); // names shared by several folders
        entry.lastUsed = activity;
        RuleMatch match;
        // Read from the item, because the parameter `rule` was moved into it above.
        match.rule = item.rule;
        match.allocatedSize = entry.size;
        match.project = ProjectMatch::make(NodeID::none(), project, activity, 90, ProjectUsage::inactive);
        entry.match = std::move(match);
        item.entries.push_back(std::move(entry));
    }
    return item;
}

ReviewItem reviewItem(int i) {
    ReviewItem fields;
    fields.id = Uuid::random();
    fields.url = FileURL::fromPath("/home/u/.cache/bench/" + std::to_string(i));
    // The second value differs per item, 1,000,005 for i = 5, so no two items share an identity.
    fields.fileIdentity = FileIdentity{"bench-volume", 1'000'000u + static_cast<unsigned>(i), 4096, 0};
    fields.source = ModuleID::developer;
    fields.ruleID = "bench.cache";
    fields.allocatedSize = 4096;
    fields.risk = Risk::low;
    fields.confidence = Confidence::high;
    fields.action = RuleAction::moveToTrash;
    return ReviewItem::make(std::move(fields));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: developer-model-bench PROJECTS REVIEW_ITEMS\n");
        return 2;
    }
    const int projects = std::atoi(argv[1]);
    const int reviewItems = std::atoi(argv[2]);
    QCoreApplication app(argc, argv);
    // Keeps the settings in a throwaway file, away from the user's own. Declared before
    // `defaults`, it is destroyed after it, so the folder still exists when QSettings writes its
    // last changes.
    QTemporaryDir folder;
    QSettings defaults(folder.filePath("defaults.ini"), QSettings::IniFormat);
    SettingsStore settings(defaults);
    const RuleSet rules = RuleSet::builtIn("/home/u", std::nullopt).filtered(RuleModule::developer);
    auto sessionDeps = ScanSession::Dependencies::production("/", rules);
    sessionDeps.quick.reset();
    // Never asked to scan here: the report is given to the model directly.
    ScanSession session("/", rules, InactivityPolicy{}, IgnoredFolders{}, std::move(sessionDeps));
    ReviewStore store([] {
        ReviewStore::Collaborators c;
        // Running applications and open files are both answered with empty lists, so the timings
        // do not depend on what the machine is doing.
        c.runningApps = [] { return std::vector<RunningApplication>{}; };
        c.openFiles = [] { return OpenFileSnapshot(std::vector<std::string>{}); };
        return c;
    }());
    std::vector<ReviewItem> listed;
    for (int i = 0; i < reviewItems; ++i)
        listed.push_back(reviewItem(i));
    CleanupRule cache;
    // The same ID that reviewItem gives its items, so the list is added together with its rule.
    cache.id = "bench.cache";
    cache.risk = Risk::low;
    cache.action = RuleAction::moveToTrash;
    store.add(listed, {cache});
    ToolChecks checks(nullptr);
    ToolInventories inventories(nullptr);
    const Date now = std::chrono::system_clock::now();
    DeveloperModel::Dependencies deps;
    // A fixed clock, set to the instant the project dates are counted back from, so ages do not
    // shift between rounds.
    deps.now = [now] { return now; };
    DeveloperModel model(session, store, settings, checks, inventories, deps);

    const SharedRule images = ruleNamed(rules, "docker.unused-image");
    auto report = std::make_shared<DeveloperReport>();
    DeveloperItem anchored;
    anchored.rule = images;
    // This item has an anchor but no entries; its images arrive only through the inventory step.
    anchored.anchor = DeveloperAnchor{"/home/u/.docker/desktop/vms", 60'000'000'000};
    // Docker stays last, because the inventory step reads its images through back().
    report->tools = {
        DeveloperTool{"node",
                      {projectItem(ruleNamed(rules, "node.project-modules"), "node_modules", projects, now)}},
        DeveloperTool{"rust",
                      {projectItem(ruleNamed(rules, "rust.project-target"), "target", projects, now)}},
        DeveloperTool{"docker", {anchored}}};
    std::vector<DeveloperObject> objects;
    for (int i = 0; i < 5'000; ++i)
        objects.push_back(DeveloperObject{ToolObject{ToolObjectKind::dockerImage,
                                                     "sha256:" + std::to_string(i),
                                                     "image" + std::to_string(i),
                                                     100'000'000 + i,
                                                     {}},
                                          std::nullopt, std::nullopt});
    const ToolInventoryState listedImages =
        ToolInventoryState::listed(ToolDescription{"Docker", "28.2.2", "/usr/bin/docker"}, objects);

    // Collects a size from every step and is printed at the end, so the compiler cannot drop the
    // reads as unused.
    std::size_t sink = 0;
    bool flip = false;
    const double apply = best([&] {
        // Clears the model first, so each round applies the report from nothing. Copying the
        // report for the next call is part of the measured time.
        model.setReport(nullptr);
        model.setReport(std::make_shared<const DeveloperReport>(*report));
        sink += model.visibleReport().tools.size() + model.projectChoices().size();
    });
    const double filterAndAge = best([&] {
        flip = !flip;
        model.setFilter(flip ? DeveloperFilter::check : DeveloperFilter::all);
        model.setAge(flip ? DeveloperAge::quarter : DeveloperAge::any);
        sink += model.visibleReport().tools.size();
    });
    // Nine flips from false end on true, which leaves the check filter and the quarter age set.
    // Both are reset outside the timing, so the later steps see the whole report.
    model.setFilter(DeveloperFilter::all);
    model.setAge(DeveloperAge::any);
    const double states = best([&] {
        flip = !flip;
        store.setAdding(flip ? std::set<std::string>{"bench.other"} : std::set<std::string>{});
        sink += model.shownReviewStates().size();
    });
    const double inventory = best([&] {
        // Takes the inventory away and reads the tools without it, so each round attaches all
        // 5,000 images anew.
        inventories.setStates({});
        (void)model.shownTools();
        inventories.setStates({{images->id, listedImages}});
        sink += model.shownTools().back().items.front().objects.size();
    });
    // Each step is held to the limit alone, not their sum: four steps of 10 ms fit, one of 17 does
    // not. The unrounded times are compared, so 16.004 prints as 16.00 and still fails.
    const bool fits = apply <= frameMilliseconds && filterAndAge <= frameMilliseconds &&
                      states <= frameMilliseconds && inventory <= frameMilliseconds;
    std::printf("{\"projects\": %d, \"reviewItems\": %d, \"applyReportMs\": %.2f, \"filterAndAgeMs\": %.2f, "
                "\"reviewStatesMs\": %.2f, \"inventoryMs\": %.2f, \"fitsFrame\": %s, \"sink\": %zu}\n",
                projects, reviewItems, apply, filterAndAge, states, inventory, fits ? "true" : "false", sink);
    return fits ? 0 : 1;
}
