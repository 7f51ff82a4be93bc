#include "Cleanup/ItemDate.h"
#include "Features/Leftovers/LeftoverFinder.h"
#include "Features/Leftovers/LeftoverRecheck.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewStore.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/LinuxPlaces.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"
#include "tests/Features/Leftovers/StubFlatpakHome.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/ReviewCollaborators.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>

namespace kelvarin {
namespace {

// A temporary home judged by the real sources over a stub flatpak, its gone data added to the real
// Review store, whose run re-checks each item through the one shared re-check. The clocks of the
// sources and of the store run 40 days ahead, since a fixture's change times cannot be set back.
class LeftoversEndToEndTest : public ::testing::Test {
protected:
    LeftoversEndToEndTest() {
        test::testApplication();
        flatpak.list({"org.other.Kept"});
        tree.file("home/.var/app/org.example.Gone/config/settings", 4'000);
        tree.file("home/.var/app/org.other.Kept/config/settings", 4'000);
    }

    LeftoverSources sources() {
        return flatpak.sources([this] { return now; });
    }

    LeftoverReport refresh(const LeftoverSources& over) const {
        const auto scan = Scanner().scan(ScanConfiguration(home, 1'000'000, 2));
        const auto rules = RuleSet::builtIn(home, std::nullopt).withLinuxPlaces(XdgBases{});
        return LeftoverFinder::refresh(over, {.tree = scan.tree,
                                              .rules = rules,
                                              .context = {},
                                              .denied = {},
                                              .running = over.running(),
                                              .moved = {},
                                              .ignored = {}});
    }

    // The real store over a history in the tree, its app check the shared re-check.
    std::unique_ptr<ReviewStore> store(LeftoverRecheck& recheck) {
        auto made = std::make_unique<ReviewStore>(
            test::reviewCollaborators(provider, queue, home, [this] { return now; }));
        made->setAppChecks([&recheck](const AbsentApp& app) { return recheck.isInstalled(app); },
                           [] { return std::vector<RunningApplication>{}; });
        return made;
    }
    // Adds the items and ticks them, as the person does: a leftover never enters selected.
    static void addSelected(ReviewStore& tray, const std::vector<ReviewItem>& items) {
        tray.add(items, {});
        std::vector<Uuid> ids;
        for (const auto& item : items)
            ids.push_back(item.id);
        tray.setSelected(true, ids);
    }

    std::string gone() const { return home + "/.var/app/org.example.Gone"; }

    test::TempTree tree{test::toolFolder()};
    ScopedVariable data{"XDG_DATA_HOME", tree.path("data").c_str()};
    std::string home = FileSystemEnvironment::realPath(tree.folder("home").string()).value();
    test::StubFlatpakHome flatpak{tree, home};
    std::shared_ptr<HistoryProvider> provider = std::make_shared<HistoryProvider>(
        [path = tree.path("history/history.sqlite")]() -> std::expected<std::filesystem::path, std::string> {
            return path;
        });
    HistoryQueue queue;
    double now = test::StubFlatpakHome::fortyDaysAhead();
};

TEST_F(LeftoversEndToEndTest, AGoneAppsDataReachesReviewAndMovesWhileItStaysGone) {
    const auto live = sources();
    const LeftoverReport report = refresh(live);
    ASSERT_EQ(report.gone().size(), 1u);
    EXPECT_EQ(report.gone()[0].identifier, "org.example.Gone");
    // A present app's folder is no entry at all.
    EXPECT_TRUE(report.kept().empty());
    const auto items = report.gone()[0].reviewItems(now);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].path(), gone());
    EXPECT_EQ(items[0].source, ModuleID::leftovers);

    LeftoverRecheck recheck(live, [this] { return now; });
    auto tray = store(recheck);
    addSelected(*tray, items);
    ASSERT_TRUE(tray->clean());
    test::runUntil([&] { return !tray->isBusy(); });
    EXPECT_EQ(tray->phaseName(), "finished");
    EXPECT_FALSE(std::filesystem::exists(gone()));
    EXPECT_TRUE(std::filesystem::exists(home + "/.var/app/org.other.Kept"));
}

TEST_F(LeftoversEndToEndTest, AReinstallSeenThroughItsChangedFileRefusesTheMove) {
    const auto live = sources();
    const auto items = refresh(live).gone().at(0).reviewItems(now);
    LeftoverRecheck recheck(live, [this] { return now; });
    ASSERT_FALSE(recheck.isInstalled({.identifier = "org.example.Gone", .appGroups = {}}));
    auto tray = store(recheck);
    addSelected(*tray, items);

    // Installed again a moment later, inside the re-check's window: Flatpak touches ".changed".
    flatpak.list({"org.other.Kept", "org.example.Gone"});
    flatpak.touch(2'000);
    now += 5;
    ASSERT_TRUE(tray->clean());
    test::runUntil([&] { return !tray->isBusy(); });
    const auto* changed = tray->phaseValue().as<ReviewPhase::Changed>();
    ASSERT_NE(changed, nullptr) << tray->phaseName().toStdString();
    ASSERT_EQ(changed->checks.size(), 1u);
    EXPECT_EQ(changed->checks[0].result.kind, Revalidation::Kind::appInstalled);
    EXPECT_TRUE(std::filesystem::exists(gone()));
}

TEST_F(LeftoversEndToEndTest, WithFlatpakFailingNothingIsOffered) {
    flatpak.fail();
    const LeftoverReport report = refresh(sources());
    EXPECT_TRUE(report.gone().empty());
    ASSERT_EQ(report.kept().size(), 2u);
    for (const auto& app : report.kept())
        EXPECT_EQ(app.doubt, LeftoverDoubt::of(LeftoverDoubt::Kind::spotlightUnavailable)) << app.identifier;
}

} // namespace
} // namespace kelvarin
