#include "Cleanup/VolumeMark.h"
#include "Features/Review/ReviewStore.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "KELVARIN/BralvikApp.h"
#include "tests/Cleanup/ReviewItemFixture.h"
#include "tests/Support/ChildTest.h"
#include "tests/Support/MountNamespace.h"
#include "tests/Support/PassThroughFuse.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// What a run of the program does once its window shows and the saved Review list is back, the
// file it acts on, and the process that waits for it.
constexpr char stepVariable[] = "KELVARIN_SERVED_HOME_STEP";
constexpr char fileVariable[] = "KELVARIN_SERVED_HOME_FILE";
constexpr char parentVariable[] = "KELVARIN_SERVED_HOME_PARENT";

constexpr char untoldTitle[] = "Can't tell if it's on the same disk";
constexpr char anotherDiskTitle[] = "Now on another disk";

// Runs `then` once `ready` holds, looked at from the program's event loop.
void once(std::function<bool()> ready, std::function<void()> then) {
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ready = std::move(ready), then = std::move(then)] {
        if (!ready())
            return;
        poll->stop();
        poll->deleteLater();
        then();
    });
    poll->start(20);
}

bool windowShownAndListBack() {
    for (const QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->objectName() == QLatin1String("mainWindow"))
            return ReviewStore::shared().isRestored();
    return false;
}

// A press of Clean has had its answer: the run finished, or the check before it kept everything.
bool pressAnswered() {
    const QString phase = ReviewStore::shared().phaseName();
    return phase == "finished" || phase == "changed" || phase == "failed";
}

// What the tray shows of the last press: each group's note, the line of what stayed and each
// result row's reason.
QStringList shownReasons(const ReviewStore& store) {
    QStringList shown;
    for (const QVariant& group : store.groups())
        shown << group.toMap().value("noteText").toString();
    shown << store.stayed().value("line").toString();
    for (const QVariant& row : store.resultRows())
        shown << row.toMap().value("reasonTitle").toString();
    shown.removeAll(QString());
    return shown;
}

// The press finished and moved the one item it was given.
void expectMovedTheItem(const ReviewStore& store) {
    EXPECT_EQ(store.phaseName(), "finished") << shownReasons(store).join(" / ").toStdString();
    const QVariantList rows = store.resultRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().value("outcome").toString(), "moved")
        << rows[0].toMap().value("reasonTitle").toString().toStdString();
}

// Presses Clean and runs `then` once the press has had its answer; a press refused fails the run.
void press(ReviewStore& store, std::function<void()> then) {
    if (!store.clean()) {
        ADD_FAILURE() << "Clean refused in phase " << store.phaseName().toStdString() << " with "
                      << store.selectedCount() << " of " << store.itemCount() << " items selected";
        QCoreApplication::exit(1);
        return;
    }
    once(pressAnswered, std::move(then));
}

// The steps of one run, started from the event loop; each tells the parent once done, which then
// ends the program with the session's SIGTERM.
void drive(const std::string& step, const fs::path& file) {
    ReviewStore& store = ReviewStore::shared();
    if (step == "add") {
        // As a scan's result goes in: measured now, under the name the disk has in this run.
        const auto added = store.add({test::measuredItem(file)}, {});
        EXPECT_EQ(added.added.size(), 1u);
        EXPECT_EQ(store.selectedCount(), 1);
        test::ChildTest::tellReady();
        return;
    }
    // The list saved by the run before, with its one item.
    EXPECT_EQ(store.itemCount(), 1);
    if (step == "clean") {
        press(store, [&store] {
            expectMovedTheItem(store);
            test::ChildTest::tellReady();
        });
        return;
    }
    // "untold": the press keeps the item, saying why; read again, it goes.
    press(store, [&store, file] {
        const QStringList shown = shownReasons(store);
        EXPECT_TRUE(shown.join('\n').contains(untoldTitle)) << "shown: " << shown.join(" / ").toStdString();
        EXPECT_FALSE(shown.join('\n').contains(anotherDiskTitle)) << shown.join(" / ").toStdString();
        EXPECT_TRUE(fs::exists(file)) << "moved though the press said why it would not";
        std::vector<Uuid> ids;
        for (const ReviewItem& item : store.list().items)
            ids.push_back(item.id);
        // Read again, the item is listed anew under this run's name of the disk.
        store.reviewAgain(ids, [&store] {
            EXPECT_EQ(store.itemCount(), 1);
            press(store, [&store] {
                expectMovedTheItem(store);
                test::ChildTest::tellReady();
            });
        });
    });
}

// The child side: the whole program, its main's steps included, in a home on a FUSE disk its
// parent serves; one step per run (stepVariable).
TEST(ServedHomeRoad, ChildRunsTheProgram) {
    const char* step = std::getenv(stepVariable);
    const char* file = std::getenv(fileVariable);
    const char* parent = std::getenv(parentVariable);
    if (step == nullptr || file == nullptr || parent == nullptr)
        GTEST_SKIP() << "runs only as the child of ServedHomeRoad.AnItemSavedInReviewIsCleanedAfterARestart";
    // Goes with the process that serves the disk, whatever ends it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (std::to_string(::getppid()) != parent)
        std::exit(1);
    qAddPreRoutine([] {
        QTimer::singleShot(0, [] {
            once(windowShownAndListBack,
                 [] { drive(std::getenv(stepVariable), fs::path(std::getenv(fileVariable))); });
        });
        // A guard only: a step that never ends fails the run rather than hold it.
        QTimer::singleShot(test::waitLimitMs, [] {
            ADD_FAILURE() << "the step " << std::getenv(stepVariable) << " never ended; phase "
                          << ReviewStore::shared().phaseName().toStdString();
            QCoreApplication::exit(1);
        });
    });
    char name[] = "kelvarin";
    char* argv[] = {name, nullptr};
    int code = BralvikApp::run(1, argv);
    if (code == 0 && ::testing::Test::HasFailure())
        code = 1;
    exitAtOnceIfThreadsAtWork(code);
    std::exit(code);
}

