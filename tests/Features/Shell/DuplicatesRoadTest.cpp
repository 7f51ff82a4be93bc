#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "Features/Shell/RootView.h"
#include "tests/Features/Duplicates/DuplicateTestSupport.h"
#include "tests/Features/Shell/RoadTestSupport.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using test::click;
using test::shown;

using test::waitFor;

// What a person does with a pair of copies: scan, open Duplicates, press Find, check the extra
// copy in the card, add it to Review, clean from the tray. The copy ends in the Trash; the copy
// that stays is still there.
TEST(DuplicatesRoad, TheCheckedExtraCopyGoesToTheTrashAndTheKeptCopyStays) {
    test::TempTree tree;
    const fs::path home = test::useOwnHome(tree);

    const std::string bytes = test::patternedBytes(1'200'000, 7);
    const fs::path kept = home / "Documents/talk.mkv";
    const fs::path extra = home / "Downloads/talk.mkv";
    test::writeBytes(kept, bytes);
    test::writeBytes(extra, bytes);

    test::OwnReviewStore own(tree.path("history/history.sqlite"), home.string());
    ReviewStore& store = own.store;
    test::DefaultsFile file(R"({"onboarding.completed": true})");
    SettingsStore settings(*file.defaults);
    RootView::Services services;
    services.defaults = file.defaults.get();
    services.settings = &settings;
    const std::string root = tree.root().string();
    services.makeSessions = [root, home](const SettingsStore&) {
        const RuleSet rules = RuleSet::builtIn(home.string(), std::nullopt);
        return test::treeSessions(root, rules);
    };
    services.startUpdates = [] {};
    services.startCrashReports = [] {};
    ReviewStoreLink review(store);
    services.review = &review;
    services.largeFilesReview = &review;
    services.reviewStore = &store;
    RootView rootView(std::move(services));
    rootView.navigator().setSelection(SidebarSection::duplicates);

    auto loaded = test::loadWindow(&rootView, &store);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    ASSERT_TRUE(shown(loaded.object.get(), "duplicatesGate")) << loaded.warningText().toStdString();

    rootView.sessions().startupSession()->startFullScan();
    ASSERT_TRUE(waitFor([&] {
        loaded.settle();
        return shown(loaded.object.get(), "findButton") != nullptr &&
               rootView.duplicatesObject()->candidateCount() == 2;
    }));
    click(loaded, shown(loaded.object.get(), "findButton"));
    ASSERT_TRUE(waitFor([&] {
        loaded.settle();
        return shown(loaded.object.get(), "duplicateCard") != nullptr;
    }));

    // The card's one check box is the extra copy's: the one in Documents stays.
    QQuickItem* check = shown(loaded.object.get(), "copyCheck");
    ASSERT_NE(check, nullptr);
    click(loaded, check);
    loaded.settle();
    EXPECT_EQ(rootView.duplicatesObject()->checked(), std::set<std::string>{extra.string()});
    QQuickItem* add = shown(loaded.object.get(), "addToReview");
    ASSERT_NE(add, nullptr);
    click(loaded, add);
    ASSERT_TRUE(
        waitFor([&] { return store.list().items.size() == 1 && !rootView.duplicatesObject()->isAdding(); }));
    EXPECT_EQ(store.list().items.front().path(), extra.string());
    // Copies arrive unchecked in the tray: the person checks this one there.
    store.setSelected(true, std::vector<Uuid>{store.list().items.front().id});

    loaded.settle();
    click(loaded, shown(loaded.object.get(), "reviewIsland"));
    ASSERT_TRUE(store.isTrayOpen());
    QQuickItem* move = test::shownInStandingTray(loaded, "moveToTrash");
    ASSERT_NE(move, nullptr) << loaded.warningText().toStdString();
    // A click on a disabled button is lost without a word; the road would then wait its whole minute.
    ASSERT_TRUE(move->isEnabled()) << store.phaseName().toStdString();
    click(loaded, move);
    ASSERT_NE(store.phaseName().toStdString(), "editing");
    // A run the checks stop ends in "changed": that is the road failing, not a run to wait for.
    ASSERT_TRUE(waitFor([&] {
        const QString phase = store.phaseName();
        return phase == "finished" || phase == "failed" || phase == "changed";
    }));
    ASSERT_EQ(store.phaseName().toStdString(), "finished");

    EXPECT_FALSE(fs::exists(extra));
    EXPECT_TRUE(fs::exists(kept));
    const auto* finished = store.phaseValue().as<ReviewPhase::Finished>();
    ASSERT_NE(finished, nullptr);
    ASSERT_EQ(finished->report.results.size(), 1u);
    const ItemResult& result = finished->report.results.front();
    EXPECT_EQ(result.path, extra.string());
    EXPECT_EQ(result.status, ItemStatus::trashed);
    ASSERT_TRUE(result.trashPath.has_value());
    EXPECT_TRUE(fs::exists(*result.trashPath));
    // The moved copy leaves the group, and a group of one is no group.
    ASSERT_TRUE(waitFor([&] {
        loaded.settle();
        return rootView.duplicatesObject()->currentGroupCount() == 0;
    }));
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
