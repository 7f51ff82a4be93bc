#include "Features/Shell/SingleInstance.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/ChildTest.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/Watchdog.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QLocalServer>
#include <QSignalSpy>
#include <QThread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvarin {
namespace {

using Outcome = SingleInstance::Outcome;

TEST(SingleInstance, DecidesFromTheBusAndTheOwner) {
    struct Case {
        const char* name;
        SingleInstance::Facts facts;
        Outcome outcome;
    };
    const Case cases[] = {
        {.name = "no session bus: start without the name", .facts = {}, .outcome = Outcome::alone},
        {.name = "the name was free",
         .facts = {.busConnected = true, .registered = true},
         .outcome = Outcome::first},
        {.name = "the owner raised its window",
         .facts = {.busConnected = true, .ownerAnswered = true},
         .outcome = Outcome::handedOver},
        {.name = "an owner that does not answer is not waited for",
         .facts = {.busConnected = true},
         .outcome = Outcome::alone},
        {.name = "no bus, the lock was free",
         .facts = {.lockOpened = true, .lockTaken = true},
         .outcome = Outcome::first},
        {.name = "no bus, the holder raised its window",
         .facts = {.lockOpened = true, .holderAnswered = true},
         .outcome = Outcome::handedOver},
        {.name = "no bus, a holder that does not answer: say so and end",
         .facts = {.lockOpened = true},
         .outcome = Outcome::unreachable},
        {.name = "an owner that does not answer, the lock was free",
         .facts = {.busConnected = true, .lockOpened = true, .lockTaken = true},
         .outcome = Outcome::first},
        {.name = "the name was free but a copy without a bus holds the lock",
         .facts = {.busConnected = true, .registered = true, .lockOpened = true, .holderAnswered = true},
         .outcome = Outcome::handedOver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SingleInstance::decide(c.facts), c.outcome);
    }
}

// Two launches over a real session bus, each with a connection of its own as two processes would
// have. Runs where a session bus is there (dbus-run-session).
TEST(SingleInstance, ASecondLaunchRaisesTheFirstAndEnds) {
    test::testApplication();
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    const QString name = QStringLiteral("com.vostrel.Bralvik.Test%1").arg(QCoreApplication::applicationPid());
    QDBusConnection firstBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "first launch");
    QDBusConnection secondBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second launch");

    test::TempTree tree;
    SingleInstance::Claim first = SingleInstance::claim(firstBus, name, tree.path("run"));
    ASSERT_EQ(first.outcome, Outcome::first);
    ASSERT_TRUE(first.owner);
    QSignalSpy raised(first.owner.get(), &SingleInstance::activationRequested);

    SingleInstance::Claim second = SingleInstance::claim(secondBus, name, tree.path("run"));
    EXPECT_EQ(second.outcome, Outcome::handedOver);
    EXPECT_FALSE(second.owner);
    EXPECT_EQ(raised.count(), 1);
    EXPECT_EQ(firstBus.interface()->serviceOwner(name).value(), firstBus.baseService());

    // Once the first copy is gone (or relaunches), the next launch is the first again.
    first.owner.reset();
    SingleInstance::Claim third = SingleInstance::claim(secondBus, name, tree.path("run"));
    EXPECT_EQ(third.outcome, Outcome::first);
    third.owner.reset();
    QDBusConnection::disconnectFromBus("first launch");
    QDBusConnection::disconnectFromBus("second launch");
}

