#include "Cleanup/GroupWork.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kelvarin {
namespace {

TEST(GroupWork, CallsEveryIndexOnceAloneOrTogether) {
    struct Case {
        std::size_t count;
        bool together;
    };
    for (const Case c :
         {Case{0, true}, Case{1, true}, Case{3, true}, Case{100, true}, Case{0, false}, Case{5, false}}) {
        SCOPED_TRACE(std::to_string(c.count) + (c.together ? " together" : " alone"));
        std::mutex mutex;
        std::vector<int> calls(c.count, 0);
        std::vector<std::thread::id> threads;
        GroupWork::forEach(c.count, c.together, [&](std::size_t i) {
            std::lock_guard lock(mutex);
            ++calls.at(i);
            threads.push_back(std::this_thread::get_id());
        });
        EXPECT_EQ(calls, std::vector<int>(c.count, 1));
        if (!c.together) { // alone means in order on the caller's thread
            for (const auto id : threads)
                EXPECT_EQ(id, std::this_thread::get_id());
        }
    }
}

// Calls that wait for the disk overlap: two calls that each wait for the other both return.
TEST(GroupWork, TogetherTheCallsOverlap) {
    std::mutex mutex;
    std::condition_variable arrived;
    int waiting = 0;
    bool met = true;
    GroupWork::forEach(2, true, [&](std::size_t) {
        std::unique_lock lock(mutex);
        ++waiting;
        arrived.notify_all();
        if (!arrived.wait_for(lock, std::chrono::seconds(10), [&] { return waiting == 2; }))
            met = false;
    });
    EXPECT_TRUE(met);
}

TEST(GroupWork, AFailingCallIsThrownAfterTheOthersAreDone) {
    std::mutex mutex;
    std::size_t done = 0;
    EXPECT_THROW(GroupWork::forEach(40, true,
                                    [&](std::size_t i) {
                                        if (i == 3)
                                            throw std::runtime_error("broken");
                                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                        std::lock_guard lock(mutex);
                                        ++done;
                                    }),
                 std::runtime_error);
    EXPECT_EQ(done, 39u);
}

} // namespace
} // namespace kelvarin
