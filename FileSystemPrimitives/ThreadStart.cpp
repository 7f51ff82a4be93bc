#include "FileSystemPrimitives/ThreadStart.h"

#include "FileSystemPrimitives/Log.h"

#include <pthread.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

namespace kelvarin {

namespace {

constexpr std::size_t kernelNameLimit = 15;
constexpr int backgroundNiceness = 10; // added to the starting thread's level
constexpr int maxNiceness = 19;

std::atomic<void (*)()> preparation{nullptr};

// Threads of the program whose work has not ended (ThreadEnd).
std::atomic<int> threadsAtWork{0};

// The threads left behind. Never destroyed: a thread may still be at work as the program exits.
struct LeftBehind {
    struct Entry {
        std::jthread thread;
        std::shared_ptr<ThreadEnd> end;
    };
    std::mutex lock;
    std::vector<Entry> threads;
    bool atExit = false;
};

LeftBehind& leftBehind() {
    static LeftBehind* const left = new LeftBehind;
    return *left;
}

// Every thread list of the program, so its end can join what has ended. Never destroyed.
struct Lists {
    std::mutex lock;
    std::set<ThreadList*> lists;
};

Lists& allLists() {
    static Lists* const lists = new Lists;
    return *lists;
}

// Joins every thread of the program that has ended and that nobody joined yet: a sanitizer counts
// one still unjoined as the process ends as leaked.
void joinEndedThreads() {
    {
        Lists& lists = allLists();
        const std::lock_guard hold(lists.lock);
        for (ThreadList* list : lists.lists)
            list->joinEnded();
    }
    LeftBehind& left = leftBehind();
    const std::lock_guard hold(left.lock);
    std::erase_if(left.threads, [](LeftBehind::Entry& entry) {
        if (!entry.end->ended())
            return false;
        entry.thread.join();
        return true;
    });
}

void leftAtExit(int status) {
    exitAtOnceIfThreadsAtWork(status);
    // None is at work: the ones left behind have ended, and are joined like any other.
    joinEndedThreads();
}

std::string initials(std::string_view part) {
    std::string out;
    for (const char c : part) {
        if (std::isupper(static_cast<unsigned char>(c)))
            out.push_back(c);
    }
    if (out.empty() && !part.empty())
        out.push_back(part.front());
    return out;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty())
            out.push_back('.');
        out += part;
    }
    return out;
}

} // namespace

std::string kernelThreadName(std::string_view name) {
    if (name.size() <= kernelNameLimit)
        return std::string(name);
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find('.', start);
        parts.emplace_back(
            name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    std::string shortName = joined(parts);
    for (std::size_t k = 0; k + 1 < parts.size() && shortName.size() > kernelNameLimit; ++k) {
        parts[k] = initials(parts[k]);
        shortName = joined(parts);
    }
    if (shortName.size() > kernelNameLimit)
        shortName.resize(kernelNameLimit);
    return shortName;
}

ThreadEnd::ThreadEnd() {
    threadsAtWork.fetch_add(1);
}

ThreadEnd::~ThreadEnd() {
    // A thread that never started never ends.
    if (!ended_)
        threadsAtWork.fetch_sub(1);
}

void ThreadEnd::finish() {
    {
        const std::lock_guard hold(lock_);
        if (ended_)
            return;
        ended_ = true;
        threadsAtWork.fetch_sub(1);
    }
    changed_.notify_all();
}

bool ThreadEnd::ended() const {
    const std::lock_guard hold(lock_);
    return ended_;
}

bool ThreadEnd::waitUntil(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock hold(lock_);
    return changed_.wait_until(hold, deadline, [this] { return ended_; });
}

void leaveBehind(std::jthread thread, std::shared_ptr<ThreadEnd> end) {
    LeftBehind& left = leftBehind();
    const std::lock_guard hold(left.lock);
    if (!left.atExit) {
        // Registered as late as can be: exit handlers run newest first, so this one comes before
        // the destructors of everything made until now.
        ::on_exit([](int status, void*) { leftAtExit(status); }, nullptr);
        left.atExit = true;
    }
    std::erase_if(left.threads, [](LeftBehind::Entry& entry) {
        if (!entry.end->ended())
            return false;
        entry.thread.join();
        return true;
    });
    logDebug("threads", "a thread still at work was left behind");
    left.threads.push_back({std::move(thread), std::move(end)});
}

void exitAtOnceIfThreadsAtWork(int status) {
    if (threadsAtWork.load() == 0)
        return;
    joinEndedThreads();
    logInfo("threads", "the program ends beside a thread still at work");
    std::fflush(nullptr);
    ::_exit(status);
}

LeavableThread& LeavableThread::operator=(LeavableThread&& other) noexcept {
    if (this != &other) {
        leave(std::chrono::steady_clock::now() + leaveGrace);
        thread_ = std::move(other.thread_);
        end_ = std::move(other.end_);
    }
    return *this;
}

void LeavableThread::join() {
    if (thread_.joinable())
        thread_.join();
    end_.reset();
}

void LeavableThread::leave(std::chrono::steady_clock::time_point deadline) {
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    if (end_->waitUntil(deadline))
        thread_.join();
    else
        leaveBehind(std::move(thread_), std::move(end_));
    end_.reset();
}

ThreadList::ThreadList() {
    Lists& lists = allLists();
    const std::lock_guard hold(lists.lock);
    lists.lists.insert(this);
}

ThreadList::~ThreadList() {
    {
        Lists& lists = allLists();
        const std::lock_guard hold(lists.lock);
        lists.lists.erase(this);
    }
    clear();
}

void ThreadList::clear() {
    std::vector<Entry> threads;
    {
        const std::lock_guard hold(lock_);
        threads.swap(threads_);
    }
    // Joined as they go, with the list free for others meanwhile.
}

void ThreadList::settle() {
    const std::lock_guard hold(lock_);
    for (Entry& entry : threads_) {
        if (entry.end->ended())
            entry.thread.join();
        else
            leaveBehind(std::move(entry.thread), std::move(entry.end));
    }
    threads_.clear();
}

void ThreadList::joinEnded() {
    const std::lock_guard hold(lock_);
    std::erase_if(threads_, [](const Entry& entry) { return entry.end->ended(); });
}

void setThreadPreparation(void (*prepare)()) {
    preparation.store(prepare);
}

void beginThread(std::string_view name, ThreadPriority priority) {
    if (const auto prepare = preparation.load())
        prepare();
    ::pthread_setname_np(::pthread_self(), kernelThreadName(name).c_str());
    if (priority == ThreadPriority::background) {
        // Per-thread nice level on Linux, below the level the thread was started at (a program
        // started niced must not get threads that outrank its window); failing to lower it only
        // costs politeness.
        const auto thread = static_cast<id_t>(::gettid());
        errno = 0;
        const int own = ::getpriority(PRIO_PROCESS, thread);
        if (errno == 0 && own < maxNiceness)
            (void)::setpriority(PRIO_PROCESS, thread, std::min(own + backgroundNiceness, maxNiceness));
    }
    logDebug("threads", "thread " + std::string(name) + " started" +
                            (priority == ThreadPriority::background ? " in the background" : ""));
}

} // namespace kelvarin
