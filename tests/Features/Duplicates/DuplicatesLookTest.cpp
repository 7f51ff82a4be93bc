/*
 * Checks the presentation rules that turn duplicate groups and reports into badges, titles, tints,
 * picture placement, strip widths, card rows and header texts. Members and groups are built in
 * memory, and the expected values are compared with what the look functions return. Most tests
 * walk a table of cases, with a trace naming the one that failed.
 */
#include "Features/Duplicates/DuplicatesLook.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

DuplicateMember copy(std::string path, std::int64_t allocated = 1'000'000) {
    return DuplicateMember{.path = std::move(path), .allocated = allocated};
}

// The Documents copy is the keeper, so the group frees extraBytes, the allocation of its Downloads
// copy.
DuplicateGroup group(std::string id, std::int64_t extraBytes) {
    return DuplicateGroup{
        .id = std::move(id),
        .size = 1'000'000,
        .members = {copy("/home/ann/Documents/" + id), copy("/home/ann/Downloads/" + id, extraBytes)},
        .keeper = "/home/ann/Documents/" + id};
}

TEST(DuplicatesLook, BadgesCloudThenHardLinkThenClone) {
    test::testApplication();
    struct Case {
        const char* name;
        DuplicateMember member;
        const char* symbol; // "" for no badge
    };
    // Builds a fresh plain copy for every case, so a flag set for one does not leak into the next.
    const auto with = [](auto change) {
        DuplicateMember m = copy("/home/ann/Documents/a.mkv");
        change(m);
        return m;
    };
    // A known private size decides the clone badge before the sharing flag does: 0 gives the
    // badge, 4,096 gives none even when blocks may be shared. The sharing flag counts when there
    // are no clone facts, and facts without a private size give no badge by themselves.
    const Case cases[] = {
        {"cloud and hard link", with([](auto& m) { m.isCloud = m.isHardLinked = true; }), "icloud"},
        {"hard-linked clone", with([](auto& m) { m.isHardLinked = m.mayShareBlocks = true; }), "link"},
        {"private size 0", with([](auto& m) { m.clone = CloneInfo{.privateSize = 0}; }), "square.on.square"},
        {"private size above 0 wins over sharing", with([](auto& m) {
             m.clone = CloneInfo{.privateSize = 4096};
             m.mayShareBlocks = true;
         }),
         ""},
        {"no facts, may share", with([](auto& m) { m.mayShareBlocks = true; }), "square.on.square"},
        {"facts without a private size", with([](auto& m) { m.clone = CloneInfo{}; }), ""},
        {"all holes: no private size, nothing shared", with([](auto& m) { m.clone = CloneInfo{}; }), ""},
        {"plain copy", copy("/home/ann/a"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto badge = copyBadge(c.member);
        // A missing badge becomes an empty string here, to match the "" in the table.
        EXPECT_EQ(badge ? badge->symbol.toStdString() : std::string(), c.symbol);
    }
    EXPECT_EQ(copyBadge(with([](auto& m) { m.isHardLinked = true; }))->label, QStringLiteral("Hard link"));
    EXPECT_EQ(copyAccessibilityLabel(copy("/home/ann/Documents/Old/a.pdf"), "/home/ann"),
              QStringLiteral("a.pdf in Documents / Old"));
}

TEST(DuplicatesLook, TitlesAndTintsOfEveryKind) {
    test::testApplication();
    struct Case {
        LargeFileKind kind;
        const char* title;
        std::optional<PaletteCategory> tint;
    };
    const Case cases[] = {
        {LargeFileKind::video, "Videos", PaletteCategory::media},
        {LargeFileKind::image, "Images", PaletteCategory::media},
        {LargeFileKind::document, "Documents", PaletteCategory::documents},
        {LargeFileKind::archive, "Archives", PaletteCategory::documents},
        {LargeFileKind::installer, "Installers", PaletteCategory::applications},
        {LargeFileKind::backup, "Backups", PaletteCategory::documents},
        {LargeFileKind::package, "Apps and libraries", PaletteCategory::appData},
        {LargeFileKind::other, "Other", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name(c.kind)));
        EXPECT_EQ(duplicatesTitle(c.kind), QString::fromUtf8(c.title));
        EXPECT_EQ(duplicatesTint(c.kind), c.tint);
    }
}

TEST(DuplicatesLook, CoverPlacesTallAndWidePictures) {
    // The picture is scaled by the larger of 100/100 and 104/300, so it stays 100 by 300. The
    // point a third down, at 100, goes to the cover's middle at 52, which gives y = 52 - 100 =
    // -48.
    EXPECT_EQ(coverPlacement(100, 104, 100, 300), (CoverPlacement{0, -48, 100, 300}));
    // Here the height decides: 104/100 = 1.04 makes the picture 416 wide, and centring gives x =
    // (200 - 416) / 2 = -108. A third down would put y at about 17 and leave a gap on top, so it
    // is held at 0.
    const auto wide = coverPlacement(200, 104, 400, 100);
    EXPECT_DOUBLE_EQ(wide.width / 400, 1.04);
    EXPECT_DOUBLE_EQ(wide.x, -108);
    EXPECT_DOUBLE_EQ(wide.y, 0);
    // A picture without width has no usable scale; the result is the cover's own rectangle.
    EXPECT_EQ(coverPlacement(200, 104, 0, 50), (CoverPlacement{0, 0, 200, 104}));
}

TEST(DuplicatesLook, StripSegmentsAndTheListScale) {
    std::vector<DuplicateGroup> groups;
    EXPECT_TRUE(stripLayout(groups, 800).widths.empty());
    // The scale falls back to 1 for an empty list, as it does when nothing is freed, so it can
    // serve as a divisor.
    EXPECT_EQ(listBarScale(groups), 1);

    for (int i = 0; i < 8; ++i)
        groups.push_back(group("g" + std::to_string(i), 0));
    // Nothing freed: the scale total is 1 and every segment has the least width.
    const auto zero = stripLayout(groups, 800);
    EXPECT_EQ(zero.widths, std::vector<double>(8, StripLayout::minimumWidth));
    EXPECT_EQ(zero.moreCount, 0);
    EXPECT_EQ(listBarScale(groups), 1);

    groups.clear();
    for (int i = 0; i < 9; ++i)
        groups.push_back(group("g" + std::to_string(i), i == 0 ? 5'000'000 : 1'000'000));
    // The strip shows eight segments; the ninth group is folded into the count and bytes of the
    // remainder.
    const auto nine = stripLayout(groups, 1000);
    ASSERT_EQ(nine.widths.size(), 8u);
    EXPECT_EQ(nine.moreCount, 1);
    EXPECT_EQ(nine.moreBytes, 1'000'000);
    // Of 1,000, 32 goes to spacing and 968 is shared by bytes freed. The total of 13,000,000
    // includes the folded group, so the first segment gets 968 * 5 / 13, about 372, and the others
    // about 74 unless the least width is larger.
    const double available = 1000 - 4 * 8;
    EXPECT_DOUBLE_EQ(nine.widths[0], available * 5 / 13);
    EXPECT_DOUBLE_EQ(nine.widths[1], std::max(available / 13, StripLayout::minimumWidth));
    // The list scales its bars to the largest group, not to the total of 13,000,000.
    EXPECT_EQ(listBarScale(groups), 5'000'000);
}

TEST(DuplicatesLook, CardRowsEndInTheFirstCaseThatApplies) {
    const std::string keeper = "/home/ann/Documents/a";
    DuplicateMember linked = copy("/home/ann/Downloads/b");
    linked.isHardLinked = true;
    DuplicateMember cloud = copy("/home/ann/Downloads/c");
    cloud.isCloud = true;
    struct Case {
        const char* name;
        DuplicateMember member;
        bool inReview;
        CopyRowCase row;
    };
    // The order is keeper, in Review, badge, then plain. The first flag marks the kept copy and
    // the second whether the row may be checked; a copy already in Review may not be, and a badge
    // alone does not forbid it, as the hard link shows.
    const Case cases[] = {
        {"kept, even in Review", copy(keeper), true, {true, false, CopyTrailing::keep}},
        {"in Review", copy("/home/ann/Downloads/a"), true, {false, false, CopyTrailing::inReview}},
        {"hard link may be checked", linked, false, {false, true, CopyTrailing::badge}},
        {"cloud may not", cloud, false, {false, false, CopyTrailing::badge}},
        {"plain", copy("/home/ann/Desktop/a"), false, {false, true, CopyTrailing::keepThis}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(copyRowCase(c.member, keeper, c.inReview), c.row);
    }
}

TEST(DuplicatesLook, HeaderTotalAndWarning) {
    test::testApplication();
    EXPECT_EQ(totalParts(QStringLiteral("1.5 GB")),
              (TotalParts{QStringLiteral("1.5"), QStringLiteral("GB")}));
    // Text without a space is all number, and the unit stays empty.
    EXPECT_EQ(totalParts(QStringLiteral("0")), (TotalParts{QStringLiteral("0"), QString()}));
    EXPECT_EQ(headerWarning(std::nullopt), QString());
    // This report is both partial and has an unreadable file; being stopped early takes
    // precedence, and the file count appears once that flag is cleared.
    DuplicateReport report({}, {"/home/ann/a"}, true);
    EXPECT_EQ(headerWarning(report), QStringLiteral("Stopped before the end"));
    report.isPartial = false;
    EXPECT_EQ(headerWarning(report), QStringLiteral("1 file could not be read"));
    report.unreadable = {"/a", "/b", "/c"};
    EXPECT_EQ(headerWarning(report), QStringLiteral("3 files could not be read"));
    report.unreadable.clear();
    EXPECT_EQ(headerWarning(report), QString());
}

} // namespace
} // namespace kelvarin
