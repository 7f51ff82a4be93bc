#include "Cleanup/VolumeIdentity.h"
#include "Cleanup/VolumeMark.h"
#include "FileSystemPrimitives/Uuid.h"
#include "tests/Support/MountNamespace.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using VolumeIdentity::MarkReading;

// A generous bound on anything a test waits for: under any load a step that works ends long before.
constexpr auto patience = 60s;

// Looks at a served home's mark that wait until the test lets them answer, counted as they start.
class HeldMarkReader final : public VolumeIdentity::MarkReader {
public:
    explicit HeldMarkReader(Uuid mark) : mark_(mark) {}

    MarkReading read(dev_t, const std::string&) override { return held(); }
    MarkReading make(dev_t, const std::string&, const Uuid&) override { return held(); }

    void release() {
        const std::lock_guard guard(lock_);
        released_ = true;
        changed_.notify_all();
    }
    int started() {
        const std::lock_guard guard(lock_);
        return started_;
    }
    bool waitForStarted(int count) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, patience, [&] { return started_ >= count; });
    }

private:
    MarkReading held() {
        std::unique_lock guard(lock_);
        ++started_;
        changed_.notify_all();
        // Bounded, so a test that fails before it lets go leaves no look waiting for ever.
        changed_.wait_for(guard, 2 * patience, [&] { return released_; });
        return {MarkReading::Kind::mark, mark_};
    }

    const Uuid mark_;
    std::mutex lock_;
    std::condition_variable changed_;
    int started_ = 0;
    bool released_ = false;
};

// Every look of a test goes through its reader; the program's own is back after it.
class MarkLooks : public ::testing::Test {
protected:
    void use(std::shared_ptr<VolumeIdentity::MarkReader> reader) {
        VolumeIdentity::useMarkReader(std::move(reader));
    }
    ~MarkLooks() override { VolumeIdentity::useMarkReader(nullptr); }

    // Asks until the mark comes, or the bound passes.
    static std::optional<Uuid> askUntilAnswered(dev_t device, const std::string& home) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            if (auto mark = VolumeIdentity::markOfServedHome(device, home))
                return mark;
            if (std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            std::this_thread::sleep_for(10ms);
        }
    }

    // No watchdog thread here: a thread starting while a case forks its child could leave the child
    // a lock that is never let go (the sanitizers' own among them). Every wait below is bounded,
    // and a child by runInChild's limit.
    const std::string home = "/served/home/ann";
};

// Eight callers asking at once for a disk whose server does not answer share one look and its wait:
// one thread looks, and each caller hears "not connected" when that look's time is up. (In a child,
// as every case that leaves a look behind: a process forked later must not inherit it.)
TEST_F(MarkLooks, CallersAskingAtOnceShareOneLook) {
    const int status = test::runInChild(
        [] { return 0; },
        [&] {
            const Uuid mark = Uuid::random();
            auto reader = std::make_shared<HeldMarkReader>(mark);
            use(reader);
            const dev_t device = makedev(0, 4001);
            std::vector<std::optional<Uuid>> answers(8, Uuid::random());
            {
                std::vector<std::jthread> callers;
                for (auto& answer : answers)
                    callers.emplace_back([&] { answer = VolumeIdentity::markOfServedHome(device, home); });
            }
            for (const auto& answer : answers)
                EXPECT_EQ(answer, std::nullopt);
            EXPECT_EQ(reader->started(), 1) << "one look for all the callers";
            reader->release();
            EXPECT_EQ(askUntilAnswered(device, home), mark);
            return ::testing::Test::HasFailure() ? 1 : 0;
        });
    EXPECT_EQ(status, 0);
}

// A first answer slower than a caller's wait is kept when it comes: the caller that gave up heard
// "not connected", and the next one gets the mark without another look.
TEST_F(MarkLooks, ALateAnswerIsKeptForTheNextCaller) {
    const int status =
        test::runInChild([] { return 0; },
                         [&] {
                             const Uuid mark = Uuid::random();
                             auto reader = std::make_shared<HeldMarkReader>(mark);
                             use(reader);
                             const dev_t device = makedev(0, 4002);
                             EXPECT_EQ(VolumeIdentity::markOfServedHome(device, home), std::nullopt);
                             reader->release();
                             EXPECT_EQ(askUntilAnswered(device, home), mark);
                             EXPECT_EQ(reader->started(), 1) << "the late answer serves the next caller";
                             return ::testing::Test::HasFailure() ? 1 : 0;
                         });
    EXPECT_EQ(status, 0);
}

