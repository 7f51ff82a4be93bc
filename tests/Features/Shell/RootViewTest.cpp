/*
 * Tests the shell's root as a whole: its start-up from stored defaults, the models it gives to
 * sections, its reactions to scans, settings and links, and the launch's retention pass. Most
 * tests create a Root, adjust its fields, then call make(), which turns the fields into services
 * and constructs the RootView. appear() is a separate second step that the tests call themselves,
 * and the restore of the Review list belongs to it. Scans and queue work finish later, so tests
 * wait with runUntil before reading results. The quit and home tests need a process of their own:
 * a parent test starts a named child test and steers it through environment variables.
 */
#include "Features/Shell/RootView.h"
#include "Cleanup/ItemDate.h"
#include "Features/HUD/Theme.h"
#include "Features/Overview/OverviewModel.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Shell/OrderlyQuit.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "tests/Features/Shell/ShellTestSupport.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/ReviewCollaborators.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/ChildTest.h"
#include "tests/Support/MountNamespace.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace kelvarin {
namespace {

using test::runUntil;
using test::settled;

// Starts from the production dependencies, drops the quick part and swaps in scans that find an
// empty folder, so a session on "/" can run a full scan without depending on the machine's disk.
// With null settings the session gets a default-constructed policy and ignored-folder list, which
// is why the factory in Root::make() copies both afterwards.
std::shared_ptr<ScanSession> session(const std::string& root, const SettingsStore* settings = nullptr) {
    ScanSession::Dependencies deps = ScanSession::Dependencies::production(root, RuleSet::empty());
    deps.quick.reset();
    test::scanEmptyFolders(deps);
    return std::make_shared<ScanSession>(
        root, RuleSet::empty(), settings ? settings->developerPolicy() : InactivityPolicy{},
        settings ? settings->ignoredFolders() : IgnoredFolders{}, std::move(deps));
}

// The root over a defaults file, a mount table of the test's own and the fake Review store.
struct Root {
    // Declared first because the two disk folders and the history path are initialised from it.
    // Members are destroyed in reverse order, so the temporary folders also outlast what is built
    // on them.
    test::TempTree tree;
    // Canonical, so that comparing it with a session's rootPath() as text doesn't depend on
    // symbolic links in the temporary directory's path.
    std::string diskA = canonicalPath(tree.folder("media/A").string());
    std::string diskB = canonicalPath(tree.folder("media/B").string());
    // The monitor's and the coverage's callbacks read this member when they are called, not a
    // copy. Tests still fill it before make(), because the root picks its disk while it is being
    // constructed.
    std::vector<MountedVolume> mounted{{.id = "R", .name = "", .path = "/"}};
    std::unique_ptr<test::DefaultsFile> file;
    std::unique_ptr<SettingsStore> settings;
    test::FakeReview review;
    // A private history and queue: the Recovery model's, and the launch's retention pass.
    std::shared_ptr<HistoryProvider> history = test::historyAt(tree.path("history.sqlite"));
    // The services carry this queue's address, so it has to be declared before root and outlive
    // it.
    HistoryQueue queue;
    // Raised by the service callbacks that make() installs, so a test can tell which of them the
    // root called, and how often.
    int toolChecksCleared = 0, inventoriesReset = 0, updatesStarted = 0, crashReportsStarted = 0;
    // A store of its own with no history: nothing here cleans.
    ReviewStore ownStore{[] {
        // Only the list of running applications is filled in, and it is empty, so the store's view
        // of running programs doesn't vary with the machine.
        ReviewStore::Collaborators c;
        c.runningApps = [] { return std::vector<RunningApplication>{}; };
        return c;
    }()};
    // Kept apart from ownStore so that a test can set it to null before make() and see the root
    // without a Review store. make() copies the pointer, so a later change has no effect.
    ReviewStore* reviewStore = &ownStore;
    ReviewStoreLink leftoversLink{ownStore};
    LeftoversReview* leftoversReview = &leftoversLink;
    // The last member, so it is destroyed first, while the settings, stores and queue it received
    // by address still exist.
    std::unique_ptr<RootView> root;

