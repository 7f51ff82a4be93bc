/*
 * Covers the two halves of hard link handling. HardLinkIndex sorts rows of file id, device, site
 * and owner mark into parallel arrays, plus a sorted list of distinct sites for lookups and a
 * remapping to new node ids. HardLinkRegistry lets exactly one of several threads claim a file,
 * identified by device and inode together.
 */
#include "StorageEngine/HardLinkIndex.h"
#include "StorageEngine/HardLinkRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kelvarin {
namespace {

NodeID site(std::uint32_t index) {
    return NodeID::make(1, index);
}

TEST(HardLinkIndex, OrdersByFileOwnerFirstThenSite) {
    // File 2 comes before file 7. Within file 7 the owner's site 5 leads, then 3 and 9 follow in
    // ascending order. `linkSites` ignores files and owners and is sorted by site alone.
    const HardLinkIndex index(
        {{7, 1, site(9), false}, {7, 1, site(3), false}, {7, 1, site(5), true}, {2, 1, site(8), true}});
    EXPECT_EQ(index.fileIDs, (std::vector<std::uint64_t>{2, 7, 7, 7}));
    EXPECT_EQ(index.sites, (std::vector<NodeID>{site(8), site(5), site(3), site(9)}));
    EXPECT_EQ(index.linkSites, (std::vector<NodeID>{site(3), site(5), site(8), site(9)}));
    EXPECT_TRUE(index.hasSite(site(8)));
    // The misses cover a gap between sites, a value past the last one and an empty index.
    EXPECT_FALSE(index.hasSite(site(4)));
    EXPECT_FALSE(index.hasSite(site(10)));
    EXPECT_FALSE(HardLinkIndex().hasSite(site(0)));
}

TEST(HardLinkIndex, SameInodeOnTwoDevicesStaysTwoFiles) {
    // The device sorts before the owner mark, so both rows of device 1 precede the owner on device
    // 2.
    const HardLinkIndex index({{7, 2, site(4), true}, {7, 1, site(9), true}, {7, 1, site(1), false}});
    EXPECT_EQ(index.devices, (std::vector<std::uint64_t>{1, 1, 2}));
    EXPECT_EQ(index.sites, (std::vector<NodeID>{site(9), site(1), site(4)}));
}

TEST(HardLinkIndex, TwoLinksInOneFolderShareOneSite) {
    const HardLinkIndex index({{4, 1, site(2), true}, {4, 1, site(2), false}});
    EXPECT_EQ(index.sites.size(), 2u);
    EXPECT_EQ(index.linkSites, std::vector<NodeID>{site(2)});
}

TEST(HardLinkIndex, RemapsEverySiteOrGivesNone) {
    const HardLinkIndex index({{1, 1, site(3), true}, {1, 1, site(5), false}});
    // Site 3 becomes 30 and 5 becomes 1. The rows keep their order, with the owner first, while
    // `linkSites` has to be sorted again to stay searchable.
    const auto remapped = index.remapped({{site(3), site(30)}, {site(5), site(1)}});
    ASSERT_TRUE(remapped);
    EXPECT_EQ(remapped->fileIDs, index.fileIDs);
    EXPECT_EQ(remapped->sites, (std::vector<NodeID>{site(30), site(1)}));
    EXPECT_EQ(remapped->linkSites, (std::vector<NodeID>{site(1), site(30)}));
    // A single site without a new id voids the whole result; an empty index has no site to miss
    // and succeeds with an empty map.
    EXPECT_EQ(index.remapped({{site(3), site(30)}}), std::nullopt);
    EXPECT_EQ(index.remapped({}), std::nullopt);
    EXPECT_EQ(HardLinkIndex().remapped({}), HardLinkIndex());
}

TEST(HardLinkRegistry, ClaimsEachDeviceAndInodeOnceAcrossThreads) {
    HardLinkRegistry registry;
    std::atomic<int> owners{0};
    {
        // Leaving the block joins the threads, so the count is final when it is read. Eight
        // threads make 4,000 claims on 500 files, and exactly 500 may succeed.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                for (std::uint64_t id = 0; id < 500; ++id) {
                    if (registry.claim(1, id))
                        owners.fetch_add(1);
                }
            });
        }
    }
    EXPECT_EQ(owners.load(), 500);
    // The same inode number on another device is another file.
    EXPECT_TRUE(registry.claim(2, 7));
    EXPECT_FALSE(registry.claim(2, 7));
}

} // namespace
} // namespace kelvarin
