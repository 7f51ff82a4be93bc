// How long the program takes to end after a scan of the startup disk: the whole program runs in a
// child (offscreen, in a temporary home of its own) that scans "/" from its window and arms the
// change watches as a scan does; once the watches are armed the bench sends it SIGTERM, as the
// desktop session does.
//   quit-bench [ROUNDS]
// One JSON line per round: the watches armed, the seconds from the signal until the window went and
// until the process ended. Exit 1 when a round ends more than 0.5 s after the signal.
//   quit-bench clean [ROUNDS] [ITEMS]
// The same during a clean of ITEMS files (10,000 unless told) from the Review tray: the signal goes
// once the window has shown the clean's first result. One JSON line per round: the files in the
// Trash when the signal went and when the process had ended, and the seconds until it ended. Exit 1
// when a round moved more than a few files after the signal (the count itself takes that long).

#include "Features/Review/ReviewStore.h"
#include "Features/ScanSessions/ScanSession.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "Features/Shell/RootView.h"
#include "FileSystemPrimitives/InotifyHub.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "KELVARIN/BralvikApp.h"
#include "bench/BenchCleanRun.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace kelvarin;
using Clock = std::chrono::steady_clock;

int reportFd = -1;

void report(char what, std::uint64_t value = 0) {
    char line[32];
    const int length =
        std::snprintf(line, sizeof line, "%c %llu\n", what, static_cast<unsigned long long>(value));
    [[maybe_unused]] const auto written = ::write(reportFd, line, static_cast<std::size_t>(length));
}

// In the child, from its event loop: scans "/" once the window shows, reports the watches once
// their count holds still after the scan, and reports when the window goes.
void scanOnceTheWindowShows() {
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        static QWindow* shown = nullptr;
        static std::size_t lastCount = 0;
        static int still = 0;
        if (!shown) {
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (window->isVisible() && window->objectName() == QLatin1String("mainWindow"))
                    shown = window;
            if (!shown)
                return;
            const auto gone = [] {
                static bool said = false;
                if (!std::exchange(said, true))
                    report('w');
            };
            QObject::connect(shown, &QWindow::visibleChanged, [gone](bool visible) {
                if (!visible)
                    gone();
            });
            QObject::connect(shown, &QObject::destroyed, gone);
            auto* root = shown->property("rootView").value<RootView*>();
            root->sessions().startupSession()->scan();
            return;
        }
        auto* root = shown->property("rootView").value<RootView*>();
        if (root->sessions().startupSession()->phase() != ScanSession::Phase::done)
            return;
        const std::size_t count = InotifyHub::shared().watchCount();
        still = count == lastCount && count > 0 ? still + 1 : 0;
        lastCount = count;
        if (still < 10) // half a second
            return;
        poll->stop();
        report('d', count);
    });
    poll->start(50);
}

// In the child, from its event loop: once the window shows and the Review list is back, lists
// `items` files of the home for Review and cleans them; reports once the window shows a result.
void cleanOnceTheWindowShows(std::size_t items) {
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, items] {
        static bool started = false;
        ReviewStore& store = ReviewStore::shared();
        if (!started) {
            bool shown = false;
            for (QWindow* window : QGuiApplication::topLevelWindows())
                shown = shown || (window->isVisible() && window->objectName() == QLatin1String("mainWindow"));
            if (!shown || !store.isRestored())
                return;
            const std::filesystem::path work = std::filesystem::path(std::getenv("HOME")) / "work";
            std::filesystem::create_directories(work);
            const FileIdentityReader reader;
            std::vector<ReviewItem> listed;
            for (std::size_t i = 0; i < items; ++i) {
                const auto path = work / (std::to_string(i) + ".bin");
                std::ofstream(path) << "0123456789";
                if (auto item = bench::trashItemFor(path.string(), reader))
                    listed.push_back(std::move(*item));
            }
            store.add(listed, {});
            started = store.clean();
            if (!started) {
                poll->stop();
                report('x');
            }
            return;
        }
        const auto* running = store.phaseValue().as<ReviewPhase::Running>();
        if (!running || running->completed < 1)
            return;
        poll->stop();
        report('c');
    });
    poll->start(20);
}

std::size_t trashedFiles(const std::string& home) {
    std::error_code none;
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(home + "/.local/share/Trash/files", none);
         !none && it != std::filesystem::directory_iterator(); ++it)
        ++count;
    return count;
}