    // Builds the parts in the order of their dependence: application, defaults file, settings on
    // those defaults, services, root. json is the stored text the launch finds; with the empty
    // default no file exists on disk, which the first-launch test relies on.
    void make(const std::string& json = {}) {
        test::testApplication();
        file = std::make_unique<test::DefaultsFile>(json);
        settings = std::make_unique<SettingsStore>(*file->defaults);
        RootView::Services services;
        services.defaults = file->defaults.get();
        services.settings = settings.get();
        services.makeSessions = [this](const SettingsStore& s) {
            ScopeCoverage coverage;
            coverage.mountPoints = [this] {
                std::vector<std::string> points;
                for (const auto& v : mounted)
                    points.push_back(v.path);
                return points;
            };
            // The startup session takes its policy and ignored folders straight from the settings
            // handed to this callback, which makes it the source for the sessions opened later.
            auto startup = session("/", &s);
            return std::make_unique<ScanSessions>(
                startup, std::make_unique<VolumeMonitor>([this] { return mounted; }, false), coverage,
                [startup = std::weak_ptr(startup)](const std::string& r) {
                    // The capture is weak, so the factory doesn't keep the startup session alive
                    // by itself; the lock holds it just for this call.
                    const auto held = startup.lock();
                    auto made = session(r);
                    // session(r) was called without settings, so the new session would otherwise
                    // judge projects by a default policy and ignore no stored folders. Copying
                    // from the startup session also carries over a change made since the launch.
                    made->setProjectPolicy(held->projectPolicy());
                    made->setIgnoredFolders(held->ignoredFolders());
                    return made;
                });
        };
        services.startUpdates = [this] { ++updatesStarted; };
        services.startCrashReports = [this] { ++crashReportsStarted; };
        services.review = &review;
        services.reviewStore = reviewStore;
        services.leftoversReview = leftoversReview;
        services.clearToolChecks = [this] { ++toolChecksCleared; };
        services.resetToolInventories = [this] { ++inventoriesReset; };
        services.history = history;
        services.queue = &queue;
        // The units are fixed to decimal here, so the standard filter doesn't depend on what the
        // machine prefers.
        services.largeFiles.standard = [] { return LargeFilesFilter::standard(ByteUnits::decimal); };
        // Blank metadata for whatever path is asked about, so the Large Files model reads no real
        // file.
        services.largeFiles.reader = [](const std::string&) { return LargeFileMetadata{}; };
        // services is moved from here, so each field has to be set above this point.
        root = std::make_unique<RootView>(std::move(services));
    }
    // Joins the stored text by hand: remembered("startup", "/") yields a launch disk of "startup"
    // and a last disk with id UA, name Alpha and path "/". The id and name are those under which
    // the start-up table mounts its volume. The path goes in as it is, so it must hold no quote or
    // backslash.
    std::string remembered(const char* launchDisk, const std::string& path) const {
        return std::string(R"({"scanning.launchDisk": ")") + launchDisk +
               R"(", "scanning.lastDisk": {"id": "UA", "name": "Alpha", "path": ")" + path + R"("}})";
    }
};

// With nothing stored, the root falls back to the overview, the system page, the startup disk and
// a delay of 350. Using a fallback must not store it, and constructing the root must not begin a
// scan.
TEST(RootStartUp, FirstLaunchOpensOnTheOverviewAndWritesNothing) {
    Root r;
    r.make();
    RootView& root = *r.root;
    EXPECT_EQ(root.navigator().selection(), SidebarSection::overview);
    EXPECT_EQ(root.navigator().cleanupPage(), CleanupPage::system);
    EXPECT_FALSE(root.navigator().trip());
    EXPECT_EQ(root.sessions().selected(), root.sessions().startup());
    EXPECT_EQ(root.sessions().startup()->rootPath(), "/");
    EXPECT_EQ(root.onboarding().step(), OnboardingModel::Step::boot);
    EXPECT_EQ(root.toolTipDelay(), 350);
    EXPECT_TRUE(root.isWide());
    // Both counters are already 1 although appear() has not been called: construction alone starts
    // these two services.
    EXPECT_EQ(r.updatesStarted, 1);
    EXPECT_EQ(r.crashReportsStarted, 1);
    // The Review store took the settings' ignored folders.
    EXPECT_EQ(r.review.calls, std::vector<std::string>{"setIgnoredFolders"});
    // Synced first, so that a write still pending would show up as a file in the next check.
    r.file->defaults->sync();
    EXPECT_FALSE(QFile::exists(r.file->path));
    EXPECT_EQ(root.sessions().startup()->phase(), ScanSession::Phase::idle);
}

