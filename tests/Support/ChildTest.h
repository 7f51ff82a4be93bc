#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::test {

// One test of this same test program run as a child process (`--gtest_filter=<test>`), with the
// parent's environment and the given "NAME=value" entries in place of any of the same name. The
// child tells it is ready by `tellReady()`, on a descriptor of its own; its output stays the
// test's. A child still running when this ends is killed and reaped.
class ChildTest {
public:
    ChildTest(const std::string& test, const std::vector<std::string>& environment);
    ~ChildTest();
    ChildTest(const ChildTest&) = delete;
    ChildTest& operator=(const ChildTest&) = delete;

    bool started() const { return pid_ > 0; }
    // Its process id while it runs or is not yet waited for; 0 after.
    pid_t pid() const { return pid_; }
    // Waits for the child's word; false when it ended without one.
    bool waitReady();
    // The same for at most `limit`: false as well when the word has not come by then.
    bool waitReady(std::chrono::milliseconds limit);
    // Sends `signal` without waiting.
    void signal(int signal);
    // Sends `signal` and waits for the child to end: its wait status.
    int signalAndWait(int signal);
    // Sends `signal` and waits at most `limit`: the wait status, none when the child still runs
    // (it is killed at the end).
    std::optional<int> signalAndWait(int signal, std::chrono::milliseconds limit);

    // The child side.
    static void tellReady();

private:
    pid_t pid_ = 0;
    int ready_ = -1;
};

// The environment of a child that runs the whole program in a home of its own at `home`: the
// user folders there, `runtime` (mode 0700) as the runtime folder, no session bus (the copy of
// the program the user may run stays apart) and the offscreen platform; then `more`.
std::vector<std::string> ownHomeEnvironment(const std::filesystem::path& home,
                                            const std::filesystem::path& runtime,
                                            const std::vector<std::string>& more = {});

} // namespace kelvarin::test
