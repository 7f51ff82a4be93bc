#pragma once

#include "Features/Explorer/ExplorerModel.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "Rules/MatchContext.h"
#include "tests/QtSupport/ManualInterfaceClock.h"
#include "tests/QtSupport/SessionTestSupport.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::test {

// The Explorer's model over a startup disk whose scan hands over a made tree (with the unreadable
// folders and the capacity given), running, with the Review store given (none by default) and no
// listings; the facts reader answers at once. For views, screenshots and benchmarks that need the real model
// without a disk.
struct ExplorerMadeDisk {
    struct Options {
        std::string root = "/";
        std::string home;
        std::optional<ScanTree> tree; // none: never scanned
        std::vector<InaccessibleItem> inaccessible;
        std::optional<VolumeCapacity> capacity;
        std::vector<MountedVolume> volumes;
        ExplorerReview* review = nullptr; // none: nothing can be added
        // Mount points of other disks: each a file system of its own, scanned as an empty folder.
        std::vector<std::string> otherDisks;
    };

    std::unique_ptr<ScanSessions> sessions;
    std::unique_ptr<ExplorerScopeModel> scope;
    std::unique_ptr<ExplorerModel> model;

    explicit ExplorerMadeDisk(Options options) {
        RuleSet rules;
        rules.selectionRules = RuleSet::builtIn(options.home, std::nullopt).selectionRules;
        rules.home = options.home;
        auto deps = ScanSession::Dependencies::production(options.root, rules);
        deps.quick.reset();
        deps.readCapacity = [capacity = options.capacity](const std::string&) { return capacity; };
        if (options.tree)
            deps.scan = [tree = std::move(*options.tree), inaccessible = options.inaccessible](
                            const ScanConfiguration&, const auto&, std::stop_token) {
                ScanResult result;
                result.tree = tree;
                result.inaccessible = inaccessible;
                return result;
            };
        auto startup = std::make_shared<ScanSession>(options.root, rules, InactivityPolicy{},
                                                     IgnoredFolders{}, std::move(deps));
        ScopeCoverage coverage;
        coverage.mountPoints = [others = options.otherDisks] {
            std::vector<std::string> points{"/"};
            points.insert(points.end(), others.begin(), others.end());
            return points;
        };
        coverage.resolve = [](std::string_view path) { return std::optional<std::string>(path); };
        sessions = std::make_unique<ScanSessions>(
            startup, std::make_unique<VolumeMonitor>([volumes = options.volumes] { return volumes; }, false),
            coverage, [others = options.otherDisks](const std::string& other) {
                if (std::ranges::find(others, other) != others.end())
                    return std::shared_ptr<ScanSession>(makeSession(other, scanEmptyFolders));
                return std::shared_ptr<ScanSession>(makeSession(other));
            });
        scope = std::make_unique<ExplorerScopeModel>(*sessions, options.home);
        ExplorerModel::Dependencies modelDeps;
        modelDeps.buildPolicy = [](const ScanTree& tree, const RuleSet& set, const MatchContext& context,
                                   const ReviewState& state) {
            return ExplorerPickPolicy::build(tree, set, context, HomePlaces{}, state);
        };
        modelDeps.listFolder = [](const std::string&) { return ExplorerModel::Listing(); };
        modelDeps.factsReader = [](const std::string&) { return ExplorerFacts{}; };
        modelDeps.searchDelay = 0;
        model = std::make_unique<ExplorerModel>(*scope, *sessions, options.review, std::move(modelDeps));
        model->setRunning(true);
        if (options.tree) {
            startup->startFullScan();
            runUntil([&] { return model->treeState() == ExplorerTreeState::ready && !model->isBusy(); });
        }
    }

    // Types a search and waits for its result. The search has no delay; a clock that moves only
    // when told (the screenshots') is told to fire it.
    void search(const std::string& text) {
        model->setSearchText(text);
        if (auto* manual = dynamic_cast<ManualInterfaceClock*>(&InterfaceClock::current()))
            manual->advance(0);
        runUntil([&] { return model->search() && !model->search()->isRunning; });
    }

    // Shows a folder of the startup disk's scan and waits for it.
    void show(const std::string& folder) {
        scope->choose(scope->resolve(ExplorerScope::shared(folder)), false);
        runUntil([&] { return model->treeState() == ExplorerTreeState::ready && !model->isBusy(); });
    }
};

} // namespace kelvarin::test