TEST(RootStartUp, TheExplorerModelsFollowTheStartupDiskAndLetGoOfAReleasedSession) {
    Root r;
    r.make();
    ExplorerModel* explorer = r.root->explorerObject();
    ASSERT_NE(explorer, nullptr);
    // The getter, the Qt property and the section lookup are three ways to one model. If they gave
    // different objects, a screen could show a state that the root isn't driving.
    EXPECT_EQ(r.root->property("explorer").value<ExplorerModel*>(), explorer);
    EXPECT_EQ(r.root->sectionModel(SidebarSection::explorer), explorer);
    EXPECT_EQ(&explorer->scopeModel(), r.root->explorerScopeObject());
    EXPECT_EQ(explorer->scopeModel().session(), r.root->sessions().startup());
    // The release handlers reach both models and hold them weakly.
    const auto handlers = r.root->sessions().releaseHandlers;
    // The handlers were copied out because their list is reached through the root. Once the root
    // is gone its models are gone too, and a handler that held one strongly or by plain pointer
    // would keep it alive or touch freed memory when called.
    r.root.reset();
    for (const auto& handler : handlers)
        handler(nullptr);
}

TEST(RootStartUp, TheDuplicatesModelFollowsTheStartupSession) {
    Root r;
    r.make();
    DuplicatesModel* duplicates = r.root->duplicatesObject();
    ASSERT_NE(duplicates, nullptr);
    // Compares addresses: the model must work on the startup session itself, not on another
    // session with the same root path.
    EXPECT_EQ(&duplicates->session(), r.root->sessions().startupSession());
    EXPECT_EQ(r.root->property("duplicates").value<DuplicatesModel*>(), duplicates);
    EXPECT_EQ(r.root->sectionModel(SidebarSection::duplicates), duplicates);

    Root withoutStore;
    // Must come before make(), which copies the pointer into the services.
    withoutStore.reviewStore = nullptr;
    withoutStore.make();
    EXPECT_EQ(withoutStore.root->duplicatesObject(), nullptr); // nothing to add picks to
}

TEST(RootStartUp, TheLeftoversModelFollowsTheStartupSession) {
    Root r;
    r.make();
    LeftoversModel* leftovers = r.root->leftoversObject();
    ASSERT_NE(leftovers, nullptr);
    EXPECT_EQ(&leftovers->session(), r.root->sessions().startupSession());
    // The model has to hold the very link passed in the services, not one the root made for
    // itself.
    EXPECT_EQ(leftovers->review(), &r.leftoversLink);
    EXPECT_EQ(r.root->property("leftovers").value<LeftoversModel*>(), leftovers);
    EXPECT_EQ(r.root->sectionModel(SidebarSection::leftovers), leftovers);

    Root withoutStore;
    // The Review store stays set here, so the missing model is due to this pointer alone.
    withoutStore.leftoversReview = nullptr;
    withoutStore.make();
    EXPECT_EQ(withoutStore.root->leftoversObject(), nullptr);
}

