#include "Features/Resources/UserDefaults.h"
#include "Features/Review/ReviewStore.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "KELVARIN/BralvikApp.h"
#include "tests/Support/ChildTest.h"
#include "tests/Support/Sanitizer.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace kelvarin {
namespace {

constexpr char quickEndChildVariable[] = "KELVARIN_QUICK_END_CHILD";

// Once the window shows and the saved Review list is back: a thread gets stuck for good, as one on
// a mount that stopped answering does, a setting changes, and the program quits at once, before
// the event loop writes the change.
void changeAndQuitBesideAStuckThread() {
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        bool shown = false;
        for (const QWindow* window : QGuiApplication::topLevelWindows())
            shown = shown || (window->isVisible() && window->objectName() == QLatin1String("mainWindow"));
        if (!shown || !ReviewStore::shared().isRestored())
            return;
        poll->stop();
        int never[2];
        if (::pipe2(never, O_CLOEXEC) != 0)
            std::abort();
        auto [thread, end] = startCountedThread("stuck", ThreadPriority::normal, [fd = never[0]] {
            char byte = 0;
            [[maybe_unused]] const auto read = ::read(fd, &byte, 1);
        });
        leaveBehind(std::move(thread), std::move(end));
        UserDefaults::standard().setValue(QStringLiteral("history.retentionDays"), 30);
        QCoreApplication::quit();
    });
    poll->start(50);
}

// The child side: the whole program, its main's steps after the window included, in the parent's
// temporary home.
TEST(QuickEndSettingsRoad, ChildRunsTheProgram) {
    if (!std::getenv(quickEndChildVariable))
        GTEST_SKIP() << "runs only as the child of TheLastChangeIsWrittenWhenTheProgramEndsAtOnce";
    qAddPreRoutine([] { QTimer::singleShot(0, [] { changeAndQuitBesideAStuckThread(); }); });
    char name[] = "kelvarin";
    char* argv[] = {name, nullptr};
    const int code = BralvikApp::run(1, argv);
    exitAtOnceIfThreadsAtWork(code);
    std::exit(code);
}

// The program ends at once beside a thread that never comes back, and still writes the setting
// changed last, keeping every other.
TEST(QuickEndSettingsRoad, TheLastChangeIsWrittenWhenTheProgramEndsAtOnce) {
    test::TempTree home;
    const auto runtime = home.folder("run", 0700);
    home.text(".config/kelvarin/defaults.json",
              R"({"onboarding.completed": true, "sizes.units": "binary", "history.retentionDays": 365})");
    test::ChildTest child(
        "QuickEndSettingsRoad.ChildRunsTheProgram",
        test::ownHomeEnvironment(home.root(), runtime, {std::string(quickEndChildVariable) + "=1"}));
    ASSERT_TRUE(child.started());
    // A guard only; under a sanitizer the start takes longer.
    const auto status = child.signalAndWait(0, std::chrono::seconds(test::underSanitizer ? 180 : 90));
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;

    std::ifstream in(home.root() / ".config/kelvarin/defaults.json");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const QJsonObject settings = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    EXPECT_EQ(settings.value("history.retentionDays").toInt(), 30) << text;
    EXPECT_TRUE(settings.value("onboarding.completed").toBool()) << text;
    EXPECT_EQ(settings.value("sizes.units").toString(), QStringLiteral("binary")) << text;
}

} // namespace
} // namespace kelvarin
