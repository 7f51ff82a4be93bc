#include "Features/Leftovers/LeftoverRecheck.h"
#include "Features/Resources/Texts.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "Features/Shell/RootView.h"
#include "Rules/LinuxPlaces.h"
#include "tests/Features/Leftovers/StubFlatpakHome.h"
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
using test::click;
using test::shown;
using test::waitFor;

// Whether a visible text of the window reads `text`.
bool showsText(QObject* root, const QString& text) {
    return !test::itemsWhere(root, [&](QQuickItem* item) {
                return item->isVisible() && item->property("text").toString() == text;
            }).empty();
}

// A home with the data of a removed Flatpak app and of an installed one of another developer (one
// of the same would keep the removed app's data for now), its Flatpak a stub that lists the
// installed one only, every clock 40 days ahead: the window's Leftovers section over it.
class LeftoversRoad : public ::testing::Test {
protected:
    LeftoversRoad() {
        Texts::installLinuxWording();
        tree.file("home/.var/app/org.example.Gone/config/settings", 40'000);
        tree.file("home/.var/app/org.other.Kept/config/settings", 4'000);
        flatpak.list({"org.other.Kept"});
    }

    void open() {
        RootView::Services services;
        services.defaults = file.defaults.get();
        services.settings = &settings;
        const std::string root = tree.root().string();
        const std::string own = home.string();
        services.makeSessions = [root, own](const SettingsStore&) {
            const RuleSet rules = RuleSet::builtIn(own, std::nullopt).withLinuxPlaces(XdgBases{});
            return test::treeSessions(root, rules);
        };
        services.startUpdates = [] {};
        services.startCrashReports = [] {};
        ownStore.serve(services, link);
        services.largeFilesReview = &link;
        services.leftoverSources = [this](const std::string&) { return sources; };
        ownStore.store.setAppChecks([this](const AbsentApp& app) { return recheck.isInstalled(app); },
                                    [] { return std::vector<RunningApplication>{}; });
        rootView = std::make_unique<RootView>(std::move(services));
        rootView->navigator().setSelection(SidebarSection::leftovers);
        loaded = test::loadWindow(rootView.get(), &ownStore.store);
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        loaded.settle();
        ASSERT_TRUE(shown(loaded.object.get(), "leftoversGate")) << loaded.warningText().toStdString();
        rootView->sessions().startupSession()->startFullScan();
    }

    test::TempTree tree{test::toolFolder()};
    fs::path home = test::useOwnHome(tree);
    test::StubFlatpakHome flatpak{tree, home.string()};
    std::function<double()> now = [] { return test::StubFlatpakHome::fortyDaysAhead(); };
    LeftoverSources sources = flatpak.sources(now);
    LeftoverRecheck recheck{sources, now};
    test::OwnReviewStore ownStore{tree.path("history/history.sqlite"), home.string(), now};
    test::DefaultsFile file{R"({"onboarding.completed": true})"};
    SettingsStore settings{*file.defaults};
    ReviewStoreLink link{ownStore.store};
    std::unique_ptr<RootView> rootView;
    test::LoadedQml loaded;
};

// Scan; the removed app's card says it is not on this computer and the installed app shows
// nothing; check it, add it, clean it from the tray; the outcome tells of the move and its
// "Recovery" opens the Recovery section.
TEST_F(LeftoversRoad, TheGoneAppsDataGoesToTheTrashAndTheOutcomeLeadsToRecovery) {
    open();
    ASSERT_TRUE(waitFor([&] {
        loaded.settle();
        return shown(loaded.object.get(), "leftoverGoneCard") != nullptr;
    })) << loaded.warningText().toStdString();
    EXPECT_EQ(test::allShown(loaded.object.get(), "leftoverGoneCard").size(), 1u);
    EXPECT_EQ(shown(loaded.object.get(), "leftoverKeptCard"), nullptr);
    EXPECT_TRUE(showsText(loaded.object.get(), QStringLiteral("Not on this computer")));
    const fs::path gone = home / ".var/app/org.example.Gone";

    click(loaded, shown(loaded.object.get(), "addCheck"));
    loaded.settle();
    EXPECT_EQ(rootView->leftoversObject()->checked(), std::set<std::string>{"org.example.gone"});
    QQuickItem* add = shown(loaded.object.get(), "addToReview");
    ASSERT_NE(add, nullptr);
    click(loaded, add);
    ASSERT_TRUE(waitFor(
        [&] { return ownStore.store.list().items.size() == 1 && !rootView->leftoversObject()->isAdding(); }));
    EXPECT_EQ(ownStore.store.list().items.front().path(), gone.string());
    // Leftovers arrive unchecked in the tray: the person checks this one there.
    ownStore.store.setSelected(true, std::vector<Uuid>{ownStore.store.list().items.front().id});

    loaded.settle();
    click(loaded, shown(loaded.object.get(), "reviewIsland"));
    QQuickItem* move = test::shownInStandingTray(loaded, "moveToTrash");
    ASSERT_NE(move, nullptr) << loaded.warningText().toStdString();
    ASSERT_TRUE(move->isEnabled()) << ownStore.store.phaseName().toStdString();
    click(loaded, move);
    ASSERT_TRUE(waitFor([&] {
        const QString phase = ownStore.store.phaseName();
        return phase == "finished" || phase == "failed" || phase == "changed";
    }));
    ASSERT_EQ(ownStore.store.phaseName().toStdString(), "finished");
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(home / ".var/app/org.other.Kept"));

    // The tray closes over the section again; its outcome reports the move.
    ownStore.store.setTrayOpen(false);
    QQuickItem* recovery = nullptr;
    ASSERT_TRUE(waitFor([&] {
        loaded.settle();
        QQuickItem* outcome = shown(loaded.object.get(), "leftoverOutcome");
        recovery = outcome ? qobject_cast<QQuickItem*>(test::findNamed(outcome, "openRecovery")) : nullptr;
        return recovery != nullptr;
    })) << loaded.warningText().toStdString();
    EXPECT_NE(shown(loaded.object.get(), "outcomeMoved"), nullptr);
    click(loaded, recovery);
    loaded.settle();
    EXPECT_EQ(rootView->navigator().selection(), SidebarSection::recovery);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// With Flatpak failing nothing is offered: the data is kept for now, saying Flatpak gave no answer.
TEST_F(LeftoversRoad, WithFlatpakFailingTheAppIsKeptWithNoAnswer) {
    flatpak.fail();
    open();
    ASSERT_TRUE(waitFor([&] {
        loaded.settle();
        return rootView->leftoversObject()->stage() == LeftoversModel::Stage::ready;
    })) << loaded.warningText().toStdString();
    const std::string keptChip = "filterChip_" + std::to_string(int(LeftoversModel::Filter::kept));
    // The gate's finishing look plays before the content shows.
    QQuickItem* chip = nullptr;
    ASSERT_TRUE(waitFor([&] {
        loaded.settle();
        chip = shown(loaded.object.get(), keptChip.c_str());
        return chip != nullptr;
    })) << loaded.warningText().toStdString();
    click(loaded, chip);
    ASSERT_TRUE(waitFor([&] {
        loaded.settle();
        return shown(loaded.object.get(), "leftoverKeptCard") != nullptr;
    }));
    EXPECT_EQ(shown(loaded.object.get(), "leftoverGoneCard"), nullptr);
    EXPECT_EQ(test::allShown(loaded.object.get(), "leftoverKeptCard").size(), 2u);
    EXPECT_TRUE(showsText(loaded.object.get(), QStringLiteral("No answer")));
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
