/*
 * Checks how a scan tree or a preview becomes a city of districts and blocks, from the splitting
 * of one rectangle up to whole cities. The CityLayout tests make a small tree with
 * RulesTreeFixture and lay it out through build(), which also runs cityLayoutFault, so each of
 * them checks the general layout rules beside its own. The preview tests call CityBuilder directly
 * and therefore run that check themselves. A folder's side, flags and depth decide together
 * whether it opens as a district with a plinth or stands as one building, so a test of one limit
 * keeps the others out of reach. The two sources are also asked directly for the items they list.
 */
#include "Visualization/CityLayout.h"
#include "Visualization/CityBuilder.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;

NodeID nodeAt(const ScanTree& tree, std::string_view relative) {
    return RulesTreeFixture::find(tree, relative);
}

// Returns the first block with both this node and this kind, or null. The kind matters because an
// opened folder's plinth and the single building for the files in it can carry the same node. The
// pointer is into city.blocks, so the city has to outlive it.
const CityBlock* blockOf(const City& city, NodeID node, CityBlock::Kind kind = CityBlock::Kind::building) {
    const auto found = std::find_if(city.blocks.begin(), city.blocks.end(),
                                    [&](const CityBlock& b) { return b.node == node && b.kind == kind; });
    return found == city.blocks.end() ? nullptr : &*found;
}

City build(const ScanTree& tree, const CityOptions& options = {}, const CityCategories& categories = {}) {
    City city = CityBuilder().build(tree, categories, options);
    // The check gets the same options as the builder, so a narrow or shallow city is judged by its
    // own limits. EXPECT_ records a failure and goes on; ASSERT_ would not compile in a function
    // that returns a value.
    EXPECT_EQ(cityLayoutFault(city, options), std::nullopt);
    return city;
}

TEST(Treemap, LaysTheFirstRowAsAColumnOfWidthThreeAndFillsTheRestExactly) {
    // The sizes add up to 24, the area of 6 x 4, so each area equals its size. The two sixes make
    // a column 12 / 4 = 3 wide, each 2 deep, a side ratio of 1.5. With the 4 added the column
    // would be 4 wide and the 4 only 1 deep, a ratio of 4, so the row ends after two.
    const std::vector<double> sizes{6, 6, 4, 3, 2, 2, 1};
    std::vector<GroundRect> rects;
    squarify(sizes, {0, 0, 6, 4}, rects);
    ASSERT_EQ(rects.size(), sizes.size());
    EXPECT_EQ(rects[0], (GroundRect{0, 0, 3, 2}));
    EXPECT_EQ(rects[1], (GroundRect{0, 2, 3, 2}));
    // The other five add up to 12 and share the 3 x 4 strip that starts at x = 3. Only their areas
    // and bounds are fixed here, not their arrangement.
    for (std::size_t i = 2; i < rects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(rects[i].width * rects[i].depth, sizes[i], 1e-9);
        EXPECT_GE(rects[i].x, 3 - 1e-9);
        EXPECT_LE(rects[i].x + rects[i].width, 6 + 1e-9);
        EXPECT_GE(rects[i].z, -1e-9);
        EXPECT_LE(rects[i].z + rects[i].depth, 4 + 1e-9);
    }
}

