/*
 * Starts real event streams on a temporary tree, changes the tree, and reads what each stream put
 * into its channel. The configured latency is 30 seconds in most tests, so flush() is what makes
 * events arrive, and it has to be called between a change and the reading of the channel. Events
 * name the changed folder by its path relative to the device's root, not the file in it. A stream
 * started with an earlier event number replays recorded history, ends it with historyDone, and
 * reports a loss where nothing was recorded.
 */
#include "FileSystemPrimitives/EventStream.h"
#include "FileSystemPrimitives/EventHistory.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin {

namespace {

// The tree's root relative to the root of its device, as streams name it.
std::string devicePathOf(const std::filesystem::path& path, dev_t device) {
    // For a mount at "/home", "/home/u/t" loses five characters and then its leading slash,
    // leaving "u/t". For "/" one character goes. The mount point itself gives an empty string.
    const std::string mount = EventHistory::mountPoint(device).value();
    std::string relative = path.string().substr(mount == "/" ? 1 : mount.size());
    while (!relative.empty() && relative.front() == '/')
        relative.erase(relative.begin());
    return relative;
}

// The members are initialised in the order they are declared, and each needs the one before:
// device looks up the tree's root, and root needs both.
struct Watched {
    test::TempTree tree;
    dev_t device = EventHistory::device(tree.root().string()).value();
    std::string root = devicePathOf(tree.root(), device);

    std::string at(std::string_view relative) const {
        return relative.empty() ? root : root + "/" + std::string(relative);
    }
    // Without since the stream reports from now on; with it, the stream first replays what was
    // recorded after that event number.
    EventStream::Configuration configuration(std::int64_t tag,
                                             std::optional<std::uint64_t> since = std::nullopt) const {
        // A latency longer than any test: only flush delivers, as one coalesced batch.
        return EventStream::Configuration{device, root, since, 30.0, tag};
    }
};

// A stream of the watched tree delivering into its own channel.
struct Started {
    std::shared_ptr<EventChannel> channel;
    std::shared_ptr<EventStream> stream;
};

// The caller shares the channel with the stream, so a test can still read it after the stream has
// stopped.
Started start(const EventStream::Configuration& configuration, std::size_t capacity = 64) {
    auto channel = std::make_shared<EventChannel>(capacity);
    auto stream = EventStream::make(configuration, channel);
    if (!stream)
        ADD_FAILURE() << "stream " << configuration.tag
                      << " did not start: " << static_cast<int>(stream.error());
    // Throws on a failed start, which ends the test.
    return {std::move(channel), std::move(stream).value()};
}

// Empties the channel and checks that each batch carries the stream's tag. Some tests call it just
// to throw away earlier events, so that the next call shows the effect of one change.
std::vector<RawEvent> eventsOf(EventChannel& channel, std::int64_t tag) {
    std::vector<RawEvent> out;
    while (auto batch = channel.tryNext()) {
        EXPECT_EQ(batch->stream, tag);
        out.insert(out.end(), batch->events.begin(), batch->events.end());
    }
    return out;
}

bool hasPath(const std::vector<RawEvent>& events, const std::string& path) {
    return std::ranges::any_of(events, [&](const RawEvent& e) { return e.path == path; });
}

} // namespace

// Making and filling the file comes out as one event, for the folder that holds it, and the
// stream's latest number is the number of that event.
TEST(EventStream, DeliversAFolderLevelEventForAChangeBelowItsRoot) {
    Watched w;
    w.tree.folder("a/b");
    auto [channel, stream] = start(w.configuration(5), 16);

    w.tree.file("a/b/new.txt", 10);
    stream->flush();
    const auto events = eventsOf(*channel, 5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].path, w.at("a/b"));
    EXPECT_TRUE(events[0].flags.isEmpty());
    EXPECT_GT(events[0].id, 0u);
    EXPECT_EQ(stream->latestEventID(), events[0].id);
    stream->stop();
}

TEST(EventStream, WatchesFoldersThatAppearAfterItStartedAndReportsThem) {
    Watched w;
    auto [channel, stream] = start(w.configuration(1), 16);

    std::filesystem::create_directories(w.tree.path("n/m"));
    stream->flush();
    auto events = eventsOf(*channel, 1);
    // The root is reported because n appeared in it, n because of m, and n/m although nothing has
    // changed inside it yet.
    EXPECT_TRUE(hasPath(events, w.root));
    EXPECT_TRUE(hasPath(events, w.at("n")));
    EXPECT_TRUE(hasPath(events, w.at("n/m")));

    // The new folder is watched now: a change inside it arrives too.
    w.tree.file("n/m/f", 1);
    stream->flush();
    events = eventsOf(*channel, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].path, w.at("n/m"));
}

