#include "StorageEngine/WorkQueue.h"

#include "tests/Support/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;

// A job stands for a folder `depth` levels down in a tree of six folders of three.
struct TreeJob {
    int depth = 0;
};

constexpr int fanOut[] = {6, 3, 0};

// Runs `rounds` queues one after the other on the same `workers` threads, each queue to
// exhaustion, and returns how many jobs ran. A thread leaves a queue only when it is drained, so
// every round passes through the empty-and-waiting state the wake-ups must get right.
std::int64_t drainRounds(std::int64_t workers, int rounds) {
    std::vector<std::unique_ptr<WorkQueue<TreeJob>>> queues;
    for (int r = 0; r < rounds; ++r) {
        queues.push_back(std::make_unique<WorkQueue<TreeJob>>(workers));
        queues.back()->push(TreeJob{0});
    }
    std::atomic<std::int64_t> ran{0};
    {
        std::vector<std::jthread> threads;
        for (std::int64_t i = 0; i < workers; ++i) {
            threads.emplace_back([&] {
                for (auto& queue : queues) {
                    while (auto job = queue->pop()) {
                        ran.fetch_add(1, std::memory_order_relaxed);
                        queue->push(std::vector<TreeJob>(static_cast<std::size_t>(fanOut[job->depth]),
                                                         TreeJob{job->depth + 1}));
                        queue->finish();
                    }
                }
            });
        }
    }
    return ran.load();
}

TEST(WorkQueue, RunsEveryJobOnceAndReleasesEveryWorkerWhenDrained) {
    // A lost wake-up leaves a worker asleep with a job queued, and the join never returns.
    test::Watchdog watchdog("WorkQueue rounds", 50s);
    constexpr int rounds = 5000;
    for (const std::int64_t workers : {2, 3, 4, 8, 16}) {
        SCOPED_TRACE(workers);
        EXPECT_EQ(drainRounds(workers, rounds), std::int64_t{rounds} * (1 + 6 + 18));
    }
}

TEST(WorkQueue, AStopRequestWakesEveryWaiter) {
    test::Watchdog watchdog("WorkQueue stop", 30s);
    WorkQueue<TreeJob> queue(3);
    queue.push(TreeJob{0});
    // The job is held here, so the queue is neither empty of work nor able to hand out any.
    std::optional<TreeJob> held = queue.pop();
    ASSERT_TRUE(held.has_value());
    std::atomic<int> left{0};
    {
        std::vector<std::jthread> waiters;
        for (int i = 0; i < 2; ++i) {
            waiters.emplace_back([&] {
                EXPECT_FALSE(queue.pop().has_value());
                left.fetch_add(1);
            });
        }
        queue.requestStop();
    }
    EXPECT_EQ(left.load(), 2);
    // The thread still running a job is not cut off: it gets what that job pushes.
    queue.push(TreeJob{1});
    queue.finish();
    const auto next = queue.pop();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->depth, 1);
    queue.finish();
    EXPECT_FALSE(queue.pop().has_value());
}

} // namespace
} // namespace kelvarin
