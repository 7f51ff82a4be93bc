#include "Features/Resources/UserDefaults.h"
#include "Features/Resources/PrivateSettingsFolder.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "tests/Features/Resources/LockRefusal.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/ChildTest.h"
#include "tests/Support/EndlessFifo.h"
#include "tests/Support/MountNamespace.h"
#include "tests/Support/RefusedRenameFlags.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/Watchdog.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Set while a test watches the settings file's name at the renames that put new files in place.
std::atomic<bool> watchingRenames{false};
std::atomic<int> renamesOverTheName{0};
std::atomic<int> renamesOverNothing{0};

} // namespace

// Stands in for the C library's wrapper in this test program: tells whether the name a new
// settings file is renamed over still held the file right before.
extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    if (watchingRenames.load() && std::string_view(to) == "defaults.json") {
        ++renamesOverTheName;
        if (::faccessat(toFolder, to, F_OK, AT_SYMLINK_NOFOLLOW) != 0)
            ++renamesOverNothing;
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0));
}

namespace kelvarin {
namespace {

constexpr auto writeLimit = std::chrono::seconds(10);

constexpr char folderVariable[] = "KELVARIN_DEFAULTS_CHILD_FOLDER";
constexpr char fifoAfterStartVariable[] = "KELVARIN_DEFAULTS_CHILD_FIFO_AFTER_START";
constexpr char fullTemporaryVariable[] = "KELVARIN_DEFAULTS_CHILD_FULL_TMP";
constexpr char endVariable[] = "KELVARIN_DEFAULTS_CHILD_END";

// Settings of every kind a user has, as the file holds them.
constexpr char everyKind[] = R"({
    "onboarding.completed": true,
    "scanning.ignoredFolders": ["/home/u/VMs", "/home/u/Music"],
    "sizes.units": "binary",
    "history.retentionDays": 365,
    "crashReports.answer": "send",
    "scanning.lastDisk": {"id": "1234-ABCD", "name": "Backup", "path": "/media/u/Backup"}
})";

std::string textOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The settings a file holds, as JSON; empty when it holds none.
QJsonObject settingsIn(const std::filesystem::path& file) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(textOf(file))).object();
}

// Every setting of `everyKind` but "history.retentionDays", which a child wrote as 30.
void expectEveryKindWithThirtyDays(const std::filesystem::path& file) {
    QJsonObject expected = QJsonDocument::fromJson(everyKind).object();
    expected.insert("history.retentionDays", 30);
    EXPECT_EQ(settingsIn(file), expected) << textOf(file);
}

// The private folders of the defaults in `folder`, and those earlier builds named.
std::vector<std::filesystem::path> privateFolders(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".defaults.json.private-") || name.starts_with(".defaults.json.copy-"))
            found.push_back(entry.path());
    }
    return found;
}

std::vector<std::filesystem::path> keptAside(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("defaults.json.unreadable-"))
            aside.push_back(entry.path());
    }
    return aside;
}

// The child side: defaults over the parent's folder take one value and write it; it tells it is
// ready once the write has ended. With a FIFO after start, one takes the file's place first.
TEST(UserDefaultsAttack, ChildWritesOneValue) {
    const char* folder = std::getenv(folderVariable);
    if (!folder)
        GTEST_SKIP() << "runs only as the child of NothingAtTheLockOrInPlaceOfTheFileIsWaitedOn";
    const std::filesystem::path file = std::filesystem::path(folder) / "defaults.json";
    const auto defaults = UserDefaults::open(QString::fromStdString(file.string()));
    if (std::getenv(fifoAfterStartVariable)) {
        ASSERT_EQ(::unlink(file.c_str()), 0);
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    }
    defaults->setValue(QStringLiteral("history.retentionDays"), 30);
    defaults->sync();
    ASSERT_EQ(defaults->status(), QSettings::NoError);
    ASSERT_TRUE(UserDefaults::waitForWrites(writeLimit));
    EXPECT_EQ(UserDefaults::integer(*defaults, QStringLiteral("history.retentionDays")), 30);
    test::ChildTest::tellReady();
}

enum class Kind { none, fifo, folder, link };

Kind kindAt(const std::filesystem::path& path) {
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0)
        return Kind::none;
    if (S_ISFIFO(facts.st_mode))
        return Kind::fifo;
    if (S_ISDIR(facts.st_mode))
        return Kind::folder;
    return S_ISLNK(facts.st_mode) ? Kind::link : Kind::none;
}