// A look that hangs is not started again after the mount table changed beside it: callers after the
// change hear "not connected" and no other thread looks. Once it answers, what it read across the
// change is dropped, and the disk is looked at afresh.
TEST_F(MarkLooks, ALookThatHangsIsNotStartedAgainAfterAMountChange) {
    test::TempTree tree;
    const fs::path other = tree.folder("other");
    const int status = test::runWithOwnMounts([&] {
        const Uuid mark = Uuid::random();
        auto reader = std::make_shared<HeldMarkReader>(mark);
        use(reader);
        const dev_t device = makedev(0, 4003);
        EXPECT_EQ(VolumeIdentity::markOfServedHome(device, home), std::nullopt);
        if (!test::mountTmpfs(other))
            return test::cannotMount;
        for (int caller = 0; caller < 3; ++caller)
            EXPECT_EQ(VolumeIdentity::markOfServedHome(device, home), std::nullopt);
        EXPECT_EQ(reader->started(), 1) << "no look beside the one that hangs";
        reader->release();
        EXPECT_EQ(askUntilAnswered(device, home), mark);
        EXPECT_EQ(reader->started(), 2) << "what was read across the change is not kept";
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(status, 0);
}

// An answer read while the mount table changed (another disk may have come to the home's place) is
// not kept for the callers after it: the next one looks again.
TEST_F(MarkLooks, AnAnswerReadAcrossAMountChangeIsNotKept) {
    test::TempTree tree;
    const fs::path other = tree.folder("other");
    const int status = test::runWithOwnMounts([&] {
        const Uuid mark = Uuid::random();
        auto reader = std::make_shared<HeldMarkReader>(mark);
        use(reader);
        const dev_t device = makedev(0, 4004);
        std::optional<Uuid> first;
        std::jthread caller([&] { first = VolumeIdentity::markOfServedHome(device, home); });
        EXPECT_TRUE(reader->waitForStarted(1));
        const bool mounted = test::mountTmpfs(other);
        reader->release();
        caller.join();
        if (!mounted)
            return test::cannotMount;
        EXPECT_EQ(first, std::nullopt) << "read across the change";
        EXPECT_EQ(askUntilAnswered(device, home), mark);
        EXPECT_EQ(reader->started(), 2) << "the next caller looked again";
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(status, 0);
}

// The program's own reader takes a mark only from a Trash on the disk asked about: a data home on
// another disk, or another disk at the home's place, holds a mark that names that disk, not this
// one. A look writes nothing, and a disk with no Trash yet is given a mark of its own until then.
TEST_F(MarkLooks, AMarkNamesOnlyTheDiskItLiesOn) {
    test::TempTree tree;
    const fs::path data = tree.folder("data");
    const ScopedVariable dataHome("XDG_DATA_HOME", data.c_str());
    struct stat facts {};
    ASSERT_EQ(::stat(tree.root().c_str(), &facts), 0);
    const std::string looked = tree.root().string();

    const auto unmarked = VolumeIdentity::markOfServedHome(makedev(0, 4005), looked);
    EXPECT_TRUE(unmarked) << "no Trash yet: a mark of its own, unwritten";
    EXPECT_FALSE(fs::exists(data / "Trash")) << "a look makes nothing";

    ASSERT_EQ(::mkdir((data / "Trash").c_str(), 0700), 0);
    const Uuid mark = Uuid::random();
    const fs::path written =
        tree.text("data/Trash/" + std::string(VolumeMark::fileName), VolumeMark::text(mark));
    ASSERT_EQ(::chmod(written.c_str(), 0600), 0);
    struct Case {
        const char* what;
        dev_t device;
        std::optional<Uuid> answer;
    };
    const Case cases[] = {
        {.what = "the disk it lies on", .device = facts.st_dev, .answer = mark},
        {.what = "another disk", .device = makedev(0, 4006), .answer = std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VolumeIdentity::markOfServedHome(c.device, looked), c.answer);
    }
}

} // namespace
} // namespace kelvarin