// Each row names just what differs from a first launch; the member defaults of Case are the
// fallbacks. A wrongly capitalised, empty or non-text value must therefore give the same result as
// no value, without an error.
TEST(RootStartUp, StoredDefaultsChooseSectionPageDiskAndDelay) {
    struct Case {
        const char* name;
        // A function and not a text, because the path of disk A is known only after the row's own
        // Root has created its temporary tree.
        std::function<std::string(const Root&)> json;
        bool mountA = true;
        SidebarSection section = SidebarSection::overview;
        CleanupPage page = CleanupPage::system;
        bool selectsA = false;
        int delay = 350;
    };
    const Case cases[] = {
        {.name = "recovery",
         .json = [](auto&) { return R"({"selectedSection": "recovery"})"; },
         .section = SidebarSection::recovery},
        {.name = "largeFiles",
         .json = [](auto&) { return R"({"selectedSection": "largeFiles"})"; },
         .section = SidebarSection::largeFiles},
        {.name = "capitalised", .json = [](auto&) { return R"({"selectedSection": "Overview"})"; }},
        {.name = "empty", .json = [](auto&) { return R"({"selectedSection": ""})"; }},
        {.name = "number", .json = [](auto&) { return R"({"selectedSection": 3})"; }},
        {.name = "trash",
         .json = [](auto&) { return R"({"cleanupPage": "trash"})"; },
         .page = CleanupPage::trash},
        {.name = "Trash", .json = [](auto&) { return R"({"cleanupPage": "Trash"})"; }},
        {.name = "last used, mounted",
         .json = [](const Root& r) { return r.remembered("lastUsed", r.diskA); },
         .selectsA = true},
        {.name = "last used, unmounted",
         .json = [](const Root& r) { return r.remembered("lastUsed", r.diskA); },
         .mountA = false},
        {.name = "last used at /", .json = [](const Root& r) { return r.remembered("lastUsed", "/"); }},
        {.name = "startup disk", .json = [](const Root& r) { return r.remembered("startup", r.diskA); }},
        {.name = "stored delay wins",
         .json = [](auto&) { return R"({"NSInitialToolTipDelay": 900})"; },
         .delay = 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Root r;
        // The "/" case: the remembered volume is the one mounted at the root.
        const bool atRoot = std::string_view(c.name) == "last used at /";
        // Replaces the table instead of adding to it, so that volume UA is the root itself. The
        // remembered disk then has to lead to the existing startup session, not to a second
        // session on "/".
        if (atRoot)
            r.mounted = {{.id = "UA", .name = "Alpha", .path = "/"}};
        else if (c.mountA)
            r.mounted.push_back({.id = "UA", .name = "Alpha", .path = r.diskA});
        // The mount table must be complete by now: whether the remembered disk can be selected is
        // decided during this call.
        r.make(c.json(r));
        const QByteArray before = r.file->contents();
        RootView& root = *r.root;
        EXPECT_EQ(root.navigator().selection(), c.section);
        EXPECT_EQ(root.navigator().cleanupPage(), c.page);
        EXPECT_FALSE(root.navigator().trip());
        // Disk A is selected when the launch disk is "lastUsed" and its volume is mounted away
        // from "/". Unmounted, or with the launch disk set to "startup" while A is mounted, the
        // startup session stays selected.
        if (c.selectsA)
            EXPECT_EQ(root.sessions().selected()->rootPath(), r.diskA);
        else
            EXPECT_EQ(root.sessions().selected(), root.sessions().startup());
        EXPECT_EQ(root.toolTipDelay(), c.delay);
        EXPECT_EQ(Theme::instance().toolTipDelay(), c.delay); // what the views' tooltips wait
        // Opening a session for the remembered disk must not scan it, so the check covers the
        // sessions beside the selected one as well.
        for (const auto& s : root.sessions().allSessions())
            EXPECT_EQ(s->phase(), ScanSession::Phase::idle) << s->rootPath();
        // Start-up stores nothing: the remembered disk and every other key stay as they were.
        r.file->defaults->sync();
        EXPECT_EQ(r.file->contents(), before);
    }
}

// Every row of the section table that names a screen finds it, and the screen loads with the
// root's model for its section as a section screen; a row without one has no model slot filled.
TEST(RootSections, EveryRowFindsItsScreenWithTheRootsModel) {
    Root r;
    r.make();
    for (const SectionRow& row : sectionTable) {
        SCOPED_TRACE(std::string(name(row.section)));
        // Looks the model up by the section's raw name and then by the enum value. The two
        // overloads must agree, since callers may use either.
        QObject* model = r.root->sectionModel(QString::fromLatin1(name(row.section)));
        EXPECT_EQ(model, r.root->sectionModel(row.section));
        const std::string url = screenUrl(row);
        // A row without an area has no screen, so its URL is empty and there is nothing to load.
        if (row.area.empty()) {
            EXPECT_TRUE(url.empty());
            continue;
        }
        ASSERT_TRUE(model);
        // mid(3) cuts off "qrc" and leaves the form in which QFile opens resources:
        // "qrc:/Kelvarin/Overview/OverviewScreen.qml" becomes
        // ":/Kelvarin/Overview/OverviewScreen.qml". Checking the file first tells a missing
        // resource apart from a screen that fails to load.
        ASSERT_TRUE(QFile::exists(QString::fromStdString(url).mid(3)));
        auto loaded =
            test::loadQml(QUrl(QString::fromStdString(url)), {{"model", QVariant::fromValue(model)}});
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        EXPECT_EQ(loaded.object->property("model").value<QObject*>(), model);
        // Both lookups return -1 for an unknown name, so 0 or more means that the screen has the
        // member. A signal is found by its full signature, hence the parentheses in the next
        // check.
        EXPECT_GE(loaded.object->metaObject()->indexOfProperty("toolbarControls"), 0);
        EXPECT_GE(loaded.object->metaObject()->indexOfSignal("grantAccess()"), 0);
    }
    // A name that isn't a section must give null and not the model of some default section.
    EXPECT_EQ(r.root->sectionModel(QStringLiteral("settings")), nullptr);
}

TEST(RootReactions, AnOverviewLinkTakesTheTripIntoItsSection) {
    Root r;
    r.make();
    r.root->appear();
    // Emitted by hand in place of a click; the link then passes through the root's own connection
    // to the navigator.
    Q_EMIT r.root->overviewObject()->linkFollowed(OverviewLink{
        .destination = ApplicationsDestination{"/Applications/Studio.app"}, .origin = "Main Disk"});
    EXPECT_EQ(r.root->navigator().selection(), SidebarSection::applications);
    EXPECT_TRUE(r.root->navigator().showsBackChip());
    EXPECT_EQ(r.root->navigator().tripOrigin(), "Main Disk");
    r.root->navigator().back();
    // The way back leads to the overview, where the link was followed, and not merely out of the
    // chip's state.
    EXPECT_EQ(r.root->navigator().selection(), SidebarSection::overview);
}

// The Developer model follows the startup disk; a link into the section resets its narrowing and
// brings the named tool forward.
TEST(RootReactions, ADeveloperLinkSetsTheFilterSelectionAndArrival) {
    Root r;
    r.make();
    r.root->appear();
    DeveloperModel* model = r.root->developerObject();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(r.root->sectionModel(SidebarSection::developer), model);
    EXPECT_EQ(&model->session(), r.root->sessions().startupSession());
    // Moves age, usage and project away from their neutral values, so that the link has something
    // to reset.
    model->setAge(DeveloperAge::quarter);
    model->setUsage(DeveloperUsage::inUse);
    model->setProject("/w/app");
    Q_EMIT r.root->overviewObject()->linkFollowed(OverviewLink{
        .destination = DeveloperDestination{"docker", DeveloperFilter::check}, .origin = "Main Disk"});
    EXPECT_EQ(r.root->navigator().selection(), SidebarSection::developer);
    // The filter comes from the link itself, while age, usage and project fall back to neutral. A
    // narrowing left in place could hide the tool the link points at.
    EXPECT_EQ(model->filter(), DeveloperFilter::check);
    EXPECT_EQ(model->age(), DeveloperAge::any);
    EXPECT_EQ(model->usage(), DeveloperUsage::all);
    EXPECT_EQ(model->project(), std::nullopt);
    EXPECT_EQ(model->selection(), "docker");
    EXPECT_EQ(model->arrival(), "docker");
}

// The first call in the list comes from construction and the second from the first appear(). The
// repeated appear() must add neither another restore nor a counter step, and initial values must
// not be reported as changes.
TEST(RootReactions, NothingFiresForInitialValuesAndAppearRunsOnce) {
    Root r;
    r.make();
    r.root->appear();
    r.root->appear();
    EXPECT_EQ(r.review.calls, (std::vector<std::string>{"setIgnoredFolders", "restore"}));
    EXPECT_TRUE(r.review.onDiskChange);
    EXPECT_EQ(r.toolChecksCleared, 0);
    EXPECT_EQ(r.inventoriesReset, 0);
}

TEST(RootReactions, OnlyAStartupScanClearsToolChecksAndMovedPaths) {
    Root r;
    r.mounted.push_back({.id = "UB", .name = "Beta", .path = r.diskB});
    r.make();
    r.root->appear();
    // Forgets the calls made by construction and appear(), so the checks below see just those
    // caused by the scans.
    r.review.calls.clear();
    // No scan is requested for this disk, yet its count is 1 once it has settled: opening it was
    // enough. The startup session further down is started explicitly.
    auto other = r.root->sessions().open(r.diskB);
    runUntil([&] { return settled(*other); });
    EXPECT_EQ(other->scanCount(), 1);
    // A finished scan of another disk says nothing about the tools and paths of the startup disk,
    // so what is known about them has to stay.
    EXPECT_EQ(r.toolChecksCleared, 0);
    EXPECT_EQ(r.inventoriesReset, 0);
    EXPECT_TRUE(r.review.calls.empty());

    auto startup = r.root->sessions().startup();
    startup->startFullScan();
    runUntil([&] { return settled(*startup); });
    EXPECT_EQ(r.toolChecksCleared, 1);
    EXPECT_EQ(r.inventoriesReset, 1);
    EXPECT_EQ(r.review.calls, std::vector<std::string>{"clearMovedPaths"});
}

// The signals are emitted by hand because this store cleans nothing. Both concern the tools'
// objects, so they reset the inventories and leave the tool checks alone.
TEST(RootReactions, ACleanRunOfToolObjectsResetsTheInventoriesOnce) {
    Root r;
    r.make();
    r.root->appear();
    emit r.ownStore.toolObjectsCleaned();
    EXPECT_EQ(r.inventoriesReset, 1);
    EXPECT_EQ(r.toolChecksCleared, 0);
    // Review again that found an object changed in its tool's answer: the Developer rows list again.
    emit r.ownStore.toolObjectsListedAgain();
    EXPECT_EQ(r.inventoriesReset, 2);
    EXPECT_EQ(r.toolChecksCleared, 0);
}

TEST(RootReactions, TheLargeFilesModelFollowsTheSelectedSession) {
    Root r;
    r.mounted.push_back({.id = "UB", .name = "Beta", .path = r.diskB});
    r.make();
    LargeFilesModel* model = r.root->largeFilesObject();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->folderPickerStart(), "/");
    EXPECT_EQ(model->filter().scope, LargeFilesFilter::Scope::home());
    // Set before the disk changes, so the switch below happens to a running model.
    model->setRunning(true);

    auto other = r.root->sessions().open(r.diskB);
    r.root->sessions().setSelected(other);
    // Nothing waits between the selection and these checks, so the model has to follow within the
    // call. The scope moves from the home to the whole disk along with the session.
    EXPECT_EQ(model->folderPickerStart(), r.diskB);
    EXPECT_EQ(model->filter().scope, LargeFilesFilter::Scope::disk());
    // A settled session isn't enough: the model still has to take over the result. Without the
    // other two conditions the screen state could be read while it is an interim one.
    runUntil([&] { return settled(*other) && model->isCurrent() && !model->isBusy(); });
    // The fixture's scans find an empty folder.
    EXPECT_EQ(model->screenState(), LargeFilesModel::ScreenState::empty);
}

