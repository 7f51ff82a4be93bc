#include "Features/Shell/OrderlyQuit.h"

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
constexpr std::array quitSignals{SIGTERM, SIGINT, SIGHUP};

void onQuitSignal(int) {
    const int saved = errno;
    const int fd = wakeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = 'q';
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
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
}

void OrderlyQuit::drain() {
    std::array<char, 64> bytes;
    while (::read(readFd_, bytes.data(), bytes.size()) > 0) {
    }
    QCoreApplication::quit();
}

} // namespace kelvarin
