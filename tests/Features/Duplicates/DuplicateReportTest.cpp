/*
 * Checks, with hand-built members and no files on disk, how a duplicate group ranks folders,
 * chooses the copy to keep and counts the bytes that removing the rest frees, then how a report
 * orders its groups. The ranking feeds the choice of keeper, and the keeper decides which members
 * count as extra copies. The path tests share one home; the freed-bytes test names its keeper
 * directly, so its results do not depend on ranking.
 */
#include "Features/Duplicates/DuplicateReport.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using std::chrono::sys_seconds;

// The desktop folder has a localized name here, so a folder literally called Desktop is an
// ordinary one. That separates ranking by configured path from ranking by English folder name.
const DuplicateHome home = DuplicateHome::make("/home/ann",
                                               {{"DOCUMENTS", "/home/ann/Documents"},
                                                {"DESKTOP", "/home/ann/Schreibtisch"},
                                                {"DOWNLOAD", "/home/ann/Downloads"},
                                                {"PICTURES", "/home/ann/Pictures"},
                                                {"VIDEOS", "/home/ann/Videos"},
                                                {"MUSIC", "/home/ann/Music"}},
                                               "/home/ann");

// The defaults give members equal dates and sizes, so a test spells out just the value it varies.
// Dates are seconds since the epoch; a smaller number is an older copy.
DuplicateMember member(std::string path, std::int64_t date = 100, std::int64_t allocated = 1'000) {
    return DuplicateMember{
        .path = std::move(path), .allocated = allocated, .modified = sys_seconds{std::chrono::seconds{date}}};
}

TEST(DuplicateGroup, RanksPathsByTheirFolder) {
    struct Case {
        const char* path;
        int rank;
    };
    // Rank 0 is inside Documents, Pictures, Music or Videos, 1 is anywhere else, 2 the desktop, 3
    // Downloads. Documents2 shows that a match must end at a path separator, lower-case documents
    // that case counts, and the bare Documents path that the folder itself is not inside itself.
    const Case cases[] = {
        {"/home/ann/Documents/a.pdf", 0}, {"/home/ann/Pictures/a.jpg", 0},  {"/home/ann/Movies/a.mkv", 1},
        {"/home/ann/Music/a.flac", 0},    {"/home/ann/Videos/a.mkv", 0},    {"/home/ann/Desktop/a.pdf", 1},
        {"/home/ann/Schreibtisch/a", 2},  {"/home/ann/Downloads/a.pdf", 3}, {"/home/ann/a.pdf", 1},
        {"/home/ann/Projects/a.pdf", 1},  {"/media/disk/a.pdf", 1},         {"/home/ann/Documents2/a.pdf", 1},
        {"/home/ann/documents/a.pdf", 1}, {"/home/ann/Documents", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DuplicateGroup::locationRank(c.path, home), c.rank);
    }
}