TEST(RootReactions, PolicyAndIgnoredFoldersReachSessionsAndTheReviewStore) {
    Root r;
    r.mounted.push_back({.id = "UB", .name = "Beta", .path = r.diskB});
    r.make();
    r.root->appear();
    auto other = r.root->sessions().open(r.diskB);
    runUntil([&] { return settled(*other); });
    r.review.calls.clear();

    // Every live session shares the policy, so another disk's Developer screen never judges by the old one.
    r.settings->setInactiveDays(30);
    // No event loop runs between the setter and these checks, so the new policy must reach the
    // open sessions and the Review store before setInactiveDays() returns.
    EXPECT_EQ(r.root->sessions().startup()->projectPolicy().days, 30);
    EXPECT_EQ(other->projectPolicy().days, 30);
    ASSERT_TRUE(r.review.policy);
    EXPECT_EQ(r.review.policy->days, 30);

    r.settings->setIgnoredFolders({r.diskA});
    // The expected list is read back from the settings, so the form in which they keep it is the
    // form asked of the sessions and the store.
    EXPECT_EQ(r.root->sessions().startup()->ignoredFolders(), r.settings->ignoredFolders());
    EXPECT_EQ(other->ignoredFolders(), r.settings->ignoredFolders());
    ASSERT_TRUE(r.review.ignored);
    EXPECT_EQ(*r.review.ignored, r.settings->ignoredFolders());
}

