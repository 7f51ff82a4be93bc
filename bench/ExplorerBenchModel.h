#pragma once

// What the Explorer's benchmarks share: the real model over a startup session whose scan hands over
// a tree made or scanned ahead, running as the section runs it.
#include "Features/Explorer/ExplorerModel.h"
#include "Features/ScanSessions/ScanSessions.h"

#include <QCoreApplication>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kelvarin::bench {

struct ExplorerBenchModel {
    std::unique_ptr<ScanSessions> sessions;
    std::unique_ptr<ExplorerScopeModel> scope;
    std::unique_ptr<ExplorerModel> model;

    // The scan started and its tree shown, every background step landed.
    void showScanned() {
        sessions->startup()->startFullScan();
        while (model->treeState() != ExplorerTreeState::ready || model->isBusy())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

// The startup disk at `root` whose scan hands over `tree` (none: it is never scanned), with the
// home at `home`; `review` may be null.
inline ExplorerBenchModel explorerBenchModel(const std::string& root, const std::string& home, RuleSet rules,
                                             std::optional<ScanTree> tree,
                                             ExplorerModel::Dependencies modelDeps,
                                             ExplorerReview* review = nullptr) {
    auto deps = ScanSession::Dependencies::production(root, rules);
    deps.quick.reset();
    deps.readCapacity = [](const std::string&) { return std::optional<VolumeCapacity>(); };
    if (tree)
        deps.scan = [made = std::move(*tree)](const ScanConfiguration&, const auto&, std::stop_token) {
            ScanResult result;
            result.tree = made;
            return result;
        };
    auto startup =
        std::make_shared<ScanSession>(root, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
    ScopeCoverage coverage;
    coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
    coverage.resolve = [](std::string_view path) { return std::optional<std::string>(path); };
    ExplorerBenchModel made;
    made.sessions = std::make_unique<ScanSessions>(
        startup, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
        coverage, [startup](const std::string&) { return startup; });
    made.scope = std::make_unique<ExplorerScopeModel>(*made.sessions, home);
    made.model = std::make_unique<ExplorerModel>(*made.scope, *made.sessions, review, std::move(modelDeps));
    made.model->setRunning(true);
    return made;
}

} // namespace kelvarin::bench
