#include "Features/Leftovers/LeftoverSources.h"
#include "Cleanup/ItemDate.h"
#include "Features/Leftovers/LeftoverRecheck.h"
#include "Features/Leftovers/SeenApps.h"
#include "Integrations/FlatpakPresence.h"
#include "Integrations/FlatpakReader.h"
#include "Integrations/ProcessCommandRunner.h"

#include "tests/Integrations/FakeTool.h"
#include "tests/Support/KdeActivityFixture.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace kelvarin {
namespace {

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SeenApps, ANewRecordIsCompactAndStartsAtFormatOne) {
    test::TempTree tree;
    const auto file = tree.path("data/seen-apps.json");
    const DiskApps apps = SeenApps::update(file, {}, {});
    EXPECT_EQ(apps, (DiskApps{.connected = {}, .disconnected = {}, .isKnown = true}));
    EXPECT_EQ(readAll(file), R"({"disks":{},"format":1})");
}

TEST(SeenApps, TheRunningSystemIsReplacedAndAnotherSystemKeepsItsApps) {
    test::TempTree tree;
    const auto file = tree.path("seen-apps.json");
    tree.text(
        "seen-apps.json",
        R"j({"format":1,"disks":{"OTHER":{"name":"Fedora Linux 40 (tower)","identifiers":["org.x.there"]},)j"
        R"j("ROOT":{"name":"old","identifiers":["org.x.removed"]}}})j");
    const SeenApps::Mounted own{
        .uuid = "ROOT", .name = "Debian (laptop)", .identifiers = {"Org.X.Here"}, .replaces = true};
    const DiskApps apps = SeenApps::update(file, {own}, {"ROOT"});
    EXPECT_TRUE(apps.isKnown);
    EXPECT_EQ(apps.connected, std::set<std::string>{"org.x.here"});
    EXPECT_EQ(apps.disconnected,
              (std::map<std::string, std::string>{{"org.x.there", "Fedora Linux 40 (tower)"}}));
    const auto record = SeenApps::decode(readAll(file));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->disks.at("ROOT").identifiers, std::set<std::string>{"org.x.here"});
    EXPECT_EQ(record->disks.at("ROOT").name, "Debian (laptop)");
}

TEST(SeenApps, RecordsItCannotUseStayUntouched) {
    const char* texts[] = {R"({"format":2,"disks":{}})", "", R"({"format":"1","disks":{}})",
                           R"({"disks":{"U":{"name":"x"}}})"};
    for (const char* text : texts) {
        test::TempTree tree;
        const auto file = tree.text("seen-apps.json", text);
        const SeenApps::Mounted own{
            .uuid = "ROOT", .name = "n", .identifiers = {"org.x.A"}, .replaces = true};
        const DiskApps apps = SeenApps::update(file, {own}, {"ROOT"});
        EXPECT_FALSE(apps.isKnown) << text;
        EXPECT_EQ(apps.connected, std::set<std::string>{"org.x.a"});
        EXPECT_EQ(readAll(file), text);
    }
}

TEST(SeenApps, ConcurrentUpdatesKeepEveryEntry) {
    test::TempTree tree;
    const auto file = tree.path("seen-apps.json");
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            const SeenApps::Mounted disk{
                .uuid = "U" + std::to_string(i), .name = "d", .identifiers = {"org.x.A"}};
            SeenApps::update(file, {disk}, {});
        });
    threads.clear();
    const auto record = SeenApps::decode(readAll(file));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->disks.size(), 8u);
}

// A record that is no regular file (a pipe, a device) is not read: reading it would wait forever
// or never end, and the section and the check before each move with it.
TEST(SeenApps, ARecordThatIsNoRegularFileIsNotRead) {
    test::TempTree tree;
    const auto file = tree.path("seen-apps.json");
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const SeenApps::Mounted own{.uuid = "ROOT", .name = "n", .identifiers = {"org.x.A"}, .replaces = true};
    std::atomic<bool> done = false;
    DiskApps apps;
    std::jthread update([&] {
        apps = SeenApps::update(file, {own}, {"ROOT"});
        done = true;
    });
    // A read stuck on the pipe never ends; a refusal ends however busy the machine is, so the limit
    // only decides how soon a stuck read fails the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(done.load());
    // Lets a reader stuck on the pipe go.
    if (const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0)
        ::close(writer);
    update.join();
    EXPECT_FALSE(apps.isKnown);
    EXPECT_EQ(apps.connected, std::set<std::string>{"org.x.a"});
}

