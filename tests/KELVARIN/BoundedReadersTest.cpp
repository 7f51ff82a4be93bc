/*
 * Runs readers from across the program over a file that is not a plain one, and checks that they
 * answer soon and as if it were absent. The table from readers() pairs a path in a temporary tree
 * with a call that builds what the reader needs and judges its answer. The single test puts a FIFO
 * or a link at that path, runs the call on a second thread and limits the wait. Afterwards it
 * checks that the file in that place is still what it was.
 */
#include "CrashReports/CrashRecordReader.h"
#include "Features/Applications/RunningAppMarkers.h"
#include "Features/HUD/AppIconRegistry.h"
#include "Features/HUD/FileIconProvider.h"
#include "Features/Leftovers/LeftoverSources.h"
#include "Features/Leftovers/SeenApps.h"
#include "Features/Resources/UserDefaults.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "Integrations/FlatpakPresence.h"
#include "Integrations/FlatpakReader.h"
#include "Integrations/ToolLocator.h"
#include "tests/Support/EndlessFifo.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/Watchdog.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <vector>

namespace kelvarin {
namespace {

std::string under(const test::TempTree& tree, const char* relative) {
    return tree.path(relative).string();
}

// The last byte of the zeroed buffer is never offered to gethostname, so the text is terminated
// even when the name is cut short. If the call fails, the result is empty.
std::string hostName() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// One reader of a file others can write: where the file lies in the tree, and a call of the reader
// over the tree that is true when it read nothing of the file and went on as without it.
struct Reader {
    const char* name;
    const char* file;
    // Takes the tree as non-const because some calls add files of their own, such as a second
    // desktop entry. It runs on another thread than the test, which leaves the tree alone until
    // the answer is there.
    std::function<bool(test::TempTree&)> readsNothing;
};

// A reader that has a fallback is judged by that fallback and not just by an empty answer, since
// going on without the file is half of what is tested.
std::vector<Reader> readers() {
    return {
        {"the bounded reader", "file",
         [](test::TempTree& tree) { return !WholeFile::read(AT_FDCWD, under(tree, "file").c_str()); }},
        {"the bounded reader through a link", "file",
         [](test::TempTree& tree) {
             // Following the link is allowed here, so the refusal has to come from what the link
             // leads to: a FIFO is not a regular file.
             return !WholeFile::readRegular(AT_FDCWD, under(tree, "file").c_str(), 1024,
                                            WholeFile::FinalLink::followed);
         }},
        {"the user folders", "config/user-dirs.dirs",
         [](test::TempTree& tree) {
             // The environment belongs to the whole process, not to this thread. That works
             // because the test waits for one reader before it starts the next.
             const ScopedVariable config("XDG_CONFIG_HOME", under(tree, "config").c_str());
             return FileSystemEnvironment::userFolders().empty() && !FileSystemEnvironment::downloadFolder();
         }},
        {"GNOME's usage record", "data/gnome-shell/application_state",
         [](test::TempTree& tree) {
             const ScopedVariable data("XDG_DATA_HOME", under(tree, "data").c_str());
             return defaultAppCatalog(std::nullopt).usage().empty();
         }},
        {"nvm's default alias", "home/.nvm/alias/default",
         [](test::TempTree& tree) {
             // With two versions installed and no alias to choose one, the newer must win: v20.1.0
             // over v18.2.0.
             tree.folder("home/.nvm/versions/node/v18.2.0/bin");
             tree.folder("home/.nvm/versions/node/v20.1.0/bin");
             const ToolLocator locator{.home = under(tree, "home")};
             return locator.nvmBinDirectory() == under(tree, "home/.nvm/versions/node/v20.1.0/bin");
         }},
        {"a sandbox's .flatpak-info", "proc/42/root/.flatpak-info",
         [](test::TempTree& tree) { return FlatpakPresence::sandboxes(under(tree, "proc")).empty(); }},
        {"the running apps' markers", "proc/42/root/.flatpak-info",
         [](test::TempTree& tree) { return runningAppMarkers(under(tree, "proc")).empty(); }},
        {"the settings file", "config/kelvarin/defaults.json",
         [](test::TempTree& tree) {
             // Unreadable settings count as empty, yet the object must stay usable: a value set
             // afterwards is synced without an error and read back as 30. The test then checks
             // that this sync did not replace the FIFO or link.
             const auto defaults =
                 UserDefaults::open(QString::fromStdString(under(tree, "config/kelvarin/defaults.json")));
             const bool empty = defaults->allKeys().isEmpty();
             defaults->setValue(QStringLiteral("history.retentionDays"), 30);
             defaults->sync();
             return empty && defaults->status() == QSettings::NoError &&
                    defaults->value(QStringLiteral("history.retentionDays")).toInt() == 30;
         }},
        {"a tool's desktop entry", "applications/org.x.Tool.desktop",
         [](test::TempTree& tree) {
             // The same entry exists in a second folder as a plain file. The search must pass over
             // the first and go on, so the icon is "second".
             tree.text("more/org.x.Tool.desktop", "[Desktop Entry]\nIcon=second\n");
             return FileIconProvider::desktopEntryIcon(
                        {"org.x.Tool"}, {QString::fromStdString(under(tree, "applications")),
                                         QString::fromStdString(under(tree, "more"))}) == "second";
         }},
        {"an app's desktop entry", "applications/org.x.App.desktop",
         [](test::TempTree& tree) {
             return !AppIconRegistry::factsOfPath(under(tree, "applications/org.x.App.desktop"));
         }},
        {"os-release", "os-release",
         [](test::TempTree& tree) {
             // Answers from a fixed list in place of asking Flatpak, so the result does not depend
             // on the machine.
             auto flatpak = std::make_shared<FlatpakPresence>(
                 [] {
                     return std::optional(AppCatalog::FlatpakAnswer{
                         .rows = {{"org.x.Sys", "x86_64", "stable", "system"}}, .systemInstallations = {}});
                 },
                 under(tree, "user"), under(tree, "proc"));
             const auto sources = LeftoverSources::over(
                 {.home = under(tree, "home"),
                  .flatpak = flatpak,
                  .discover = [] { return std::vector<InstalledApp>{}; },
                  .now = [] { return 0.0; },
                  .seenFile = under(tree, "seen.json"),
                  .procRoot = under(tree, "proc"),
                  .osRelease = under(tree, "os-release"),
                  .snapRoot = under(tree, "snap"),
                  .volumeUUID = [](std::string_view) { return std::optional<std::string>("ROOT"); }});
             // Called for its effect: it writes seen.json, which the new tree did not have. The
             // record is read from there to see the name given to the disk ROOT. With os-release
             // unread, that name must equal the one made from an empty system name and the host
             // name.
             sources.otherDisks();
             std::ifstream file(under(tree, "seen.json"));
             std::stringstream text;
             text << file.rdbuf();
             const auto record = SeenApps::decode(text.str());
             return record && record->disks.contains("ROOT") &&
                    record->disks.at("ROOT").name == SeenApps::systemName("", hostName());
         }},
        {"the seen-apps record", "seen.json",
         [](test::TempTree& tree) {
             // A mount is passed that could be recorded, but the old record cannot be read. The
             // answer must then be not known, so a caller can tell this from a record that is
             // merely empty.
             const SeenApps::Mounted own{
                 .uuid = "ROOT", .name = "n", .identifiers = {"org.x.A"}, .replaces = true};
             return !SeenApps::update(under(tree, "seen.json"), {own}, {"ROOT"}).isKnown;
         }},
        {"a crash record", "crash/crash-1.record",
         [](test::TempTree& tree) { return CrashRecordReader::collect(under(tree, "crash")).empty(); }},
    };
}

enum class Kind { fifo, endlessLink };

// Every reader of a file others can write, over a FIFO in the file's place (whose open waits for a
// writer that never comes) and a link to a FIFO that never ends: each answers at once, as without
// the file, and leaves it, and what the link names, as they were.
TEST(BoundedReaders, NeitherAFifoNorALinkToAnEndlessFileIsRead) {
    for (const Reader& reader : readers()) {
        // A new tree for each pair, because some readers leave files behind, such as seen.json.
        // With 13 readers and two kinds, the body runs 26 times.
        for (const Kind kind : {Kind::fifo, Kind::endlessLink}) {
            SCOPED_TRACE(std::string(reader.name) +
                         (kind == Kind::fifo ? " over a FIFO" : " over a link to an endless FIFO"));
            test::TempTree tree;
            const auto file = tree.path(reader.file);
            std::filesystem::create_directories(file.parent_path());
            std::optional<test::EndlessFifo> endless;
            if (kind == Kind::fifo) {
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            } else {
                endless.emplace(tree.path("endless"));
                ASSERT_TRUE(endless->isReady());
                std::filesystem::create_symlink(tree.path("endless"), file);
            }
            // A reader that waits is let go by a writer opening and closing the FIFO; one reading
            // the endless FIFO cannot be, and the watchdog ends the program.
            const test::Watchdog watchdog(reader.name, std::chrono::seconds(30));
            // The async policy forces a thread of its own; a deferred call would not start until
            // get(). The future is declared after the watchdog and the tree, so it is destroyed
            // first. Its destructor waits for the thread, and the watchdog still covers that wait.
            auto answer = std::async(std::launch::async, [&] { return reader.readsNothing(tree); });
            const bool answered = answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
            // Not an ASSERT: leaving here would skip the loop below, and the future's destructor
            // would wait for a reader stuck in the FIFO.
            EXPECT_TRUE(answered) << "still reading";
            // Each open the reader waits in is let go, until it answers.
            while (kind == Kind::fifo &&
                   answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
                // Opening a FIFO for writing without blocking fails at once when no reader has it
                // open, so the loop just tries again after 50 milliseconds. When it succeeds, the
                // waiting open returns, and the close gives the reader an end of file.
                const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0)
                    ::close(writer);
            }
            EXPECT_TRUE(answer.get());
            struct stat facts {};
            // lstat looks at the link itself; stat would follow it and report the FIFO behind it.
            ASSERT_EQ(::lstat(file.c_str(), &facts), 0);
            EXPECT_TRUE(kind == Kind::fifo ? S_ISFIFO(facts.st_mode) : S_ISLNK(facts.st_mode));
            if (endless) {
                EXPECT_TRUE(endless->isIntact());
            }
        }
    }
}

} // namespace
} // namespace kelvarin
