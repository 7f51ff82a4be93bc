#pragma once

#include "Features/HUD/InterfaceClock.h"

#include <map>
#include <memory>

namespace kelvarin::test {

// A clock that moves only when told: advance() fires every call that falls due, in time order.
// Installed as the HUD's clock for its lifetime.
class ManualInterfaceClock final : public InterfaceClock {
public:
    explicit ManualInterfaceClock(QDateTime wall = QDateTime(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC))
        : wall_(wall) {
        InterfaceClock::setCurrent(this);
    }
    ~ManualInterfaceClock() override { InterfaceClock::setCurrent(nullptr); }

    double monotonic() const override { return now_; }
    QDateTime wall() const override { return wall_.addMSecs(qint64(now_ * 1000)); }

    std::unique_ptr<ClockTimer> after(double seconds, std::function<void()> callback) override {
        const std::uint64_t id = ++next_;
        pending_[{now_ + seconds, id}] = std::move(callback);
        return std::make_unique<Handle>(this, id);
    }

    // The process's processor time as the clock reports it; tests move it to stand for frames.
    double processor = 0;
    double processorTime() const override { return processor; }

    void advance(double seconds) {
        const double until = now_ + seconds;
        while (!pending_.empty() && pending_.begin()->first.first <= until) {
            auto node = pending_.extract(pending_.begin());
            now_ = node.key().first;
            node.mapped()();
        }
        now_ = until;
    }
    std::size_t pendingCount() const { return pending_.size(); }

private:
    struct Handle final : ClockTimer {
        Handle(ManualInterfaceClock* clock, std::uint64_t id) : clock(clock), id(id) {}
        ~Handle() override {
            std::erase_if(clock->pending_, [this](const auto& entry) { return entry.first.second == id; });
        }
        ManualInterfaceClock* clock;
        std::uint64_t id;
    };

    double now_ = 0;
    QDateTime wall_;
    std::uint64_t next_ = 0;
    std::map<std::pair<double, std::uint64_t>, std::function<void()>> pending_;
};

} // namespace kelvarin::test