TEST(DuplicateGroup, KeepsTheBestRankedThenOldestThenShortestThenFirstSortedCopy) {
    struct Case {
        const char* name;
        std::vector<DuplicateMember> members;
        std::string keeper;
    };
    // Each case ties on the earlier criteria so that the next one decides. In the first ranked
    // case the ranks are 3, 1 and 0 for dates 1, 2 and 3, so the newest copy wins on its folder.
    // In the character case the winning name is four bytes but two characters, against three for
    // abc; counting bytes would pick the other.
    const Case cases[] = {
        {"empty", {}, ""},
        {"rank wins over date",
         {member("/home/ann/Downloads/a.pdf", 1), member("/home/ann/Desktop/a.pdf", 2),
          member("/home/ann/Documents/a.pdf", 3)},
         "/home/ann/Documents/a.pdf"},
        {"oldest among rank 1",
         {member("/home/ann/a.pdf", 50), member("/home/ann/Projects/a.pdf", 40),
          member("/media/x/a.pdf", 60)},
         "/home/ann/Projects/a.pdf"},
        {"fewer characters, not bytes",
         {member("/home/ann/Music/abc", 7), member("/home/ann/Music/\xc3\xa9\xc3\xa9", 7)},
         "/home/ann/Music/\xc3\xa9\xc3\xa9"},
        {"equal lengths sort",
         {member("/home/ann/Music/b", 7), member("/home/ann/Music/a", 7)},
         "/home/ann/Music/a"},
        {"identical keys keep the earlier",
         {member("/home/ann/Music/a", 7), member("/home/ann/Music/a", 7, 5)},
         "/home/ann/Music/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DuplicateGroup::defaultKeeper(c.members, home), c.keeper);
    }
}

CloneInfo clone(std::optional<std::uint64_t> id, std::optional<std::int64_t> privateSize) {
    return CloneInfo{id, privateSize, std::nullopt};
}

TEST(DuplicateGroup, FreedBytesAndMayFreeLessFollowTheExtraCopies) {
    auto keeper = member("/k", 1, 1'000);
    auto plain = member("/plain", 1, 1'000);
    auto cloud = member("/cloud", 1, 1'000);
    cloud.isCloud = true;
    auto linked = member("/linked", 1, 1'000);
    linked.isHardLinked = true;
    auto privateCopy = member("/private", 1, 1'000);
    privateCopy.clone = clone(5, 512);
    auto shared = member("/shared", 1, 1'000);
    shared.mayShareBlocks = true;
    auto peerA = member("/peer-a", 1, 1'000);
    peerA.clone = clone(7, 300);
    auto peerB = member("/peer-b", 1, 1'000);
    peerB.clone = clone(7, 300);
    // Clone id 9 sets this keeper apart from the peers, which share id 7; the next keeper carries
    // 7 and so belongs to their clone family.
    auto keeperNine = keeper;
    keeperNine.clone = clone(9, 0);
    auto keeperSeven = keeper;
    keeperSeven.clone = clone(7, 0);
    // Clone facts are present but hold no values, so the allocation of 4,096 is what counts.
    auto holes = member("/holes", 1, 4'096);
    holes.clone = CloneInfo{};

    struct Case {
        const char* name;
        std::vector<DuplicateMember> members;
        std::int64_t freed;
        bool mayFreeLess;
        std::set<std::string> peers;
    };
    // With a keeper outside their family, the two peers free 0 and are listed as clone peers,
    // because they share blocks with each other. With a keeper of the same id, each frees its
    // private 300, giving 600 and no peers.
    const Case cases[] = {
        {"plain copy frees its allocation", {keeper, plain}, 1'000, false, {}},
        {"only cloud copies", {keeper, cloud}, 0, false, {}},
        {"hard link frees nothing", {keeper, linked}, 0, true, {}},
        {"private size counts", {keeper, privateCopy}, 512, false, {}},
        {"may share blocks without facts", {keeper, shared}, 0, true, {}},
        {"two clones of each other", {keeperNine, peerA, peerB}, 0, true, {"/peer-a", "/peer-b"}},
        {"clones of the keeper", {keeperSeven, peerA, peerB}, 600, false, {}},
        {"holes alone count their allocation", {keeper, holes}, 4'096, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DuplicateGroup group{.id = "1|x", .size = 1, .members = c.members, .keeper = "/k"};
        EXPECT_EQ(group.freedBytes(), c.freed);
        EXPECT_EQ(group.mayFreeLess(), c.mayFreeLess);
        EXPECT_EQ(group.clonePeers(), c.peers);
        // Neither the keeper nor a cloud copy is an extra copy, which is why the cloud case frees
        // 0 without a warning that it may free less.
        for (const auto& extra : group.extraCopies()) {
            EXPECT_NE(extra.path, "/k");
            EXPECT_FALSE(extra.isCloud);
        }
    }
}

TEST(DuplicateReport, OrdersGroupsByFreedBytesThenIdAndSortsUnreadablePaths) {
    // The kept member's 1,000 bytes do not count, so a group frees exactly the allocation passed
    // in.
    const auto group = [](std::string id, std::int64_t allocated) {
        return DuplicateGroup{.id = std::move(id),
                              .size = 1,
                              .members = {member("/k"), member("/x", 1, allocated)},
                              .keeper = "/k"};
    };
    // Groups b and a tie at 10 and arrive in the wrong order, so the id must break the tie. The
    // group that frees 0 stays in the report, at the end.
    const DuplicateReport report({group("1|b", 10), group("1|c", 30), group("1|a", 10), group("1|z", 0)},
                                 {"/z", "/a", "/m"}, true);
    std::vector<std::string> ids;
    for (const auto& g : report.groups)
        ids.push_back(g.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"1|c", "1|a", "1|b", "1|z"}));
    EXPECT_EQ(report.unreadable, (std::vector<std::string>{"/a", "/m", "/z"}));
    EXPECT_TRUE(report.isPartial);
}

} // namespace
} // namespace kelvarin
