/*
 * Builds a LeftoversModel over a real scan of a temporary home, while the answers about installed
 * apps, Flatpak's listing, recent changes and running apps come from plain fields that a test
 * sets. A test writes its files and fields, then calls make(), scan() and follow() in that order:
 * the first builds session and model, the second waits for the session to settle, the third until
 * the model shows the session's revision. Most sources read the fixture's fields when called, so a
 * later change counts at the next refresh. `running` is copied by make() and must be set before
 * it.
 */
#pragma once

#include "Cleanup/ItemDate.h"
#include "Features/Leftovers/LeftoversModel.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/LinuxPlaces.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kelvarin::test {

// The Review store as the model holds it: a list of items and the moved paths.
class FakeReview final : public LeftoversReview {
public:
    const std::set<std::string>& movedPaths() const override { return moved; }
    std::unordered_set<std::string> itemPaths() const override {
        std::unordered_set<std::string> paths;
        for (const auto& item : items)
            paths.insert(item.path());
        return paths;
    }
    // Appends without looking for duplicates, so an item sent twice shows up twice. `adds` counts
    // calls, not items.
    void add(const std::vector<ReviewItem>& added, const std::vector<CleanupRule>& rules) override {
        EXPECT_TRUE(rules.empty());
        items.insert(items.end(), added.begin(), added.end());
        ++adds;
    }
    void watch(QObject*, std::function<void()> changed) override { watcher = std::move(changed); }

    std::set<std::string> moved;
    std::vector<ReviewItem> items;
    int adds = 0;
    std::function<void()> watcher;
};

// The ID also serves as name and as the end of the path, so it is moved from only after both have
// read it.
inline InstalledApp installed(std::string id) {
    InstalledApp app;
    app.path = "/var/lib/flatpak/app/" + id;
    app.name = id;
    app.bundleID = std::move(id);
    app.kind = AppSourceKind::flatpakSystem;
    return app;
}

// A home on disk scanned by a session with the program's rules, fake live sources and a fake tray.
class LeftoversModelFixture : public ::testing::Test {
protected:
    LeftoversModelFixture() {
        test::testApplication();
        home = FileSystemEnvironment::realPath(tree.root().string()).value();
    }
    // The model was given the session by reference, so it goes first. Both go while the fields
    // their lambdas read still exist.
    ~LeftoversModelFixture() override {
        model.reset();
        session.reset();
    }

    void make() {
        const RuleSet rules = RuleSet::builtIn(home, std::nullopt).withLinuxPlaces(XdgBases{});
        auto sessionDeps = ScanSession::Dependencies::production(home, rules);
        sessionDeps.quick.reset();
        session = std::make_unique<ScanSession>(home, rules, InactivityPolicy{}, IgnoredFolders{},
                                                std::move(sessionDeps));
        LeftoversModel::Dependencies deps;
        deps.sources.installedApps = [this] {
            ++builds;
            // The count rises before the wait, so a test can see that a build has begun while it
            // is held. The condition is read on each turn: the first build goes on once `release`
            // is set, or as soon as a second build makes the count 2.
            while (holdFirst && builds == 1 && !release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return apps;
        };
        deps.sources.spotlight = [this] { return listed; };
        deps.sources.launchServices = [] { return [](std::string_view) { return false; }; };
        deps.sources.otherDisks = [] {
            return DiskApps{.connected = {}, .disconnected = {}, .isKnown = true};
        };
        // The whole path is compared, so `recent` takes app folders, not the files in them.
        deps.sources.recentChange = [this](const std::string& path) -> std::optional<LeftoverDoubt> {
            if (recent.contains(path))
                return LeftoverDoubt::of(LeftoverDoubt::Kind::recentlyChanged);
            return std::nullopt;
        };
        deps.ignored = [this] { return ignored; };
        deps.running = running;
        deps.now = [] { return 800'000'000.0; };
        model = std::make_unique<LeftoversModel>(*session, &review, std::move(deps));
    }
    void scan() {
        session->scan();
        runUntil([&] { return test::settled(*session); });
    }
    void follow() {
        model->setRunning(true);
        runUntil([&] { return model->shownRevision() == session->revision(); });
    }
    std::string app(const std::string& id) const { return home + "/.var/app/" + id; }
    std::vector<std::string> ids(const std::vector<LeftoverApp>& list) const {
        std::vector<std::string> found;
        for (const auto& one : list)
            found.push_back(one.identifier);
        return found;
    }

    test::TempTree tree;
    std::string home;
    std::vector<InstalledApp> apps;
    // An empty set is an answer that lists nothing. Null is no answer, and then no app can be
    // called gone.
    std::optional<std::set<std::string>> listed = std::set<std::string>{};
    std::set<std::string> recent;
    IgnoredFolders ignored;
    std::function<std::vector<std::string>()> running;
    std::atomic<int> builds = 0;
    bool holdFirst = false;
    std::atomic<bool> release = false;
    FakeReview review;
    std::unique_ptr<ScanSession> session;
    std::unique_ptr<LeftoversModel> model;
};

} // namespace kelvarin::test
