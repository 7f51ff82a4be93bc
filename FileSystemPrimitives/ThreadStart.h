#pragma once

#include <atomic>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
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

// Threads started one after another for short work. Each flags its end, so the finished ones are
// joined as the next starts instead of piling up; the list joins the rest when it goes.
class ThreadList {
public:
    template <class Work> void start(std::string name, Work work) {
        std::erase_if(threads_, [](const Entry& entry) { return entry.done->load(); });
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::jthread thread = startThread(std::move(name), [work = std::move(work), done]() mutable {
            work();
            done->store(true);
        });
        threads_.push_back({std::move(thread), std::move(done)});
    }
    void clear() { threads_.clear(); }
    // For a list kept by an object that is never destroyed, as the program exits: finished threads
    // are joined, one still at work is let go rather than holding the exit.
    void settle();

private:
    struct Entry {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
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
