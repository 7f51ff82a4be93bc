/*
 * Checks how candidates of equal size become groups of identical content. A candidate is sampled
 * first; those whose samples agree are read whole and grouped by size and digest. Most tests
 * replace the disk with contents held in memory, which lets them record whole reads, invent hard
 * links, leave files out and stop at a chosen moment. The last test sends real files through the
 * live reader instead. Reading can use several threads, so state that is written during a run is
 * locked or atomic.
 */
#include "Features/Duplicates/DuplicateFinder.h"
#include "tests/Features/Duplicates/DuplicateTestSupport.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace kelvarin {
namespace {

using Progress = DuplicateFinder::Progress;
using Step = Progress::Step;

// The allocated size is set equal to the logical one, as for a file without holes or shared
// blocks.
DuplicateFile file(std::string path, std::int64_t size) {
    return DuplicateFile{.path = std::move(path), .size = size, .allocated = size};
}

// A reader over contents held in memory; paths missing from the table are unreadable.
struct FakeDisk {
    std::map<std::string, std::string> contents;
    // Two paths with the same ID are one file to the finder. A path missing here or in `links`
    // keeps the default facts.
    std::map<std::string, std::string> fileIDs;
    std::map<std::string, std::int64_t> links;
    // Guards `readWhole`, the only member a run writes to; the maps are filled beforehand and only
    // read. Both are mutable because the reader works on a const disk.
    mutable std::mutex lock;
    // Holds every path asked for a whole read, also when that read then fails or is cancelled,
    // because the path is added before either is checked.
    mutable std::vector<std::string> readWhole;

