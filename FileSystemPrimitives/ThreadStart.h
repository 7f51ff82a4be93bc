#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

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

// The name as the kernel keeps it, at most 15 bytes: leading dotted parts are shortened to their
// capitals (or first letter) one by one until it fits, so the last part stays readable
// ("StorageEngine.scan.12" gives "SE.scan.12"); what still does not fit is cut.
std::string kernelThreadName(std::string_view name);

// What every thread runs first. The crash recorder sets it when installed, before any thread is
// started; this library cannot call the recorder itself, which is built on it.
void setThreadPreparation(void (*prepare)());

} // namespace kelvarin
