/*
 * Exercises a bounded queue of event batches that drops instead of blocking its sender when full.
 * A drop is remembered until a later send can place an overflow marker and its own batch together,
 * so a consumer learns of the gap before it sees newer events. finish() or a stop request ends the
 * consumer's wait.
 */
#include "FileSystemPrimitives/EventChannel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kelvarin {

namespace {

EventBatch batch(std::int64_t tag, std::uint64_t id) {
    return EventBatch::make(tag, {RawEvent{"a", {}, id}});
}

// Takes what is buffered now without waiting, oldest batch first.
std::vector<EventBatch> drain(EventChannel& channel) {
    std::vector<EventBatch> out;
    while (auto next = channel.tryNext())
        out.push_back(std::move(*next));
    return out;
}

} // namespace

// Two is the least that works: after a loss, the marker and the batch behind it need two free
// slots at once, so with one slot the loss could not be cleared.
TEST(EventChannel, SmallCapacitiesHoldTwoBatches) {
    for (std::size_t asked : {0u, 1u, 2u}) {
        SCOPED_TRACE(asked);
        EventChannel channel(asked);
        EXPECT_EQ(channel.capacity(), 2u);
        channel.send(batch(1, 1));
        channel.send(batch(1, 2));
        channel.send(batch(1, 3));
        EXPECT_EQ(channel.bufferedCount(), 2u);
        EXPECT_TRUE(channel.overflowed());
    }
    EXPECT_EQ(EventChannel().capacity(), 8192u);
}

TEST(EventChannel, ReportsLossWithAMarkerAheadOfTheNextAcceptedBatch) {
    EventChannel channel(2);
    channel.send(batch(1, 1));
    channel.send(batch(1, 2));
    channel.send(batch(1, 3)); // dropped: full
    EXPECT_TRUE(channel.overflowed());
    channel.send(batch(2, 4)); // still full: dropped, no marker
    EXPECT_EQ(channel.bufferedCount(), 2u);

    // One slot free: the marker takes it, the batch is dropped and the loss stays recorded.
    ASSERT_EQ(channel.tryNext(), batch(1, 1));
    channel.send(batch(3, 5));
    EXPECT_TRUE(channel.overflowed());
    ASSERT_EQ(channel.tryNext(), batch(1, 2));
    ASSERT_EQ(channel.tryNext(), EventBatch::overflowMarker(3));

    // Two slots free: marker with the new batch's tag, then the batch.
    channel.send(batch(4, 6));
    EXPECT_FALSE(channel.overflowed());
    EXPECT_EQ(drain(channel), (std::vector<EventBatch>{EventBatch::overflowMarker(4), batch(4, 6)}));
}

// A mark belongs to no single stream, so the marker ahead of it carries -1 where a batch would
// lend its own tag.
TEST(EventChannel, MarkAfterOverflowIsPrecededByMarkerOfStreamMinusOne) {
    EventChannel channel(2);
    channel.send(batch(1, 1));
    channel.send(batch(1, 2));
    channel.send(batch(1, 3));
    drain(channel);
    channel.sendMark(900);
    EXPECT_EQ(drain(channel),
              (std::vector<EventBatch>{EventBatch::overflowMarker(-1), EventBatch::markBatch(900)}));
}

TEST(EventChannel, FinishEndsTheSequenceAfterBufferedBatches) {
    EventChannel channel(4);
    channel.send(batch(1, 1));
    channel.finish();
    channel.send(batch(1, 2)); // refused: finished, and not counted as a loss
    EXPECT_FALSE(channel.overflowed());
    EXPECT_EQ(channel.next(), batch(1, 1));
    EXPECT_EQ(channel.next(), std::nullopt);
}

TEST(EventChannel, ConsumerWaitsForASenderOnAnotherThreadAndStopsOnRequest) {
    EventChannel channel(4);
    std::jthread sender([&] { channel.send(batch(7, 1)); });
    // Holds in either order: the batch may be buffered already, or next() waits until it comes.
    EXPECT_EQ(channel.next(), batch(7, 1));
    sender.join();

    std::stop_source stop;
    std::jthread stopper([&] { stop.request_stop(); });
    // The channel is empty and not finished, so the stop request is the one thing that can end
    // this wait.
    EXPECT_EQ(channel.next(stop.get_token()), std::nullopt);
    stopper.join();
}

} // namespace kelvarin