TEST(Treemap, GivesZeroRectanglesWithoutAreaOrTotal) {
    struct Case {
        const char* name;
        std::vector<double> sizes;
        GroundRect rect;
    };
    const Case cases[] = {
        {.name = "zero width", .sizes = {1, 2}, .rect = {0, 0, 0, 4}},
        {.name = "zero total", .sizes = {0, 0}, .rect = {0, 0, 6, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GroundRect> rects;
        squarify(c.sizes, c.rect, rects);
        // There is one rectangle per size even without area, so an index still leads from a size
        // to its rectangle.
        ASSERT_EQ(rects.size(), c.sizes.size());
        for (const auto& r : rects)
            EXPECT_EQ(r, GroundRect{});
    }
    // The list starts with an old rectangle, to show that squarify clears what it held even when
    // there are no sizes.
    std::vector<GroundRect> none{{1, 1, 1, 1}};
    squarify({}, {0, 0, 6, 4}, none);
    EXPECT_TRUE(none.empty());
}

TEST(GroundRectInset, StopsAtHalfOfEachSide) {
    // Half of the depth 0.06 is 0.03, less than the 0.04 asked for, so z moves by 0.03 and the
    // depth ends at 0, not at -0.02. The width loses the full 0.04 on both sides: 10 - 0.08 =
    // 9.92.
    EXPECT_EQ((GroundRect{0, 0, 10, 0.06}.inset(0.04)), (GroundRect{0.04, 0.03, 9.92, 0}));
    EXPECT_EQ((GroundRect{1, 2, 4, 4}.inset(1)), (GroundRect{2, 3, 2, 2}));
}

TEST(CityLayout, GivesTheLargestBuilding14_35AndAQuarterOfIt7_35) {
    RulesTreeFixture fixture("/r");
    fixture.file("a/big", 4'000'000).file("a/quarter", 1'000'000).file("a/small", 40'000);
    const ScanTree tree = fixture.build();
    const City city = build(tree);
    const CityBlock* big = blockOf(city, nodeAt(tree, "a/big"));
    const CityBlock* quarter = blockOf(city, nodeAt(tree, "a/quarter"));
    const CityBlock* small = blockOf(city, nodeAt(tree, "a/small"));
    ASSERT_TRUE(big && quarter && small);
    // The expected heights are 0.35 + 14 x sqrt(size / largest). The quarter gets 0.35 + 14 x 0.5
    // = 7.35, and the small file, a hundredth of the largest, 0.35 + 14 x 0.1 = 1.75.
    EXPECT_FLOAT_EQ(big->height, 14.35f);
    EXPECT_FLOAT_EQ(quarter->height, 7.35f);
    EXPECT_FLOAT_EQ(small->height, 0.35f + 1.4f);
    for (const CityBlock& block : city.blocks)
        EXPECT_GE(block.height, block.kind == CityBlock::Kind::plinth ? 0.12f : 0.35f);
}

TEST(CityLayout, KeepsPlinthHeightsInACityWithoutBuildings) {
    RulesTreeFixture fixture("/r");
    // The folder has size 0 and gets no block, so there is no largest building to scale heights
    // by. The plinth's height must not depend on one.
    fixture.folder("empty");
    const City city = build(fixture.build());
    ASSERT_EQ(city.districts.size(), 1u);
    ASSERT_EQ(city.blocks.size(), 1u);
    EXPECT_EQ(city.blocks[0].kind, CityBlock::Kind::plinth);
    EXPECT_FLOAT_EQ(city.blocks[0].height, 0.12f);
    EXPECT_FLOAT_EQ(city.districts[0].top, 0.12f);
    EXPECT_EQ(city.extent, (GroundRect{0, 0, 160, 100}));
}

// A city 10 wide whose depth gives one item of the root a block of the given shorter side:
// inner depth d - 0.08, then the block's own inset of 8 %.
CityOptions narrowCity(double side) {
    // The block's inset is taken at both ends, which leaves 84 % of the inner depth: a side of 0.8
    // needs 0.8 / 0.84 + 0.08 = 1.032. The width of 10 keeps the depth the shorter side.
    return {.width = 10, .depth = side / 0.84 + 0.08};
}

TEST(CityLayout, OpensAFolderFromASideOf0_8AndDrawsABlockFrom0_16) {
    struct Case {
        const char* name;
        double side;
        NodeFlags flags;
        bool district;
        bool drawn;
    };
    // The sides meant to reach a limit lie 1e-7 above it, because dividing by 0.84 here and taking
    // the insets off again in the layout may round to just below.
    const Case cases[] = {
        {.name = "folder at 0.8 opens", .side = 0.8000001, .district = true, .drawn = true},
        {.name = "folder at 0.79 stands", .side = 0.79, .district = false, .drawn = true},
        {.name = "mount point at 0.16 draws",
         .side = 0.1600001,
         .flags = NodeFlags::mountPoint,
         .drawn = true},
        {.name = "mount point at 0.159 is left out",
         .side = 0.159,
         .flags = NodeFlags::mountPoint,
         .drawn = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RulesTreeFixture fixture("/r");
        fixture.folder("a", 0, c.flags).file("a/f", 1000);
        const ScanTree tree = fixture.build();
        const CityOptions options = narrowCity(c.side);
        const City city = build(tree, options);
        const NodeID a = nodeAt(tree, "a");
        EXPECT_EQ(city.districtIndex(a).has_value(), c.district);
        const CityBlock* building = blockOf(city, a);
        const CityBlock* plinth = blockOf(city, a, CityBlock::Kind::plinth);
        EXPECT_EQ(building != nullptr || plinth != nullptr, c.drawn);
        // An opened folder is drawn as its plinth, a closed one as a building, and either has the
        // side the case asked for. In the case that draws nothing both are null and there is no
        // side to measure.
        if (const CityBlock* drawn = plinth ? plinth : building) {
            EXPECT_NEAR(drawn->rect.shorterSide(), c.side, 1e-6);
        }
    }
}

TEST(CityLayout, UnreadableAndSkippedFoldersStandAsGreyBuildings) {
    struct Case {
        const char* name;
        NodeFlags flags;
        CityCategory::Kind category;
    };
    // A folder with both flags counts as unscanned: unreadable goes before mount point.
    const Case cases[] = {
        {.name = "unreadable", .flags = NodeFlags::unreadable, .category = CityCategory::Kind::unscanned},
        {.name = "mount point", .flags = NodeFlags::mountPoint, .category = CityCategory::Kind::skipped},
        {.name = "cloud only", .flags = NodeFlags::dataless, .category = CityCategory::Kind::skipped},
        {.name = "unreadable mount point",
         .flags = NodeFlags::unreadable | NodeFlags::mountPoint,
         .category = CityCategory::Kind::unscanned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RulesTreeFixture fixture("/r");
        // The folder big holds 9 of the 10 million bytes, far more room than opening needs, so its
        // flags alone can keep it closed. The folder other has no flags and opens with a tenth of
        // the size.
        fixture.folder("big", 0, c.flags).file("big/content", 9'000'000).file("other/f", 1'000'000);
        const ScanTree tree = fixture.build();
        const NodeID big = nodeAt(tree, "big");
        // The map gives big the media category; the grey kind expected below shows that the flags
        // win over the map.
        const City city = build(tree, {}, {{big, CityCategory::of(DataCategory::media)}});
        EXPECT_FALSE(city.districtIndex(big).has_value());
        const CityBlock* block = blockOf(city, big);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->category.kind, c.category);
        EXPECT_TRUE(city.districtIndex(nodeAt(tree, "other")).has_value());
    }
}

TEST(CityLayout, OrdersEqualSizesByNameAtTheTopAndByTreeOrderForFiles) {
    RulesTreeFixture fixture("/r");
    // In both pairs the later name is added first, so name order and tree order disagree: the
    // folders must come out by name, the files must not.
    fixture.file("zeta/f", 1000).file("alpha/f", 1000).file("b2", 500).file("b1", 500);
    const ScanTree tree = fixture.build();
    const City city = build(tree);
    ASSERT_GE(city.districts.size(), 3u);
    EXPECT_EQ(city.districts[1].node, nodeAt(tree, "alpha"));
    EXPECT_EQ(city.districts[2].node, nodeAt(tree, "zeta"));
    const auto b2 = std::find_if(city.blocks.begin(), city.blocks.end(),
                                 [&](const CityBlock& b) { return b.node == nodeAt(tree, "b2"); });
    const auto b1 = std::find_if(city.blocks.begin(), city.blocks.end(),
                                 [&](const CityBlock& b) { return b.node == nodeAt(tree, "b1"); });
    ASSERT_TRUE(b1 != city.blocks.end() && b2 != city.blocks.end());
    EXPECT_LT(b2 - city.blocks.begin(), b1 - city.blocks.begin());
}

TEST(CityLayout, ComparesNamesByCodePointOfTheComposedForm) {
    // "é" composed (U+00E9) sorts after "z"; decomposed ("e" + U+0301) it would sort before.
    RulesTreeFixture fixture("/r");
    // As code points the composed letter is 233 against 122 for z, while a plain e is 101. The
    // slash ends the hex escape; a name going on with a hex digit would be read into it.
    fixture.file("e\xCC\x81/f", 1000).file("z/f", 1000);
    const ScanTree tree = fixture.build();
    const City city = build(tree);
    ASSERT_GE(city.districts.size(), 3u);
    EXPECT_EQ(city.districts[1].node, nodeAt(tree, "z"));
}

TEST(CityLayout, BreaksFilesHereIntoItsFilesAndDropsThoseTooSmall) {
    RulesTreeFixture fixture("/r");
    fixture.file("big", 10'000'000).file("tiny", 1).aggregate("", 5'000'000).folder("empty");
    const ScanTree tree = fixture.build();
    const City city = build(tree);
    ASSERT_EQ(city.districts.size(), 1u);
    EXPECT_NE(blockOf(city, nodeAt(tree, "big")), nullptr);
    // One byte of 15,000,001 gets about 0.001 of the 16,000 square units of ground, so its shorter
    // side is at most about 0.033, below the 0.16 a block needs.
    EXPECT_EQ(blockOf(city, nodeAt(tree, "tiny")), nullptr);
    // The aggregate is listed again as a file and stands on its own.
    EXPECT_EQ(std::count_if(city.blocks.begin(), city.blocks.end(),
                            [](const CityBlock& b) { return b.kind == CityBlock::Kind::building; }),
              2);
    // The root's plinth carries this node too, but blockOf asks for a building by default, so the
    // plinth does not count.
    EXPECT_EQ(blockOf(city, tree.root), nullptr) << "a files-here item with files draws only the files";
}

TEST(CityLayout, ARootWithoutChildrenIsItsPlinthAlone) {
    RulesTreeFixture fixture("/r");
    const City city = build(fixture.build());
    ASSERT_EQ(city.districts.size(), 1u);
    EXPECT_EQ(city.blocks.size(), 1u);
}

TEST(CityLayout, ANarrowCityLaysOutNothingInside) {
    RulesTreeFixture fixture("/r");
    fixture.file("a/f", 1000).file("g", 1000);
    // The two insets of 0.04 need a width of 0.08. With 0.07 nothing is left inside the root, so
    // neither a nor g gets a block.
    const CityOptions options{.width = 0.07, .depth = 100};
    const City city = build(fixture.build(), options);
    EXPECT_EQ(city.districts.size(), 1u);
    EXPECT_EQ(city.blocks.size(), 1u);
}

TEST(CityLayout, StopsOpeningAtTheMaximumDepth) {
    RulesTreeFixture fixture("/r");
    fixture.file("a/b/c/d/e/f", 1000);
    const CityOptions options{.maximumDepth = 2};
    const City city = build(fixture.build(), options);
    // The root has depth 0, a has 1 and b has 2; c would be at 3 and does not open. Each level
    // adds 0.12, so the top of b is at 0.36.
    ASSERT_EQ(city.districts.size(), 3u);
    EXPECT_EQ(city.districts.back().depth, 2);
    EXPECT_FLOAT_EQ(city.districts.back().top, 3 * 0.12f);
}

TEST(CityLayout, TakesCategoriesFromTheMapOrFromTheDistrict) {
    RulesTreeFixture fixture("/r");
    fixture.file("media/a/x", 3'000'000).file("media/y", 1'000'000).file("other/z", 1'000'000);
    const ScanTree tree = fixture.build();
    const CityCategory media = CityCategory::of(DataCategory::media);
    // Only media is in the map. Its sub-folder a and its file y have to take the category from the
    // district around them, while the root and other keep the default.
    const City city = build(tree, {}, {{nodeAt(tree, "media"), media}});
    auto districtCategory = [&](std::string_view path) {
        // If the folder did not open, value() throws and the test fails here instead of reading
        // some other district.
        return city.districts[static_cast<std::size_t>(city.districtIndex(nodeAt(tree, path)).value())]
            .category;
    };
    EXPECT_EQ(city.districts[0].category, CityCategory{});
    EXPECT_EQ(districtCategory("media"), media);
    EXPECT_EQ(districtCategory("media/a"), media);
    EXPECT_EQ(districtCategory("other"), CityCategory{});
    ASSERT_NE(blockOf(city, nodeAt(tree, "media/y")), nullptr);
    EXPECT_EQ(blockOf(city, nodeAt(tree, "media/y"))->category, media);
}

TEST(CityLayout, BuildsTheSameCityTwice) {
    RulesTreeFixture fixture("/r");
    // Forty files share five sizes, eight files to each, so many items tie. An order that hung on
    // addresses or on an unstable sort could differ between the two builds.
    for (int i = 0; i < 40; ++i)
        fixture.file("d" + std::to_string(i % 7) + "/s" + std::to_string(i % 3) + "/f" + std::to_string(i),
                     1000 * (i % 5 + 1));
    const ScanTree tree = fixture.build();
    EXPECT_EQ(build(tree), build(tree));
}

ScanPreview preview(std::vector<ScanPreview::Node> nodes) {
    return ScanPreview(std::move(nodes));
}

TEST(PreviewCity, IsEmptyForAnEmptyPreviewAndFlatBelowTheRoot) {
    EXPECT_EQ(CityBuilder().buildFromPreview(ScanPreview{}, {}, {}), City{});

    // The second argument is the parent's position in this list and the third the node's id: a1
    // names parent 1, which is a, whose id is 2.
    const ScanPreview p = preview({
        test::previewNode("/", std::nullopt, 1, 10'000),
        test::previewNode("a", 0, 2, 6'000),
        test::previewNode("b", 0, 4, 3'000),
        test::previewNode("a1", 1, 3, 5'000),
    });
    // What the sub-folders leave over counts as files here: the root keeps 10,000 - 6,000 - 3,000
    // = 1,000 and a keeps 6,000 - 5,000 = 1,000. Those remainders stand under the ids 1 and 2.
    const City city = CityBuilder().buildFromPreview(p, {}, {});
    EXPECT_EQ(cityLayoutFault(city, {}), std::nullopt);
    ASSERT_EQ(city.districts.size(), 3u) << "the root and its two sub-folders";
    EXPECT_EQ(city.districts[1].node, NodeID{2});
    // a1 stands as a building; a's files-here and b's stand as single buildings.
    EXPECT_NE(blockOf(city, NodeID{3}), nullptr);
    EXPECT_NE(blockOf(city, NodeID{2}), nullptr);
    EXPECT_NE(blockOf(city, NodeID{1}), nullptr);
    for (const CityDistrict& district : city.districts)
        EXPECT_LE(district.depth, 1);
}

TEST(PreviewCity, TakesARepeatedNodeFromItsLaterPositionAndDropsNegativeFilesHere) {
    // Node 2 is at positions 1 and 2, and the child hangs from position 2. Taken from the earlier
    // position, the node would have a size of 4,000 and no child.
    ScanPreview p = preview({
        test::previewNode("/", std::nullopt, 1, 10'000),
        test::previewNode("a", 0, 2, 4'000),
        test::previewNode("a-again", 0, 2, 6'000),
        test::previewNode("child", 2, 3, 9'000),
    });
    const auto source = PreviewSource::make(p);
    ASSERT_TRUE(source.has_value());
    std::vector<LayoutItem> items;
    source->items(NodeID{2}, 1, items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].node, NodeID{3});
    EXPECT_EQ(items[1].kind, LayoutItem::Kind::filesHere);
    // The child is larger than its parent, which leaves -3,000. The source passes this on as it
    // is, so the builder meets a negative size below and must still give a city without a fault.
    EXPECT_EQ(items[1].size, 6'000 - 9'000);
    source->items(NodeID{2}, 2, items);
    EXPECT_TRUE(items.empty()) << "depth 2 lists nothing";
    const City city = CityBuilder().buildFromPreview(p, {}, {});
    EXPECT_EQ(cityLayoutFault(city, {}), std::nullopt);
}

TEST(TreeSource, ListsFoldersWithFilesHereAtTheTopAndEveryChildBelow) {
    RulesTreeFixture fixture("/r");
    fixture.file("a/f", 100)
        .file("a/g", 50)
        .folder("a/sub")
        .file("a/sub/h", 10)
        .aggregate("a", 5)
        .folder("empty");
    const ScanTree tree = fixture.build();
    const TreeSource source(tree);
    // One list serves all the calls. Each call replaces what it held, as the counts 2, 4, 3, 1 and
    // 0 show.
    std::vector<LayoutItem> items;
    source.items(nodeAt(tree, "a"), 1, items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, LayoutItem::Kind::folder);
    EXPECT_EQ(items[0].name, "sub");
    // Files are gathered into one item: 100 + 50 + 5 from the aggregate, without the 10 inside
    // sub. It comes after sub although it is larger, so the source's list is not in order of size.
    EXPECT_EQ(items[1], (LayoutItem{nodeAt(tree, "a"), {}, 155, LayoutItem::Kind::filesHere}));
    // From depth 2 on the list has f, g, sub and the aggregate one by one, with no files-here
    // item.
    source.items(nodeAt(tree, "a"), 2, items);
    EXPECT_EQ(items.size(), 4u);
    source.files(nodeAt(tree, "a"), items);
    EXPECT_EQ(items.size(), 3u) << "two files and the aggregate";
    // At depth 0 an empty folder still gives its files-here item, of size 0. At depth 2, where
    // children are listed singly, it has nothing to give.
    source.items(nodeAt(tree, "empty"), 0, items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].size, 0);
    source.items(nodeAt(tree, "empty"), 2, items);
    EXPECT_TRUE(items.empty());
    EXPECT_FALSE(source.canOpen(nodeAt(tree, "empty"), 0));
}

// Fixes each number, because reordering an enum could move them without a compile error. The six
// data categories take 0 to 5, the other three kinds 6 to 8. The last check wants the same
// category whether it is made from the palette's enum or from the data's.
TEST(CityCategory, NumbersTheCasesInPaletteOrder) {
    EXPECT_EQ(CityCategory::of(DataCategory::applications).ordinal(), 0);
    EXPECT_EQ(CityCategory::of(DataCategory::documents).ordinal(), 1);
    EXPECT_EQ(CityCategory::of(DataCategory::developer).ordinal(), 2);
    EXPECT_EQ(CityCategory::of(DataCategory::media).ordinal(), 3);
    EXPECT_EQ(CityCategory::of(DataCategory::appData).ordinal(), 4);
    EXPECT_EQ(CityCategory::of(DataCategory::system).ordinal(), 5);
    EXPECT_EQ(CityCategory{CityCategory::Kind::other}.ordinal(), 6);
    EXPECT_EQ(CityCategory{CityCategory::Kind::unscanned}.ordinal(), 7);
    EXPECT_EQ(CityCategory{CityCategory::Kind::skipped}.ordinal(), 8);
    EXPECT_EQ(CityCategory::of(PaletteCategory::appData), CityCategory::of(DataCategory::appData));
}

} // namespace
} // namespace kelvarin
