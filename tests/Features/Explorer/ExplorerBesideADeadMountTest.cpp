#include "Features/Explorer/ExplorerModel.h"
#include "Features/HUD/FileIconProvider.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "StorageEngine/NodeAtPath.h"
#include "tests/Features/LargeFiles/LargeFilesFixtures.h"
#include "tests/QtSupport/FakeSectionReview.h"
#include "tests/QtSupport/ManualInterfaceClock.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/DeadMountChild.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

using test::runUntil;

// The child side: a scan of a disk holding a FUSE mount that never answers, the Explorer over it
// with the program's own policy (its home places read from the environment) and facts reader.
TEST(ExplorerBesideADeadMount, ChildSelectsTheMountPointAndLetsTheModelGo) {
    auto child = test::DeadMountChild::begin();
    if (!child)
        GTEST_SKIP()
            << "runs only as the child of SelectingTheMountPointAnswersAndTheModelGoesWithoutWaiting";
    test::testApplication();
    child->tree().file("home/user/Documents/report.pdf", 4 << 20);
    child->tree().file("opt/tool.bin", 1 << 20);
    const std::string root = child->root();
    const RuleSet rules = test::rulesFor(child->home());
    ScanSession::Dependencies scanning = ScanSession::Dependencies::production(root, rules);
    scanning.quick.reset();
    scanning.readCapacity = [](const std::string&) { return std::optional<VolumeCapacity>(); };
    auto startup =
        std::make_shared<ScanSession>(root, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(scanning));
    ScopeCoverage coverage;
    coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
    ScanSessions sessions(
        startup, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
        coverage, [](const std::string& other) { return test::makeSession(other, test::scanEmptyFolders); });
    ExplorerScopeModel scope(sessions, child->home());
    test::FakeSectionReview<ExplorerReview> review;
    test::ManualInterfaceClock clock;
    const auto makeModel = [&](std::function<ExplorerFacts(const std::string&)> facts) {
        ExplorerModel::Dependencies deps;
        deps.clock = &clock;
        deps.types =
            std::shared_ptr<const FileTypeLookup>(&test::fixtureTypes(), [](const FileTypeLookup*) {});
        if (facts)
            deps.factsReader = std::move(facts);
        auto model = std::make_unique<ExplorerModel>(scope, sessions, &review, std::move(deps));
        model->setRunning(true);
        return model;
    };
    const auto focusTheMountPoint = [&](ExplorerModel& model) {
        scope.choose(scope.resolve(ExplorerScope::shared(std::filesystem::path(child->dead()).parent_path())),
                     false);
        runUntil([&] { return !model.isBusy(); });
        const auto node = model.tree() ? nodeAtPath(model.tree()->tree, child->dead()) : std::nullopt;
        if (node)
            model.setFocus(ExplorerRow::ID::ofNode(*node));
        return node.has_value();
    };
    startup->startFullScan();
    runUntil([&] { return test::settled(*startup) && startup->hasResult(); });
    ASSERT_EQ(startup->result()->mountPoints, std::vector<std::string>{child->dead()});

    // The policy is built with the home's places, the mount point's card gets its facts and its icon.
    {
        auto model = makeModel({});
        runUntil([&] { return !model->isBusy(); });
        ASSERT_EQ(model->treeState(), ExplorerTreeState::ready);
        ASSERT_TRUE(focusTheMountPoint(*model));
        ASSERT_TRUE(model->details());
        EXPECT_EQ(model->details()->path, child->dead());
        model->loadFacts();
        runUntil([&] { return model->details() && model->details()->hasFacts; });
        EXPECT_EQ(model->details()->lastOpened, std::nullopt) << "a folder has no date";
        EXPECT_TRUE(FileIconProvider::iconNames(child->dead()).contains("folder"));
    }

    // Facts that wait on the mount's server: the model goes all the same, and so does the program.
    auto entered = std::make_shared<std::atomic<bool>>(false);
    auto stuck = makeModel([dead = child->dead(), entered](const std::string&) {
        *entered = true;
        struct stat facts {};
        ::stat((dead + "/anything").c_str(), &facts);
        return ExplorerFacts{};
    });
    runUntil([&] { return !stuck->isBusy(); });
    ASSERT_TRUE(focusTheMountPoint(*stuck));
    stuck->loadFacts();
    runUntil([&] { return entered->load(); });
    stuck.reset();
    test::DeadMountChild::end();
}

// Choosing a mount point whose server never answers (a stale network mount, in the home or beside
// it) shows its card, the Explorer's policy is built, and neither the model's end nor the
// program's waits for work stuck on it. A child that waits on the mount is killed and fails.
TEST(ExplorerBesideADeadMount, SelectingTheMountPointAnswersAndTheModelGoesWithoutWaiting) {
    const auto outcome =
        test::runBesideDeadMounts("ExplorerBesideADeadMount.ChildSelectsTheMountPointAndLetsTheModelGo");
    if (outcome.couldNotMount)
        GTEST_SKIP() << test::cannotMountReason;
    EXPECT_EQ(outcome.failures, std::vector<std::string>{});
}

} // namespace
} // namespace kelvarin
