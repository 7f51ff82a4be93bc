/*
 * Feeds the events of one watched folder into a shared channel. The hub calls receive, which only
 * adds to a pending list; a worker thread takes that list, merges it per folder and sends it on.
 * When a start id was given, the worker first delivers the replay, so live events that arrive
 * meanwhile wait behind it. Core holds the state shared by hub, worker and stream, with its mutex
 * guarding what changes after the start. The stream's own lock covers the subscription and the
 * running flag, and is taken before the core's mutex where both are held.
 */
#include "FileSystemPrimitives/EventStream.h"

#include "FileSystemPrimitives/InotifyHub.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvarin {

namespace {

// Most events in one replay batch: 10000 events go out as 4096, 4096 and 1808.
constexpr std::size_t historyChunk = 4096;

// FSEvents-style coalescing: one event per folder, in order of first appearance, flags combined,
// the highest id kept.
std::vector<RawEvent> coalesce(std::vector<RawEvent> events) {
    std::vector<RawEvent> out;
    std::unordered_map<std::string, std::size_t> seen;
    out.reserve(events.size());
    for (auto& event : events) {
        // The stored index is the place the event is about to take in `out`. The map keeps its own
        // copy of the path, so the event can be moved away afterwards.
        const auto [at, inserted] = seen.try_emplace(event.path, out.size());
        if (inserted) {
            out.push_back(std::move(event));
            continue;
        }
        RawEvent& kept = out[at->second];
        // Events for one folder with ids 5 and 9 and flags 0x1 and 0x4 become one with id 9 and
        // flags 0x5, in the place of the first. The result is therefore not necessarily sorted by
        // id.
        kept.flags |= event.flags;
        kept.id = std::max(kept.id, event.id);
    }
    return out;
}

EventStream::StartError startError(InotifyHub::SubscribeError error) {
    switch (error) {
    case InotifyHub::SubscribeError::noInotify:
        return EventStream::StartError::noInotify;
    case InotifyHub::SubscribeError::deviceNotMounted:
        return EventStream::StartError::deviceNotMounted;
    case InotifyHub::SubscribeError::rootUnavailable:
        break;
    }
    return EventStream::StartError::rootUnavailable;
}

std::string_view describe(EventStream::StartError error) {
    switch (error) {
    case EventStream::StartError::noChannel:
        return "no channel";
    case EventStream::StartError::noInotify:
        return "inotify unavailable";
    case EventStream::StartError::deviceNotMounted:
        return "device not mounted";
    case EventStream::StartError::rootUnavailable:
        break;
    }
    return "folder cannot be opened";
}

} // namespace

// Owned jointly by the stream and the worker's closure, so the worker can finish its loop on a
// live object whatever becomes of the stream.
struct EventStream::Core final : InotifyHub::Listener {
    Core(std::int64_t tag, std::chrono::nanoseconds latency, std::shared_ptr<EventChannel> channel)
        : tag(tag), latency(latency), channel(std::move(channel)) {}

    void receive(std::vector<RawEvent> events) override {
        std::lock_guard lock(mutex);
        if (stopping)
            return;
        // The due time counts from the first pending event; later arrivals do not push it back.
        if (pending.empty())
            due = std::chrono::steady_clock::now() + latency;
        for (auto& event : events) {
            latest = std::max(latest, event.id);
            pending.push_back(std::move(event));
        }
        ready.notify_all();
    }

    void run() {
        // Runs before the loop and without the mutex, so receive can fill `pending` while the
        // replay is being sent.
        deliverHistory();
        std::unique_lock lock(mutex);
        for (;;) {
            const auto wake = [&] {
                return stopping || flushRequested > flushDone ||
                       (due && std::chrono::steady_clock::now() >= *due);
            };
            if (due)
                ready.wait_until(lock, *due, wake);
            else
                ready.wait(lock, wake);
            // Tested before anything is sent, so events still pending at a stop are dropped.
            if (stopping)
                break;
            if (!wake())
                continue;
            // Noted before the mutex is released. If flush 4 arrives while 3 is being answered,
            // flushDone becomes 3 and the loop goes round again for 4.
            const std::uint64_t answering = flushRequested;
            std::vector<RawEvent> events = coalesce(std::exchange(pending, {}));
            due.reset();
            // The send happens outside the mutex, so receive is not held up by it.
            lock.unlock();
            // A flush can find nothing pending; it is still answered, but no empty batch goes out.
            if (!events.empty())
                channel->send(EventBatch::make(tag, std::move(events)));
            lock.lock();
            flushDone = answering;
            ready.notify_all();
        }
        exited = true;
        ready.notify_all();
    }

    void deliverHistory() {
        if (!replaying)
            return;
        std::vector<RawEvent> events;
        // An empty history is still a known one: no event batches are sent, just the closing
        // notice below.
        if (history) {
            events = coalesce(std::move(*history));
            for (std::size_t start = 0; start < events.size(); start += historyChunk) {
                const auto end = std::min(events.size(), start + historyChunk);
                channel->send(EventBatch::make(
                    tag, std::vector<RawEvent>(
                             std::make_move_iterator(events.begin() + static_cast<std::ptrdiff_t>(start)),
                             std::make_move_iterator(events.begin() + static_cast<std::ptrdiff_t>(end)))));
            }
        } else {
            // Nothing recorded this region since the asked id: what changed there is unknown.
            channel->send(EventBatch::make(
                tag, {RawEvent{root, EventFlags{EventFlags::mustScanSubDirs, EventFlags::kernelDropped},
                               startID}}));
        }
        // Closes the replay in both cases, telling the consumer that what follows is live.
        channel->send(EventBatch::make(tag, {RawEvent{root, EventFlags::historyDone, startID}}));
    }

