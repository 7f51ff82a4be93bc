#include "Integrations/ProcessCommandRunner.h"

#include "FileSystemPrimitives/ThreadStart.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "StorageEngine/Utf8Repair.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

extern char** environ;

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace kelvarin {

namespace {

using Clock = std::chrono::steady_clock;

UniqueFd openPidFd(pid_t pid) {
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

void signalThrough(int pidFd, int signal) {
    (void)::syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0);
}

// Waits for a child (a leader) and removes it from the process table; for a process that is not
// our child waitid fails at once.
void reap(int pidFd) {
    siginfo_t info{};
    (void)retryOnInterrupt(
        [&] { return ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidFd), &info, WEXITED); });
}

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

std::optional<Pipe> makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// posix_spawn's C structures, released on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool ready = false;

    SpawnSetup() {
        if (::posix_spawn_file_actions_init(&actions) != 0)
            return;
        if (::posix_spawnattr_init(&attributes) != 0) {
            ::posix_spawn_file_actions_destroy(&actions);
            return;
        }
        ready = true;
    }
    ~SpawnSetup() {
        if (!ready)
            return;
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

bool holdsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// One stream of the child: bytes kept up to the cap, the rest read and dropped.
struct Stream {
    UniqueFd fd;
    std::string bytes;
    bool truncated = false;

    bool open() const { return fd.valid(); }

    void drain(std::size_t cap) {
        std::array<char, 65536> buffer;
        const auto got = retryOnInterrupt([&] { return ::read(fd.get(), buffer.data(), buffer.size()); });
        if (got <= 0) {
            // End of file, or an error that will not get better: stop watching this stream.
            if (got == 0 || errno != EAGAIN)
                fd.reset();
            return;
        }
        const auto room = cap - std::min(cap, bytes.size());
        const auto keep = std::min(room, static_cast<std::size_t>(got));
        bytes.append(buffer.data(), keep);
        if (keep < static_cast<std::size_t>(got))
            truncated = true;
    }
};

std::optional<pid_t> numberOf(std::string_view text) {
    pid_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

// The parent and process group from /proc/<pid>/stat.
std::optional<ProcessLineage> factsOf(pid_t pid) {
    const UniqueFd fd(::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    std::array<char, 1024> buffer{};
    const auto got = retryOnInterrupt([&] { return ::read(fd.get(), buffer.data(), buffer.size() - 1); });
    if (got <= 0)
        return std::nullopt;
    return processLineage(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
}

// The pipe number of a descriptor link's text, "pipe:[12345]".
std::optional<ino_t> pipeNumber(std::string_view link) {
    constexpr std::string_view prefix = "pipe:[";
    if (!link.starts_with(prefix) || !link.ends_with(']'))
        return std::nullopt;
    link = link.substr(prefix.size(), link.size() - prefix.size() - 1);
    ino_t number = 0;
    const auto [end, error] = std::from_chars(link.data(), link.data() + link.size(), number);
    if (error != std::errc() || end != link.data() + link.size())
        return std::nullopt;
    return number;
}

// Whether a process of this user holds one of the pipes. Only the links' texts are read: nothing
// they lead to is opened or looked at, so a descriptor on a hung network file cannot stall this.
bool holdsAnyOf(pid_t pid, const std::set<ino_t>& pipes) {
    const std::string folder = "/proc/" + std::to_string(pid);
    struct stat owner {};
    if (::stat(folder.c_str(), &owner) != 0 || owner.st_uid != ::getuid())
        return false;
    const FolderStream stream =
        openFolderStream(UniqueFd(::open((folder + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!stream)
        return false;
    const int at = ::dirfd(stream.get());
    std::array<char, 64> link{};
    while (const dirent* entry = ::readdir(stream.get())) {
        if (entry->d_name[0] == '.')
            continue;
        const auto length = ::readlinkat(at, entry->d_name, link.data(), link.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size())
            continue;
        const auto number = pipeNumber(std::string_view(link.data(), static_cast<std::size_t>(length)));
        if (number && pipes.contains(*number))
            return true;
    }
    return false;
}

// The processes of a timed-out or stopped tool besides its leader: those below the leader, and the
// user's processes anywhere that still hold one of the run's pipes (a helper that called setsid
// and outlived its parent, which then belongs to init or the session's reaper), with everything
// below them. Members of the group are among them although the group signal reaches them: one
// may be calling setsid right now, and its pidfd still reaches it after it left. This process
// adopts nobody: it is no subreaper, so what the tools leave behind never lingers here as
// zombies, and it never reaps a process some other part of the program waits for.
std::vector<pid_t> strays(pid_t leader, const std::set<ino_t>& pipes) {
    std::map<pid_t, ProcessLineage> table;
    const FolderStream proc = openFolderStream(UniqueFd(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    while (const dirent* entry = proc ? ::readdir(proc.get()) : nullptr) {
        if (const auto pid = numberOf(entry->d_name)) {
            if (const auto facts = factsOf(*pid))
                table.emplace(*pid, *facts);
        }
    }
    const pid_t self = ::getpid();
    std::set<pid_t> roots{leader};
    for (const auto& [pid, facts] : table) {
        if (pid != leader && pid != self && holdsAnyOf(pid, pipes))
            roots.insert(pid);
    }
    std::set<pid_t> below = roots;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, facts] : table) {
            if (below.contains(facts.parent) && below.insert(pid).second)
                grew = true;
        }
    }
    std::vector<pid_t> found;
    for (const pid_t pid : below) {
        const auto facts = table.find(pid);
        if (pid != leader && pid != self && facts != table.end())
            found.push_back(pid);
    }
    return found;
}

// Waits up to `bound` for the process behind a pidfd to end; true when it has.
bool waitForEnd(int pidFd, CommandRunning::Duration bound) {
    const auto until = Clock::now() + bound;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        pollfd fd{pidFd, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// The answer for a program that ended by itself: its output, or killed when a signal ended it.
CommandRun endedRun(const siginfo_t& exit, const Stream (&streams)[2], bool truncated) {
    if (exit.si_code != CLD_EXITED)
        return CommandRun::killed();
    return CommandRun::finished(CommandOutput{
        .exitStatus = exit.si_status,
        .standardOutput = repairUtf8(streams[0].bytes),
        .standardError = repairUtf8(streams[1].bytes),
        .truncated = truncated,
    });
}

std::set<ino_t> pipeNumbers(const Stream (&streams)[2]) {
    std::set<ino_t> numbers;
    for (const auto& stream : streams) {
        struct stat facts {};
        if (stream.open() && ::fstat(stream.fd.get(), &facts) == 0)
            numbers.insert(facts.st_ino);
    }
    return numbers;
}

} // namespace

std::optional<ProcessLineage> processLineage(std::string_view stat) {
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos || close + 4 > stat.size())
        return std::nullopt;
    // ") S ppid pgrp ...": the state, then the two numbers.
    std::string_view rest = stat.substr(close + 4);
    const auto first = rest.find(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    const auto parent = numberOf(rest.substr(0, first));
    rest.remove_prefix(first + 1);
    const auto group = numberOf(rest.substr(0, rest.find(' ')));
    if (!parent || !group)
        return std::nullopt;
    return ProcessLineage{*parent, *group};
}

// Sends the deferred SIGKILL of timed-out groups and reaps their leaders, so the caller has its
// answer at the deadline and never waits out the grace period.
class ProcessCommandRunner::Reaper {
public:
    Reaper() : thread_(startThread("Integrations.reaper", ThreadPriority::background, [this] { loop(); })) {}

    ~Reaper() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void add(pid_t group, UniqueFd pidFd, std::vector<UniqueFd> strays, Clock::time_point killAt) {
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(Pending{group, std::move(pidFd), std::move(strays), killAt});
        }
        wake_.notify_all();
    }

private:
    struct Pending {
        pid_t group;
        UniqueFd pidFd;
        std::vector<UniqueFd> strays; // outside the group; not our children, so never reaped here
        Clock::time_point killAt;
    };

    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            const auto now = Clock::now();
            std::vector<Pending> due;
            for (auto it = pending_.begin(); it != pending_.end();) {
                if (stopping_ || it->killAt <= now) {
                    due.push_back(std::move(*it));
                    it = pending_.erase(it);
                } else {
                    ++it;
                }
            }
            if (!due.empty()) {
                lock.unlock();
                for (auto& item : due) {
                    // The unreaped leader keeps the group id ours, so this reaches only our group.
                    ::kill(-item.group, SIGKILL);
                    for (const auto& stray : item.strays)
                        signalThrough(stray.get(), SIGKILL);
                    reap(item.pidFd.get());
                }
                lock.lock();
                continue;
            }
            if (stopping_)
                return;
            if (pending_.empty()) {
                wake_.wait(lock);
            } else {
                const auto next =
                    std::min_element(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
                        return a.killAt < b.killAt;
                    })->killAt;
                wake_.wait_until(lock, next);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Pending> pending_;
    bool stopping_ = false;
    std::jthread thread_;
};

ProcessCommandRunner::ProcessCommandRunner() : ProcessCommandRunner(Limits{}) {}

ProcessCommandRunner::ProcessCommandRunner(Limits limits)
    : limits_(limits), reaper_(std::make_unique<Reaper>()) {}

ProcessCommandRunner::~ProcessCommandRunner() = default;

CommandRun ProcessCommandRunner::execute(const std::string& executable,
                                         const std::vector<std::string>& arguments,
                                         const CommandContext& context, Duration timeout) {
    return executeStoppable(executable, arguments, context, timeout, {});
}

CommandRun ProcessCommandRunner::executeStoppable(const std::string& executable,
                                                  const std::vector<std::string>& arguments,
                                                  const CommandContext& context, Duration timeout,
                                                  std::stop_token stop) {
    // Only absolute paths: posix_spawn would resolve a relative one against our working folder.
    if (executable.empty() || executable.front() != '/' || holdsNul(executable))
        return CommandRun::couldNotStart();
    if (std::any_of(arguments.begin(), arguments.end(), [](const auto& a) { return holdsNul(a); }))
        return CommandRun::couldNotStart();

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> variables;
    std::vector<char*> envp;
    if (context.environment) {
        for (const auto& [name, value] : *context.environment) {
            // A name with "=" or a NUL anywhere cannot be passed faithfully: leave it out.
            if (name.empty() || name.find('=') != std::string::npos || holdsNul(name) || holdsNul(value))
                continue;
            variables.push_back(name + "=" + value);
        }
        for (auto& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
    }

    const UniqueFd nullDevice(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    auto out = makePipe();
    auto err = makePipe();
    SpawnSetup setup;
    if (!nullDevice || !out || !err || !setup.ready)
        return CommandRun::couldNotStart();

    auto& actions = setup.actions;
    bool prepared = ::posix_spawn_file_actions_adddup2(&actions, nullDevice.get(), STDIN_FILENO) == 0 &&
                    ::posix_spawn_file_actions_adddup2(&actions, out->write.get(), STDOUT_FILENO) == 0 &&
                    ::posix_spawn_file_actions_adddup2(&actions, err->write.get(), STDERR_FILENO) == 0 &&
                    // Descriptors opened without O_CLOEXEC elsewhere still never reach the tool.
                    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
    if (prepared && context.currentDirectory)
        prepared = ::posix_spawn_file_actions_addchdir_np(&actions, context.currentDirectory->c_str()) == 0;

    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    prepared = prepared &&
               ::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                                 POSIX_SPAWN_SETSIGDEF) == 0 &&
               ::posix_spawnattr_setpgroup(&setup.attributes, 0) == 0 &&
               ::posix_spawnattr_setsigmask(&setup.attributes, &noSignals) == 0 &&
               ::posix_spawnattr_setsigdefault(&setup.attributes, &defaults) == 0;
    if (!prepared)
        return CommandRun::couldNotStart();

    pid_t pid = -1;
    // glibc reports a failed exec as the return value and reaps that child itself.
    const int spawnError = ::posix_spawn(&pid, executable.c_str(), &actions, &setup.attributes, argv.data(),
                                         context.environment ? envp.data() : environ);
    if (spawnError != 0)
        return CommandRun::couldNotStart();
    const auto deadline = Clock::now() + timeout;
    out->write.reset();
    err->write.reset();

    UniqueFd pidFd = openPidFd(pid);
    const int openError = pidFd ? 0 : errno;
    std::optional<siginfo_t> exit;
    bool reapedElsewhere = false;
    if (!pidFd && openError == ESRCH) {
        // It ran, ended and was reaped behind our back before we could hold it (SIGCHLD ignored):
        // the run started, but its status is gone. Its output is still read to the end.
        exit = siginfo_t{};
        reapedElsewhere = true;
    } else if (!pidFd) {
        // Without a pidfd there is no safe way to wait with a deadline: stop it and give up.
        ::kill(-pid, SIGKILL);
        int status = 0;
        (void)retryOnInterrupt([&] { return ::waitpid(pid, &status, 0); });
        return CommandRun::couldNotStart();
    }

    // A stop request wakes the wait below through an event the requesting thread signals.
    UniqueFd stopEvent;
    if (stop.stop_possible())
        stopEvent = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    const std::stop_callback onStop(stop, [event = stopEvent.get()] {
        const std::uint64_t one = 1;
        if (event >= 0)
            (void)!::write(event, &one, sizeof one);
    });
    bool stopped = false;

    Stream streams[2];
    streams[0].fd = std::move(out->read);
    streams[1].fd = std::move(err->read);
    while ((streams[0].open() || streams[1].open() || !exit) && !stopped) {
        const auto left = deadline - Clock::now();
        if (left <= Duration::zero())
            break;
        pollfd fds[4];
        nfds_t count = 0;
        int slots[4];
        for (int i = 0; i < 2; ++i) {
            if (!streams[i].open())
                continue;
            fds[count] = {streams[i].fd.get(), POLLIN, 0};
            slots[count++] = i;
        }
        if (!exit) {
            fds[count] = {pidFd.get(), POLLIN, 0};
            slots[count++] = 2;
        }
        if (stopEvent) {
            fds[count] = {stopEvent.get(), POLLIN, 0};
            slots[count++] = 3;
        }
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec wait{static_cast<time_t>(nanos / 1'000'000'000),
                            static_cast<long>(nanos % 1'000'000'000)};
        const int ready = ::ppoll(fds, count, &wait, nullptr);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (slots[i] < 2) {
                streams[slots[i]].drain(limits_.outputCap);
                continue;
            }
            if (slots[i] == 3) {
                stopped = true;
                continue;
            }
            siginfo_t info{};
            // WNOWAIT: the zombie leader keeps the group id reserved until we are done with it.
            const int waited = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidFd.get()), &info,
                                        WEXITED | WNOWAIT | WNOHANG);
            if (waited == 0 && info.si_pid != 0) {
                exit = info;
            } else if (waited != 0 && errno != EINTR) {
                // Reaped behind our back (SIGCHLD ignored, or a waitpid(-1) elsewhere): the status is
                // gone, so the run cannot count as finished, and its group id may already be reused.
                exit = siginfo_t{};
                reapedElsewhere = true;
            }
        }
    }

    if (reapedElsewhere) {
        // Never signal a group id we no longer hold.
        return exit && !streams[0].open() && !streams[1].open() ? CommandRun::killed()
                                                                : CommandRun::timedOut();
    }
    if (streams[0].open() || streams[1].open() || !exit) {
        // The strays are looked for first: once the group is stopped, its helpers lose their
        // parent and with it the link to the leader.
        std::vector<UniqueFd> found;
        for (const pid_t stray : strays(pid, pipeNumbers(streams))) {
            if (UniqueFd strayFd = openPidFd(stray))
                found.push_back(std::move(strayFd));
        }
        if (stopped) {
            // Asked to stop (the program is quitting): the group and its strays get SIGTERM, the
            // leader a bounded time to end, then whatever is left SIGKILL, so nothing outlives the
            // caller. The leader is reaped before the answer unless even SIGKILL cannot end it yet.
            ::kill(-pid, SIGTERM);
            for (const auto& stray : found)
                signalThrough(stray.get(), SIGTERM);
            streams[0].fd.reset();
            streams[1].fd.reset();
            const bool endedBefore = exit.has_value();
            const bool ended = endedBefore || waitForEnd(pidFd.get(), limits_.stopGrace);
            ::kill(-pid, SIGKILL);
            for (const auto& stray : found)
                signalThrough(stray.get(), SIGKILL);
            if (!ended && !waitForEnd(pidFd.get(), limits_.stopGrace)) {
                reaper_->add(pid, std::move(pidFd), {}, Clock::now());
                return CommandRun::timedOut();
            }
            reap(pidFd.get());
            if (!endedBefore)
                return CommandRun::timedOut();
            // It had ended by itself; only a helper still held its output.
            return endedRun(*exit, streams, true);
        }
        // Deadline passed: stop the whole group and every stray it left now, kill them later,
        // answer at once.
        ::kill(-pid, SIGTERM);
        for (const auto& stray : found)
            signalThrough(stray.get(), SIGTERM);
        streams[0].fd.reset();
        streams[1].fd.reset();
        reaper_->add(pid, std::move(pidFd), std::move(found), Clock::now() + limits_.killGrace);
        return CommandRun::timedOut();
    }

    reap(pidFd.get());
    return endedRun(*exit, streams, streams[0].truncated || streams[1].truncated);
}

} // namespace kelvarin