[[noreturn]] void runChild(const std::string& home, std::optional<std::size_t> cleanItems) {
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"HOME", home},
                                      {"XDG_CONFIG_HOME", home + "/.config"},
                                      {"XDG_DATA_HOME", home + "/.local/share"},
                                      {"XDG_CACHE_HOME", home + "/.cache"},
                                      {"XDG_STATE_HOME", home + "/.local/state"},
                                      {"XDG_RUNTIME_DIR", home + "/run"},
                                      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-bus"},
                                      {"QT_QPA_PLATFORM", "offscreen"}})
        ::setenv(name.c_str(), value.c_str(), 1);
    static std::optional<std::size_t> items;
    items = cleanItems;
    qAddPreRoutine([] {
        QTimer::singleShot(0, [] {
            if (items)
                cleanOnceTheWindowShows(*items);
            else
                scanOnceTheWindowShows();
        });
    });
    char name[] = "kelvarin";
    char* argv[] = {name, nullptr};
    const int code = BralvikApp::run(1, argv);
    exitAtOnceIfThreadsAtWork(code);
    std::exit(code);
}

struct Round {
    std::uint64_t watches = 0;
    std::size_t trashedAtSignal = 0;
    std::size_t trashedAtEnd = 0;
    std::optional<double> windowGone;
    double ended = 0;
    bool exited = false;
};

std::optional<Round> runRound(std::optional<std::size_t> cleanItems) {
    char folder[] = "/tmp/quit-bench-XXXXXX";
    if (!::mkdtemp(folder))
        return std::nullopt;
    const std::string home = folder;
    ::mkdir((home + "/run").c_str(), 0700);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        reportFd = fds[1];
        runChild(home, cleanItems);
    }
    ::close(fds[1]);
    FILE* reports = ::fdopen(fds[0], "r");
    Round round;
    std::optional<Clock::time_point> signalled;
    char what = 0;
    unsigned long long value = 0;
    while (std::fscanf(reports, " %c %llu", &what, &value) == 2) {
        if (what == 'd' && !signalled) {
            round.watches = value;
            signalled = Clock::now();
            ::kill(child, SIGTERM);
        } else if (what == 'c' && !signalled) {
            round.trashedAtSignal = trashedFiles(home);
            signalled = Clock::now();
            ::kill(child, SIGTERM);
        } else if (what == 'w' && signalled) {
            round.windowGone = std::chrono::duration<double>(Clock::now() - *signalled).count();
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::fclose(reports);
    if (signalled)
        round.ended = std::chrono::duration<double>(Clock::now() - *signalled).count();
    round.trashedAtEnd = trashedFiles(home);
    round.exited = signalled && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    if (!signalled)
        return std::nullopt;
    return round;
}

} // namespace

int main(int argc, char** argv) {
    const bool clean = argc > 1 && std::string_view(argv[1]) == "clean";
    const int first = clean ? 2 : 1;
    const int rounds = argc > first ? std::atoi(argv[first]) : 1;
    std::optional<std::size_t> cleanItems;
    if (clean)
        cleanItems = argc > first + 1 ? std::strtoull(argv[first + 1], nullptr, 10) : 10000;
    bool met = true;
    for (int i = 0; i < std::max(rounds, 1); ++i) {
        const auto round = runRound(cleanItems);
        if (!round) {
            std::cerr << "quit-bench: the program ended before its " << (clean ? "clean" : "scan")
                      << " was under way\n";
            return 1;
        }
        double load = 0;
        if (FILE* file = std::fopen("/proc/loadavg", "r")) {
            [[maybe_unused]] const int read = std::fscanf(file, "%lf", &load);
            std::fclose(file);
        }
        if (clean) {
            const std::size_t after =
                round->trashedAtEnd - std::min(round->trashedAtEnd, round->trashedAtSignal);
            met = met && round->exited && after <= 50;
            std::cout << nlohmann::json{{"items", *cleanItems},
                                        {"trashedAtSignal", round->trashedAtSignal},
                                        {"trashedAtEnd", round->trashedAtEnd},
                                        {"movedAfterSignal", after},
                                        {"endedSeconds", round->ended},
                                        {"exitedCleanly", round->exited},
                                        {"loadAverage", load}}
                             .dump()
                      << std::endl;
            continue;
        }
        met = met && round->exited && round->ended <= 0.5;
        std::cout << nlohmann::json{{"watches", round->watches},
                                    {"windowGoneSeconds",
                                     round->windowGone ? nlohmann::json(*round->windowGone) : nullptr},
                                    {"endedSeconds", round->ended},
                                    {"exitedCleanly", round->exited},
                                    {"loadAverage", load}}
                         .dump()
                  << std::endl;
    }
    return met ? 0 : 1;
}
