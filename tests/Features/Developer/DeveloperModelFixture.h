#pragma once

#include "Features/Developer/DeveloperModel.h"
#include "Features/Developer/ToolInventories.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Review/ToolChecks.h"
#include "Features/Settings/SettingsStore.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "tests/Features/Review/ReviewTrayFixture.h"
#include "tests/Features/ToolCards/DeveloperFixtures.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <atomic>
#include <memory>

namespace kelvarin::test {

// A session over "/" whose scans end at once with an empty folder, or with an unreadable root.
inline std::unique_ptr<ScanSession> session(std::shared_ptr<std::atomic<bool>> unreadable = {},
                                            const HeldScan* held = nullptr) {
    return makeSession("/", [unreadable, held](ScanSession::Dependencies& deps) {
        if (held)
            held->install(deps);
        else
            deps.scan = [unreadable](const ScanConfiguration& c, const auto&, std::stop_token) {
                ScanResult result = emptyFolderScan(c.rootPath);
                if (unreadable && *unreadable)
                    result.inaccessible.push_back(
                        InaccessibleItem{c.rootPath, InaccessibleItem::Reason::permissionDenied()});
                return result;
            };
    });
}

// The model over a session of the test's own, the shared Review store, settings over a defaults
// file, tool checks without tools and inventories that are never asked; its clock is `now`.
struct ModelFixture {
    bool started = (testApplication(), true);
    DefaultsFile file{};
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<ScanSession> scans;
    ReviewStore& review;
    ToolChecks checks{nullptr};
    ToolInventories inventories{nullptr};
    std::shared_ptr<Date> now = std::make_shared<Date>(at(kNow));
    // How far the clock moves on every read; still unless a test moves it.
    std::shared_ptr<Date::duration> tick = std::make_shared<Date::duration>();
    std::unique_ptr<DeveloperModel> model;

    explicit ModelFixture(std::unique_ptr<ScanSession> followed = session()) : review(fixtureReviewStore()) {
        settings = std::make_unique<SettingsStore>(*file.defaults);
        scans = std::move(followed);
        DeveloperModel::Dependencies deps;
        deps.now = [now = now, tick = tick] { return *now += *tick; };
        deps.openFiles = [] { return std::optional(OpenFileSnapshot(std::vector<std::string>{})); };
        model = std::make_unique<DeveloperModel>(*scans, review, *settings, checks, inventories, deps);
    }

    void scanAndFollow() {
        scans->scan();
        runUntil([&] { return settled(*scans); });
        model->setRunning(true);
        runUntil([&] { return !model->isBusy(); });
    }
};

inline DeveloperEntry projectMatchEntry(std::string path, std::string project, Date activity,
                                        std::int64_t size = 10) {
    DeveloperEntry made = entry(std::move(path), size, activity);
    made.projectName = std::string(lastComponent(project));
    RuleMatch match;
    match.project =
        ProjectMatch::make(NodeID::none(), std::move(project), activity, 90, ProjectUsage::inactive);
    made.match = std::move(match);
    return made;
}

inline DeveloperItem itemOf(CleanupRule made, std::vector<DeveloperEntry> entries,
                            std::optional<ProjectUsage> usage = std::nullopt) {
    DeveloperItem item;
    item.rule = SharedRule(std::move(made));
    item.entries = std::move(entries);
    item.usage = usage;
    return item;
}

inline std::shared_ptr<const DeveloperReport> reportOf(std::vector<DeveloperTool> tools) {
    auto report = std::make_shared<DeveloperReport>();
    report->tools = std::move(tools);
    return report;
}

// A session over "/" with the built-in developer rules of /home/ann, whose scans end at once or
// wait for the test.
inline std::unique_ptr<ScanSession> ruledSession(
    const HeldScan* held = nullptr,
    std::function<Date()> now = [] { return Date(std::chrono::seconds(1'800'000'000)); }) {
    const RuleSet rules = RuleSet::builtIn("/home/ann", std::nullopt);
    auto deps = ScanSession::Dependencies::production("/", rules);
    deps.quick.reset();
    deps.now = std::move(now);
    if (held)
        held->install(deps);
    else
        deps.scan = [](const ScanConfiguration& c, const auto&, std::stop_token) {
            return emptyFolderScan(c.rootPath);
        };
    return std::make_unique<ScanSession>("/", rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
}

// Node projects under home/Developer of `tree`, each with `moduleBytes` in its node_modules and
// everything in it last changed the given number of days before `now`.
inline void nodeProjects(TempTree& tree, Date now, const std::vector<std::pair<std::string, int>>& ages,
                         std::int64_t moduleBytes) {
    for (const auto& [name, days] : ages) {
        const std::string project = "home/Developer/" + name;
        tree.text(project + "/package.json", "{}");
        tree.file(project + "/node_modules/left-pad/index.js", moduleBytes);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 (now - std::chrono::hours(24 * days)).time_since_epoch())
                                 .count();
        for (const char* inside : {"/node_modules/left-pad/index.js", "/node_modules/left-pad",
                                   "/node_modules", "/package.json", ""})
            tree.setModificationTime(project + inside, seconds);
    }
}

// A session that really scans `tree` with the built-in rules of its "home" folder.
inline std::unique_ptr<ScanSession> treeSession(const TempTree& tree) {
    const RuleSet rules = RuleSet::builtIn(tree.path("home").string(), std::nullopt);
    auto deps = ScanSession::Dependencies::production(tree.root().string(), rules);
    deps.quick.reset();
    return std::make_unique<ScanSession>(tree.root().string(), rules, InactivityPolicy{}, IgnoredFolders{},
                                         std::move(deps));
}

// The session's project policy follows the settings, as the program keeps it.
inline void followPolicy(ModelFixture& f) {
    QObject::connect(f.settings.get(), &SettingsStore::developerPolicyChanged, f.scans.get(),
                     [&f] { f.scans->setProjectPolicy(f.settings->developerPolicy()); });
}

} // namespace kelvarin::test