// The first Recovery load follows the restore of the saved list: the launch's retention pass.
TEST(RootLaunch, TheRetentionPassPrunesOldPutBackSessions) {
    Root r;
    HistoryStore& store = **r.history->store();
    const double now = ItemDate::fromTimePoint(std::chrono::system_clock::now());
    std::vector<Uuid> sessions;
    // One session on each side of the 30-day limit set below. 31 days are 2,678,400 seconds and
    // lie beyond the limit of 2,592,000; 29 days are 2,505,600 and lie within it.
    for (const double age : {31.0, 29.0}) {
        const double start = now - age * 86'400.0;
        // The steps build on each other: an item needs its session's id, and the outcome and the
        // restore need the item's id. Together they leave a finished session whose single item was
        // put back, which is the kind this test expects to be pruned.
        const HistorySession session = *store.beginSession("review", start);
        NewHistoryItem item;
        item.id = Uuid::random();
        item.originalPath = "/home/u/old";
        item.identity = FileIdentity{"NOT-MOUNTED", 1, 10, 0};
        item.action = "moveToTrash";
        ASSERT_TRUE(store.addItem(item, session.id, start).has_value());
        ASSERT_TRUE(store.recordOutcome(ItemOutcome::trashed("/t/old"), item.id, start).has_value());
        ASSERT_TRUE(store.markRestored(item.id, "/home/u/old", start).has_value());
        ASSERT_TRUE(store.finishSession(session.id, start + 1, false).has_value());
        // Index 0 is the 31-day session and index 1 the 29-day one; the last check relies on this
        // order.
        sessions.push_back(session.id);
    }
    // Called after the history is filled, so the launch finds the old sessions already stored.
    r.make(R"({"history.retentionDays": 30})");
    RecoveryModel* recovery = r.root->recoveryObject();
    ASSERT_NE(recovery, nullptr);
    EXPECT_EQ(r.root->sectionModel(SidebarSection::recovery), recovery);
    // The Cleanup section is shown with its pages' models; its way to Recovery selects that section.
    auto* cleanup = qobject_cast<CleanupSectionModel*>(r.root->sectionModel(SidebarSection::cleanup));
    ASSERT_NE(cleanup, nullptr);
    EXPECT_EQ(cleanup->trash(), r.root->trashObject());
    cleanup->openRecovery();
    EXPECT_EQ(r.root->navigator().selection(), SidebarSection::recovery);
    r.root->appear();
    // Both conditions are needed. A queue is also idle before any work has been given to it, and a
    // loaded model alone doesn't show that the queue has finished.
    runUntil([&] { return r.queue.isIdle() && recovery->state() == RecoveryModel::State::loaded; });
    const auto left = store.sessions();
    ASSERT_TRUE(left.has_value());
    ASSERT_EQ(left->size(), 1u);
    // The count alone would also fit if the wrong session had been dropped, so the id confirms
    // that the younger one survived.
    EXPECT_EQ(left->front().id, sessions[1]);
}

