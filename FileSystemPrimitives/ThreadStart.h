#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelvarin {

// Background threads run at a lower nice level, so long engine work stays behind the window.
enum class ThreadPriority { normal, background };

// The first steps of every thread of the program: the per-thread preparation (so a crash on the
// thread is recorded), the short form of `name` for the kernel and the full one for the log, and
// a lower priority for background threads. A thread started elsewhere (a Qt pool's) runs it at
// the start of the work it is lent for.
void beginThread(std::string_view name, ThreadPriority priority = ThreadPriority::normal);

// Starts a thread of the program: beginThread, then `body`, which may take the jthread's
// stop_token. The thread is joined when the returned jthread goes.
template <class Body> std::jthread startThread(std::string name, ThreadPriority priority, Body body) {
    return std::jthread(
        [name = std::move(name), priority, body = std::move(body)](std::stop_token stop) mutable {
            beginThread(name, priority);
            if constexpr (std::is_invocable_v<Body&, std::stop_token>)
                body(std::move(stop));
            else
                body();
        });
}

template <class Body> std::jthread startThread(std::string name, Body body) {
    return startThread(std::move(name), ThreadPriority::normal, std::move(body));
}

// Whether a thread's work has ended, shared by the thread and whoever may wait for it. Until it
// has, the thread counts among the program's threads at work (see exitAtOnceIfThreadsAtWork).
class ThreadEnd final {
public:
    ThreadEnd();
    ~ThreadEnd();
    ThreadEnd(const ThreadEnd&) = delete;
    ThreadEnd& operator=(const ThreadEnd&) = delete;

    // The work has ended and what it held is freed.
    void finish();
    bool ended() const;
    // Waits for the end until `deadline`: whether it came.
    bool waitUntil(std::chrono::steady_clock::time_point deadline) const;

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    bool ended_ = false;
};

// Starts `work` on a thread whose end is told by the returned ThreadEnd; what the work holds is
// freed before it says so.
template <class Work>
std::pair<std::jthread, std::shared_ptr<ThreadEnd>> startCountedThread(std::string name,
                                                                       ThreadPriority priority, Work work) {
    auto end = std::make_shared<ThreadEnd>();
    std::jthread thread =
        startThread(std::move(name), priority, [work = std::move(work), end](std::stop_token stop) mutable {
            {
                Work running = std::move(work);
                if constexpr (std::is_invocable_v<Work&, std::stop_token>)
                    running(std::move(stop));
                else
                    running();
            }
            end->finish();
        });
    return {std::move(thread), std::move(end)};
}

// Takes a thread whose work has not ended and may never end: one sitting in a call that never
// returns (a folder of a network or FUSE mount whose server went away waits in the kernel, where
// not even a signal ends the wait) cannot be joined. The program keeps it to its end, joined once
// it has ended; while one is still at work as the program exits, it ends through
// exitAtOnceIfThreadsAtWork.
void leaveBehind(std::jthread thread, std::shared_ptr<ThreadEnd> end);

// The program's end: when a thread of the program is still at work (one left behind, or one of a
// ThreadList or a LeavableThread not yet ended), flushes the standard streams and ends the process
// at once with `status`. Static destructors would otherwise run beside that thread, which may come
// back from its call into objects already gone, and a sanitizer's check at exit would wait for it.
// Returns when no thread is at work.
void exitAtOnceIfThreadsAtWork(int status);

// A thread whose work may sit in a call that never returns, as above. Going away asks it to stop
// and gives it `leaveGrace` to end: it is joined when it has, else left behind. What the work
// holds must be its own (values, shared ownership), never its owner's: it may outlive the owner.
class LeavableThread final {
public:
    static constexpr std::chrono::milliseconds leaveGrace{1000};

    LeavableThread() = default;
    template <class Body>
    LeavableThread(std::string name, Body body, ThreadPriority priority = ThreadPriority::normal) {
        std::tie(thread_, end_) = startCountedThread(std::move(name), priority, std::move(body));
    }
    LeavableThread(LeavableThread&&) noexcept = default;
    LeavableThread& operator=(LeavableThread&& other) noexcept;
    ~LeavableThread() { leave(std::chrono::steady_clock::now() + leaveGrace); }

    bool joinable() const { return thread_.joinable(); }
    void request_stop() { thread_.request_stop(); }
    // For work known to be ending, such as one that has handed over its result.
    void join();
    // Asks the work to stop and waits until `deadline` for its end: joined when it came, else
    // left behind. Nothing is left to this object.
    void leave(std::chrono::steady_clock::time_point deadline);

private:
    std::jthread thread_;
    std::shared_ptr<ThreadEnd> end_;
};

// Threads started one after another for short work. Each flags its end, so the finished ones are
// joined as the next starts instead of piling up; the list joins the rest when it goes. The
// program's end (exitAtOnceIfThreadsAtWork) joins the finished ones of every list as well.
class ThreadList {
public:
    ThreadList();
    ~ThreadList();
    ThreadList(const ThreadList&) = delete;
    ThreadList& operator=(const ThreadList&) = delete;

    template <class Work> void start(std::string name, Work work) {
        const std::lock_guard hold(lock_);
        std::erase_if(threads_, [](const Entry& entry) { return entry.end->ended(); });
        auto [thread, end] = startCountedThread(std::move(name), ThreadPriority::normal, std::move(work));
        threads_.push_back({std::move(thread), std::move(end)});
    }
    void clear();
    // For a list kept by an object that is never destroyed, as the program exits: finished threads
    // are joined, one still at work is left behind rather than holding the exit.
    void settle();
    // Joins the threads whose work has ended; the others stay.
    void joinEnded();

private:
    struct Entry {
        std::jthread thread;
        std::shared_ptr<ThreadEnd> end;
    };
    std::mutex lock_;
    std::vector<Entry> threads_;
};

// The name as the kernel keeps it, at most 15 bytes: leading dotted parts are shortened to their
// capitals (or first letter) one by one until it fits, so the last part stays readable
// ("StorageEngine.scan.12" gives "SE.scan.12"); what still does not fit is cut.
std::string kernelThreadName(std::string_view name);

// What every thread runs first. The crash recorder sets it when installed, before any thread is
// started; this library cannot call the recorder itself, which is built on it.
void setThreadPreparation(void (*prepare)());

} // namespace kelvarin