    const std::int64_t tag;
    const std::chrono::nanoseconds latency;
    const std::shared_ptr<EventChannel> channel;
    std::string root;
    bool replaying = false;
    std::optional<std::vector<RawEvent>> history;
    std::uint64_t startID = 0;

    std::mutex mutex;
    std::condition_variable ready;
    std::vector<RawEvent> pending;
    std::optional<std::chrono::steady_clock::time_point> due;
    std::uint64_t flushRequested = 0;
    std::uint64_t flushDone = 0;
    std::uint64_t latest = 0;
    bool stopping = false;
    bool exited = false;
};

EventStream::EventStream(Configuration configuration, std::shared_ptr<Core> core)
    : configuration_(std::move(configuration)), core_(std::move(core)) {}

std::expected<std::shared_ptr<EventStream>, EventStream::StartError>
EventStream::make(Configuration configuration, std::shared_ptr<EventChannel> channel) {
    if (!channel)
        return std::unexpected(StartError::noChannel);
    // A negative latency counts as 0; 0.5 seconds becomes 500000000 nanoseconds.
    const auto latency = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(std::max(configuration.latency, 0.0)));
    auto core = std::make_shared<Core>(configuration.tag, latency, std::move(channel));
    // Paths are kept without leading or trailing "/", as the events carry them.
    const std::string root(trimSlashes(configuration.path));
    core->root = root;

    // The core is subscribed before its worker exists. Events received in between collect in
    // `pending`, so none are lost between the replay and live delivery.
    auto subscription =
        InotifyHub::shared().subscribe(configuration.device, root, *core, configuration.since);
    if (!subscription) {
        const auto error = startError(subscription.error());
        logError("events", "event stream " + std::to_string(configuration.tag) + " for '" + root +
                               "' could not be started: " + std::string(describe(error)));
        return std::unexpected(error);
    }
    // Set without the mutex, since only the worker reads these fields and it has not started yet.
    core->replaying = configuration.since.has_value();
    core->history = std::move(subscription->history);
    core->startID = subscription->startID;
    {
        // The subscription is already in place, so receive can be raising `latest` at this moment;
        // max keeps the higher id.
        std::lock_guard lock(core->mutex);
        core->latest = std::max(core->latest, configuration.since.value_or(0));
    }
    std::shared_ptr<EventStream> stream(new EventStream(std::move(configuration), core));
    stream->running_ = true;
    // A replay of a region nothing watches intact holds no watches: it reports the loss and ends.
    if (subscription->key != 0)
        stream->subscription_ = subscription->key;
    // Callbacks run at utility priority, one serial queue per stream.
    stream->queue_ = startThread("FileSystemPrimitives.events." + std::to_string(stream->configuration_.tag),
                                 ThreadPriority::background, [core] { core->run(); });
    return stream;
}

EventStream::~EventStream() {
    stop();
}

// Unsubscribes first, then tells the worker to leave, then joins it. The hub was handed the core
// itself, not a shared_ptr, so it must let go before the core can be freed. Calling again is
// harmless: the subscription is reset and a joined thread is no longer joinable.
void EventStream::stop() {
    {
        std::lock_guard lock(lock_);
        running_ = false;
        if (subscription_) {
            InotifyHub::shared().unsubscribe(*subscription_);
            subscription_.reset();
        }
    }
    {
        std::lock_guard lock(core_->mutex);
        core_->stopping = true;
        core_->ready.notify_all();
    }
    // Simultaneous stops take turns here, so just one of them joins. A thread cannot join itself,
    // hence the id check.
    std::lock_guard join(joinLock_);
    if (queue_.joinable() && queue_.get_id() != std::this_thread::get_id())
        queue_.join();
}

void EventStream::flush() {
    std::lock_guard lock(lock_);
    if (!running_)
        return;
    // Draining comes before the ticket, so events it passes to receive are pending when the worker
    // answers. A stream without a subscription has nothing to drain.
    if (subscription_)
        InotifyHub::shared().drain();
    std::unique_lock coreLock(core_->mutex);
    // Any answer at or above this number covers what was pending now. lock_ stays held during the
    // wait, so a stop from another thread waits for the flush to end.
    const std::uint64_t ticket = ++core_->flushRequested;
    core_->ready.notify_all();
    core_->ready.wait(coreLock, [&] { return core_->flushDone >= ticket || core_->exited; });
}

// The highest id received so far, or the starting id if that is higher, even if its event is still
// pending; 0 once stopped.
std::uint64_t EventStream::latestEventID() const {
    std::lock_guard lock(lock_);
    if (!running_)
        return 0;
    std::lock_guard coreLock(core_->mutex);
    return core_->latest;
}

} // namespace kelvarin
