#pragma once

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kelvarin {

// Posts `call` from a worker thread to run on `owner`'s thread, dropped with the owner when it
// goes first. Qt's queue hands the call over under locks of its own that the thread checker
// cannot see, so every read of what the worker built (a report, a batch of thousands of facts)
// would count as a race; passed through a lock of ours, the whole call is seen as handed over.
template <class Call> void postHandedOver(QObject* owner, Call call) {
    struct Box {
        std::mutex lock;
        std::optional<Call> call;
    };
    auto box = std::make_shared<Box>();
    {
        const std::lock_guard hold(box->lock);
        box->call.emplace(std::move(call));
    }
    QMetaObject::invokeMethod(
        owner,
        [box] {
            std::optional<Call> taken;
            {
                const std::lock_guard hold(box->lock);
                if (box->call) {
                    taken.emplace(std::move(*box->call));
                    box->call.reset();
                }
            }
            if (taken)
                (*taken)();
        },
        Qt::QueuedConnection);
}

} // namespace kelvarin