// Two programs sharing this home (an NFS home used from two machines) write the record at once:
// what one of them writes never lands in the record the other put in place.
TEST(SeenApps, AnotherWritersTemporaryFileNeverBecomesTheRecord) {
    test::TempTree tree;
    const auto file = tree.path("seen-apps.json");
    const int other =
        ::open((file.string() + ".new").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    const SeenApps::Mounted disk{.uuid = "U", .name = "Backup", .identifiers = {"org.x.A"}};
    EXPECT_TRUE(SeenApps::update(file, {disk}, {}).isKnown);
    const std::string theirs = R"({"disks":{}})";
    EXPECT_EQ(::write(other, theirs.data(), theirs.size()), ssize_t(theirs.size()));
    ::close(other);
    const auto record = SeenApps::decode(readAll(file));
    ASSERT_TRUE(record) << readAll(file);
    EXPECT_EQ(record->disks.at("U").identifiers, std::set<std::string>{"org.x.a"});
}

// Another system sharing this home updates the record while this one does: each reads, merges its
// own entry and writes back, one after the other, so neither drops the other's apps (which would
// then look gone here).
TEST(SeenApps, AnUpdateWaitsForAnotherProgramsUpdate) {
    test::TempTree tree;
    const auto file =
        tree.text("seen-apps.json", R"({"format":1,"disks":{"OTHER":{"name":"o","identifiers":[]}}})");
    const int other = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    const SeenApps::Mounted own{.uuid = "ROOT", .name = "n", .identifiers = {"org.x.Here"}, .replaces = true};
    DiskApps apps;
    std::jthread update([&] { apps = SeenApps::update(file, {own}, {"ROOT"}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The other program's merge of what it read before this one began.
    tree.text("theirs.json", R"({"format":1,"disks":{"OTHER":{"name":"o","identifiers":["org.x.there"]}}})");
    std::filesystem::rename(tree.path("theirs.json"), file);
    ::close(other);
    update.join();
    EXPECT_EQ(apps.disconnected, (std::map<std::string, std::string>{{"org.x.there", "o"}}));
    const auto record = SeenApps::decode(readAll(file));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->disks, (std::map<std::string, SeenApps::Disk>{{"OTHER", {"o", {"org.x.there"}}},
                                                                    {"ROOT", {"n", {"org.x.here"}}}}));
}

TEST(SeenApps, SystemName) {
    EXPECT_EQ(SeenApps::systemName("NAME=Fedora\nPRETTY_NAME=\"Fedora Linux 40\"\n", "tower\n"),
              "Fedora Linux 40 (tower)");
    EXPECT_EQ(SeenApps::systemName("", ""), "Linux");
}

// Sources over a fixture: a stub list, installations in a temporary tree, an injected clock.
class LeftoverSourcesTest : public ::testing::Test {
protected:
    LeftoverSources sources() {
        auto flatpak = std::make_shared<FlatpakPresence>(
            [this]() -> std::optional<AppCatalog::FlatpakAnswer> {
                ++lists;
                return answer;
            },
            tree.path("user").string(), tree.path("proc").string());
        return LeftoverSources::over(
            {.home = tree.root().string(),
             .flatpak = flatpak,
             .discover = [] { return std::vector<InstalledApp>{}; },
             .now = [this] { return now; },
             .seenFile = tree.path("seen.json").string(),
             .procRoot = tree.path("proc").string(),
             .osRelease = tree.path("os-release").string(),
             .snapRoot = tree.path("snap").string(),
             .volumeUUID = [this](std::string_view path) -> std::optional<std::string> {
                 if (path.starts_with(tree.path("disk").string()))
                     return "DISK";
                 return "ROOT";
             }});
    }

    test::TempTree tree;
    std::optional<AppCatalog::FlatpakAnswer> answer = AppCatalog::FlatpakAnswer{};
    int lists = 0;
    double now = ItemDate::fromTimePoint(std::chrono::system_clock::now());
};

// The program's one catalog, as the window builds it for Applications and Leftovers: snapd's list
// through the `snap` tool it finds, snapd's entries where Ubuntu names them among the data folders,
// and the last-used dates of KDE's activity database beside GNOME Shell's record.
TEST(LeftoverSourcesLive, TheProgramsCatalogListsSnapsWithTheDesktopsDates) {
    test::TempTree tree{test::toolFolder()};
    const std::string root = tree.root().string();
    const std::string home = root + "/home";
    const std::string dataHome = home + "/.local/share";
    test::fakeTool(tree, "usr/bin/snap",
                   "[ \"$1\" = list ] || exit 1\n"
                   "echo 'Name     Version    Rev   Tracking       Publisher   Notes'\n"
                   "echo 'core22   20240111   1122  latest/stable  canonical✓  base'\n"
                   "echo 'firefox  123.0.1-1  3836  latest/stable  mozilla✓    -'");
    tree.folder("snap/firefox/3836");
    tree.folder("snap/core22/1122");
    tree.text("var/lib/snapd/desktop/applications/firefox_firefox.desktop",
              "[Desktop Entry]\nType=Application\nName=Firefox\nExec=/snap/bin/firefox %u\n"
              "X-SnapInstanceName=firefox\n");
    tree.file("var/lib/snapd/snaps/firefox_3836.snap", 8192);
    test::writeKdeActivityDatabase(
        dataHome + "/kactivitymanagerd/resources/database",
        {{"act-1", "org.kde.plasmashell", "applications:firefox_firefox.desktop", 1700000000},
         {"act-2", "org.kde.krunner", "applications:firefox_firefox.desktop", 1700000500}});

    AppCatalog::Places places;
    places.home = home;
    places.dataHome = dataHome;
    places.dataDirectories = {root + "/var/lib/snapd/desktop", root + "/usr/share"};
    places.flatpakUserInstallation = dataHome + "/flatpak";
    places.flatpakInstallations = {root + "/var/lib/flatpak"};
    places.dpkgAdmin = root + "/var/lib/dpkg";
    places.snapDesktop = root + "/var/lib/snapd/desktop";
    places.snapRoot = root + "/snap";
    places.snapFiles = root + "/var/lib/snapd/snaps";
    places.searchPath = {root + "/usr/bin"};
    const FlatpakReader reader{std::make_shared<ProcessCommandRunner>(),
                               ToolLocator{.home = home, .root = root}, home,
                               *ToolWorkArea::open(tree.path("work")),
                               FlatpakPlaces{.userInstallation = dataHome + "/flatpak",
                                             .systemInstallation = root + "/var/lib/flatpak",
                                             .installationsConfig = root + "/etc/flatpak/installations.d",
                                             .variables = {}}};
    const LeftoverSources sources = LeftoverSources::live(home, reader, places);

    const std::vector<InstalledApp> apps = sources.installedApps();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].kind, AppSourceKind::snap);
    EXPECT_EQ(apps[0].name, "Firefox");
    EXPECT_EQ(apps[0].bundleID, "firefox");
    EXPECT_EQ(apps[0].path, root + "/snap/firefox");
    EXPECT_EQ(apps[0].lastUsed, std::chrono::sys_seconds(std::chrono::seconds(1700000500)));
}

TEST_F(LeftoverSourcesTest, RecentChangeByTheInjectedClock) {
    const auto folder = tree.folder("data/org.x.A").string();
    tree.file("data/org.x.A/config", 10);
    auto subject = sources();
    const double today = now;
    now = today + 29 * 86'400.0;
    EXPECT_EQ(subject.recentChange(folder), LeftoverDoubt::of(LeftoverDoubt::Kind::recentlyChanged));
    now = today + 31 * 86'400.0;
    EXPECT_EQ(subject.recentChange(folder), std::nullopt);
    EXPECT_EQ(subject.recentChange(tree.path("data/missing").string()),
              LeftoverDoubt::of(LeftoverDoubt::Kind::unreadable));
}

TEST_F(LeftoverSourcesTest, AnOpenFileIsARecentChange) {
    tree.folder("data/org.x.Open");
    const auto file = tree.file("data/org.x.Open/db", 10);
    auto subject = sources();
    now = now + 60 * 86'400.0;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(subject.recentChange(tree.path("data/org.x.Open").string()),
              LeftoverDoubt::of(LeftoverDoubt::Kind::recentlyChanged));
    ::close(fd);
}