// The folder below the moved one was watched under its old path. An event naming old/inner would
// show that the stream had not carried the new path down to the folders inside.
TEST(EventStream, FollowsAFolderMovedWithinTheRoot) {
    Watched w;
    w.tree.folder("old/inner");
    w.tree.folder("dest");
    auto [channel, stream] = start(w.configuration(1), 16);

    std::filesystem::rename(w.tree.path("old"), w.tree.path("dest/moved"));
    stream->flush();
    eventsOf(*channel, 1);
    w.tree.file("dest/moved/inner/f", 1);
    stream->flush();
    const auto events = eventsOf(*channel, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].path, w.at("dest/moved/inner"));
}

// hop/inner leads to the existing folder real/inner, so the refusal is due to the link and not to
// a missing folder. In the second half the link lies inside the watched folder, and changes behind
// it must stay silent.
TEST(EventStream, NeverFollowsASymbolicLink) {
    Watched w;
    w.tree.folder("real/inner");
    w.tree.folder("watched");
    w.tree.symlink("../real", "watched/link");
    w.tree.symlink("real", "hop");
    // A link on the way to the watched folder: the folder is not on the device under that path.
    EXPECT_EQ(EventStream::make({w.device, w.at("hop/inner"), std::nullopt, 30.0, 0},
                                std::make_shared<EventChannel>(16)),
              std::unexpected(EventStream::StartError::rootUnavailable));

    auto [channel, stream] = start({w.device, w.at("watched"), std::nullopt, 30.0, 1}, 16);
    w.tree.file("real/inner/f", 1);
    w.tree.file("real/g", 1);
    stream->flush();
    EXPECT_EQ(eventsOf(*channel, 1), std::vector<RawEvent>{});
}

// The check asks for presence alone: a folder may be reported more than once and in any order, but
// none of the 80 may be missing.
TEST(EventStream, ReportsAFolderMadeAndFilledAtOnce) {
    Watched w;
    auto [channel, stream] = start(w.configuration(1), 16);
    // Whatever lands inside before the new folders' watches exist is still reported by folder.
    for (int i = 0; i < 20; ++i) {
        const std::string folder = "burst" + std::to_string(i) + "/a/b";
        w.tree.file(folder + "/f", 1);
        w.tree.folder(folder + "/c");
    }
    stream->flush();
    const auto events = eventsOf(*channel, 1);
    for (int i = 0; i < 20; ++i) {
        const std::string folder = "burst" + std::to_string(i);
        SCOPED_TRACE(folder);
        for (const char* inner : {"", "/a", "/a/b", "/a/b/c"})
            EXPECT_TRUE(hasPath(events, w.at(folder + inner))) << inner;
    }
}

// The channel is emptied before the stop, so a count of 0 at the end means that the later change
// and flush added nothing.
TEST(EventStream, StopIsIdempotentAndLeavesNothingToFlush) {
    Watched w;
    auto [channel, stream] = start(w.configuration(2), 16);
    w.tree.file("x", 1);
    stream->flush();
    EXPECT_GT(stream->latestEventID(), 0u);
    eventsOf(*channel, 2);

    {
        // Stops from two threads at once: both return once the stream's thread has ended.
        std::jthread other([&] { stream->stop(); });
        stream->stop();
    }
    // The jthread was joined at the closing brace, so both earlier stops have returned and this
    // one meets a stream that has fully ended.
    stream->stop();
    EXPECT_EQ(stream->latestEventID(), 0u);
    w.tree.file("y", 1);
    stream->flush();
    EXPECT_EQ(channel->bufferedCount(), 0u);
}

TEST(EventStream, CannotBeMadeForAMissingFolderOrAnUnmountedDevice) {
    Watched w;
    auto channel = std::make_shared<EventChannel>();
    using StartError = EventStream::StartError;
    EXPECT_EQ(EventStream::make({w.device, w.at("missing"), std::nullopt, 0.1, 0}, channel),
              std::unexpected(StartError::rootUnavailable));
    // The path exists but is a plain file, and that counts as an unavailable root as well.
    w.tree.file("plain", 1);
    EXPECT_EQ(EventStream::make({w.device, w.at("plain"), std::nullopt, 0.1, 0}, channel),
              std::unexpected(StartError::rootUnavailable));
    EXPECT_EQ(EventStream::make({static_cast<dev_t>(0xFFFF0FFF), "", std::nullopt, 0.1, 0}, channel),
              std::unexpected(StartError::deviceNotMounted));
    EXPECT_EQ(EventStream::make({w.device, w.root, std::nullopt, 0.1, 0}, nullptr),
              std::unexpected(StartError::noChannel));
}