// Another program may put anything at the settings file's lock, or in place of the file while the
// program runs. Writing the settings then never waits: the write goes ahead without the lock, and a
// file that is no longer a regular file is left as it is. Each case runs in a fresh child, so one
// that waits fails here instead of holding the tests.
TEST(UserDefaultsAttack, NothingAtTheLockOrInPlaceOfTheFileIsWaitedOn) {
    struct Case {
        const char* name;
        std::function<void(test::TempTree&, std::optional<test::EndlessFifo>&)> make = {};
        Kind atLock = Kind::none;
        bool fifoAfterStart = false;
    };
    const Case cases[] = {
        {.name = "nothing at the lock"},
        {.name = "a FIFO at the lock",
         .make = [](test::TempTree& t, auto&) { t.fifo("config/defaults.json.lock"); },
         .atLock = Kind::fifo},
        {.name = "a folder at the lock",
         .make = [](test::TempTree& t, auto&) { t.folder("config/defaults.json.lock"); },
         .atLock = Kind::folder},
        {.name = "a dangling link at the lock",
         .make = [](test::TempTree& t,
                    auto&) { t.symlink(t.path("nowhere").string(), "config/defaults.json.lock"); },
         .atLock = Kind::link},
        // The test's own endless FIFO stands for /dev/zero: a reader that regressed reads a bounded
        // amount and then waits, instead of filling the memory.
        {.name = "a link to an endless file at the lock",
         .make =
             [](test::TempTree& t, std::optional<test::EndlessFifo>& endless) {
                 endless.emplace(t.path("endless"));
                 t.symlink(t.path("endless").string(), "config/defaults.json.lock");
             },
         .atLock = Kind::link},
        {.name = "a FIFO in place of the file after start", .fifoAfterStart = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        tree.text("config/defaults.json", R"({"sizes.units": "binary"})");
        std::optional<test::EndlessFifo> endless;
        if (c.make)
            c.make(tree, endless);
        std::vector<std::string> environment = {std::string(folderVariable) + "=" +
                                                    tree.path("config").string(),
                                                // The defaults' private copies stay in the test's folder.
                                                "TMPDIR=" + tree.folder("tmp").string()};
        if (c.fifoAfterStart)
            environment.push_back(std::string(fifoAfterStartVariable) + "=1");
        test::ChildTest child("UserDefaultsAttack.ChildWritesOneValue", environment);
        ASSERT_TRUE(child.started());
        // A guard only: the write takes milliseconds.
        EXPECT_TRUE(child.waitReady(std::chrono::seconds(30))) << "still writing the settings";

        EXPECT_EQ(kindAt(tree.path("config/defaults.json.lock")), c.atLock);
        if (endless) {
            EXPECT_TRUE(endless->isIntact());
        }
        if (c.fifoAfterStart) {
            EXPECT_EQ(kindAt(tree.path("config/defaults.json")), Kind::fifo);
        } else {
            const QJsonObject written = settingsIn(tree.path("config/defaults.json"));
            EXPECT_EQ(written.value("history.retentionDays").toInt(), 30);
            EXPECT_EQ(written.value("sizes.units").toString(), QStringLiteral("binary"));
        }
    }
}

// An unreadable settings file is kept aside before the first write also where the file system
// refuses exclusive renames (NFS, 9p, many FUSE file systems answer EINVAL).
TEST(UserDefaults, AnUnreadableFileIsKeptAsideWhereRenamesRefuseFlags) {
    struct Case {
        const char* name;
        std::function<void(test::TempTree&)> make;
        std::uint64_t size;
    };
    const std::string broken = R"({"history.retentionDays": 30,)";
    const Case cases[] = {
        {"a file that does not parse", [&](test::TempTree& t) { t.text("defaults.json", broken); },
         broken.size()},
        {"a file past the limit",
         [](test::TempTree& t) { t.sparseFile("defaults.json", UserDefaults::fileLimit + 1); },
         UserDefaults::fileLimit + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::RefusedRenameFlags refusing;
        test::TempTree tree;
        c.make(tree);
        const auto defaults = UserDefaults::open(QString::fromStdString(tree.path("defaults.json").string()));
        ASSERT_TRUE(UserDefaults::waitForWrites(writeLimit));
        EXPECT_GT(refusing.refused(), 0);
        const auto aside = keptAside(tree.root());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(std::filesystem::file_size(aside[0]), c.size);

        defaults->setValue(QStringLiteral("onboarding.completed"), true);
        defaults->sync();
        ASSERT_TRUE(UserDefaults::waitForWrites(writeLimit));
        EXPECT_EQ(settingsIn(tree.path("defaults.json")).keys(), QStringList{"onboarding.completed"});
        EXPECT_EQ(keptAside(tree.root()).size(), 1u);
    }
}

// A write changes only what this run changed: a value another program wrote to the file meanwhile
// stays, and a value this run removed goes.
TEST(UserDefaults, AWriteKeepsWhatAnotherProgramWroteMeanwhile) {
    test::DefaultsFile file(R"({"sizes.units": "binary", "selectedSection": "explorer"})");
    file.tree.text("defaults.json",
                   R"({"sizes.units": "binary", "selectedSection": "explorer", "someone.else": [1]})");
    file.defaults->remove(QStringLiteral("selectedSection"));
    file.defaults->setValue(QStringLiteral("history.retentionDays"), 30);
    file.defaults->sync();
    const QJsonObject written = QJsonDocument::fromJson(file.contents()).object();
    EXPECT_EQ(written.keys(), (QStringList{"history.retentionDays", "sizes.units", "someone.else"}));
    EXPECT_EQ(written.value("someone.else").toArray().size(), 1);
}

// Runs the event loop as the program does between two changes: QSettings' own queued update then
// syncs the defaults again with nothing to write, and reads back what it wrote.
void runTheEventLoop() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Settings near the size limit: written without spaces and deeply nested, so the writer's indented
// form would be more than a hundred times larger and every write of them is refused.
std::string nearTheLimit() {
    constexpr int depth = 40;
    std::string json = R"({"sizes.units": "binary", "someone.else": )" + std::string(depth, '[');
    for (int element = 0; element < 60'000; ++element)
        json += "[],";
    return json + "[]" + std::string(depth, ']') + "}";
}

// Whatever runs between two writes, every key the file held and every key written survives: the
// second write starts from all the values the defaults hold, never from those set since the first.
TEST(UserDefaults, EveryKeySurvivesWhateverRunsBetweenTwoWrites) {
    test::testApplication();
    struct Case {
        const char* name;
        std::string initial;
        std::function<void(test::DefaultsFile&)> between;
        // The file after both writes, from the first file's settings.
        std::function<QJsonObject(QJsonObject)> expected;
    };
    const auto bothChanges = [](QJsonObject settings) {
        settings.insert("history.retentionDays", 30);
        settings.insert("sizes.units", "decimal");
        return settings;
    };
    const Case cases[] = {
        {"the event loop", everyKind, [](test::DefaultsFile&) { runTheEventLoop(); }, bothChanges},
        {"a sync with nothing pending", everyKind,
         [](test::DefaultsFile& file) {
             runTheEventLoop();
             file.defaults->sync();
             runTheEventLoop();
         },
         bothChanges},
        {"another program removing a key", everyKind,
         [](test::DefaultsFile& file) {
             runTheEventLoop();
             file.contents();
             QJsonObject now = settingsIn(file.tree.path("defaults.json"));
             now.remove("crashReports.answer");
             file.tree.text("defaults.json", QJsonDocument(now).toJson().toStdString());
             runTheEventLoop();
         },
         [&](QJsonObject settings) {
             settings.remove("crashReports.answer");
             return bothChanges(settings);
         }},
        // Both writes are refused: the file keeps every key it held.
        {"a write refused for the size limit", nearTheLimit(), [](test::DefaultsFile&) { runTheEventLoop(); },
         [](QJsonObject settings) { return settings; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::DefaultsFile file(c.initial);
        const QJsonObject initial = settingsIn(file.tree.path("defaults.json"));
        ASSERT_FALSE(initial.isEmpty());
        file.defaults->setValue(QStringLiteral("history.retentionDays"), 30);
        file.defaults->sync();
        c.between(file);
        file.defaults->setValue(QStringLiteral("sizes.units"), QStringLiteral("decimal"));
        file.defaults->sync();
        runTheEventLoop();
        file.contents();
        EXPECT_EQ(settingsIn(file.tree.path("defaults.json")), c.expected(initial))
            << textOf(file.tree.path("defaults.json")).substr(0, 2000);
        // The values still read in this run, whatever the file kept.
        EXPECT_EQ(UserDefaults::integer(*file.defaults, QStringLiteral("history.retentionDays")), 30);
        EXPECT_EQ(UserDefaults::string(*file.defaults, QStringLiteral("sizes.units")),
                  QStringLiteral("decimal"));
        for (const QString& key : initial.keys())
            EXPECT_TRUE(file.defaults->contains(key)) << key.toStdString();
    }
}

// Where no private copy can be had, the settings of that run read as the file holds them and are
// never written, so the file keeps every key; nothing is left behind beside it.
TEST(UserDefaults, WithoutAPrivateCopyTheFileKeepsEveryKey) {
    test::testApplication();
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> after;
    };
    struct rlimit unlimited {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    const Case cases[] = {
        // The copy is cut short: a copy that holds less than the file would have the next write
        // remove the rest.
        {"a copy that cannot be written whole",
         [] {
             ::signal(SIGXFSZ, SIG_IGN);
             struct rlimit small {};
             ::getrlimit(RLIMIT_FSIZE, &small);
             small.rlim_cur = 16;
             ::setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] {
             ::setrlimit(RLIMIT_FSIZE, &unlimited);
             ::signal(SIGXFSZ, SIG_DFL);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        tree.text("defaults.json", everyKind);
        const QJsonObject initial = settingsIn(tree.path("defaults.json"));
        ASSERT_TRUE(UserDefaults::waitForWrites(writeLimit));
        c.before();
        auto defaults = UserDefaults::open(QString::fromStdString(tree.path("defaults.json").string()));
        c.after();
        EXPECT_TRUE(privateFolders(tree.root()).empty());
        for (const QString& key : initial.keys())
            EXPECT_TRUE(defaults->contains(key)) << key.toStdString();
        defaults->setValue(QStringLiteral("history.retentionDays"), 30);
        defaults->sync();
        runTheEventLoop();
        ASSERT_TRUE(UserDefaults::waitForWrites(writeLimit));
        EXPECT_EQ(settingsIn(tree.path("defaults.json")), initial);
        EXPECT_EQ(UserDefaults::integer(*defaults, QStringLiteral("history.retentionDays")), 30);
    }
}

// A lock another writer keeps holds a write up only for a moment: it then goes ahead without the
// lock (the new file is renamed into place whole either way), and that writer's lock file stays.
TEST(UserDefaults, ALockAnotherWriterKeepsHoldsAWriteOnlyForAMoment) {
    test::DefaultsFile file;
    const std::filesystem::path lock = file.tree.path("defaults.json.lock");
    const UniqueFd held(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(held);
    ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
    struct stat before {};
    ASSERT_EQ(::fstat(held.get(), &before), 0);

    const test::Watchdog watchdog("a write beside a held lock", std::chrono::seconds(30));
    file.defaults->setValue(QStringLiteral("history.retentionDays"), 30);
    file.defaults->sync();
    EXPECT_EQ(QJsonDocument::fromJson(file.contents()).object().value("history.retentionDays").toInt(), 30);
    struct stat after {};
    ASSERT_EQ(::lstat(lock.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// Only a regular file of the user's, named without a link, is read or replaced: any other is left as
// it is, and the settings of that run start from their defaults and are not saved.
TEST(UserDefaults, AFileThatIsNotTheUsersOwnIsLeftAsItIs) {
    struct Case {
        const char* name;
        std::function<void(test::TempTree&)> make;
        bool needsRoot = false;
    };
    const std::string kept = R"({"sizes.units": "binary"})";
    const Case cases[] = {
        {"a link to a file of another user",
         [&](test::TempTree& t) {
             t.text("elsewhere.json", kept);
             ASSERT_EQ(
                 ::chown(t.path("elsewhere.json").c_str(), test::unprivilegedUid(), test::unprivilegedGid()),
                 0);
             t.symlink(t.path("elsewhere.json").string(), "defaults.json");
         },
         true},
        {"a link to a FIFO",
         [&](test::TempTree& t) {
             t.fifo("elsewhere.json");
             t.symlink("elsewhere.json", "defaults.json");
         }},
        {"a file of another user",
         [&](test::TempTree& t) {
             t.text("defaults.json", kept);
             ASSERT_EQ(
                 ::chown(t.path("defaults.json").c_str(), test::unprivilegedUid(), test::unprivilegedGid()),
                 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only root can give a file away; CI runs as root.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        test::TempTree tree;
        c.make(tree);
        struct stat before {};
        ASSERT_EQ(::lstat(tree.path("defaults.json").c_str(), &before), 0);
        const auto defaults = UserDefaults::open(QString::fromStdString(tree.path("defaults.json").string()));
        EXPECT_EQ(UserDefaults::string(*defaults, QStringLiteral("sizes.units")), std::nullopt);
        defaults->setValue(QStringLiteral("history.retentionDays"), 30);
        defaults->sync();
        ASSERT_TRUE(UserDefaults::waitForWrites(writeLimit));

        struct stat after {};
        ASSERT_EQ(::lstat(tree.path("defaults.json").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        if (!std::filesystem::is_fifo(tree.path("defaults.json"))) {
            EXPECT_EQ(textOf(tree.path("defaults.json")), kept);
        }
        EXPECT_TRUE(keptAside(tree.root()).empty());
    }
}

// Settings kept in a folder of the user's own dotfiles, reached through links (one of them
// relative), are read and written where they lie; the links stay links.
TEST(UserDefaults, AFileReachedThroughLinksIsReadAndWrittenWhereItLies) {
    test::TempTree tree;
    tree.text("dotfiles/kelvarin/defaults.json", R"({"sizes.units": "binary"})");
    tree.symlink(tree.path("dotfiles/kelvarin").string(), "config/kelvarin");
    tree.symlink("kelvarin/defaults.json", "config/defaults.json");
    {
        const auto defaults =
            UserDefaults::open(QString::fromStdString(tree.path("config/defaults.json").string()));
        EXPECT_EQ(UserDefaults::string(*defaults, QStringLiteral("sizes.units")), QStringLiteral("binary"));
        defaults->setValue(QStringLiteral("history.retentionDays"), 30);
        defaults->sync();
        ASSERT_TRUE(UserDefaults::waitForWrites(writeLimit));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(tree.path("config/defaults.json")));
    EXPECT_TRUE(std::filesystem::is_symlink(tree.path("config/kelvarin")));
    const std::string written = textOf(tree.path("dotfiles/kelvarin/defaults.json"));
    EXPECT_NE(written.find("history.retentionDays"), std::string::npos) << written;
    EXPECT_NE(written.find("binary"), std::string::npos) << written;
    EXPECT_TRUE(keptAside(tree.path("dotfiles/kelvarin")).empty());
}

// The child side: defaults over the parent's folder write one value with $TMPDIR as the parent
// set it, on a full disk of its own when asked; they are gone, with their private folder, once the
// child tells it is ready.
TEST(UserDefaultsAttack, ChildWritesOneValueWhateverTheTemporaryFolder) {
    const char* folder = std::getenv(folderVariable);
    if (!folder || !std::getenv(fullTemporaryVariable))
        GTEST_SKIP() << "runs only as the child of EveryKeySurvivesAWriteWhateverTheTemporaryFolderIs";
    const std::filesystem::path file = std::filesystem::path(folder) / "defaults.json";
    const auto write = [&] {
        auto defaults = UserDefaults::open(QString::fromStdString(file.string()));
        defaults->setValue(QStringLiteral("history.retentionDays"), 30);
        defaults->sync();
        if (!UserDefaults::waitForWrites(writeLimit))
            return 2;
        defaults.reset();
        test::ChildTest::tellReady();
        return 0;
    };
    if (std::string(std::getenv(fullTemporaryVariable)) != "full") {
        ASSERT_EQ(write(), 0);
        return;
    }
    const int status = test::runWithOwnMounts([&] {
        const char* temporary = std::getenv("TMPDIR");
        if (!temporary || !test::mountTmpfs(temporary))
            return test::cannotMount;
        // Filled to the last byte.
        const UniqueFd filler(
            ::open((std::string(temporary) + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        const std::string block(64 * 1024, 'x');
        while (filler && ::write(filler.get(), block.data(), block.size()) > 0) {
        }
        const UniqueFd small(
            ::open((std::string(temporary) + "/small").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        while (small && ::write(small.get(), "x", 1) > 0) {
        }
        return write();
    });
    if (status == test::cannotMount) {
        std::ofstream(std::filesystem::path(folder) / "cannot-mount");
        test::ChildTest::tellReady();
        return;
    }
    ASSERT_EQ(status, 0);
}

// The settings never depend on a usable temporary folder: with $TMPDIR naming a folder that is
// missing, a file, a folder the user cannot write, or one on a full disk, a write changes the one
// value it changes and keeps every other, and nothing is left in the temporary folder nor beside
// the settings.
TEST(UserDefaults, EveryKeySurvivesAWriteWhateverTheTemporaryFolderIs) {
    struct Case {
        const char* name;
        std::function<std::filesystem::path(test::TempTree&)> temporary;
        const char* full = "no";
    };
    const Case cases[] = {
        {"a missing folder", [](test::TempTree& t) { return t.path("tmp"); }},
        {"a file", [](test::TempTree& t) { return t.text("tmp", ""); }},
        // Only a user who is not root is refused there; root runs it as a plain folder.
        {"a folder the user cannot write", [](test::TempTree& t) { return t.folder("tmp", 0555); }},
        {"a folder on a full disk", [](test::TempTree& t) { return t.folder("tmp", 0700); }, "full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        tree.text("config/defaults.json", everyKind);
        const std::filesystem::path temporary = c.temporary(tree);
        test::ChildTest child("UserDefaultsAttack.ChildWritesOneValueWhateverTheTemporaryFolder",
                              {std::string(folderVariable) + "=" + tree.path("config").string(),
                               std::string(fullTemporaryVariable) + "=" + c.full,
                               "TMPDIR=" + temporary.string()});
        ASSERT_TRUE(child.started());
        // A guard only: the write takes milliseconds.
        ASSERT_TRUE(child.waitReady(std::chrono::seconds(30))) << "the child did not write the settings";
        if (std::filesystem::exists(tree.path("config/cannot-mount"))) {
            std::cout << "[ NOTE ] " << c.name << " left out: "
                      << "no mount namespace of its own can be had"
                      << "\n";
            continue;
        }
        expectEveryKindWithThirtyDays(tree.path("config/defaults.json"));
        EXPECT_TRUE(privateFolders(tree.path("config")).empty());
        if (std::filesystem::is_directory(temporary)) {
            EXPECT_TRUE(std::filesystem::is_empty(temporary));
        }
    }
}

// A file near the size limit is never grown past it by a write: the write is refused, so the file
// keeps what it held and is never kept aside as one the reader refuses, however often written.
TEST(UserDefaults, AWriteThatWouldPassTheLimitIsRefusedAndTheFileStays) {
    // Written without spaces, deeply nested: the next write would indent each element by hundreds of
    // spaces, to more than a hundred times its size.
    constexpr int depth = 40;
    std::string json = R"({"sizes.units": "binary", "someone.else": )" + std::string(depth, '[');
    for (int element = 0; element < 60'000; ++element)
        json += "[],";
    json += "[]" + std::string(depth, ']') + "}";
    test::DefaultsFile file(json);
    for (const int days : {30, 180}) {
        SCOPED_TRACE(days);
        file.defaults->setValue(QStringLiteral("history.retentionDays"), days);
        file.defaults->sync();
        const QByteArray now = file.contents();
        EXPECT_TRUE(now.toStdString() == json) << "rewritten, now " << now.size() << " bytes";
        EXPECT_TRUE(keptAside(file.tree.root()).empty());
    }
    // The values still read in this run.
    EXPECT_EQ(UserDefaults::integer(*file.defaults, QStringLiteral("history.retentionDays")), 180);
}

// A file another program made unreadable while the program ran is kept aside at the next write
// under a name of its own, and keeps its own name too until the new file takes it: the name never
// holds nothing, whenever the program is killed.
TEST(UserDefaults, AFileKeptAsideAtAWriteKeepsTheNameUntilTheNewOneTakesIt) {
    test::DefaultsFile file(everyKind);
    const std::string unreadable = "{ half written by another program";
    file.tree.text("defaults.json", unreadable);
    renamesOverTheName = 0;
    renamesOverNothing = 0;
    watchingRenames = true;
    file.defaults->setValue(QStringLiteral("history.retentionDays"), 30);
    file.defaults->sync();
    ASSERT_TRUE(UserDefaults::waitForWrites(writeLimit));
    watchingRenames = false;
    EXPECT_EQ(renamesOverTheName.load(), 1);
    EXPECT_EQ(renamesOverNothing.load(), 0) << "the name held nothing before the new file took it";
    const auto aside = keptAside(file.tree.root());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(textOf(aside[0]), unreadable);
    expectEveryKindWithThirtyDays(file.tree.path("defaults.json"));
}

constexpr char noLocksVariable[] = "KELVARIN_DEFAULTS_CHILD_NO_LOCKS";
constexpr char holdVariable[] = "KELVARIN_DEFAULTS_CHILD_HOLD";

// The child side: a copy of the program that writes one value and keeps its defaults until it is
// killed, on a folder that refuses file locks when asked.
TEST(UserDefaultsAttack, ChildHoldsItsDefaultsUntilKilled) {
    const char* folder = std::getenv(folderVariable);
    if (!folder || !std::getenv(holdVariable))
        GTEST_SKIP() << "runs only as the child of TheLeftoversOfAnEarlierRunGoAtTheNextStart";
    if (std::getenv(noLocksVariable))
        test::lockRefusal = ENOLCK;
    const auto defaults = UserDefaults::open(
        QString::fromStdString((std::filesystem::path(folder) / "defaults.json").string()));
    defaults->setValue(QStringLiteral("history.retentionDays"), 30);
    defaults->sync();
    ASSERT_TRUE(UserDefaults::waitForWrites(writeLimit));
    test::ChildTest::tellReady();
    for (;;)
        ::pause();
}

// At the next start the defaults remove what an end that skipped the destructors left on this
// computer: the private folder of a copy of the program that has ended, whether or not the folder
// takes file locks, and with the first write the new files of writes cut short (under the lock
// alone, since another writer may be writing one). A folder whose copy runs stays, and so does one
// that may be another computer's: one of another boot, and one an earlier build named by the host
// name alone, which a computer of the same name may share.
TEST(UserDefaults, TheLeftoversOfAnEarlierRunGoAtTheNextStart) {
    const auto self = PrivateFolderOwner::thisProcess();
    ASSERT_TRUE(self) << "this process's boot and start cannot be read";
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "a folder that refuses file locks" : "a folder that takes file locks");
        test::TempTree tree;
        tree.text("defaults.json", everyKind);
        tree.text("defaults.json.new-0123abcd", "{");
        test::lockRefusal = refused ? ENOLCK : 0;
        const auto locksBack = qScopeGuard([] { test::lockRefusal = 0; });
        std::vector<std::string> environment = {std::string(folderVariable) + "=" + tree.root().string(),
                                                std::string(holdVariable) + "=1"};
        if (refused)
            environment.push_back(std::string(noLocksVariable) + "=1");
        test::ChildTest child("UserDefaultsAttack.ChildHoldsItsDefaultsUntilKilled", environment);
        ASSERT_TRUE(child.started());
        // Another computer's copy, whose number here is the child's and then no process's.
        const PrivateFolderOwner elsewhere{.boot = Uuid::random(),
                                           .pidNamespace = self->pidNamespace,
                                           .pid = std::uint64_t(child.pid()),
                                           .started = 1};
        const std::string otherComputer =
            PrivateSettingsFolders::prefix("defaults.json", elsewhere) + "AbC123";
        const std::string earlierBuild = ".defaults.json.copy-" + std::string(host) + "-AbC123";
        for (const std::string& kept : {otherComputer, earlierBuild})
            tree.text(kept + "/defaults.json", everyKind);
        ASSERT_TRUE(child.waitReady(std::chrono::seconds(30))) << "the child did not write";
        ASSERT_EQ(privateFolders(tree.root()).size(), 3u);
        // A running copy's folder stays, and what that copy wrote is read.
        auto defaults = UserDefaults::open(QString::fromStdString(tree.path("defaults.json").string()));
        EXPECT_EQ(privateFolders(tree.root()).size(), 4u);
        EXPECT_EQ(UserDefaults::integer(*defaults, QStringLiteral("history.retentionDays")), 30);
        defaults.reset();
        ASSERT_TRUE(child.signalAndWait(SIGKILL, std::chrono::seconds(30)));

        defaults = UserDefaults::open(QString::fromStdString(tree.path("defaults.json").string()));
        defaults->setValue(QStringLiteral("sizes.units"), QStringLiteral("decimal"));
        defaults->sync();
        ASSERT_TRUE(UserDefaults::waitForWrites(writeLimit));
        EXPECT_EQ(std::filesystem::exists(tree.path("defaults.json.new-0123abcd")), refused);
        std::vector<std::string> folders;
        for (const auto& folder : privateFolders(tree.root()))
            folders.push_back(folder.filename().string());
        ASSERT_EQ(folders.size(), 3u);
        for (const std::string& kept : {otherComputer, earlierBuild}) {
            EXPECT_NE(std::ranges::find(folders, kept), folders.end()) << kept;
            EXPECT_EQ(textOf(tree.path(kept + "/defaults.json")), everyKind) << kept;
        }
        // Its own folder is private to the user and goes with the defaults.
        const auto mine = std::ranges::find_if(
            folders, [&](const std::string& name) { return name != otherComputer && name != earlierBuild; });
        ASSERT_NE(mine, folders.end());
        EXPECT_EQ(PrivateSettingsFolders::ownerOf(*mine, "defaults.json"), self);
        struct stat facts {};
        ASSERT_EQ(::lstat(tree.path(*mine).c_str(), &facts), 0);
        EXPECT_TRUE(S_ISDIR(facts.st_mode));
        EXPECT_EQ(facts.st_mode & 0777, 0700u);
        defaults.reset();
        EXPECT_FALSE(std::filesystem::exists(tree.path(*mine)));

        QJsonObject expected = QJsonDocument::fromJson(everyKind).object();
        expected.insert("history.retentionDays", 30);
        expected.insert("sizes.units", "decimal");
        EXPECT_EQ(settingsIn(tree.path("defaults.json")), expected) << textOf(tree.path("defaults.json"));
    }
}

// The child side of the program's quick end, as main ends it: with a settings write held up on
// the lock ("stuck-write"), or with another thread at work and a change not yet written
// ("unsynced-change").
TEST(UserDefaultsAttack, ChildEndsAtOnce) {
    const char* folder = std::getenv(folderVariable);
    const char* how = std::getenv(endVariable);
    if (!folder || !how)
        GTEST_SKIP() << "runs only as the child of TheQuickEndCountsTheWriterAndWritesTheLastChange";
    if (std::string(how) == "stuck-write") {
        const std::filesystem::path file = std::filesystem::path(folder) / "defaults.json";
        const auto defaults = UserDefaults::open(QString::fromStdString(file.string()));
        ASSERT_TRUE(UserDefaults::waitForWrites(writeLimit));
        const UniqueFd lock(::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
        defaults->setValue(QStringLiteral("history.retentionDays"), 30);
        defaults->sync();
        exitAtOnceIfThreadsAtWork(4);
        std::exit(5);
    }
    int never[2];
    ASSERT_EQ(::pipe2(never, O_CLOEXEC), 0);
    [[maybe_unused]] static LeavableThread* const stuck = new LeavableThread("stuck", [fd = never[0]] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(fd, &byte, 1);
    });
    UserDefaults::standard().setValue(QStringLiteral("history.retentionDays"), 30);
    UserDefaults::finishWrites();
    exitAtOnceIfThreadsAtWork(4);
    std::exit(5);
}

// The program ends at once while a thread is at work: a settings write held up counts as such a
// thread, and the change made last before the end reaches the file.
TEST(UserDefaults, TheQuickEndCountsTheWriterAndWritesTheLastChange) {
    for (const char* how : {"stuck-write", "unsynced-change"}) {
        SCOPED_TRACE(how);
        test::TempTree tree;
        const bool standard = std::string(how) == "unsynced-change";
        const std::filesystem::path file =
            tree.path(standard ? "config/kelvarin/defaults.json" : "defaults.json");
        tree.text(standard ? "config/kelvarin/defaults.json" : "defaults.json", everyKind);
        test::ChildTest child("UserDefaultsAttack.ChildEndsAtOnce",
                              {std::string(folderVariable) + "=" + tree.root().string(),
                               std::string(endVariable) + "=" + how,
                               "XDG_CONFIG_HOME=" + tree.path("config").string()});
        ASSERT_TRUE(child.started());
        const auto status = child.signalAndWait(0, std::chrono::seconds(30));
        ASSERT_TRUE(status.has_value()) << "the child did not end";
        ASSERT_TRUE(WIFEXITED(*status)) << *status;
        EXPECT_EQ(WEXITSTATUS(*status), 4);
        if (standard)
            expectEveryKindWithThirtyDays(file);
    }
}

constexpr char loopVariable[] = "KELVARIN_DEFAULTS_CHILD_LOOP";
constexpr char garbage[] = "{ written by another program, half";

// The child side of the kill loop: writes the settings without end, and every third time another
// program first puts in its place what does not parse, so the write keeps it aside.
TEST(UserDefaultsAttack, ChildWritesWithoutEnd) {
    const char* folder = std::getenv(folderVariable);
    if (!folder || !std::getenv(loopVariable))
        GTEST_SKIP() << "runs only as the child of TheNameHoldsWholeSettingsAtAnyKill";
    const std::filesystem::path file = std::filesystem::path(folder) / "defaults.json";
    const auto defaults = UserDefaults::open(QString::fromStdString(file.string()));
    for (int round = 1;; ++round) {
        if (round % 3 == 0) {
            // As an editor saves: a whole new file renamed into place.
            const std::filesystem::path other = std::filesystem::path(folder) / "other.tmp";
            std::ofstream(other) << garbage;
            std::filesystem::rename(other, file);
        }
        defaults->setValue(QStringLiteral("loop.round"), round);
        defaults->sync();
        ASSERT_TRUE(UserDefaults::waitForWrites(writeLimit));
        if (round == 1)
            test::ChildTest::tellReady();
    }
}

// Killed at any moment, again and again, the settings file's name holds whole settings with every
// key, or what the other program wrote; each start removes what the kill before left.
TEST(UserDefaults, TheNameHoldsWholeSettingsAtAnyKill) {
    test::TempTree tree;
    tree.text("defaults.json", everyKind);
    const QJsonObject every = QJsonDocument::fromJson(everyKind).object();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        test::ChildTest child(
            "UserDefaultsAttack.ChildWritesWithoutEnd",
            {std::string(folderVariable) + "=" + tree.root().string(), std::string(loopVariable) + "=1"});
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitReady(std::chrono::seconds(30))) << "the child did not write";
        // Only spreads the kills over the loop's steps.
        std::this_thread::sleep_for(std::chrono::microseconds(round * 1297 % 8000));
        child.signalAndWait(SIGKILL);

        const std::string text = textOf(tree.path("defaults.json"));
        ASSERT_FALSE(text.empty()) << "the name holds nothing";
        // Found so at the next start, it would be kept aside and the settings would begin from
        // their defaults: the user puts theirs back.
        if (text == garbage) {
            tree.text("defaults.json", everyKind);
            continue;
        }
        const QJsonObject settings = settingsIn(tree.path("defaults.json"));
        for (auto it = every.begin(); it != every.end(); ++it)
            EXPECT_EQ(settings.value(it.key()), it.value()) << it.key().toStdString() << ": " << text;
    }
    // What the last kill left, and no more.
    std::size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tree.root()))
        leftovers += entry.path().filename().string().starts_with("defaults.json.new-");
    EXPECT_LE(leftovers, 1u);
    EXPECT_LE(privateFolders(tree.root()).size(), 1u);
}

} // namespace
} // namespace kelvarin