    // The functions capture `this`, so the disk must stay in place and outlive the reader it hands
    // out.
    DuplicateReader reader() const {
        return DuplicateReader{
            .partial =
                [this](const std::string& path) {
                    const auto found = contents.find(path);
                    if (found == contents.end())
                        return ContentRead::unreadableFile();
                    const std::string& bytes = found->second;
                    // Joins the length, the first 65,536 bytes and the last 65,536. For 3,000,000
                    // bytes the second part starts at 2,934,464, so a change between the two ends
                    // goes unseen. In a file shorter than 65,536 the minimum keeps the start at 0
                    // and both parts are the whole file.
                    const std::string sample =
                        std::to_string(bytes.size()) + bytes.substr(0, 65'536) +
                        bytes.substr(bytes.size() - std::min<std::size_t>(65'536, bytes.size()));
                    return ContentRead::of(test::sha256Of(sample));
                },
            .full =
                [this](const std::string& path, const std::function<bool()>& keepGoing,
                       const std::function<void(std::int64_t)>& chunk) {
                    {
                        const std::lock_guard guard(lock);
                        readWhole.push_back(path);
                    }
                    const auto found = contents.find(path);
                    if (found == contents.end())
                        return ContentRead::unreadableFile();
                    // Asked once, after the lookup, so a missing file counts as unreadable even
                    // when the run is being stopped.
                    if (!keepGoing())
                        return ContentRead::wasCancelled();
                    chunk(static_cast<std::int64_t>(found->second.size()));
                    return ContentRead::of(test::sha256Of(found->second));
                },
            .facts =
                [this](const std::string& path) {
                    DuplicateReader::Facts facts;
                    if (const auto id = fileIDs.find(path); id != fileIDs.end())
                        facts.fileID = id->second;
                    if (const auto count = links.find(path); count != links.end())
                        facts.linkCount = count->second;
                    return facts;
                },
            .prepareThread = [] {},
        };
    }
};

struct FindRun {
    DuplicateReport report;
    std::vector<Progress> progress;
};

// Runs the finder with two reading threads over a home at /h with default folders, and keeps the
// report together with each progress step.
FindRun runOver(
    const FakeDisk& disk, const std::vector<std::vector<DuplicateFile>>& candidates,
    const std::function<bool()>& keepGoing = [] { return true; }) {
    FindRun run;
    std::mutex lock;
    run.report = DuplicateFinder::run(
        candidates, DuplicateHome::make("/h", {}, {}), disk.reader(), keepGoing,
        [&](const Progress& progress) {
            // Progress may be reported from more than one reading thread, and push_back on a
            // shared vector is not thread-safe.
            const std::lock_guard guard(lock);
            run.progress.push_back(progress);
        },
        2);
    return run;
}

// Keeps the report's order of groups and members, so comparisons also check the order.
std::vector<std::vector<std::string>> memberPaths(const DuplicateReport& report) {
    std::vector<std::vector<std::string>> paths;
    for (const auto& group : report.groups) {
        paths.emplace_back();
        for (const auto& member : group.members)
            paths.back().push_back(member.path);
    }
    return paths;
}

// Even with nothing to do, each pass reports a 0 of 0, sampling before reading, so a listener sees
// both.
TEST(DuplicateFinder, NoCandidatesReportBothPassesEmpty) {
    FakeDisk disk;
    const FindRun run = runOver(disk, {});
    EXPECT_EQ(run.report, DuplicateReport({}, {}, false));
    EXPECT_EQ(run.progress, (std::vector<Progress>{{Step::sampling, 0, 0}, {Step::reading, 0, 0}}));
}

TEST(DuplicateFinder, GroupsIdenticalContentUnderItsSizeAndDigest) {
    FakeDisk disk;
    const std::string same = test::patternedBytes(3'000'000, 1);
    std::string middle = same;
    // Byte 1,500,000 lies outside both sampled ends, so this file passes the first pass and only
    // its whole digest sets it apart.
    middle[1'500'000] ^= 1; // equal ends, another middle
    std::string head = same;
    // Byte 10 lies in the sampled start, so this file drops out after the first pass.
    head[10] ^= 1; // another start
    disk.contents = {{"/h/Documents/a", same},
                     {"/h/Downloads/a", same},
                     {"/h/Desktop/a", same},
                     {"/h/Music/middle", middle},
                     {"/h/Music/head", head}};
    const std::vector<std::vector<DuplicateFile>> candidates = {{
        file("/h/Desktop/a", 3'000'000),
        file("/h/Documents/a", 3'000'000),
        file("/h/Downloads/a", 3'000'000),
        file("/h/Music/head", 3'000'000),
        file("/h/Music/middle", 3'000'000),
    }};
    const FindRun run = runOver(disk, candidates);
    ASSERT_EQ(run.report.groups.size(), 1u);
    const auto& group = run.report.groups[0];
    EXPECT_EQ(group.id, "3000000|" + test::sha256Of(same).hex());
    EXPECT_EQ(group.size, 3'000'000);
    EXPECT_EQ(memberPaths(run.report),
              (std::vector<std::vector<std::string>>{{"/h/Desktop/a", "/h/Documents/a", "/h/Downloads/a"}}));
    // The keeper is not simply the first member: Desktop/a sorts first, yet the copy in Documents
    // is kept.
    EXPECT_EQ(group.keeper, "/h/Documents/a");
    EXPECT_TRUE(run.report.unreadable.empty());
    EXPECT_FALSE(run.report.isPartial);
    // The file whose start differs is never read whole; the one with another middle is.
    std::sort(disk.readWhole.begin(), disk.readWhole.end());
    EXPECT_EQ(disk.readWhole, (std::vector<std::string>{"/h/Desktop/a", "/h/Documents/a", "/h/Downloads/a",
                                                        "/h/Music/middle"}));
}

TEST(DuplicateFinder, HardLinksAreReadOnceAndAVanishedFileIsUnreadable) {
    FakeDisk disk;
    const std::string same = test::patternedBytes(2'000'000, 2);
    disk.contents = {{"/h/Documents/link1", same}, {"/h/Documents/link2", same}, {"/h/Music/copy", same}};
    // Both links carry the ID 1:10 and collapse into one member under the first path; the copy has
    // its own ID. The file "gone" has no contents, which makes it unreadable.
    disk.fileIDs = {
        {"/h/Documents/link1", "1:10"}, {"/h/Documents/link2", "1:10"}, {"/h/Music/copy", "1:11"}};
    disk.links = {{"/h/Documents/link1", 2}, {"/h/Documents/link2", 2}};
    const std::vector<std::vector<DuplicateFile>> candidates = {{
        file("/h/Documents/gone", 2'000'000),
        file("/h/Documents/link1", 2'000'000),
        file("/h/Documents/link2", 2'000'000),
        file("/h/Music/copy", 2'000'000),
    }};
    const FindRun run = runOver(disk, candidates);
    EXPECT_EQ(memberPaths(run.report),
              (std::vector<std::vector<std::string>>{{"/h/Documents/link1", "/h/Music/copy"}}));
    EXPECT_TRUE(run.report.groups[0].members[0].isHardLinked);
    // The copy has no entry in `links`, so its default link count must not mark it as hard linked.
    EXPECT_FALSE(run.report.groups[0].members[1].isHardLinked);
    EXPECT_EQ(run.report.unreadable, std::vector<std::string>{"/h/Documents/gone"});
    // Two links of one file alone never form a group.
    const FindRun links =
        runOver(disk, {{file("/h/Documents/link1", 2'000'000), file("/h/Documents/link2", 2'000'000)}});
    // Both paths collapse into one file, which leaves nothing for it to be a copy of.
    EXPECT_TRUE(links.report.groups.empty());
}

TEST(DuplicateFinder, StoppingInTheFirstPassKeepsWhatWasFoundAndGroupsNothing) {
    FakeDisk disk;
    std::vector<DuplicateFile> files;
    for (int i = 0; i < 10; ++i) {
        const std::string path = "/h/Documents/f" + std::to_string(i);
        // f0 stays without contents and is therefore unreadable. The other nine are identical and
        // would form a group if the run were allowed to finish.
        if (i != 0)
            disk.contents[path] = test::patternedBytes(1'000'000, 3);
        files.push_back(file(path, 1'000'000));
    }
    // fetch_add returns the value before adding, so the answers are yes for 0, 1 and 2, then no.
    // It is atomic because the question may come from a reading thread.
    std::atomic<int> asked{0};
    // One reading thread keeps the order: the first three files are read, then the stop comes.
    DuplicateReport report = DuplicateFinder::run(
        {files}, DuplicateHome::make("/h", {}, {}), disk.reader(), [&] { return asked.fetch_add(1) < 3; },
        [](const Progress&) {}, 1);
    EXPECT_TRUE(report.groups.empty());
    EXPECT_TRUE(report.isPartial);
    EXPECT_EQ(report.unreadable, std::vector<std::string>{"/h/Documents/f0"});
    // f1 and f2 were sampled and match, but a stop in the first pass means that no whole read
    // begins.
    EXPECT_TRUE(disk.readWhole.empty());
}

TEST(DuplicateFinder, ReportsSamplingEveryThirtyTwoFiles) {
    FakeDisk disk;
    std::vector<DuplicateFile> files;
    for (int i = 0; i < 100; ++i) {
        // Starting at 100 gives all names three digits, so their text order is also their number
        // order.
        const std::string path = "/h/Documents/f" + std::to_string(100 + i);
        disk.contents[path] = test::patternedBytes(1'000'000 + 0, static_cast<unsigned>(i));
        files.push_back(file(path, 1'000'000));
    }
    const FindRun run = runOver(disk, {files});
    std::vector<std::int64_t> sampling;
    for (const auto& progress : run.progress) {
        if (progress.step == Step::sampling) {
            EXPECT_EQ(progress.total, 100);
            sampling.push_back(progress.done);
        }
    }
    // Checked before sorting: the report of 0 must come first, while those after it may arrive in
    // any order from two threads.
    EXPECT_EQ(sampling.front(), 0);
    std::sort(sampling.begin(), sampling.end());
    // 100 files are three full steps of 32 and a rest of 4, and that rest brings no report of its
    // own.
    EXPECT_EQ(sampling, (std::vector<std::int64_t>{0, 32, 64, 96}));
}

TEST(DuplicateFinder, FindsCopiesOnDiskWithTheLiveReader) {
    test::TempTree tree;
    const std::string same = test::patternedBytes(3'000'000, 4);
    test::writeBytes(tree.path("home/Downloads/a.bin"), same);
    test::writeBytes(tree.path("home/Documents/a.bin"), same);
    std::string other = same;
    // A single changed byte far from both ends, with the size unchanged, so only the content tells
    // this file from the copies.
    other[2'000'000] ^= 0x55;
    test::writeBytes(tree.path("home/Music/b.bin"), other);
    const std::string h = tree.path("home").string();
    const std::vector<std::vector<DuplicateFile>> candidates = {{
        file(h + "/Documents/a.bin", 3'000'000),
        file(h + "/Downloads/a.bin", 3'000'000),
        file(h + "/Music/b.bin", 3'000'000),
    }};
    // Leaves out the thread count, so this run uses the finder's default instead of the one or two
    // threads set elsewhere.
    const auto report = DuplicateFinder::run(
        candidates, DuplicateHome::make(h, {}, {}), DuplicateReader::live(), [] { return true; },
        [](const Progress&) {});
    ASSERT_EQ(report.groups.size(), 1u);
    EXPECT_EQ(report.groups[0].id, "3000000|" + test::sha256Of(same).hex());
    EXPECT_EQ(memberPaths(report),
              (std::vector<std::vector<std::string>>{{h + "/Documents/a.bin", h + "/Downloads/a.bin"}}));
    EXPECT_EQ(report.groups[0].keeper, h + "/Documents/a.bin");
}

} // namespace
} // namespace kelvarin
