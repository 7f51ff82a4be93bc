#include "Features/Shell/OrderlyQuit.h"

#include "FileSystemPrimitives/ProgramEnd.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kelvarin {
namespace {

std::atomic<int> wakeFd = -1;
std::atomic<int> heardWriteFd = -1;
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

} // namespace

OrderlyQuit::OrderlyQuit(QObject* parent) : QObject(parent) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readFd_ = fds[0];
    wakeFd.store(fds[1]);
    notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &OrderlyQuit::drain);
    int heard[2];
    if (::pipe2(heard, O_CLOEXEC) == 0) {
        // The handler never waits on a full pipe; the thread waits on its end for the byte.
        ::fcntl(heard[1], F_SETFL, O_NONBLOCK);
        heardFd_ = heard[0];
        stopWatchingFd_ = heard[1];
        heardWriteFd.store(heard[1]);
        watching_ = startThread("Shell.quitSignal", [fd = heard[0]] {
            char byte = 0;
            for (;;) {
                const auto got = ::read(fd, &byte, 1);
                if (got < 0 && errno == EINTR)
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
    if (readFd_ < 0)
        return;
    // Back to the default: a signal after the loop is gone ends the process as usual.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : quitSignals)
        ::sigaction(signal, &action, nullptr);
    notifier_.reset();
    const int writeFd = wakeFd.exchange(-1);
    ::close(writeFd);
    ::close(readFd_);
    if (heardFd_ < 0)
        return;
    heardWriteFd.store(-1);
    [[maybe_unused]] const auto written = ::write(stopWatchingFd_, &stopWatchingByte, 1);
    watching_.join();
    ::close(stopWatchingFd_);
    ::close(heardFd_);
}

void OrderlyQuit::drain() {
    std::array<char, 64> bytes;
    while (::read(readFd_, bytes.data(), bytes.size()) > 0) {
    }
    QCoreApplication::quit();
}

} // namespace kelvarin
