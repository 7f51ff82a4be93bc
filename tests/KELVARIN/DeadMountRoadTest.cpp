#include "Features/Review/ReviewStore.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "KELVARIN/BralvikApp.h"
#include "tests/Support/ChildTest.h"
#include "tests/Support/DeadMountChild.h"
#include "tests/Support/Sanitizer.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace kelvarin {
namespace {

// Tells the parent once the main window shows and the saved Review list is back; polled from the
// event loop the program runs.
void tellReadyOnceRestored() {
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (const QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible() && window->objectName() == QLatin1String("mainWindow") &&
                ReviewStore::shared().isRestored()) {
                test::ChildTest::tellReady();
                poll->stop();
                return;
            }
    });
    poll->start(50);
}

// The child side: the whole program, its main's steps included, with a FUSE mount that never
// answers in or beside its temporary home.
TEST(DeadMountRoad, ChildRunsTheProgram) {
    auto child = test::DeadMountChild::begin();
    if (!child)
        GTEST_SKIP() << "runs only as the child of TheProgramStartsAndQuitsBesideAMountThatNeverAnswers";
    const auto runtime = child->tree().folder("run", 0700);
    ::setenv("XDG_STATE_HOME", (child->home() + "/.local/state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // No session bus: the copy of the program the user may run stays apart.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + child->root() + "/no-bus").c_str(), 1);
    qAddPreRoutine([] { QTimer::singleShot(0, [] { tellReadyOnceRestored(); }); });
    char name[] = "kelvarin";
    char* argv[] = {name, nullptr};
    const int code = BralvikApp::run(1, argv);
    exitAtOnceIfThreadsAtWork(code);
    std::exit(code);
}

// With a mount whose server never answers (a stale network mount, in the home or beside it) the
// program shows its window, restores what it restores at start, and ends on the session's SIGTERM
// without waiting on the mount. A child that does not end is killed and fails.
TEST(DeadMountRoad, TheProgramStartsAndQuitsBesideAMountThatNeverAnswers) {
    for (const auto place : {test::DeadMountPlace::inTheHome, test::DeadMountPlace::outsideTheHome}) {
        SCOPED_TRACE(test::placeName(place));
        test::TempTree folder;
        test::ChildTest child("DeadMountRoad.ChildRunsTheProgram",
                              test::deadMountChildEnvironment(folder.root(), place));
        ASSERT_TRUE(child.started());
        // A guard only: the window shows and the list is back in a second or two, the limit covers a
        // loaded machine.
        if (!child.waitReady(std::chrono::seconds(90))) {
            const auto status = child.signalAndWait(SIGKILL, std::chrono::seconds(5));
            if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == test::cannotMount)
                GTEST_SKIP() << test::cannotMountReason;
            FAIL() << "no window, or the saved Review list never came back";
        }
        child.signal(SIGTERM);
        // A guard only, as above; under a sanitizer its check at exit comes first and takes time.
        const auto status = child.signalAndWait(0, std::chrono::seconds(test::underSanitizer ? 120 : 30));
        ASSERT_TRUE(status) << "still running after SIGTERM";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    }
}

} // namespace
} // namespace kelvarin
