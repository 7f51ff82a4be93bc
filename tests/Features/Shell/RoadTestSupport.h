#pragma once

#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewStore.h"
#include "Features/ScanSessions/ScanSession.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "Features/Shell/RootView.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/ReviewCollaborators.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// The roads a person walks through the whole window: the pieces every such test takes.
namespace kelvarin::test {

// A session whose scans find empty folders, so nothing but the road itself takes time.
inline std::shared_ptr<ScanSession> emptySession(const std::string& root) {
    ScanSession::Dependencies deps = ScanSession::Dependencies::production(root, RuleSet::empty());
    deps.quick.reset();
    scanEmptyFolders(deps);
    return std::make_shared<ScanSession>(root, RuleSet::empty(), InactivityPolicy{}, IgnoredFolders{},
                                         std::move(deps));
}

// The root's services for a road over empty folders on "/": no updates, no crash reports.
inline RootView::Services emptyRootServices(QSettings& defaults, SettingsStore& settings) {
    RootView::Services services;
    services.defaults = &defaults;
    services.settings = &settings;
    services.makeSessions = [](const SettingsStore&) {
        ScopeCoverage coverage;
        coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
        return std::make_unique<ScanSessions>(
            emptySession("/"),
            std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false), coverage,
            [](const std::string& root) { return emptySession(root); });
    };
    services.startUpdates = [] {};
    services.startCrashReports = [] {};
    return services;
}

// The sessions of a road over a real tree: the startup session scans `root` with `rules` (no quick
// pass); any other scope gets a session of its own.
inline std::unique_ptr<ScanSessions> treeSessions(const std::string& root, const RuleSet& rules) {
    auto deps = ScanSession::Dependencies::production(root, rules);
    deps.quick.reset();
    auto startup =
        std::make_shared<ScanSession>(root, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
    ScopeCoverage coverage;
    coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
    return std::make_unique<ScanSessions>(
        startup, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
        coverage, [](const std::string& r) { return std::shared_ptr<ScanSession>(makeSession(r)); });
}

// The root's services for a road over a temporary disk at `root` whose home is `home`: the startup
// session scans it for real with the built-in rules; no updates, no crash reports.
inline RootView::Services diskRootServices(QSettings& defaults, SettingsStore& settings,
                                           const std::string& root, const std::string& home) {
    RootView::Services services;
    services.defaults = &defaults;
    services.settings = &settings;
    services.makeSessions = [root, home](const SettingsStore&) {
        return treeSessions(root, RuleSet::builtIn(home, std::nullopt));
    };
    services.startUpdates = [] {};
    services.startCrashReports = [] {};
    return services;
}

inline void click(const LoadedQml& loaded, QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, centre.toPoint());
}

// The visible items of that name, top to bottom.
inline std::vector<QQuickItem*> allShown(QObject* root, const char* name) {
    std::vector<QQuickItem*> found;
    for (QQuickItem* item : itemsNamed(root, QString::fromLatin1(name)))
        if (item->isVisible())
            found.push_back(item);
    std::ranges::sort(found, {}, [](QQuickItem* item) { return item->mapToScene(QPointF()).y(); });
    return found;
}

inline QQuickItem* shown(QObject* root, const char* name) {
    const auto found = allShown(root, name);
    return found.empty() ? nullptr : found.front();
}

// Waits at most a minute, so a road that stalls fails instead of hanging the program.
inline bool waitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    runUntil([&] { return done() || std::chrono::steady_clock::now() > until; });
    return done();
}

// The tray's item of that name once the tray stands in the window: it slides in from the trailing
// edge, and a click before it stands lands outside it. Null if it never does.
inline QQuickItem* shownInStandingTray(const LoadedQml& loaded, const char* name) {
    QQuickItem* item = nullptr;
    waitFor([&] {
        loaded.settle();
        item = shown(loaded.object.get(), name);
        return item && item->mapToScene(QPointF(item->width(), 0)).x() <= item->window()->width();
    });
    return item && item->mapToScene(QPointF(item->width(), 0)).x() <= item->window()->width() ? item
                                                                                              : nullptr;
}

// A Review store of the test's own over a history and queue of its own, the history in
// `historyFile`: the process's shared ones may hold an earlier test's history, home and Trash.
struct OwnReviewStore {
    std::shared_ptr<HistoryProvider> history;
    HistoryQueue queue;
    ReviewStore store;

    // `now` absent: the system clock.
    OwnReviewStore(const std::filesystem::path& historyFile, const std::string& home,
                   ReviewStore::Clock now = {})
        : history(historyAt(historyFile)), store(reviewCollaborators(history, queue, home, std::move(now))) {}

    // The root's Review services over this store, its history and queue, through `link`.
    void serve(RootView::Services& services, ReviewStoreLink& link) {
        services.review = &link;
        services.reviewStore = &store;
        services.leftoversReview = &link;
        services.explorerReview = &link;
        services.history = history;
        services.queue = &queue;
    }
};

// Qt's shader cache goes to $HOME/.cache and makes a test's home again after its tree is gone, so
// the process removes such trees once more as it ends.
inline std::vector<std::filesystem::path>& treesRemovedAtExit() {
    static std::vector<std::filesystem::path> trees;
    return trees;
}

inline void removeTreesAgain() {
    for (const auto& tree : treesRemovedAtExit()) {
        std::error_code ignored;
        std::filesystem::remove_all(tree, ignored);
    }
}

inline void removeAgainAtExit(const std::filesystem::path& tree) {
    auto& trees = treesRemovedAtExit(); // made before the handler, so it outlives it
    static const bool registered = std::atexit(removeTreesAgain) == 0;
    (void)registered;
    trees.push_back(tree);
}

// A home of the test's own in `tree`, set before the test application is made: the Review store's
// Trash and the settings follow it.
inline std::filesystem::path useOwnHome(TempTree& tree) {
    removeAgainAtExit(tree.root());
    const std::filesystem::path home = tree.folder("home");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    testApplication();
    return home;
}

// The application's root over empty folders with onboarding done, its Review services those of
// `own`.
struct EmptyRoadRoot {
    DefaultsFile file{R"({"onboarding.completed": true})"};
    SettingsStore settings{*file.defaults};
    ReviewStoreLink review;
    RootView root;

    explicit EmptyRoadRoot(OwnReviewStore& own)
        : review(own.store), root([&] {
              RootView::Services services = emptyRootServices(*file.defaults, settings);
              own.serve(services, review);
              return services;
          }()) {}
};

// The whole window, 1280 × 800, over a root view and the Review store its tray shows.
inline LoadedQml loadWindow(QObject* rootView, QObject* store) {
    return loadQmlText(
        R"(
import QtQuick
import Kelvarin.Review
import Kelvarin.Shell
Item {
    id: host
    required property var application
    required property var store
    width: 1280; height: 800
    ShellFrame { anchors.fill: parent; rootView: host.application; reviewStore: host.store }
}
)",
        {{"application", QVariant::fromValue(rootView)}, {"store", QVariant::fromValue(store)}});
}

} // namespace kelvarin::test
