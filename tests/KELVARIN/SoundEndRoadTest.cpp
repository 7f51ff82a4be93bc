#include "Features/Review/ReviewStore.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "KELVARIN/BralvikApp.h"
#include "Persistence/HistoryStore.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/ChildTest.h"
#include "tests/Support/Sanitizer.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

namespace kelvarin {
namespace {

constexpr char quitVariable[] = "KELVARIN_SOUND_END_QUIT";

QQuickWindow* shownMainWindow() {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->objectName() == QLatin1String("mainWindow"))
            return qobject_cast<QQuickWindow*>(window);
    return nullptr;
}

// Once the window shows and the saved Review list is back (the history is open by then): tells
// the parent, which sends SIGTERM, or quits by the keyboard itself.
void quitOnceRestored() {
    const bool byKeyboard = std::strcmp(std::getenv(quitVariable), "ctrl+q") == 0;
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, byKeyboard] {
        QQuickWindow* window = shownMainWindow();
        if (!window || !ReviewStore::shared().isRestored())
            return;
        poll->stop();
        test::ChildTest::tellReady();
        if (!byKeyboard)
            return;
        // What Ctrl+Q runs. The offscreen platform binds no key to the standard Quit, as a
        // desktop's theme does, so the shortcut is activated as its key would.
        QObject* shortcut = window->findChild<QObject*>("quitShortcut");
        if (shortcut && QKeySequence::keyBindings(QKeySequence::Quit).isEmpty()) {
            QMetaObject::invokeMethod(shortcut, "activated");
        } else if (shortcut) {
            window->requestActivate();
            if (QTest::qWaitForWindowActive(window, test::waitLimitMs))
                QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        }
    });
    poll->start(50);
}

// The child side: the whole program, its main's steps after the window included, in the parent's
// temporary home.
TEST(SoundEndRoad, ChildRunsTheProgram) {
    if (!std::getenv(quitVariable))
        GTEST_SKIP() << "runs only as the child of TheHistoryClosesSoundWhenTheProgramEnds";
    qAddPreRoutine([] { QTimer::singleShot(0, [] { quitOnceRestored(); }); });
    char name[] = "kelvarin";
    char* argv[] = {name, nullptr};
    const int code = BralvikApp::run(1, argv);
    exitAtOnceIfThreadsAtWork(code);
    std::exit(code);
}

// Quit by Ctrl+Q or by the session's SIGTERM, the program closes its history sound: the note of
// how it left the file lies beside it, and the next opening need not read the whole file to check it.
TEST(SoundEndRoad, TheHistoryClosesSoundWhenTheProgramEnds) {
    for (const char* quit : {"ctrl+q", "SIGTERM"}) {
        SCOPED_TRACE(quit);
        test::TempTree home;
        const auto runtime = home.folder("run", 0700);
        test::ChildTest child(
            "SoundEndRoad.ChildRunsTheProgram",
            test::ownHomeEnvironment(home.root(), runtime, {std::string(quitVariable) + "=" + quit}));
        ASSERT_TRUE(child.started());
        // A guard only: the window shows and the list is back in a second or two, the limit covers a
        // loaded machine.
        ASSERT_TRUE(child.waitReady(std::chrono::seconds(90)))
            << "no window, or the Review list never came back";
        if (std::strcmp(quit, "SIGTERM") == 0)
            child.signal(SIGTERM);
        // A guard as well; under a sanitizer its check at exit comes first and takes time.
        const auto status = child.signalAndWait(0, std::chrono::seconds(test::underSanitizer ? 120 : 30));
        ASSERT_TRUE(status) << "still running after the quit";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;

        const auto history = home.root() / ".local/share/kelvarin/history.sqlite";
        struct stat note {};
        EXPECT_EQ(::lstat((history.string() + ".sound").c_str(), &note), 0) << "no note of a sound close";
        EXPECT_TRUE(S_ISREG(note.st_mode));
        const auto reopened = HistoryStore::open(history);
        ASSERT_TRUE(reopened.has_value());
        EXPECT_FALSE((*reopened)->damage().has_value());
        EXPECT_FALSE((*reopened)->checkedWholeAtOpening()) << "the next start checks the whole file";
    }
}

} // namespace
} // namespace kelvarin