// The live stream is what records the history. Its flush before the mark gives b/before a number
// the replay leaves out; the flush after a/after puts a ahead of b. The replay therefore holds a,
// then b for the late file, then historyDone.
TEST(EventStream, ReplaysTheHistoryRecordedInThisRunSinceAMark) {
    Watched w;
    w.tree.folder("a");
    w.tree.folder("b");
    auto [liveChannel, live] = start(w.configuration(0));

    w.tree.file("b/before", 1);
    live->flush();
    const std::uint64_t mark = EventHistory::currentEventID();
    w.tree.file("a/after", 1);
    live->flush();
    // Not yet read from the kernel when the replay starts: still part of the history.
    w.tree.file("b/late", 1);

    auto [replayChannel, replay] = start(w.configuration(3, mark));
    replay->flush();
    const auto events = eventsOf(*replayChannel, 3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].path, w.at("a"));
    EXPECT_GT(events[0].id, mark);
    EXPECT_EQ(events[1].path, w.at("b"));
    EXPECT_EQ(events[2].flags, EventFlags::historyDone);
    replay->stop();
    live->stop();
}

// With no earlier stream on the tree there is no record to replay. The answer is one event at the
// root that tells the reader to scan everything below it, followed by the usual end of history.
TEST(EventStream, ReplayOfAnUnrecordedPeriodReportsTheLossAtItsRoot) {
    Watched w;
    // Nothing watched the tree when the mark was taken: that history is not known.
    const std::uint64_t mark = EventHistory::currentEventID();
    w.tree.file("f", 1);
    auto [channel, replay] = start(w.configuration(0, mark));
    replay->flush();
    const auto events = eventsOf(*channel, 0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].path, w.root);
    EXPECT_TRUE(events[0].flags.contains(EventFlags::kernelDropped));
    EXPECT_TRUE(events[0].flags.contains(EventFlags::mustScanSubDirs));
    EXPECT_EQ(events[1].flags, EventFlags::historyDone);
}

// Here a recording does exist, but it began after the mark. The stretch between the two is
// unknown, so the replay has to open with a loss and not pass the later record off as complete.
TEST(EventStream, ReplayFromAMarkTakenBeforeTheRecordingBeganIsNotTrusted) {
    Watched w;
    const std::uint64_t mark = EventHistory::currentEventID();
    auto [liveChannel, live] = start(w.configuration(0));
    auto [channel, replay] = start(w.configuration(1, mark));
    replay->flush();
    const auto events = eventsOf(*channel, 1);
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(events[0].flags.contains(EventFlags::kernelDropped));
}

TEST(EventHistory, AnswersNoneInsteadOfFailing) {
    test::TempTree tree;
    EXPECT_EQ(EventHistory::device(tree.path("missing").string()), std::nullopt);
    struct stat info {};
    ASSERT_EQ(::stat(tree.root().c_str(), &info), 0);
    EXPECT_EQ(EventHistory::device(tree.root().string()), info.st_dev);
    EXPECT_EQ(EventHistory::volumeUUID(static_cast<dev_t>(0xFFFF0FFF)), std::nullopt);
    EXPECT_EQ(EventHistory::dataVolumePath(), "/");
    ASSERT_TRUE(EventHistory::dataVolumeDevice().has_value());
    EXPECT_EQ(EventHistory::mountPoint(*EventHistory::dataVolumeDevice()), "/");
}

TEST(EventHistory, DeviceIdentityLastsForTheProcess) {
    const dev_t root = EventHistory::dataVolumeDevice().value();
    const auto first = EventHistory::volumeUUID(root);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(EventHistory::volumeUUID(root), first);
    // The standard text form of a UUID: 32 hexadecimal digits and four hyphens.
    EXPECT_EQ(first->text().size(), 36u);
    const std::uint64_t before = EventHistory::currentEventID();
    // Other activity may raise the number between the two calls, so it may stay or grow but not
    // fall.
    EXPECT_GE(EventHistory::currentEventID(), before);
}

} // namespace kelvarin