TEST_F(LeftoverSourcesTest, FlatpakStandsForTheIndexAndTheRegistry) {
    tree.folder("user/app/org.x.Deployed");
    tree.text("proc/42/root/.flatpak-info", "[Application]\nname=org.x.Running\n");
    ::chown(tree.path("proc/42").c_str(), ::getuid(), ::getgid());
    answer->rows = {{"org.x.Listed", "x86_64", "stable", "user"}};
    auto subject = sources();
    EXPECT_EQ(subject.spotlight(), std::set<std::string>{"org.x.Listed"});
    const auto deployed = subject.launchServices();
    EXPECT_TRUE(deployed("org.x.Deployed"));
    EXPECT_TRUE(deployed("org.x.Running"));
    EXPECT_FALSE(deployed("org.x.Gone"));
    EXPECT_FALSE(deployed("../user"));
    // A presence lists the deploy folders once; the next one, and the check made right before data
    // moves, see a folder deployed since.
    tree.folder("user/app/org.x.Gone");
    EXPECT_TRUE(subject.launchServices()("org.x.Gone"));
    const auto asked = subject.deployedNow();
    EXPECT_TRUE(asked("org.x.Gone"));
    EXPECT_TRUE(asked("org.x.Running"));
    EXPECT_FALSE(asked("org.x.Other"));
    // A deploy folder that cannot be listed may hold any app.
    tree.text("odd/app", "");
    answer->systemInstallations = {tree.path("odd").string()};
    EXPECT_TRUE(sources().launchServices()("org.x.Other"));
    answer.reset();
    auto failing = sources();
    EXPECT_EQ(failing.spotlight(), std::nullopt);
    // No answer keeps every app unclear, never gone, and shown as such rather than as installed.
    const auto [presence, names] = failing.presence({}, {});
    EXPECT_EQ(presence.combinedAnswer(LeftoverCandidate::candidates("org.x.Other", {})),
              AppPresence::Answer::unclear(LeftoverDoubt::of(LeftoverDoubt::Kind::spotlightUnavailable)));
}