// Runs the program once in the home `home` with `runtime` as its runtime folder, doing `step` on
// `file`, and ends it with SIGTERM once the step is done; false (the test failing) when it does
// not get there or does not end well.
bool runTheProgram(const std::string& step, const fs::path& home, const fs::path& runtime,
                   const fs::path& scratch, const fs::path& file) {
    SCOPED_TRACE("the run that does " + step);
    test::ChildTest child(
        "ServedHomeRoad.ChildRunsTheProgram",
        test::ownHomeEnvironment(
            home, runtime,
            {std::string(stepVariable) + "=" + step, std::string(fileVariable) + "=" + file.string(),
             std::string(parentVariable) + "=" + std::to_string(::getpid()), "TMPDIR=" + scratch.string()}));
    if (!child.started()) {
        ADD_FAILURE() << "the program could not be started";
        return false;
    }
    // Guards only: a run takes seconds.
    if (!child.waitReady(test::waitLimit)) {
        const auto status = child.signalAndWait(SIGKILL, test::waitLimit);
        ADD_FAILURE() << "the program ended or stopped before its step was done: "
                      << (status ? std::to_string(*status) : std::string("still running"));
        return false;
    }
    const auto status = child.signalAndWait(SIGTERM, test::waitLimit);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        ADD_FAILURE() << "the program did not end well on SIGTERM: "
                      << (status ? std::to_string(*status) : std::string("still running"));
        return false;
    }
    return true;
}

// The failures the running test has had so far: a child forked for one case inherits those of the
// cases before it.
int failuresSoFar() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int part = 0; part < result->total_part_count(); ++part)
        failures += result->GetTestPartResult(part).failed() ? 1 : 0;
    return failures;
}

// The user's home on a FUSE disk that stays mounted while the program runs twice, one run after
// the other, and not marked yet: the first run adds a file there to Review, which is saved as the
// program ends on the session's SIGTERM; the second restores it and cleans. Where the name the
// first run gave the disk was kept in the runtime folder, the file is moved to the Trash there
// and the disk's mark written. Where it was lost with the runtime folder (a new session), the
// press moves nothing and says it cannot tell whether the item is on the same disk, never that it
// is on another; read again, it is moved.
TEST(ServedHomeRoad, AnItemSavedInReviewIsCleanedAfterARestart) {
    if (const std::string unavailable = test::passThroughFuseUnavailable(); !unavailable.empty())
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << unavailable;
    struct Case {
        const char* what;
        bool runtimeKept;
    };
    const Case cases[] = {
        {"the runtime folder kept across the restart", true},
        {"a new runtime folder after the restart", false},
    };
    std::string notRun;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.runtimeKept && !test::kernelTellsMountsApart()) {
            notRun += std::string(" \"") + c.what +
                      "\": this kernel numbers no mount by a number never used again (Linux 6.8 on), so "
                      "no name is kept across a restart;";
            continue;
        }
        test::TempTree tree;
        const fs::path backing = tree.folder("backing");
        const fs::path mount = tree.folder("mount");
        const fs::path scratch = tree.folder("tmp");
        const fs::path firstRuntime = tree.folder("run", 0700);
        const fs::path secondRuntime = c.runtimeKept ? firstRuntime : tree.folder("run-after", 0700);
        const fs::path home = mount / "home/user";
        const fs::path file = home / "Documents/old-report.txt";
        const fs::path trash = home / ".local/share/Trash";
        const fs::path mark = trash / std::string(VolumeMark::fileName);
        const int status = test::runWithOwnMounts([&] {
            // Keeping its files' numbers, as a served disk does, however long the kernel holds them.
            const int failedBefore = failuresSoFar();
            const test::PassThroughFuse disk(backing, mount, true);
            if (!disk.mounted())
                return test::cannotMount;
            for (const char* folder : {".config", ".local/share", ".local/state", ".cache", "Documents"})
                fs::create_directories(home / folder);
            std::ofstream(file) << std::string(4096, 'r');
            if (!runTheProgram("add", home, firstRuntime, scratch, file))
                return 1;
            EXPECT_TRUE(fs::exists(file));
            EXPECT_FALSE(fs::exists(mark)) << "a look wrote the mark into the home";
            if (test::kernelTellsMountsApart()) {
                std::error_code none;
                EXPECT_FALSE(fs::is_empty(firstRuntime / "kelvarin/unwritten-marks", none) || none)
                    << "the name given to the disk not kept in the runtime folder";
            }
            if (!runTheProgram(c.runtimeKept ? "clean" : "untold", home, secondRuntime, scratch, file))
                return 1;
            EXPECT_FALSE(fs::exists(file)) << "not moved";
            EXPECT_TRUE(fs::is_regular_file(mark)) << "the disk's mark not written";
            std::error_code none;
            EXPECT_TRUE(fs::exists(trash / "files" / file.filename(), none)) << "not in the home's Trash";
            return failuresSoFar() > failedBefore ? 1 : 0;
        });
        if (status == test::cannotMount)
            GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                         << " (or no mount namespace)";
        EXPECT_EQ(status, 0);
    }
    // After the cases that could run, which fail the test here if they failed.
    if (!notRun.empty())
        GTEST_SKIP() << "not run here:" << notRun;
}

} // namespace
} // namespace kelvarin