// Without a session bus the lock in the runtime folder decides: a second launch raises the first
// over the socket beside it; one whose holder does not answer ends; a socket a killed copy left
// is taken over.
TEST(SingleInstance, WithoutABusTheLockDecidesAndTheSocketRaisesTheFirst) {
    test::testApplication();
    const QDBusConnection noBus(QStringLiteral("no bus"));
    ASSERT_FALSE(noBus.isConnected());
    test::TempTree tree;
    const std::filesystem::path folder = tree.path("run/kelvarin");
    const QString name = QStringLiteral("com.vostrel.Bralvik.Test");

    SingleInstance::Claim first = SingleInstance::claim(noBus, name, folder);
    ASSERT_EQ(first.outcome, Outcome::first);
    ASSERT_TRUE(first.owner);
    struct stat facts {};
    ASSERT_EQ(::stat(folder.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0700u);
    QSignalSpy raised(first.owner.get(), &SingleInstance::activationRequested);

    SingleInstance::Claim second = SingleInstance::claim(noBus, name, folder);
    EXPECT_EQ(second.outcome, Outcome::handedOver);
    EXPECT_FALSE(second.owner);
    EXPECT_EQ(raised.count(), 1);

    // A copy that holds the lock but never listens (hung, or killed with its lock inherited).
    first.owner.reset();
    {
        UniqueFd held(::open((folder / "instance.lock").c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(held);
        ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
        SingleInstance::Claim blocked =
            SingleInstance::claim(noBus, name, folder, {.answerMs = 200, .startMs = 200});
        EXPECT_EQ(blocked.outcome, Outcome::unreachable);
        EXPECT_FALSE(blocked.owner);
    }

    // The lock free again and the dead copy's socket file still there: the next launch is first.
    tree.text("run/kelvarin/instance.socket", "");
    SingleInstance::Claim again = SingleInstance::claim(noBus, name, folder);
    EXPECT_EQ(again.outcome, Outcome::first);
    QSignalSpy raisedAgain(again.owner.get(), &SingleInstance::activationRequested);
    EXPECT_EQ(SingleInstance::claim(noBus, name, folder).outcome, Outcome::handedOver);
    EXPECT_EQ(raisedAgain.count(), 1);
}

// Without a bus, whatever another program put at the lock file's name: the folder's own lock keeps
// one copy, a second launch raises the first over the socket, and the name is left as it was.
TEST(SingleInstance, WithNoLockFileTheFolderItselfKeepsOneCopy) {
    test::testApplication();
    const QDBusConnection noBus(QStringLiteral("no bus"));
    const QString name = QStringLiteral("com.vostrel.Bralvik.Test");
    struct Case {
        const char* name;
        std::function<void(test::TempTree&)> make;
        mode_t kind;
    };
    const Case cases[] = {
        {"a dangling link",
         [](test::TempTree& t) { t.symlink(t.path("nowhere").string(), "run/kelvarin/instance.lock"); },
         S_IFLNK},
        {"a folder", [](test::TempTree& t) { t.folder("run/kelvarin/instance.lock"); }, S_IFDIR},
        {"a FIFO", [](test::TempTree& t) { t.fifo("run/kelvarin/instance.lock"); }, S_IFIFO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        c.make(tree);
        const std::filesystem::path folder = tree.path("run/kelvarin");
        SingleInstance::Claim first = SingleInstance::claim(noBus, name, folder);
        ASSERT_EQ(first.outcome, Outcome::first);
        QSignalSpy raised(first.owner.get(), &SingleInstance::activationRequested);

        SingleInstance::Claim second = SingleInstance::claim(noBus, name, folder);
        EXPECT_EQ(second.outcome, Outcome::handedOver);
        EXPECT_FALSE(second.owner);
        EXPECT_EQ(raised.count(), 1);
        struct stat facts {};
        ASSERT_EQ(::lstat((folder / "instance.lock").c_str(), &facts), 0);
        EXPECT_EQ(facts.st_mode & S_IFMT, c.kind);

        // Gone, it lets the next launch be first.
        first.owner.reset();
        EXPECT_EQ(SingleInstance::claim(noBus, name, folder).outcome, Outcome::first);
    }
}

// Launches started together without a bus, each with descriptors of its own as separate processes
// have: in every round exactly one goes on, and every other one raises it and ends, even when it
// asks before the winner listens.
TEST(SingleInstance, OfLaunchesStartedTogetherExactlyOneGoesOn) {
    test::testApplication();
    constexpr int launches = 4;
    constexpr int rounds = 150;
    const QString name = QStringLiteral("com.vostrel.Bralvik.Test");
    test::TempTree tree;
    const std::filesystem::path folder = tree.path("data/kelvarin");
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::barrier start(launches);
        std::atomic<int> decided = 0;
        std::array<Outcome, launches> outcomes{};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < launches; ++i) {
            threads.emplace_back(QThread::create([&, i] {
                const QDBusConnection noBus(QStringLiteral("no bus"));
                start.arrive_and_wait();
                SingleInstance::Claim claim = SingleInstance::claim(noBus, name, folder, {.answerMs = 5000});
                outcomes[i] = claim.outcome;
                ++decided;
                // The winner answers the others until each has decided.
                while (claim.owner && decided < launches)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }));
            threads.back()->start();
        }
        for (auto& thread : threads)
            thread->wait();
        // Every outcome was written before its count: reading the count orders them before the
        // reads below, which a thread sanitizer cannot learn from QThread::wait.
        ASSERT_EQ(decided.load(), launches);
        EXPECT_EQ(std::ranges::count(outcomes, Outcome::first), 1);
        EXPECT_EQ(std::ranges::count(outcomes, Outcome::handedOver), launches - 1);
        if (::testing::Test::HasFailure())
            break;
    }
}

// A launch that finds the folder's lock held (by a copy that has just taken it and not yet the
// file's) leaves the file's lock alone: had it taken it, even for a moment, the holder could fail
// to take it then, and both copies would end. Looked at each time the launch has tried the locks,
// while it still holds what it took.
TEST(SingleInstance, ALaunchThatFindsTheFolderLockedLeavesTheFileLockToItsHolder) {
    test::testApplication();
    test::TempTree tree;
    const std::filesystem::path folder = tree.folder("data/kelvarin", 0700);
    const UniqueFd held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);

    int tries = 0;
    int fileLockTaken = 0;
    const auto lookAtTheFileLock = [&](SingleInstance::Step step) {
        if (step != SingleInstance::Step::locksTried)
            return;
        ++tries;
        const UniqueFd file(::open((folder / "instance.lock").c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (!file)
            ADD_FAILURE() << "no lock file to look at";
        else if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            ++fileLockTaken;
    };
    const QDBusConnection noBus(QStringLiteral("no bus"));
    const Outcome outcome =
        SingleInstance::claim(noBus, QStringLiteral("com.vostrel.Bralvik.Test"), folder,
                              {.answerMs = 100, .startMs = 100, .watch = lookAtTheFileLock})
            .outcome;
    EXPECT_GT(tries, 0);
    EXPECT_EQ(fileLockTaken, 0) << "the launch held the file's lock the holder was about to take";
    EXPECT_EQ(outcome, Outcome::unreachable);
}

constexpr char holderFolderVariable[] = "KELVARIN_STARTING_HOLDER_FOLDER";
// Set when the holder owns this name on the session bus as well.
constexpr char holderNameVariable[] = "KELVARIN_STARTING_HOLDER_NAME";
// The holder's exit status: it was asked to raise its window this many times, plus this.
constexpr int holderRaisedBase = 20;

// The child side: a copy that takes the lock, then builds its window until the parent sends
// SIGUSR1 (nothing of its event loop runs meanwhile, as in a copy slow to start on a busy machine),
// then runs its loop until a launch asks it to raise its window.
TEST(SingleInstance, ChildHoldsTheLockWhileItBuildsItsWindow) {
    const char* folder = std::getenv(holderFolderVariable);
    if (!folder)
        GTEST_SKIP() << "runs only as the holder of ALaunchWaitsForACopyStillBuildingItsWindow";
    // Before any thread, so none takes the signal the wait below is for.
    sigset_t built;
    ::sigemptyset(&built);
    ::sigaddset(&built, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &built, nullptr), 0);
    test::testApplication();
    const char* busName = std::getenv(holderNameVariable);
    const QDBusConnection bus =
        busName ? QDBusConnection::sessionBus() : QDBusConnection(QStringLiteral("no bus"));
    SingleInstance::Claim claim = SingleInstance::claim(
        bus, busName ? QString::fromUtf8(busName) : QStringLiteral("com.vostrel.Bralvik.Test"), folder);
    ASSERT_EQ(claim.outcome, Outcome::first);
    test::ChildTest::tellReady();
    int signal = 0;
    ASSERT_EQ(::sigwait(&built, &signal), 0);
    int raised = 0;
    QObject::connect(claim.owner.get(), &SingleInstance::activationRequested, [&] { ++raised; });
    // A guard only: the parent waits for this end.
    test::eventually([&] { return raised > 0; }, 30000);
    std::exit(holderRaisedBase + raised);
}

// A second launch that finds a copy still building its window waits for it past the bound of an
// answer: it is answered once that window is up (one window, brought forward), it becomes the first
// when that copy dies meanwhile, and it ends saying so when that copy stays starting past the
// bound of a start. Over the session bus as well where there is one (dbus-run-session).
TEST(SingleInstance, ALaunchWaitsForACopyStillBuildingItsWindow) {
    test::testApplication();
    enum class Holder { buildsItsWindow, dies, staysStarting };
    struct Case {
        const char* name;
        Holder holder;
        int startMs;
        Outcome outcome;
    };
    const Case cases[] = {
        {"its window comes up", Holder::buildsItsWindow, 20000, Outcome::handedOver},
        {"it dies", Holder::dies, 20000, Outcome::first},
        // The bound of a start counts from the launch: it leaves a loaded machine time to reach the
        // end of the answer's bound first, and the wait for the start after it.
        {"it hangs", Holder::staysStarting, 5000, Outcome::unreachable},
    };
    const test::Watchdog guard("ALaunchWaitsForACopyStillBuildingItsWindow", std::chrono::seconds(100));
    const QDBusConnection noBus(QStringLiteral("no bus"));
    const QString name = QStringLiteral("com.vostrel.Bralvik.Test%1").arg(QCoreApplication::applicationPid());
    const bool sessionBus = QDBusConnection::sessionBus().isConnected();
    for (const bool overTheBus : {false, true}) {
        if (overTheBus && !sessionBus)
            continue;
        const QDBusConnection bus =
            overTheBus ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second launch") : noBus;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (overTheBus ? ", over the bus" : ""));
            test::TempTree tree;
            const std::filesystem::path folder = tree.folder("data/kelvarin", 0700);
            std::vector<std::string> environment{std::string(holderFolderVariable) + "=" + folder.string(),
                                                 "XDG_RUNTIME_DIR=" + tree.folder("run", 0700).string(),
                                                 "QT_QPA_PLATFORM=offscreen"};
            if (overTheBus)
                environment.push_back(std::string(holderNameVariable) + "=" + name.toStdString());
            test::ChildTest holder("SingleInstance.ChildHoldsTheLockWhileItBuildsItsWindow", environment);
            ASSERT_TRUE(holder.started());
            ASSERT_TRUE(holder.waitReady(std::chrono::seconds(20))) << "the holder did not take the lock";

            int waitedForStart = 0;
            const auto atTheHolder = [&](SingleInstance::Step step) {
                if (step != SingleInstance::Step::waitingForStart)
                    return;
                ++waitedForStart;
                if (c.holder == Holder::buildsItsWindow)
                    holder.signal(SIGUSR1);
                else if (c.holder == Holder::dies)
                    holder.signalAndWait(SIGKILL);
            };
            SingleInstance::Claim second = SingleInstance::claim(
                bus, name, folder, {.answerMs = 50, .startMs = c.startMs, .watch = atTheHolder});
            EXPECT_EQ(second.outcome, c.outcome);
            EXPECT_EQ(waitedForStart, 1);
            if (c.holder == Holder::buildsItsWindow) {
                EXPECT_FALSE(second.owner);
                // Built in any case, so the holder ends.
                holder.signal(SIGUSR1);
                const auto status = holder.signalAndWait(0, std::chrono::seconds(20));
                EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == holderRaisedBase + 1)
                    << "the holder was not asked once to raise its window";
            }
            if (c.holder == Holder::dies) {
                // The copy that took over answers the next launch in its turn.
                EXPECT_TRUE(second.owner);
                if (second.owner) {
                    QSignalSpy raised(second.owner.get(), &SingleInstance::activationRequested);
                    EXPECT_EQ(SingleInstance::claim(noBus, name, folder).outcome, Outcome::handedOver);
                    EXPECT_EQ(raised.count(), 1);
                }
            }
        }
        if (overTheBus)
            QDBusConnection::disconnectFromBus("second launch");
    }
}

