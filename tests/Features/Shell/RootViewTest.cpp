#include "Features/Shell/RootView.h"
#include "Features/Overview/OverviewModel.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Shell/OrderlyQuit.h"
#include "tests/Features/ScanSessions/SessionTestSupport.h"
#include "tests/Features/Settings/SettingsTestSupport.h"
#include "tests/Features/Shell/ShellTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace kelvarin {
namespace {

using test::runUntil;
using test::settled;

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
    test::TempTree tree;
    std::string diskA = canonicalPath(tree.folder("media/A").string());
    std::string diskB = canonicalPath(tree.folder("media/B").string());
    std::vector<MountedVolume> mounted{{.id = "R", .name = "", .path = "/"}};
    std::unique_ptr<test::DefaultsFile> file;
    std::unique_ptr<SettingsStore> settings;
    test::FakeReview review;
    int toolChecksCleared = 0, inventoriesReset = 0, updatesStarted = 0, crashReportsStarted = 0;
    ReviewStore* reviewStore = nullptr;
    std::unique_ptr<RootView> root;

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
            auto startup = session("/", &s);
            return std::make_unique<ScanSessions>(
                startup, std::make_unique<VolumeMonitor>([this] { return mounted; }, false), coverage,
                [startup = std::weak_ptr(startup)](const std::string& r) {
                    const auto held = startup.lock();
                    auto made = session(r);
                    made->setProjectPolicy(held->projectPolicy());
                    made->setIgnoredFolders(held->ignoredFolders());
                    return made;
                });
        };
        services.startUpdates = [this] { ++updatesStarted; };
        services.startCrashReports = [this] { ++crashReportsStarted; };
        services.review = &review;
        services.reviewStore = reviewStore;
        services.clearToolChecks = [this] { ++toolChecksCleared; };
        services.resetToolInventories = [this] { ++inventoriesReset; };
        root = std::make_unique<RootView>(std::move(services));
    }
    std::string remembered(const char* launchDisk, const std::string& path) const {
        return std::string(R"({"scanning.launchDisk": ")") + launchDisk +
               R"(", "scanning.lastDisk": {"id": "UA", "name": "Alpha", "path": ")" + path + R"("}})";
    }
};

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
    EXPECT_EQ(r.updatesStarted, 1);
    EXPECT_EQ(r.crashReportsStarted, 1);
    // The Review store took the settings' ignored folders.
    EXPECT_EQ(r.review.calls, std::vector<std::string>{"setIgnoredFolders"});
    r.file->defaults->sync();
    EXPECT_FALSE(QFile::exists(r.file->path));
    EXPECT_EQ(root.sessions().startup()->phase(), ScanSession::Phase::idle);
}

TEST(RootStartUp, TheDuplicatesModelFollowsTheStartupSession) {
    Root r;
    r.make();
    EXPECT_EQ(r.root->duplicatesObject(), nullptr); // no Review store to add to

    Root withStore;
    withStore.reviewStore = &ReviewStore::shared();
    withStore.make();
    DuplicatesModel* duplicates = withStore.root->duplicatesObject();
    ASSERT_NE(duplicates, nullptr);
    EXPECT_EQ(&duplicates->session(), withStore.root->sessions().startupSession());
    EXPECT_EQ(withStore.root->property("duplicates").value<DuplicatesModel*>(), duplicates);
}

TEST(RootStartUp, StoredDefaultsChooseSectionPageDiskAndDelay) {
    struct Case {
        const char* name;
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
        if (atRoot)
            r.mounted = {{.id = "UA", .name = "Alpha", .path = "/"}};
        else if (c.mountA)
            r.mounted.push_back({.id = "UA", .name = "Alpha", .path = r.diskA});
        r.make(c.json(r));
        const QByteArray before = r.file->contents();
        RootView& root = *r.root;
        EXPECT_EQ(root.navigator().selection(), c.section);
        EXPECT_EQ(root.navigator().cleanupPage(), c.page);
        EXPECT_FALSE(root.navigator().trip());
        if (c.selectsA)
            EXPECT_EQ(root.sessions().selected()->rootPath(), r.diskA);
        else
            EXPECT_EQ(root.sessions().selected(), root.sessions().startup());
        EXPECT_EQ(root.toolTipDelay(), c.delay);
        for (const auto& s : root.sessions().allSessions())
            EXPECT_EQ(s->phase(), ScanSession::Phase::idle) << s->rootPath();
        // Start-up stores nothing: the remembered disk and every other key stay as they were.
        r.file->defaults->sync();
        EXPECT_EQ(r.file->contents(), before);
    }
}