TEST_F(LeftoverSourcesTest, TheRunningSystemRecordsItsSystemAppsAndSnaps) {
    tree.folder("snap/firefox/4011");
    tree.folder("snap/bin");
    tree.folder("snap/Not.A.Snap");
    tree.text("snap/README", "");
    tree.text("os-release", "PRETTY_NAME=\"Debian GNU/Linux 12\"\n");
    answer->rows = {{"org.x.System", "x86_64", "stable", "system"},
                    {"org.x.Mine", "x86_64", "stable", "user"}};
    const DiskApps apps = sources().otherDisks();
    EXPECT_TRUE(apps.isKnown);
    EXPECT_EQ(apps.connected, (std::set<std::string>{"firefox", "org.x.system"}));
    const auto record = SeenApps::decode(readAll(tree.path("seen.json")));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->disks.at("ROOT").name.starts_with("Debian GNU/Linux 12"));
}

// An extra installation on a volume of its own: its deployed apps stay that volume's once it is
// no longer connected.
TEST_F(LeftoverSourcesTest, AnInstallationOnAnotherVolumeKeepsItsAppsWhileItIsAway) {
    const std::string installation = tree.folder("disk/flatpak").string();
    tree.folder("disk/flatpak/app/org.x.OnDisk");
    tree.text("disk/flatpak/app/not-an-id", "");
    answer->systemInstallations = {installation};
    const DiskApps connected = sources().otherDisks();
    EXPECT_TRUE(connected.connected.contains("org.x.ondisk"));
    EXPECT_TRUE(connected.disconnected.empty());

    answer->systemInstallations = {};
    const DiskApps away = sources().otherDisks();
    // Named by the volume's label, else by the installation's folder.
    ASSERT_EQ(away.disconnected.size(), 1u);
    EXPECT_TRUE(away.disconnected.contains("org.x.ondisk"));
    EXPECT_FALSE(away.disconnected.begin()->second.empty());
}

