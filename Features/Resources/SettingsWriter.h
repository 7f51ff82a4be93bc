#pragma once

#include "Features/Resources/SettingsFile.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <QSettings>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kelvarin {

// What the defaults over one settings file still have to do there, and the values they held when
// they last read or wrote it: a write changes only what changed since, so what another program
// wrote to the file meanwhile stays.
struct SettingsFileWrites {
    std::filesystem::path file;
    // The writing thread's alone once the first write is posted.
    QSettings::SettingsMap written;
    bool warned = false;
    // Under the writer's lock.
    std::optional<QSettings::SettingsMap> pending;
    std::optional<SettingsFile::Stamp> unreadable; // the file found unreadable, to keep aside
    bool tidy = false;                             // the leftovers of writes cut short, to remove
    bool queued = false;
};

// The one thread that writes settings files, so the main thread never waits on them: another
// program may put a FIFO or a link in their place, or they may lie on a mount that stopped
// answering. It runs while there is something to write and counts among the program's threads at
// work until it has ended, so a write stuck at the program's end has the program end at once
// (exitAtOnceIfThreadsAtWork) instead of meeting the static destructors. Never destroyed; at exit
// the last writes are given `lastWriteWait`, then the thread is joined, or left behind while a
// write is stuck.
class SettingsWriter final {
public:
    // How long the last writes are waited for when defaults go or the program ends; a write still
    // stuck then (a folder on a mount that stopped answering) is left behind.
    static constexpr std::chrono::seconds lastWriteWait{1};

    static SettingsWriter& shared();

    // Applies `change` to `writes` and queues their write, once however often asked before it runs.
    template <class Change> void post(const std::shared_ptr<SettingsFileWrites>& writes, Change change) {
        const std::lock_guard hold(lock_);
        change(*writes);
        if (writes->queued || settled_)
            return;
        writes->queued = true;
        queue_.push_back(writes);
        startIfIdle();
        changed_.notify_all();
    }

    // Waits at most `limit` for the thread to end its work, then joins it, so it no longer counts
    // as at work (nor is left unjoined in a forked child).
    bool waitIdle(std::chrono::milliseconds limit);

    // As waitIdle, but a wait that already ran out found a write stuck: the end waits no more for it.
    bool finish(std::chrono::milliseconds limit);

private:
    SettingsWriter() = default;

    // Under the lock.
    void startIfIdle();
    void run(ThreadEnd& end);
    void settle();

    std::mutex lock_;
    std::condition_variable_any changed_;
    std::deque<std::shared_ptr<SettingsFileWrites>> queue_;
    bool running_ = false;
    bool settled_ = false;
    bool ranOut_ = false;
    std::jthread thread_;
    std::shared_ptr<ThreadEnd> end_;
};

} // namespace kelvarin
