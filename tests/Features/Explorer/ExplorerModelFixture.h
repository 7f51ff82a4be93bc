#pragma once

#include "Features/Explorer/ExplorerModel.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "FileSystemPrimitives/OpenFiles.h"
#include "Rules/MatchContext.h"
#include "StorageEngine/NodeAtPath.h"
#include "tests/Features/LargeFiles/LargeFilesFixtures.h"
#include "tests/QtSupport/FakeSectionReview.h"
#include "tests/QtSupport/ManualInterfaceClock.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace kelvarin::test {

// The 64-bit type keeps products such as 40 * MiB from being computed in int.
inline constexpr std::uint64_t MiB = 1 << 20;

using FakeReview = FakeSectionReview<ExplorerReview>;

// The Explorer model over a startup disk that is a temporary folder scanned by the real engine; its home is
// home/al. Small files fold into their folder's aggregate, so home/al/small is listed live when opened.
struct ExplorerModelFixture : ::testing::Test {
    // Declared first because root and home are initialised from it, and destroyed last, after the
    // sessions that scan it.
    TempTree disk;
    std::string root = canonicalPath(disk.root().string());
    std::string home = root + "/home/al";
    FakeReview review;
    // Time moves only when a test advances it, so a search's delay never runs out by itself.
    ManualInterfaceClock clock;
    std::unique_ptr<ScanSessions> sessions;
    std::unique_ptr<ExplorerScopeModel> scope;
    // Atomic so that a policy may be built and counted on another thread than the one the test
    // reads from.
    std::atomic<int> builds = 0;
    // The policy the program builds, with the home's places read from the environment.
    bool productionPolicy = false;
    // A test that locks this stalls live listings. It is shared so that a listing that outlives
    // the fixture still has a mutex to lock.
    std::shared_ptr<std::mutex> listingGate = std::make_shared<std::mutex>();

    void SetUp() override {
        testApplication();
        // Music (2 + 3 MiB) and photos (5 MiB) hold equal amounts, so a test should not count on
        // their order by size.
        disk.file("home/al/Music/song.mp3", 2 * MiB);
        disk.file("home/al/Music/live/take.mp3", 3 * MiB);
        disk.file("home/al/Documents/report.pdf", 4 * MiB);
        disk.file("home/al/photos/beach.jpg", 5 * MiB);
        disk.file("home/al/small/a.txt", 100);
        disk.file("home/al/small/b.txt", 200);
        // The byte \xff is not valid UTF-8: the shown name is repaired, but the path must keep the
        // byte.
        disk.file("home/al/small/c\xff.txt", 300);
        disk.file("home/al/.cache/blob", 2 * MiB);
        disk.file("opt/tool.bin", 6 * MiB);
        makeSessions(home);
    }

    // The sessions and scope for a home named `namedHome`, as the environment gives it (it may
    // run through a link).
    void makeSessions(const std::string& namedHome) { makeSessions(namedHome, rulesFor(namedHome)); }
    // The same with the startup session's rules given.
    void makeSessions(const std::string& namedHome, const RuleSet& rules) {
        // The scope is built on the sessions, so it goes first.
        scope.reset();
        sessions.reset();
        ScanSession::Dependencies deps = ScanSession::Dependencies::production(root, rules);
        deps.quick.reset();
        deps.readCapacity = [](const std::string&) { return std::optional<VolumeCapacity>(); };
        auto startup =
            std::make_shared<ScanSession>(root, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
        ScopeCoverage coverage;
        // With "/" as the only mount point, the temporary folder counts as part of the startup
        // disk.
        coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
        sessions = std::make_unique<ScanSessions>(
            startup, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
            coverage, [](const std::string& other) { return makeSession(other, scanEmptyFolders); });
        scope = std::make_unique<ExplorerScopeModel>(*sessions, namedHome);
    }

    std::unique_ptr<ExplorerModel> makeModel(bool running = true) {
        ExplorerModel::Dependencies deps;
        deps.clock = &clock;
        // The empty deleter only lends the fixture's types; the shared pointer must not free an
        // object it does not own.
        deps.types = std::shared_ptr<const FileTypeLookup>(&fixtureTypes(), [](const FileTypeLookup*) {});
        deps.buildPolicy = [this](const ScanTree& tree, const RuleSet& rules, const MatchContext& context,
                                  const ReviewState& state) {
            ++builds;
            if (productionPolicy)
                return ExplorerModel::defaultBuildPolicy(tree, rules, context, state);
            // Empty HomePlaces keep the result independent of the environment of the machine that
            // runs the tests.
            return ExplorerPickPolicy::build(tree, rules, context, HomePlaces{}, state);
        };
        // The test must release the gate before it calls settle, or it would wait for a listing
        // that cannot finish.
        deps.listFolder = [gate = listingGate](const std::string& path) {
            std::lock_guard hold(*gate);
            return ExplorerModel::listFolderOrNone(path);
        };
        deps.factsReader = [](const std::string&) {
            return ExplorerFacts{
                .lastOpened = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000))};
        };
        auto model = std::make_unique<ExplorerModel>(*scope, *sessions, &review, std::move(deps));
        model->setRunning(running);
        return model;
    }

    // Waits for the session only; a model that follows it still needs settle.
    void scan() {
        sessions->startup()->startFullScan();
        runUntil([&] { return settled(*sessions->startup()) && sessions->startup()->hasResult(); });
    }
    // A search still waiting for its delay does not count as busy, so advance the clock first.
    static void settle(ExplorerModel& model) {
        runUntil([&] { return !model.isBusy(); });
    }
    void show(ExplorerModel& model, const std::string& folder) {
        scope->choose(scope->resolve(ExplorerScope::shared(folder)), false);
        settle(model);
    }
    // The model must already hold a tree; a path that is not in it gives nullopt.
    static std::optional<NodeID> node(const ExplorerModel& model, const std::string& path) {
        return nodeAtPath(model.tree()->tree, path);
    }
    // Each level of depth adds one leading space, so take.mp3 inside Music/live reads "  take.mp3"
    // when home is shown.
    static std::vector<std::string> names(const ExplorerModel& model) {
        std::vector<std::string> shown;
        for (const ExplorerLine& line : model.shownLines())
            shown.push_back(std::string(line.row.depth, ' ') +
                            model.outline().facts(line.row.id, *model.tree()).name);
        return shown;
    }
    // EXPECT does not stop the test, so a missing row yields an empty line instead of
    // dereferencing an absent index.
    static ExplorerLine lineOf(const ExplorerModel& model, NodeID node) {
        const auto index = model.lineIndex(ExplorerRow::ID::ofNode(node));
        EXPECT_TRUE(index.has_value());
        return index ? model.line(*index) : ExplorerLine{};
    }
};

} // namespace kelvarin::test
