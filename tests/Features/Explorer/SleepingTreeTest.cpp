/*
 * Checks the geometry, lighting and folder naming behind a tree drawing as plain data, without
 * rendering anything. A branch count and a view size go into the frame function, which returns
 * labels, plates, lines and relative positions that the tests compare with worked numbers. Most
 * frames are asked for at the design size, so their coordinates come out unscaled. Each part may
 * carry a branch index; parts without one are shared by the whole tree, and that same index
 * decides how brightly a part is lit.
 */
#include "Features/Explorer/SleepingTree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvarin {
namespace {

using namespace SleepingTree;

// Keeps the labels' own order, so comparing the result checks left-to-right order as well as
// spacing.
std::vector<double> branchXs(const Frame& frame) {
    std::vector<double> xs;
    for (const Point& label : frame.labels)
        xs.push_back(label.x);
    return xs;
}

TEST(SleepingTree, BranchesAreCentredAndOneFiftyFiveApart) {
    struct Case {
        int count;
        std::vector<double> xs;
        std::size_t plates, lines;
        bool crossbar;
    };
    // The count is held between one and five: 0 draws like 1, and 7 like 5. Two branches sit 77.5
    // either side of the middle at 380. The plates fit one shared plate plus seven for an even
    // branch and six for an odd one, so five branches give 1 + 3*7 + 2*6 = 34.
    const Case cases[] = {
        {0, {380}, 8, 15, false},
        {1, {380}, 8, 15, false},
        {2, {302.5, 457.5}, 14, 27, true},
        {5, {70, 225, 380, 535, 690}, 34, 64, true},
        {7, {70, 225, 380, 535, 690}, 34, 64, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const Frame frame = SleepingTree::frame(c.count, designWidth, designHeight);
        EXPECT_EQ(branchXs(frame), c.xs);
        EXPECT_EQ(frame.plates.size(), c.plates);
        EXPECT_EQ(frame.lines.size(), c.lines);
        std::vector<double> positions;
        for (const double x : c.xs)
            positions.push_back(x / designWidth);
        // Positions are fractions of the design width. The expected ones come from the same
        // division, so exact comparison holds even where the quotient is not a round binary
        // number.
        EXPECT_EQ(frame.positions, positions);
        const bool hasCrossbar = std::ranges::any_of(frame.lines, [](const Line& line) {
            // The branch is optional, so this asks whether it is absent; branch 0 still counts as
            // a branch.
            return !line.branch && line.points.front().y == 74 && line.points.back().y == 74;
        });
        EXPECT_EQ(hasCrossbar, c.crossbar);
    }
    const Frame two = SleepingTree::frame(2, designWidth, designHeight);
    EXPECT_EQ(two.lines[1].points, (std::vector<Point>{{302.5, 74}, {457.5, 74}}));
    EXPECT_EQ(SleepingTree::frame(1, designWidth, designHeight).positions, std::vector<double>{0.5});
}

TEST(SleepingTree, FitsTheDesignBoxIntoTheViewWithOneScale) {
    const Frame frame = SleepingTree::frame(1, 380, 470);
    // At half scale the plate's middle, 145 + 90/2, is the view's middle at 190. Its top and the
    // root label both include the 117.5 by which the drawing is moved down.
    EXPECT_EQ(frame.plates.front().rect, (Rect{145, 121.5, 90, 18}));
    EXPECT_DOUBLE_EQ(frame.plateWidth, 62);
    EXPECT_EQ(frame.rootLabel, (Point{190, 117.5 + 13}));
    // The ground line runs last, dashed.
    EXPECT_TRUE(frame.lines.back().dashed);
    EXPECT_FALSE(frame.lines.back().branch.has_value());
}

TEST(SleepingTree, EvenBranchesHaveFourLeavesAndOddOnesThree) {
    const Frame frame = SleepingTree::frame(2, designWidth, designHeight);
    // Lengths are end minus start, so strokes must run left to right to come out positive. The
    // dashed ground line is left out because its missing branch equals no index.
    const auto strokes = [&](int branch) {
        std::vector<double> lengths;
        for (const Line& line : frame.lines)
            if (line.branch == branch && line.dashed && line.points.front().y == line.points.back().y)
                lengths.push_back(line.points.back().x - line.points.front().x);
        return lengths;
    };
    EXPECT_EQ(strokes(0), (std::vector<double>{68, 50, 59, 32}));
    EXPECT_EQ(strokes(1), (std::vector<double>{50, 59, 32}));
    const auto leaves = [&](int branch) {
        return std::ranges::count_if(frame.plates,
                                     [&](const Plate& p) { return p.branch == branch && p.level == 2; });
    };
    EXPECT_EQ(leaves(0), 4);
    EXPECT_EQ(leaves(1), 3);
}

TEST(SleepingTree, BranchesWithoutALightAreDarkAndSharedPartsTakeTheBrightest) {
    const std::vector<double> lit{1, 0};
    // Index 2 lies past the end of a two-entry list, which means dark rather than an error.
    EXPECT_EQ(light(2, lit), 0);
    EXPECT_EQ(light(0, lit), 1);
    EXPECT_EQ(light(std::nullopt, lit), 1);
    // With no lights there is no brightest one, and the shared parts fall back to 0.
    EXPECT_EQ(light(std::nullopt, {}), 0);
}

TEST(SleepingTree, NamesAreVisibleFoldersCapitalsFirst) {
    const std::vector<Entry> entries{
        {"Zeta", true}, {"alpha", true}, {"Beta", true}, {".git", true}, {"Alpha", false}};
    EXPECT_EQ(folderNames(entries), (std::vector<std::string>{"Beta", "Zeta", "alpha"}));

    const std::vector<Entry> many{{"bin", true},        {"Users", true},        {"Library", true},
                                  {"System", true},     {"Applications", true}, {".hidden", true},
                                  {"notes.txt", false}, {"Volumes", true}};
    // Six visible folders qualify and five are kept. The cut comes after sorting, so "bin" drops
    // out for sorting last although it was listed first.
    EXPECT_EQ(folderNames(many),
              (std::vector<std::string>{"Applications", "Library", "System", "Users", "Volumes"}));
    // UTF-8 byte order gives this too: the capital is C3 89, the small letter C3 A9.
    EXPECT_EQ(folderNames({{"éclair", true}, {"Éclair", true}}),
              (std::vector<std::string>{"Éclair", "éclair"}));
}

} // namespace
} // namespace kelvarin