// Its presence switches the child test on. Without it a plain run of the suite would enter the
// event loop and wait for a signal nobody sends.
constexpr char childVariable[] = "KELVARIN_SHELL_QUIT_CHILD";
// Holds the path at which the child leaves its proof that the pending list was flushed.
constexpr char savedVariable[] = "KELVARIN_SHELL_SAVED";

// The child side: the running root with a pending Review list that is written only when the
// program ends.
TEST(RootQuit, ChildRunsTheRoot) {
    if (!std::getenv(childVariable))
        GTEST_SKIP() << "runs only as the child of ReviewListSavedOnSigterm";
    QApplication& app = test::testApplication();
    // Installed before the root is built and well before the child reports that it is ready, so
    // the parent's SIGTERM finds the handling in place.
    OrderlyQuit quit;
    ASSERT_TRUE(quit.isInstalled());
    RootView::Services services;
    // The standard defaults and shared settings, not a test file as in Root. The parent points
    // XDG_CONFIG_HOME at a temporary folder, where it later looks for the result.
    services.defaults = &UserDefaults::standard();
    services.settings = &SettingsStore::shared();
    services.makeSessions = [](const SettingsStore& s) {
        return std::make_unique<ScanSessions>(
            session("/", &s),
            std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
            ScopeCoverage{}, [](const std::string& root) { return session(root); });
    };
    test::FakeReview review;
    const std::string saved = std::getenv(savedVariable);
    // Replaces the real flush with a file the parent can read. It is set before the root gets the
    // fake, and the fake is declared before the root so that it is still there when the flush
    // comes.
    review.flushed = [&] {
        QFile out(QString::fromStdString(saved));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("pending list");
    };
    services.review = &review;
    RootView root(std::move(services));
    root.appear();
    // Changes a stored value just before the end. The parent looks for "duplicates" in the
    // defaults file, so the orderly quit has to save the defaults as well as the list.
    root.navigator().setSelection(SidebarSection::duplicates);
    // Queued, so it runs once exec() is handling events. Reporting directly would let the signal
    // arrive before there is a loop to leave.
    QMetaObject::invokeMethod(
        &app, [] { test::ChildTest::tellReady(); }, Qt::QueuedConnection);
    EXPECT_EQ(app.exec(), 0);
}

