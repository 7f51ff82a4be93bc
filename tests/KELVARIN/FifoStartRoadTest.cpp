#include "KELVARIN/BralvikApp.h"
#include "tests/Support/ChildTest.h"
#include "tests/Support/Sanitizer.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace kelvarin {
namespace {

constexpr char childVariable[] = "KELVARIN_FIFO_START_CHILD";

// After its quit the process ends at once, but under a sanitizer its leak scan of the whole heap
// comes first, which takes seconds on a loaded machine. A guard only, as the quit's below: a
// program stuck on the FIFO never ends, one that is slow to end on a loaded machine still does.
constexpr std::chrono::seconds exitScan{test::underSanitizer ? 90 : 30};
constexpr std::chrono::seconds quitLimit{60};

// Tells the parent once the main window shows; polled from the event loop the program runs.
void tellReadyOnceAWindowShows() {
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (const QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible() && window->objectName() == QLatin1String("mainWindow")) {
                test::ChildTest::tellReady();
                poll->stop();
                return;
            }
    });
    poll->start(50);
}

// The child side: the whole program, as its main runs it, in the parent's temporary home.
TEST(FifoStartRoad, ChildRunsTheProgram) {
    if (!std::getenv(childVariable))
        GTEST_SKIP() << "runs only as the child of ItStartsAndQuitsWithAFifoInPlaceOf";
    qAddPreRoutine([] { QTimer::singleShot(0, [] { tellReadyOnceAWindowShows(); }); });
    char name[] = "kelvarin";
    char* argv[] = {name, nullptr};
    BralvikApp::run(1, argv);
    // The program's own quit is over: its loop has ended and all it owned is released.
    test::ChildTest::tellReady();
}

// A FIFO where the program reads a file of the user's at start: its settings, the user folders,
// GNOME's usage record. Opening one for reading waits for a writer that never comes; the program
// must still show its window and end on the session's SIGTERM.
TEST(FifoStartRoad, ItStartsAndQuitsWithAFifoInPlaceOf) {
    for (const char* file : {".config/kelvarin/defaults.json", ".config/user-dirs.dirs",
                             ".local/share/gnome-shell/application_state"}) {
        SCOPED_TRACE(file);
        test::TempTree home;
        std::filesystem::create_directories((home.root() / file).parent_path());
        ASSERT_EQ(::mkfifo((home.root() / file).c_str(), 0600), 0);
        const auto runtime = home.folder("run");
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        test::ChildTest child(
            "FifoStartRoad.ChildRunsTheProgram",
            test::ownHomeEnvironment(home.root(), runtime, {std::string(childVariable) + "=1"}));
        ASSERT_TRUE(child.started());
        // A guard only: the window shows in a second or two, the limit covers a loaded machine.
        EXPECT_TRUE(child.waitReady(std::chrono::seconds(90))) << "no window";
        child.signal(SIGTERM);
        const bool quit = child.waitReady(quitLimit);
        const auto status = child.signalAndWait(0, exitScan);
        ASSERT_TRUE(status) << "still running after SIGTERM";
        EXPECT_TRUE((quit && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) ||
                    (WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM))
            << "still quitting " << quitLimit.count() << " s after SIGTERM, or ended with status " << *status;
        struct stat facts {};
        ASSERT_EQ(::lstat((home.root() / file).c_str(), &facts), 0);
        EXPECT_TRUE(S_ISFIFO(facts.st_mode)) << "the FIFO was replaced";
    }
}

} // namespace
} // namespace kelvarin
