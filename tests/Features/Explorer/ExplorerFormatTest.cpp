/*
 * Checks the texts, symbols and colour names the Explorer shows: status badges, the section named
 * for a cleanup rule, sizes, shares, filter and order titles, search counts and banners. Most
 * tests are tables of an input and its expected wording, walked in a loop. The fixture fixes the
 * wording and the default locale before each test, because number grouping and percent signs
 * depend on them. Sizes are mostly compared with the output of the shared byte formatter, so these
 * tests cover only what is put around it.
 */
#include "Features/Explorer/ExplorerFormat.h"

#include "Features/Resources/ByteUnits.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/ScanSessions/UnreadableFolders.h"
#include "Rules/RuleSet.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

namespace kelvarin {
namespace {

using Case = ExplorerItemStatus::Case;
using Kind = ExplorerRow::Kind;
using Modified = ExplorerFilter::Modified;
using Period = ExplorerFilter::Period;

struct ExplorerFormatTest : ::testing::Test {
    // The expected strings below hold only with this setup: the app data row uses the Linux
    // wording, and "1,204" and "42%" need the US English locale.
    void SetUp() override {
        test::testApplication();
        Texts::installLinuxWording();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The default locale belongs to the whole process, and one test here ends with Turkish set.
    // Resetting it in TearDown also works when an assertion ends a test early, so later tests do
    // not inherit the locale.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Sets just the fields these tests tell rules apart by and leaves the rest at their defaults.
    // The module defaults to system, so a call names the developer module only where that matters.
    static CleanupRule rule(std::string id, std::optional<DataCategory> category,
                            RuleModule module = RuleModule::system) {
        CleanupRule made;
        made.id = std::move(id);
        made.category = category;
        made.module = module;
        return made;
    }
};

TEST_F(ExplorerFormatTest, EveryStatusHasItsBadgeWithNamesInsertedAsTheyAre) {
    // Left empty on purpose for the covered row: the rule "x.y" is found nowhere, and its detail
    // then points to Cleanup.
    RuleSet rules;
    struct Row {
        ExplorerItemStatus status;
        const char* symbol; // "" for no badge
        const char* title;
        const char* detail;
    };
    // The names with %1 and %@ look like placeholders. If a name were inserted and the text then
    // went through another substitution, part of the name would be replaced, so these rows expect
    // it back unchanged.
    const Row rows[] = {
        {ExplorerItemStatus::package(std::nullopt), "lock.fill", "Package",
         "A package, or a folder holding one: manage it in the app it belongs to"},
        {ExplorerItemStatus::package("Zoë's App %1"), "lock.fill", "Manage in Zoë's App %1",
         "A library or package, or a folder holding one: manage it in Zoë's App %1"},
        {ExplorerItemStatus::otherDisk("USB %@ Stick"), "eye", "On USB %@ Stick",
         "On USB %@ Stick, not the startup disk: it can be looked at but not sent to Review"},
        {ExplorerItemStatus::covered("x.y"), "checkmark.shield", "Cleanup rule",
         "Identified by the rule x.y: see Cleanup, which handles it"},
        {ExplorerItemStatus::of(Case::available), "", "", ""},
        {ExplorerItemStatus::of(Case::inReview), "tray.full", "In Review", "Already waiting in Review"},
        {ExplorerItemStatus::of(Case::moved), "trash", "In Trash",
         "Moved to the Trash by a cleanup; put it back from Recovery"},
        {ExplorerItemStatus::of(Case::holdsMoved), "trash", "Changed",
         "Something inside was moved to the Trash by a cleanup: scan again to pick it"},
        // The Linux wording of the app data folders.
        {ExplorerItemStatus::of(Case::appData), "lock.fill", "App data",
         "In an app's data folder: its app manages it"},
        {ExplorerItemStatus::of(Case::outsideHome), "lock.fill", "Outside Home",
         "Outside your home folder: system files, other volumes and the Trash are not cleaned from here"},
        // No Linux item is in a cloud: the status only reaches an item gone since the scan.
        {ExplorerItemStatus::of(Case::cloud), "icloud", "Unavailable",
         "Could not be read: it may have moved or been deleted since the scan."},
        {ExplorerItemStatus::of(Case::unreadable), "lock.fill", "Can't read",
         "It, or something inside, could not be read, so its size is not known"},
        {ExplorerItemStatus::of(Case::insideChecked), "", "", ""},
        {ExplorerItemStatus::of(Case::disconnected), "externaldrive.badge.xmark", "Disconnected",
         "The disk is not connected: this is the last result"},
        {ExplorerItemStatus::of(Case::listedFile), "", "", ""},
        {ExplorerItemStatus::of(Case::ignored), "eye.slash", "Ignored",
         "In a folder you ignore, or holding one: change it in Settings, Scanning"},
        {ExplorerItemStatus::of(Case::tooBroad), "lock.fill", "Too broad",
         "Too broad to move as one item: open it and pick what is inside"},
        // The reason a clean gives for such a folder, not "Too broad".
        {ExplorerItemStatus::of(Case::holdsMount), "externaldrive", "Disk inside",
         "A disk is mounted inside it: open it and pick what is inside"},
    };
    for (const Row& row : rows) {
        const auto badge = ExplorerFormat::badge(row.status, rules);
        // An empty symbol in the table means that no badge may exist at all, so its title and
        // detail are not compared.
        if (QString(row.symbol).isEmpty()) {
            EXPECT_FALSE(badge) << int(row.status.kind);
            continue;
        }
        // This must be an ASSERT, because the lines below dereference the badge. A wrong text only
        // fails its own row, while a missing badge ends the test.
        ASSERT_TRUE(badge) << int(row.status.kind);
        EXPECT_EQ(badge->symbol, row.symbol);
        EXPECT_EQ(badge->title, row.title);
        EXPECT_EQ(badge->detail, row.detail);
    }
}

TEST_F(ExplorerFormatTest, CoveredDetailNamesTheSectionOfTheFirstRuleWithTheExactID) {
    RuleSet rules;
    // "xcode.derived-data" has the developer category and the default system module, while
    // "node.project-modules" has the developer module and no category. Both are expected in
    // Developer, so either one is enough. "twice" puts a media rule before a developer one: if the
    // last match won, its row would say Developer instead of Cleanup.
    rules.cleanupRules = {rule("xcode.derived-data", DataCategory::developer),
                          rule("Caches.Browser", DataCategory::developer),
                          rule("twice", DataCategory::media),
                          rule("twice", DataCategory::developer),
                          rule("nocategory", std::nullopt),
                          rule("node.project-modules", std::nullopt, RuleModule::developer),
                          rule("once", DataCategory::media, RuleModule::developer),
                          rule("once", DataCategory::developer, RuleModule::system)};
    struct Row {
        const char* id;
        const char* section;
    };
    const Row rows[] = {
        {"xcode.derived-data", "Developer"}, // a developer rule
        {"unknown.rule", "Cleanup"},         // in no rule
        {"caches.browser", "Cleanup"},       // another case of letters
        {"twice", "Cleanup"},                // the first of two decides
        {"nocategory", "Cleanup"},
        // A project rule has no category, but only the Developer section lists its module's rules.
        {"node.project-modules", "Developer"},
        {"once", "Developer"}, // the first of two decides, by its module
    };
    for (const Row& row : rows)
        EXPECT_EQ(ExplorerFormat::coveredDetail(row.id, rules),
                  QString("Identified by the rule %1: see %2, which handles it").arg(row.id, row.section))
            << row.id;
    // The title stays the same whatever the rule; the section is named only in the detail.
    EXPECT_EQ(ExplorerFormat::badge(ExplorerItemStatus::covered("unknown.rule"), rules)->title,
              "Cleanup rule");
}

// Every built-in rule is named by the section that lists it: a rule of the developer module only
// ever shows in Developer, whatever its category, and every other rule's section is Cleanup.
TEST_F(ExplorerFormatTest, CoveredDetailOfEveryBuiltInRuleNamesTheSectionThatListsIt) {
    const RuleSet rules = RuleSet::builtIn("/home/u", std::nullopt);
    std::size_t developer = 0;
    for (const CleanupRule& rule : rules.cleanupRules) {
        SCOPED_TRACE(rule.id);
        const bool listedByDeveloper = rule.module == RuleModule::developer;
        const char* section = listedByDeveloper ? "Developer" : "Cleanup";
        // The bool adds 1 for a rule of the developer module and 0 for another.
        developer += listedByDeveloper;
        EXPECT_EQ(ExplorerFormat::coveredDetail(rule.id, rules),
                  QString("Identified by the rule %1: see %2, which handles it")
                      .arg(QString::fromStdString(rule.id), section));
    }
    // Both groups must occur among the built-in rules. If all of them fell in one group, the loop
    // would pass after checking only one of the two sections.
    EXPECT_GT(developer, 0u);
    EXPECT_LT(developer, rules.cleanupRules.size());
    // An unknown rule would be sent to Cleanup, so this answer also shows that the built-in set
    // still holds a rule with exactly this ID.
    EXPECT_EQ(ExplorerFormat::coveredDetail("node.project-modules", rules),
              "Identified by the rule node.project-modules: see Developer, which handles it");
}

TEST_F(ExplorerFormatTest, NamesKindsSizesAndShares) {
    // Small files get a name made from their count, and the name passed in is dropped. Other kinds
    // do the reverse: "Photos" ignores the 3.
    EXPECT_EQ(ExplorerFormat::displayName(Kind::smallFiles, "ignored", 1'204), "1,204 small files");
    EXPECT_EQ(ExplorerFormat::displayName(Kind::folder, "Photos", 3), "Photos");
    // A listed file has the same title as a file, so the title cannot be used to tell the two
    // kinds apart.
    const std::pair<Kind, const char*> titles[] = {
        {Kind::folder, "Folder"},
        {Kind::file, "File"},
        {Kind::package, "Package"},
        {Kind::smallFiles, "Small files"},
        {Kind::listedFile, "File"},
        {Kind::unreadable, "Could not be read"},
        {Kind::other, "Alias or special file"},
    };
    for (const auto& [kind, title] : titles)
        EXPECT_EQ(ExplorerFormat::kindTitle(kind), title);

    // Taken from the formatter rather than written out, so the checks below depend only on the
    // plus sign and "Unknown", not on how bytes are worded.
    const QString size = SizeTexts::formatBytes(5'000'000);
    EXPECT_EQ(ExplorerFormat::sizeText(5'000'000, false, false), size);
    EXPECT_EQ(ExplorerFormat::sizeText(5'000'000, false, true), size + "+");
    EXPECT_EQ(ExplorerFormat::sizeText(5'000'000, true, true), "Unknown"); // "Unknown" over "+"
    EXPECT_EQ(ExplorerFormat::sizeText(5'000'000, true, false), "Unknown");

    // The share is a fraction of one, so 0.42 stands for 42 percent and 1 for the whole.
    EXPECT_EQ(ExplorerFormat::shareText(0.42), "42%");
    EXPECT_EQ(ExplorerFormat::shareText(0), "0%");
    EXPECT_EQ(ExplorerFormat::shareText(1), "100%");
    // The percent sign goes where the locale puts it.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // French puts a space before the percent sign, and which space character it is depends on the
    // locale data. The checks therefore look at both ends and at the difference from "42%" instead
    // of naming that character.
    EXPECT_TRUE(ExplorerFormat::shareText(0.42).startsWith("42"))
        << ExplorerFormat::shareText(0.42).toStdString();
    EXPECT_TRUE(ExplorerFormat::shareText(0.42).endsWith("%"));
    EXPECT_NE(ExplorerFormat::shareText(0.42), "42%");
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // Turkish writes the sign first. The default locale has changed twice within this test, so
    // shareText has to look it up on each call and must not keep an earlier one.
    EXPECT_EQ(ExplorerFormat::shareText(0.42), "%42");

    EXPECT_EQ(ExplorerFormat::categoryColorName(DataCategory::appData), "appData");
    // No category gives an empty colour name, which callers have to expect.
    EXPECT_EQ(ExplorerFormat::categoryColorName(std::nullopt), "");
}

TEST_F(ExplorerFormatTest, TheLeftOutSummaryListsEachReasonInOrderAndTheTotalSaturates) {
    // The closing advice is there even when nothing was left out, so the summary is never an empty
    // text.
    EXPECT_EQ(ExplorerFormat::leftOutSummary({}), "Scan again to see them as they are now");
    ExplorerPicking::LeftOut leftOut;
    leftOut.changed = 2;
    leftOut.notChecked = 1;
    // Reasons with a count of zero get no line: of the five, only the two that were set appear,
    // followed by the advice.
    EXPECT_EQ(ExplorerFormat::leftOutSummary(leftOut), "Changed or gone since the scan: 2\n"
                                                       "Not checked, the add stopped: 1\n"
                                                       "Scan again to see them as they are now");
    leftOut = {.changed = 1, .synced = 2, .unreadable = 3, .notAllowed = 4, .notChecked = 5};
    // Five reasons and the closing advice make six lines, which are joined by five line breaks.
    EXPECT_EQ(ExplorerFormat::leftOutSummary(leftOut).count('\n'), 5);
    EXPECT_EQ(ExplorerFormat::leftOutTotal(leftOut), 15);
    // The other four counts still add up to 13, so a plain sum would overflow a signed 64-bit
    // integer, which is undefined behaviour in C++. The total has to stop at the largest value
    // instead.
    leftOut.synced = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(ExplorerFormat::leftOutTotal(leftOut), std::numeric_limits<std::int64_t>::max());
}

TEST_F(ExplorerFormatTest, KindMenuTitlesSymbolsAndValue) {
    struct Row {
        LargeFileKind kind;
        const char* title;
        const char* symbol;
    };
    // Archives and backups share one symbol, so only their titles tell them apart.
    const Row rows[] = {
        {LargeFileKind::video, "Videos", "film"},
        {LargeFileKind::image, "Images", "photo"},
        {LargeFileKind::document, "Documents", "doc.text.fill"},
        {LargeFileKind::archive, "Archives", "shippingbox.fill"},
        {LargeFileKind::installer, "Installers", "opticaldiscdrive"},
        {LargeFileKind::backup, "Backups", "shippingbox.fill"},
        {LargeFileKind::package, "Apps and libraries", "square.grid.2x2.fill"},
        {LargeFileKind::other, "Other files", "doc"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ExplorerFormat::kindTitle(row.kind), row.title);
        EXPECT_EQ(ExplorerFormat::kindSymbol(row.kind), row.symbol);
    }
    // An empty choice means no restriction and not "nothing". One kind is shown by its title, and
    // from two on only the number is given.
    EXPECT_EQ(ExplorerFormat::kindsValue({}), "All kinds");
    EXPECT_EQ(ExplorerFormat::kindsValue({LargeFileKind::video}), "Videos");
    EXPECT_EQ(ExplorerFormat::kindsValue({LargeFileKind::video, LargeFileKind::image}), "2 kinds");
}

TEST_F(ExplorerFormatTest, SizePresetsFollowTheUnitsAndAreTitledFromTheirBounds) {
    using Bounds = ExplorerFormat::SizeBounds;
    // Each pair is a minimum and a maximum, and a missing end is open. The first preset has
    // neither and stands for any size; the last is the only one with a maximum.
    EXPECT_EQ(ExplorerFormat::sizePresets(ByteUnits::decimal),
              (std::vector<Bounds>{{},
                                   {10'000'000, std::nullopt},
                                   {100'000'000, std::nullopt},
                                   {1'000'000'000, std::nullopt},
                                   {10'000'000'000, std::nullopt},
                                   {std::nullopt, 1'000'000}}));
    // The same steps counted in powers of 1024: 10 × 1,048,576 is 10,485,760 and 10 ×
    // 1,073,741,824 is 10,737,418,240. A preset list made for one unit therefore does not match
    // the bounds of the other.
    const auto binary = ExplorerFormat::sizePresets(ByteUnits::binary);
    EXPECT_EQ(binary, (std::vector<Bounds>{{},
                                           {10'485'760, std::nullopt},
                                           {104'857'600, std::nullopt},
                                           {1'073'741'824, std::nullopt},
                                           {10'737'418'240, std::nullopt},
                                           {std::nullopt, 1'048'576}}));
    // Index 1 is the first preset with a bound. Its title is made from the two bounds alone, so
    // custom bounds go through the same wording.
    EXPECT_EQ(ExplorerFormat::sizeTitle(binary[1].minimum, binary[1].maximum),
              "Over " + SizeTexts::formatBytes(10'485'760));
    EXPECT_EQ(ExplorerFormat::sizeTitle(std::nullopt, std::nullopt), "Any size");
    EXPECT_EQ(ExplorerFormat::sizeTitle(std::nullopt, 1'000'000),
              "Under " + SizeTexts::formatBytes(1'000'000));
    EXPECT_EQ(ExplorerFormat::sizeTitle(10'000'000, std::nullopt),
              "Over " + SizeTexts::formatBytes(10'000'000));
    // With both ends set the title is a range, with the minimum first. These bounds are in no
    // preset.
    EXPECT_EQ(ExplorerFormat::sizeTitle(1'000, 1'000'000),
              SizeTexts::formatBytes(1'000) + " to " + SizeTexts::formatBytes(1'000'000));
}

TEST_F(ExplorerFormatTest, ModifiedAndOrderTitles) {
    struct Row {
        Modified modified;
        const char* title;
    };
    // The direction picks the wording: "Over … ago" for older, "In the last …" for newer. A custom
    // range keeps its own title even with both ends open, so it is not shown as "Any time"
    // although it names no date.
    const Row rows[] = {
        {Modified::olderThan(Period::week), "Over a week ago"},
        {Modified::olderThan(Period::month), "Over a month ago"},
        {Modified::olderThan(Period::sixMonths), "Over 6 months ago"},
        {Modified::olderThan(Period::year), "Over a year ago"},
        {Modified::newerThan(Period::week), "In the last week"},
        {Modified::newerThan(Period::month), "In the last month"},
        {Modified::newerThan(Period::sixMonths), "In the last 6 months"},
        {Modified::newerThan(Period::year), "In the last year"},
        {Modified::between(std::nullopt, std::nullopt), "Custom dates"},
        {Modified::between(std::chrono::sys_seconds{std::chrono::seconds{1}}, std::nullopt), "Custom dates"},
        {Modified::any(), "Any time"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ExplorerFormat::modifiedTitle(row.modified), row.title);

    using Key = ExplorerOrder::Key;
    const std::pair<Key, const char*> keys[] = {
        {Key::size, "Size"}, {Key::name, "Name"}, {Key::modified, "Modified"}, {Key::files, "Files"}};
    for (const auto& [key, title] : keys)
        EXPECT_EQ(ExplorerFormat::orderTitle(key), title);
    // A default order sorts by size with the largest first, so ascending has to be asked for.
    EXPECT_EQ(ExplorerFormat::orderValue({}), "Size, descending");
    EXPECT_EQ(ExplorerFormat::orderValue({.key = Key::name, .ascending = true}), "Name, ascending");
}

TEST_F(ExplorerFormatTest, HeaderSearchLineAndBannerTexts) {
    // A known size is preferred, and the folder count is only the fallback. With 0 bytes and 3
    // folders the count is shown, with 7,000,000 bytes and 3 folders only the size, and "None"
    // needs both to be zero.
    EXPECT_EQ(UnreadableFolders::notScannedValue(0, 0), "None");
    EXPECT_EQ(UnreadableFolders::notScannedValue(0, 3), "3 folders");
    EXPECT_EQ(UnreadableFolders::notScannedValue(7'000'000, 3), SizeTexts::formatBytes(7'000'000));

    EXPECT_EQ(ExplorerFormat::searchTitle("Home"), "Results in Home");
    // The number shown comes first and the total second. When they are equal, only the total is
    // given, and a total of one takes the singular.
    EXPECT_EQ(ExplorerFormat::searchCountText(200, 1'250), "200 of 1,250 shown");
    EXPECT_EQ(ExplorerFormat::searchCountText(1'250, 1'250), "1,250 results");
    EXPECT_EQ(ExplorerFormat::searchCountText(1, 1), "1 result");

    // A stopped scan and one that met changing folders both leave an incomplete result, but each
    // banner gives its own cause.
    EXPECT_EQ(ExplorerFormat::bannerMessage(ExplorerBanner::stopped),
              "The scan was stopped, so some folders are missing or incomplete.");
    EXPECT_EQ(ExplorerFormat::bannerMessage(ExplorerBanner::partial),
              "Some folders changed during the scan, so this result is incomplete.");
}

} // namespace
} // namespace kelvarin
