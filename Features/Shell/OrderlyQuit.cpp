#include "Features/Shell/OrderlyQuit.h"

#include "FileSystemPrimitives/ProgramEnd.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kelvarin {
namespace {

// The handler's write ends, set once and never closed: a handler that has read one may still be
// writing to it after the OrderlyQuit that installed it is gone, and a number closed by then could
// already name another file of the program's.
std::atomic<int> wakeFd = -1;
std::atomic<int> heardWriteFd = -1;
// Whether an OrderlyQuit is installed: the pipes have one reader each.
std::atomic<bool> installed = false;
constexpr std::array quitSignals{SIGTERM, SIGINT, SIGHUP};
constexpr char quitByte = 'q';
constexpr char stopWatchingByte = 'x';

void onQuitSignal(int) {
    const int saved = errno;
    for (const auto* target : {&wakeFd, &heardWriteFd}) {
        const int fd = target->load(std::memory_order_relaxed);
        if (fd >= 0) {
            [[maybe_unused]] const auto written = ::write(fd, &quitByte, 1);
        }
    }
    errno = saved;
}

// The read ends of the main thread's pipe and of the watching thread's, made at the first
// OrderlyQuit with their write ends; -1 when one could not be made. No end ever waits: the handler
// never blocks on a full pipe, and the readers wait in poll or not at all.
struct QuitPipes {
    int wake = -1;
    int heard = -1;
};

const QuitPipes& quitPipes() {
    static const QuitPipes pipes = [] {
        QuitPipes made;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return made;
        made.wake = fds[0];
        wakeFd.store(fds[1]);
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            made.heard = fds[0];
            heardWriteFd.store(fds[1]);
        }
        return made;
    }();
    return pipes;
}

void empty(int fd) {
    std::array<char, 64> bytes;
    while (retryOnInterrupt([&] { return ::read(fd, bytes.data(), bytes.size()); }) > 0) {
    }
}

} // namespace

OrderlyQuit::OrderlyQuit(QObject* parent) : QObject(parent) {
    const QuitPipes& pipes = quitPipes();
    if (pipes.wake < 0 || installed.exchange(true))
        return;
    // A byte a handler wrote after the last OrderlyQuit had gone asks nothing of this one.
    empty(pipes.wake);
    notifier_ = std::make_unique<QSocketNotifier>(pipes.wake, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &OrderlyQuit::drain);
    if (pipes.heard >= 0) {
        empty(pipes.heard);
        watching_ = startThread("Shell.quitSignal", [fd = pipes.heard] {
            for (;;) {
                pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
                if (retryOnInterrupt([&] { return ::poll(&ready, 1, -1); }) < 0)
                    return;
                char byte = 0;
                const auto got = ::read(fd, &byte, 1);
                if (got < 0 && (errno == EINTR || errno == EAGAIN))
                    continue;
                if (got <= 0 || byte == stopWatchingByte)
                    return;
                askProgramEnd();
            }
        });
    }
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : quitSignals)
        ::sigaction(signal, &action, nullptr);
}

OrderlyQuit::~OrderlyQuit() {
    if (!notifier_)
        return;
    // Back to the default: a signal after the loop is gone ends the process as usual.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : quitSignals)
        ::sigaction(signal, &action, nullptr);
    notifier_.reset();
    if (watching_.joinable()) {
        [[maybe_unused]] const auto written = ::write(heardWriteFd.load(), &stopWatchingByte, 1);
        watching_.join();
    }
    installed.store(false);
}

void OrderlyQuit::drain() {
    empty(quitPipes().wake);
    QCoreApplication::quit();
}

} // namespace kelvarin