TEST(RootReactions, AnOverviewLinkTakesTheTripIntoItsSection) {
    Root r;
    r.make();
    r.root->appear();
    Q_EMIT r.root->overviewObject()->linkFollowed(OverviewLink{
        .destination = ApplicationsDestination{"/Applications/Studio.app"}, .origin = "Main Disk"});
    EXPECT_EQ(r.root->navigator().selection(), SidebarSection::applications);
    EXPECT_TRUE(r.root->navigator().showsBackChip());
    EXPECT_EQ(r.root->navigator().tripOrigin(), "Main Disk");
    r.root->navigator().back();
    EXPECT_EQ(r.root->navigator().selection(), SidebarSection::overview);
}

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
    r.review.calls.clear();
    auto other = r.root->sessions().open(r.diskB);
    runUntil([&] { return settled(*other); });
    EXPECT_EQ(other->scanCount(), 1);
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
    EXPECT_EQ(r.root->sessions().startup()->projectPolicy().days, 30);
    EXPECT_EQ(other->projectPolicy().days, 30);
    ASSERT_TRUE(r.review.policy);
    EXPECT_EQ(r.review.policy->days, 30);

    r.settings->setIgnoredFolders({r.diskA});
    EXPECT_EQ(r.root->sessions().startup()->ignoredFolders(), r.settings->ignoredFolders());
    EXPECT_EQ(other->ignoredFolders(), r.settings->ignoredFolders());
    ASSERT_TRUE(r.review.ignored);
    EXPECT_EQ(*r.review.ignored, r.settings->ignoredFolders());
}

constexpr char childVariable[] = "KELVARIN_SHELL_QUIT_CHILD";
constexpr char savedVariable[] = "KELVARIN_SHELL_SAVED";
constexpr int readyFd = 3;

// The child side: the running root with a pending Review list that is written only when the
// program ends.
TEST(RootQuit, ChildRunsTheRoot) {
    if (!std::getenv(childVariable))
        GTEST_SKIP() << "runs only as the child of ReviewListSavedOnSigterm";
    QApplication& app = test::testApplication();
    OrderlyQuit quit;
    ASSERT_TRUE(quit.isInstalled());
    RootView::Services services;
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
    review.flushed = [&] {
        QFile out(QString::fromStdString(saved));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("pending list");
    };
    services.review = &review;
    RootView root(std::move(services));
    root.appear();
    root.navigator().setSelection(SidebarSection::duplicates);
    QMetaObject::invokeMethod(
        &app, [] { [[maybe_unused]] const auto n = ::write(readyFd, "r", 1); }, Qt::QueuedConnection);
    EXPECT_EQ(app.exec(), 0);
}

TEST(RootQuit, ReviewListSavedOnSigterm) {
    test::TempTree config;
    const std::string saved = (config.root() / "review.saved").string();
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], readyFd);
    const std::string filter = "--gtest_filter=RootQuit.ChildRunsTheRoot";
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    environment.push_back(std::string(childVariable) + "=1");
    environment.push_back(std::string(savedVariable) + "=" + saved);
    environment.push_back("XDG_CONFIG_HOME=" + config.root().string());
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child never reached its event loop";
    ::close(ready[0]);
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    QFile list(QString::fromStdString(saved));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly)) << "the pending Review list was not written";
    EXPECT_EQ(list.readAll(), "pending list");
    QFile file(QString::fromStdString((config.root() / "Bralvik/defaults.json").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(document.object().value("selectedSection").toString(), QStringLiteral("duplicates"));
}

} // namespace
} // namespace kelvarin
