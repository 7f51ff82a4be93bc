#pragma once

#include "FileSystemPrimitives/EventHistory.h"
#include "FileSystemPrimitives/InotifyHub.h"
#include "tests/Support/TempTree.h"

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin::test {

// The path of a folder relative to the root of its device, as the hub's regions name it.
inline std::string devicePathOf(const std::string& path, dev_t device) {
    const std::string mount = EventHistory::mountPoint(device).value_or("/");
    std::string relative = path.substr(mount == "/" ? 1 : mount.size());
    while (!relative.empty() && relative.front() == '/')
        relative.erase(relative.begin());
    return relative;
}

// Holds the hub's own thread inside `receive` while a test fills the kernel's queue.
struct GatedCollector final : InotifyHub::Listener {
    void receive(std::vector<RawEvent> batch) override {
        std::unique_lock lock(mutex);
        events.insert(events.end(), batch.begin(), batch.end());
        if (!closed)
            return;
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return !closed; });
    }
    void close() {
        std::lock_guard lock(mutex);
        closed = true;
    }
    void waitUntilHeld() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return held; });
    }
    void open() {
        std::lock_guard lock(mutex);
        closed = false;
        changed.notify_all();
    }
    std::vector<RawEvent> take() {
        std::lock_guard lock(mutex);
        return std::exchange(events, {});
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    bool held = false;
    std::vector<RawEvent> events;
};

// The kernel's queue length (fs.inotify.max_queued_events); 0 when unknown.
inline long queuedEventsLimit() {
    long limit = 0;
    if (FILE* sysctl = std::fopen("/proc/sys/fs/inotify/max_queued_events", "re")) {
        if (std::fscanf(sysctl, "%ld", &limit) != 1)
            limit = 0;
        std::fclose(sysctl);
    }
    return limit;
}

// Holds the hub's thread in the gate (subscribed to a region holding `tree`) and renames the file
// "flood/a" of the tree back and forth until the kernel's queue of `limit` events overflowed. The
// gate stays closed: the caller opens it.
inline void floodQueue(TempTree& tree, GatedCollector& gate, long limit) {
    gate.close();
    tree.file("trigger", 1);
    gate.waitUntilHeld();
    // Every rename queues two events.
    const auto a = tree.path("flood/a");
    const auto b = tree.path("flood/b");
    for (long i = 0; i <= limit / 2 + 16; ++i)
        std::filesystem::rename(i % 2 == 0 ? a : b, i % 2 == 0 ? b : a);
}

} // namespace kelvarin::test
