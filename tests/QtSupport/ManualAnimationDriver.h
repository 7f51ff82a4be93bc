#pragma once

#include <QAbstractAnimation>
#include <QAnimationDriver>

#include <algorithm>

namespace kelvarin::test {

// Moves the process's animations (a view's behaviours and transitions) only when told, so a test
// sees an animation under way however long the machine took between two of its steps. Installed
// for its lifetime, on the main thread. A QML Timer keeps to the wall clock: Qt times an animation
// that only waits with a timer of its own while nothing else animates.
class ManualAnimationDriver final : public QAnimationDriver {
public:
    ManualAnimationDriver() { install(); }
    ~ManualAnimationDriver() override { uninstall(); }
    ManualAnimationDriver(const ManualAnimationDriver&) = delete;
    ManualAnimationDriver& operator=(const ManualAnimationDriver&) = delete;

    // Moves the animations on by `milliseconds`, a frame at a time.
    void advanceBy(int milliseconds) {
        for (int left = milliseconds; left > 0; left -= frame) {
            elapsed_ += std::min(left, frame);
            advance();
        }
    }
    qint64 elapsed() const override { return elapsed_; }

protected:
    // Time counts from the start of the animations the driver runs.
    void start() override {
        elapsed_ = 0;
        QAnimationDriver::start();
    }

private:
    static constexpr int frame = 16;
    qint64 elapsed_ = 0;
};

} // namespace kelvarin::test
