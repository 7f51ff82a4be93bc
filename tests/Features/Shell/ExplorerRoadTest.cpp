#include "Features/Review/ReviewStore.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "Features/Shell/RootView.h"
#include "StorageEngine/NodeAtPath.h"
#include "tests/Features/Shell/RoadTestSupport.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <filesystem>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using test::runUntil;

// The road through the Explorer in the window: the section asks for a scan, shows the disk's
// folders, a file's box is checked, "Add to Review" sends it unselected under the Explorer's
// source; then the Overview's "Open in Explorer" lands on a folder, focused.
TEST(ExplorerRoad, AFileIsCheckedAndSentToReviewAndATripLandsOnItsFolder) {
    test::testApplication();
    test::TempTree tree;
    const fs::path home = tree.folder("home");
    const std::string clip = tree.file("home/Videos/clip.mkv", 1'500'000).string();
    const std::string root = tree.root().string();

    test::OwnReviewStore own(tree.path("history/history.sqlite"), home.string());
    ReviewStore& store = own.store;
    test::DefaultsFile file(R"({"onboarding.completed": true, "selectedSection": "explorer"})");
    SettingsStore settings(*file.defaults);
    RootView::Services services = test::diskRootServices(*file.defaults, settings, root, home.string());
    ReviewStoreLink review(store);
    services.review = &review;
    services.explorerReview = &review;
    services.explorer.buildPolicy = [](const ScanTree& scanned, const RuleSet& rules,
                                       const MatchContext& context, const ReviewState& state) {
        return ExplorerPickPolicy::build(scanned, rules, context, HomePlaces{}, state);
    };
    RootView rootView(std::move(services));
    ExplorerModel& model = *rootView.explorerObject();

    auto loaded = test::loadWindow(&rootView, &store);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    EXPECT_TRUE(model.isRunning());
    EXPECT_NE(test::shown(loaded.object.get(), "explorerGate"), nullptr);

    rootView.sessions().startup()->startFullScan();
    runUntil([&] {
        loaded.settle();
        return model.treeState() == ExplorerTreeState::ready && !model.isBusy() &&
               test::shown(loaded.object.get(), "explorerRow") != nullptr;
    });
    // Open the home and its Videos, then check the clip through its row's box.
    model.setExpanded(true, *nodeAtPath(model.tree()->tree, home.string()));
    model.setExpanded(true, *nodeAtPath(model.tree()->tree, home.string() + "/Videos"));
    loaded.settle();
    QQuickItem* clipRow = nullptr;
    for (QQuickItem* row : test::allShown(loaded.object.get(), "explorerRow"))
        if (row->property("displayName").toString() == "clip.mkv")
            clipRow = row;
    ASSERT_NE(clipRow, nullptr);
    QQuickItem* check = test::shown(clipRow, "explorerCheck");
    ASSERT_NE(check, nullptr);
    test::click(loaded, check);
    EXPECT_EQ(model.checkedCount(), 1);
    loaded.settle();
    QQuickItem* add = test::shown(loaded.object.get(), "addToReview");
    ASSERT_NE(add, nullptr);
    test::click(loaded, add);
    runUntil([&] { return !model.isAdding() && store.list().items.size() == 1; });
    const ReviewItem& item = store.list().items.front();
    EXPECT_EQ(item.path(), clip);
    EXPECT_FALSE(item.isSelected);
    EXPECT_EQ(item.source, ModuleID::explorer);
    EXPECT_EQ(model.checkedCount(), 0);

    // "Open in Explorer" from the Overview: the folder is revealed and focused.
    rootView.navigator().follow(
        {.destination = ExplorerDestination{home.string() + "/Videos"}, .origin = "Largest folder"});
    runUntil([&] { return !model.pendingReveal() && model.currentFocus().has_value(); });
    EXPECT_EQ(model.rowPath(*model.currentFocus()), home.string() + "/Videos");
    loaded.settle();
    // The card beside the outline tells of the focused folder.
    QQuickItem* card = test::shown(loaded.object.get(), "explorerPlaceCard");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(test::shown(card, "cardTitle")->property("text").toString(), "Videos");
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
