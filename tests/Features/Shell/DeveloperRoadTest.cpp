/*
 * Takes one inactive Node project from a scanned home into Review and out again, first by calling
 * the model directly, then by mouse in a loaded window. Both tests build the same chain: a Review
 * store of their own, settings over a defaults file, and services moved into a RootView whose
 * startup session does the scan. The scan feeds the developer report, the report's item is added
 * to the store, and a change of the inactivity policy removes it. Scans and additions finish after
 * the call that starts them, so the tests wait for their results.
 */
#include "Features/Developer/DeveloperModel.h"
#include "Features/Developer/ToolInventories.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Review/ToolChecks.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "Features/Shell/RootView.h"
#include "tests/Features/Shell/RoadTestSupport.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// A node project in the tree's home, every file and folder of it last changed 200 days ago.
void oldNodeProject(test::TempTree& tree) {
    tree.text("home/Developer/web/package.json", "{}");
    tree.file("home/Developer/web/node_modules/left-pad/index.js", 40'000);
    // Seconds since the epoch, less 200 days of 86,400 seconds, which is 17,280,000 seconds ago.
    const std::int64_t longAgo =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() -
        200 * 86'400;
    // The times are set only after everything has been created, because adding an entry to a
    // folder renews that folder's own modification time. The paths are gathered first, so the walk
    // is over before any entry is touched.
    std::vector<fs::path> inside;
    for (const auto& item : fs::recursive_directory_iterator(tree.path("home/Developer/web")))
        inside.push_back(item.path());
    for (const fs::path& item : inside)
        tree.setModificationTime(fs::relative(item, tree.root()).string(), longAgo);
    // The recursive walk yields what is inside the folder but not the folder itself, so the
    // project's root gets its old time here.
    tree.setModificationTime("home/Developer/web", longAgo);
}

// Settles the window on each poll, so an item that a later update creates or reveals is found. The
// result is false if the wait ends without it.
bool waitForShown(const test::LoadedQml& loaded, const char* name) {
    return test::waitFor([&] {
        loaded.settle();
        return test::shown(loaded.object.get(), name) != nullptr;
    });
}

// The road through the Developer model over a scanned home: a scan makes one report build, a node
// project left alone for 200 days offers its packages, they go to Review under the Developer
// module, and keeping the project active for ever takes them out again, a choice the settings
// still hold at the next launch.
TEST(DeveloperRoad, AnInactiveProjectGoesToReviewAndLeavesWhenKeptActive) {
    test::testApplication();
    test::TempTree tree;
    const fs::path home = tree.folder("home");
    oldNodeProject(tree);
    const std::string root = tree.root().string();
    const std::string project = (home / "Developer/web").string();
    const std::string modules = project + "/node_modules";

    // The store, the settings, the link and the tool objects are declared before the RootView that
    // uses them through references and pointers. Locals are destroyed in reverse order, so they
    // outlive it.
    test::OwnReviewStore own(tree.path("history/history.sqlite"), home.string());
    ReviewStore& store = own.store;
    test::DefaultsFile file(R"({"onboarding.completed": true})");
    SettingsStore settings(*file.defaults);
    RootView::Services services = test::emptyRootServices(*file.defaults, settings);
    // The root and home are captured by value, so the factory keeps its own copies wherever the
    // services are moved. The startup session takes its developer policy from the settings passed
    // in, which ties the scan to the same 365-day or keep-active choices the settings hold.
    services.makeSessions = [root, home](const SettingsStore& s) {
        RuleSet rules = RuleSet::builtIn(home.string(), std::nullopt);
        auto deps = ScanSession::Dependencies::production(root, rules);
        deps.quick.reset();
        auto startup = std::make_shared<ScanSession>(root, rules, s.developerPolicy(), IgnoredFolders{},
                                                     std::move(deps));
        ScopeCoverage coverage;
        // Only "/" is reported as a mount point and the monitor lists no volumes, so the machine's
        // real mount table does not enter the result.
        coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
        return std::make_unique<ScanSessions>(
            startup, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
            coverage,
            [](const std::string& r) { return std::shared_ptr<ScanSession>(test::makeSession(r)); });
    };
    ReviewStoreLink link(store);
    own.serve(services, link);
    ToolChecks checks(nullptr);
    ToolInventories inventories(nullptr);
    services.toolChecks = &checks;
    services.toolInventories = &inventories;
    RootView rootView(std::move(services));
    rootView.appear();
    DeveloperModel& model = *rootView.developerObject();
    model.setRunning(true);

    ScanSession& session = *rootView.sessions().startupSession();
    session.scan();
    // Looks the item up afresh in the report visible at the time of the call and returns a copy,
    // so no reference into an older report is held across a rebuild.
    const auto inactiveItem = [&]() -> std::optional<DeveloperItem> {
        for (const DeveloperTool& tool : model.visibleReport().tools)
            for (const DeveloperItem& item : tool.items)
                if (item.id() == "node.project-modules#inactive")
                    return item;
        return std::nullopt;
    };
    // All three conditions are needed before the build count is read: the session has settled, the
    // model has no work left, and the item is there. Stopping at the item alone could read the
    // count while the model is still busy.
    ASSERT_TRUE(test::waitFor([&] { return test::settled(session) && !model.isBusy() && inactiveItem(); }));
    EXPECT_EQ(model.buildCount(), 1);
    EXPECT_EQ(model.reviewState(*inactiveItem()), DeveloperReviewState::of(DeveloperReviewState::Kind::add));

    ASSERT_TRUE(model.sendToReview(*inactiveItem()));
    // Both path and source must match, so the same folder added by another module would not pass
    // for the Developer module's item.
    const auto inReview = [&] {
        return std::ranges::find_if(store.list().items, [&](const ReviewItem& item) {
                   return item.path() == modules && item.source == ModuleID::developer;
               }) != store.list().items.end();
    };
    // The list must hold the item and no addition may be pending, so the checks that follow see a
    // store at rest.
    ASSERT_TRUE(test::waitFor([&] { return inReview() && store.adding().empty(); }));
    // Review's changes are no new revision of the scan: the report is not built again.
    EXPECT_EQ(model.buildCount(), 1);
    EXPECT_EQ(model.reviewState(*inactiveItem()),
              DeveloperReviewState::of(DeveloperReviewState::Kind::inReview));

    // Keeping a project active for ever is stored as the latest date the policy can hold. The item
    // leaves Review within this call, which is why the next check does not wait.
    model.keepActive(project, 0, true);
    EXPECT_FALSE(inReview());
    EXPECT_EQ(store.policyNote(), "web is kept active, so it left Review.");
    EXPECT_EQ(session.projectPolicy().keepActive.at(project), InactivityPolicy::Date::max());

    // The values are synced before the file is reopened, so the second SettingsStore reads what
    // was saved and not the first one's memory.
    file.defaults->sync();
    const auto reopened = file.reopened();
    const SettingsStore nextLaunch(*reopened);
    EXPECT_EQ(nextLaunch.developerPolicy().keepActive.at(project), InactivityPolicy::Date::max());
}

// The same road as a person walks it: the rail's Developer over a scanned home shows the gate, then
// the report with the project's strip; the panel's Review button puts the inactive project's
// packages in the tray, and dragging the threshold to 365 days takes them out again.
TEST(DeveloperRoad, ThePanelsReviewAndTheThresholdDragThroughTheWindow) {
    test::TempTree tree;
    const fs::path home = test::useOwnHome(tree);
    oldNodeProject(tree);
    const std::string modules = (home / "Developer/web/node_modules").string();

    test::OwnReviewStore own(tree.path("history/history.sqlite"), home.string());
    ReviewStore& store = own.store;
    test::DefaultsFile file(R"({"onboarding.completed": true})");
    SettingsStore settings(*file.defaults);
    RootView::Services services =
        test::diskRootServices(*file.defaults, settings, tree.root().string(), home.string());
    ReviewStoreLink review(store);
    own.serve(services, review);
    ToolChecks checks(nullptr);
    ToolInventories inventories(nullptr);
    services.toolChecks = &checks;
    services.toolInventories = &inventories;
    RootView rootView(std::move(services));
    rootView.appear();

    // The window is declared after the RootView and the store it shows, so it is torn down before
    // them.
    auto loaded = test::loadWindow(&rootView, &store);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    QQuickItem* railItem = test::shown(loaded.object.get(), "railItem_developer");
    ASSERT_NE(railItem, nullptr);
    test::click(loaded, railItem);
    // The gate is awaited before the scan starts, as the projects panel takes its place once there
    // is a report.
    ASSERT_TRUE(waitForShown(loaded, "developerGate"));

    rootView.sessions().startupSession()->startFullScan();
    ASSERT_TRUE(test::waitFor([&] {
        loaded.settle();
        return test::shown(loaded.object.get(), "developerProjectsPanel") != nullptr;
    })) << loaded.warningText().toStdString();

    QQuickItem* panel = test::shown(loaded.object.get(), "developerProjectsPanel");
    // The search narrows from the panel to the inactive block and then to its button, so a button
    // of the same name elsewhere in the window cannot be pressed instead.
    QQuickItem* inactive = test::shown(panel, "inactiveReview");
    ASSERT_NE(inactive, nullptr);
    QQuickItem* add = test::shown(inactive, "reviewButton");
    ASSERT_NE(add, nullptr);
    test::click(loaded, add);
    const auto inReview = [&] {
        return std::ranges::any_of(store.list().items, [&](const ReviewItem& item) {
            return item.path() == modules && item.source == ModuleID::developer;
        });
    };
    ASSERT_TRUE(test::waitFor([&] { return inReview() && store.adding().empty(); }));

    // The handle dragged to the strip's far end: 365 days, and the project is in use again.
    loaded.settle();
    QQuickItem* handle = test::shown(panel, "thresholdHandle");
    QQuickItem* area = test::shown(panel, "stripArea");
    ASSERT_TRUE(handle && area);
    QQuickWindow* window = loaded.window.get();
    // Mouse events take window coordinates, so the handle's centre is mapped to the scene first.
    // The button stays down through both moves, the first to the middle of the strip and the
    // second to its end.
    QTest::mousePress(window, Qt::LeftButton, {},
                      handle->mapToScene({handle->width() / 2, handle->height() / 2}).toPoint());
    QTest::mouseMove(window, area->mapToScene({area->width() / 2, 11}).toPoint());
    loaded.settle();
    // Two pixels short of the right edge, so the pointer is still inside the strip when it is
    // released.
    const QPoint rightEnd = area->mapToScene({area->width() - 2, 11}).toPoint();
    QTest::mouseMove(window, rightEnd);
    loaded.settle();
    // The panel shows 365 while the button is still held. The settings are read only after the
    // release.
    EXPECT_EQ(panel->property("dragged").toInt(), 365);
    QTest::mouseRelease(window, Qt::LeftButton, {}, rightEnd);
    loaded.settle();
    ASSERT_EQ(settings.developerPolicy().days, 365);
    // The policy already holds 365 days here, but the item may leave the store later, so its
    // removal is waited for. The project was last changed 200 days ago, which is less than 365, so
    // it no longer counts as inactive.
    ASSERT_TRUE(test::waitFor([&] {
        loaded.settle();
        return !inReview();
    }));
    EXPECT_EQ(settings.developerPolicy().days, 365);
    EXPECT_EQ(store.policyNote(), "web is in use at 365 days, so it left Review.");
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