// A data folder the user cannot write holds no lock file, but the folder's own lock still keeps a
// second copy from starting: with no socket to reach the first, it says so and ends. Root writes
// everywhere, so both launches run as an unprivileged user, each through descriptors of its own.
TEST(SingleInstance, InAFolderTheUserCannotWriteASecondCopyDoesNotStart) {
    test::testApplication();
    test::TempTree tree;
    const std::filesystem::path folder = tree.folder("data/kelvarin", 0555);
    const int outcomes = test::runWithoutPrivileges([&] {
        const QDBusConnection noBus(QStringLiteral("no bus"));
        const QString name = QStringLiteral("com.vostrel.Bralvik.Test");
        const SingleInstance::Claim first = SingleInstance::claim(noBus, name, folder);
        const SingleInstance::Claim second =
            SingleInstance::claim(noBus, name, folder, {.answerMs = 200, .startMs = 200});
        return static_cast<int>(first.outcome) * 10 + static_cast<int>(second.outcome);
    });
    EXPECT_EQ(outcomes, static_cast<int>(Outcome::first) * 10 + static_cast<int>(Outcome::unreachable));
    EXPECT_FALSE(std::filesystem::exists(folder / "instance.lock"));
}

// A copy started without the session's variables (from su, ssh or cron: no $XDG_RUNTIME_DIR and
// no bus) takes the same lock as the copy started in the session, so it raises that one and ends
// instead of sharing its settings and Review list.
TEST(SingleInstance, ACopyStartedWithoutTheSessionsVariablesFindsTheFirst) {
    test::testApplication();
    const QDBusConnection noBus(QStringLiteral("no bus"));
    test::TempTree tree;
    // Every base folder inside the test's own, so a lock placed anywhere stays there.
    const ScopedVariable home("HOME", tree.folder("home").c_str());
    const ScopedVariable data("XDG_DATA_HOME", tree.folder("data").c_str());
    const ScopedVariable state("XDG_STATE_HOME", tree.folder("state").c_str());
    const ScopedVariable cache("XDG_CACHE_HOME", tree.folder("cache").c_str());
    const ScopedVariable config("XDG_CONFIG_HOME", tree.folder("config").c_str());
    const QString name = QStringLiteral("com.vostrel.Bralvik.Test");

    std::optional<ScopedVariable> runtime(std::in_place, "XDG_RUNTIME_DIR", tree.folder("run", 0700).c_str());
    const std::filesystem::path inSession = SingleInstance::lockFolder();
    SingleInstance::Claim first = SingleInstance::claim(noBus, name, inSession);
    ASSERT_EQ(first.outcome, Outcome::first);
    QSignalSpy raised(first.owner.get(), &SingleInstance::activationRequested);

    runtime.emplace("XDG_RUNTIME_DIR", nullptr);
    const std::filesystem::path outside = SingleInstance::lockFolder();
    EXPECT_EQ(outside, inSession);
    EXPECT_EQ(outside, tree.path("data/kelvarin"));
    SingleInstance::Claim second = SingleInstance::claim(noBus, name, outside);
    EXPECT_EQ(second.outcome, Outcome::handedOver);
    EXPECT_FALSE(second.owner);
    EXPECT_EQ(raised.count(), 1);
}

} // namespace
} // namespace kelvarin
