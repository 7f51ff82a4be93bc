/*
 * Runs one test of the current test binary as a child process and follows it through its process
 * id and the read end of a pipe. The constructor builds the child's environment and spawns it with
 * the pipe's write end at descriptor 3, where tellReady writes the single byte that waitReady
 * reads in the parent. While pid_ is above 0 there is a child not yet reaped; the signalling
 * methods check it first, and reaping sets it back to 0 so that a stale id is not signalled.
 */
#include "tests/Support/ChildTest.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

extern char** environ;

namespace kelvarin::test {
namespace {

// The child's end of the readiness pipe.
constexpr int readyFd = 3;

// An entry without '=' is its own name: find gives npos, and substr then takes the whole string.
std::string variableName(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

} // namespace

ChildTest::ChildTest(const std::string& test, const std::vector<std::string>& environment) {
    int ready[2];
    // Close-on-exec keeps both original ends out of the child; only the duplicate made at readyFd
    // below survives the exec.
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string name = variableName(*entry);
        bool replaced = false;
        for (const std::string& given : environment)
            replaced = replaced || variableName(given) == name;
        if (!replaced)
            entries.emplace_back(*entry);
    }
    entries.insert(entries.end(), environment.begin(), environment.end());
    // These pointers lead into the strings of `entries`, which must not change from here until the
    // spawn has returned.
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string filter = "--gtest_filter=" + test;
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], readyFd);
    if (::posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        pid_ = 0;
    // The parent's write end has to close too: while it is open, a child that dies without its
    // byte would leave waitReady blocked instead of at end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    ready_ = ready[0];
}

ChildTest::~ChildTest() {
    if (pid_ > 0)
        signalAndWait(SIGKILL);
    if (ready_ >= 0)
        ::close(ready_);
}

bool ChildTest::waitReady() {
    char byte = 0;
    return ready_ >= 0 && ::read(ready_, &byte, 1) == 1;
}

bool ChildTest::waitReady(std::chrono::milliseconds limit) {
    if (ready_ < 0)
        return false;
    // poll also returns 1 on a hang-up, so a child that ends early cuts the wait short; the read
    // that follows then gets 0 bytes and reports false.
    pollfd ready{.fd = ready_, .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, static_cast<int>(limit.count())) != 1)
        return false;
    return waitReady();
}

void ChildTest::signal(int signal) {
    if (pid_ > 0)
        ::kill(pid_, signal);
}

// Asks every 20 ms without blocking, and at least once even when `limit` is zero. When time runs
// out pid_ is kept, so the destructor can still kill and reap the child.
std::optional<int> ChildTest::signalAndWait(int signal, std::chrono::milliseconds limit) {
    if (pid_ <= 0)
        return std::nullopt;
    ::kill(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            pid_ = 0;
            return status;
        }
        if (ended < 0)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// Blocks until the child ends. The result is a raw wait status, or -1 when there was no child or
// the wait failed.
int ChildTest::signalAndWait(int signal) {
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, signal);
    int status = 0;
    const pid_t ended = ::waitpid(pid_, &status, 0);
    pid_ = 0;
    return ended > 0 ? status : -1;
}

void ChildTest::tellReady() {
    [[maybe_unused]] const auto written = ::write(readyFd, "r", 1);
}

std::vector<std::string> ownHomeEnvironment(const std::filesystem::path& home,
                                            const std::filesystem::path& runtime,
                                            const std::vector<std::string>& more) {
    const std::string root = home.string();
    std::vector<std::string> environment{"HOME=" + root,
                                         "XDG_CONFIG_HOME=" + root + "/.config",
                                         "XDG_DATA_HOME=" + root + "/.local/share",
                                         "XDG_CACHE_HOME=" + root + "/.cache",
                                         "XDG_STATE_HOME=" + root + "/.local/state",
                                         "XDG_RUNTIME_DIR=" + runtime.string(),
                                         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + root + "/no-bus",
                                         "QT_QPA_PLATFORM=offscreen"};
    environment.insert(environment.end(), more.begin(), more.end());
    return environment;
}

} // namespace kelvarin::test