TEST(RootQuit, ReviewListSavedOnSigterm) {
    test::TempTree config;
    const std::string saved = (config.root() / "review.saved").string();
    // The child gets its switch, the output path and a configuration folder of its own; the
    // offscreen platform lets it run without a display.
    test::ChildTest child("RootQuit.ChildRunsTheRoot",
                          {std::string(childVariable) + "=1", std::string(savedVariable) + "=" + saved,
                           "XDG_CONFIG_HOME=" + config.root().string(), "QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitReady()) << "the child never reached its event loop";
    const int status = child.signalAndWait(SIGTERM);
    // A process killed by the signal doesn't count as exited, so this fails if SIGTERM takes its
    // default action. Exit code 0 also needs the child's own expectations to have passed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    QFile list(QString::fromStdString(saved));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly)) << "the pending Review list was not written";
    EXPECT_EQ(list.readAll(), "pending list");
    QFile file(QString::fromStdString((config.root() / "kelvarin/defaults.json").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(document.object().value("selectedSection").toString(), QStringLiteral("duplicates"));
}

// Serves as the switch for the child test and also carries the folder over which the child mounts
// its home.
constexpr char homeChildVariable[] = "KELVARIN_SHELL_HOME_CHILD";

// The child side: in a mount namespace of its own, a file system of its own holds the home, and
// the root's real wiring builds the startup session.
TEST(RootHome, ChildBuildsTheStartupSession) {
    const char* home = std::getenv(homeChildVariable);
    if (!home)
        GTEST_SKIP() << "runs only as the child of ASeparateHomeIsPartOfTheStartupScan";
    // Mounting needs privileges. An ordinary user gets them inside a new user namespace, while
    // root needs just a mount namespace of its own.
    if (::geteuid() != 0) {
        // Read before unshare(): inside a new user namespace without maps the ids show as the
        // overflow id, and the maps would then be written with wrong numbers.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        // The order is set by the kernel: without privileges gid_map can be written only after
        // setgroups is denied. For user 1000 the line is "1000 1000 1", which maps that one id to
        // itself. Exit code 77 tells the parent that the system refuses this set-up.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !test::writeWhole("/proc/self/setgroups", "deny") ||
            !test::writeWhole("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !test::writeWhole("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            ::_exit(77);
    } else if (::unshare(CLONE_NEWNS) != 0) {
        ::_exit(77);
    }
    // Propagation is made private first, for the whole tree, so the small tmpfs mounted over the
    // home stays inside this namespace and doesn't appear in the parent's.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", home, "tmpfs", 0, "size=4m") != 0)
        ::_exit(77);
    ::setenv("HOME", home, 1);
    // Coverage is judged on real paths, so the folder it is asked about must exist.
    ::mkdir((std::string(home) + "/Documents").c_str(), 0700);
    // Has to follow the mount and the change of HOME, because the production services created next
    // must see the separate home.
    test::testApplication();
    RootView::Services services = RootView::Services::production();
    const auto sessions = services.makeSessions(*services.settings);
    ASSERT_TRUE(sessions);
    // The same canonical home is expected in the session and in the coverage. If just one of them
    // knew it, the scan and the judgement of what it covers would disagree.
    EXPECT_EQ(sessions->startup()->firmlinks(), std::vector<std::string>{canonicalPath(home)});
    EXPECT_EQ(sessions->coverage().firmlinks, std::vector<std::string>{canonicalPath(home)});
    EXPECT_TRUE(sessions->coverage().covers(canonicalPath(home) + "/Documents", "/"));
}

// A home on a file system of its own is part of the startup disk: the startup session's scans
// enter it.
TEST(RootHome, ASeparateHomeIsPartOfTheStartupScan) {
    test::TempTree scratch;
    const std::string home = scratch.folder("home").string();
    const std::string config = scratch.folder("config").string();
    const std::string data = scratch.folder("data").string();
    test::ChildTest child("RootHome.ChildBuildsTheStartupSession",
                          {std::string(homeChildVariable) + "=" + home, "XDG_CONFIG_HOME=" + config,
                           "XDG_DATA_HOME=" + data, "QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(child.started());
    const int status = child.signalAndWait(0); // no signal: waits for the child to end
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // Tells a refused set-up from a failed expectation: googletest ends with 0 or 1, so 77 can
    // only come from the child's own early exits.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "private mount namespaces are refused here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace kelvarin