// Right before data moves, an app is judged by its whole ID: a first word of "group" makes no app
// group of it, and the rest is not taken for its ID.
TEST_F(LeftoverSourcesTest, RecheckJudgesTheWholeAppID) {
    answer->rows = {{"group.studio.Editor", "x86_64", "stable", "user"}};
    LeftoverRecheck recheck(sources(), [this] { return now; });
    EXPECT_TRUE(recheck.isInstalled({.identifier = "group.studio.Editor", .appGroups = {}}));
    EXPECT_FALSE(recheck.isInstalled({.identifier = "org.studio.Gone", .appGroups = {}}));
}

TEST_F(LeftoverSourcesTest, RecheckKeepsItsPresenceForThirtySecondsUnlessFlatpakChanged) {
    tree.text("user/.changed", "");
    tree.setModificationTime("user/.changed", 1'000);
    const AbsentApp gone{.identifier = "org.example.Gone", .appGroups = {}};
    LeftoverRecheck recheck(sources(), [this] { return now; });
    EXPECT_FALSE(recheck.isInstalled(gone));
    EXPECT_EQ(recheck.builds(), 1);
    now += 10;
    answer->rows = {{"org.example.Gone", "x86_64", "stable", "user"}};
    EXPECT_FALSE(recheck.isInstalled(gone)); // inside the window, nothing changed on disk
    EXPECT_EQ(recheck.builds(), 1);
    tree.setModificationTime("user/.changed", 2'000); // an install, inside the window
    EXPECT_TRUE(recheck.isInstalled(gone));
    EXPECT_EQ(recheck.builds(), 2);
    now -= 20; // the clock went back
    recheck.presence();
    EXPECT_EQ(recheck.builds(), 3);
    now += 29;
    recheck.presence();
    EXPECT_EQ(recheck.builds(), 3);
    now += 1;
    recheck.presence();
    EXPECT_EQ(recheck.builds(), 4);
    EXPECT_TRUE(recheck.isInstalled(AbsentApp{.identifier = "not an id", .appGroups = {}}));
}

// Inside its window the re-check keeps its presence, yet an app it calls gone is asked of the disk
// again: an install that touched no ".changed" still keeps the data where it is.
TEST_F(LeftoverSourcesTest, RecheckAsksTheDeployFoldersAgainBeforeCallingAnAppGone) {
    const AbsentApp gone{.identifier = "org.example.Gone", .appGroups = {}};
    LeftoverRecheck recheck(sources(), [this] { return now; });
    EXPECT_FALSE(recheck.isInstalled(gone));
    tree.folder("user/app/org.example.Gone");
    now += 5;
    EXPECT_TRUE(recheck.isInstalled(gone));
    EXPECT_EQ(recheck.builds(), 1);
}

// While Flatpak gives no answer the re-check keeps its unclear presence for its window too: each
// item asks no new list.
TEST_F(LeftoverSourcesTest, RecheckWithoutFlatpakAnswerListsOncePerWindow) {
    answer.reset();
    LeftoverRecheck recheck(sources(), [this] { return now; });
    const AbsentApp gone{.identifier = "org.example.Gone", .appGroups = {}};
    EXPECT_TRUE(recheck.isInstalled(gone));
    const int listedForTheBuild = lists;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(recheck.isInstalled(gone));
    EXPECT_EQ(recheck.builds(), 1);
    EXPECT_EQ(lists, listedForTheBuild);
}

} // namespace
} // namespace kelvarin
