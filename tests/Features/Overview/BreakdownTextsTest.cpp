/*
 * Pins down what the breakdown shows: the segments and widths of its bar, and the English wording
 * of its notes, shares, cards and rows. breakdownWith prepares a breakdown with given group bytes
 * and settled totals, and item prepares one row; the tests pass these to BreakdownBarLayout and
 * BreakdownTexts and compare the results. The bar's layout is checked with plain TEST, while
 * checks on wording use a fixture that sets the locale first. Expected sizes come from SizeTexts
 * and tool names from DeveloperCatalog, so the cases follow changes made there.
 */
#include "Features/Overview/BreakdownTexts.h"
#include "Features/Overview/BreakdownBarLayout.h"
#include "Features/Resources/SizeTexts.h"
#include "Rules/DeveloperCatalog.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Fill = BreakdownBarLayout::Fill;
using State = StorageBreakdown::State;
using namespace std::chrono_literals;

// Groups that are not listed keep their zero value. The bytes go in before settleTotals, so that
// the totals take them into account. The part of used that no group accounts for shows up as the
// bar's last segment.
StorageBreakdown breakdownWith(State state, std::vector<std::pair<BreakdownGroup, std::int64_t>> bytes,
                               std::optional<std::int64_t> used) {
    StorageBreakdown b = StorageBreakdown::zero(std::nullopt, state);
    for (auto [group, value] : bytes)
        b.groups[groupIndex(group)].bytes = value;
    settleTotals(b, used);
    return b;
}

// Groups with bytes become segments in the order of the groups, not of the list passed in: system
// is given first below, yet applications comes out first. What is left of used adds a last
// segment, uncounted while counting and notScanned once finished, as in 500 - 300 = 200 and 20 - 5
// - 2 = 13. With nothing left over, that segment is absent.
TEST(BreakdownBar, SegmentsFollowTheGroupsAndTheStateTable) {
    const auto finished = State::finished(std::chrono::system_clock::time_point(1000s));
    struct Case {
        const char* name;
        StorageBreakdown breakdown;
        // The leftover segment belongs to no group and carries other in that field, so Fill has to
        // be read to tell it from real data in other.
        std::vector<BreakdownBarLayout::Segment> segments;
    };
    StorageBreakdown unreadableOnly = breakdownWith(finished, {}, std::nullopt);
    // A segment needs bytes. A group with nothing but unreadable folders must leave the bar empty.
    unreadableOnly.groups[0].unreadableFolders = 4;
    const Case cases[] = {
        {"nothing", breakdownWith(finished, {}, std::nullopt), {}},
        {"a group without bytes but unreadable folders", unreadableOnly, {}},
        {"counting",
         breakdownWith(State::counting(), {{BreakdownGroup::media, 300}}, 500),
         {{Fill::group, BreakdownGroup::media, 300}, {Fill::uncounted, BreakdownGroup::other, 200}}},
        {"counting at scale",
         breakdownWith(State::counting(), {{BreakdownGroup::media, 300}}, 300),
         {{Fill::group, BreakdownGroup::media, 300}}},
        {"finished without space left",
         breakdownWith(finished, {{BreakdownGroup::other, 9}}, 9),
         {{Fill::group, BreakdownGroup::other, 9}}},
        {"finished with space not scanned",
         breakdownWith(finished, {{BreakdownGroup::system, 5}, {BreakdownGroup::applications, 2}}, 20),
         {{Fill::group, BreakdownGroup::applications, 2},
          {Fill::group, BreakdownGroup::system, 5},
          {Fill::notScanned, BreakdownGroup::other, 13}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BreakdownBarLayout::segments(c.breakdown), c.segments);
    }
}

// A segment gets 2 points as its minimum plus a share of what remains after gaps and minimums. Of
// 220 points, two gaps take 4 and three minimums 6, which leaves 210. At a scale of 1000 the
// shares are 0.1, 0.3 and 0.6, so the widths are 2 + 21 = 23, 2 + 63 = 65 and 2 + 126 = 128.
TEST(BreakdownBar, WidthsShareTheBarAfterGapsAndMinimums) {
    const std::vector<BreakdownBarLayout::Segment> three{{Fill::group, BreakdownGroup::applications, 100},
                                                         {Fill::group, BreakdownGroup::media, 300},
                                                         {Fill::group, BreakdownGroup::other, 600}};
    const auto widths = BreakdownBarLayout::widths(three, 1000, 220);
    // Has to stop the test on a mismatch, because the next lines index into widths.
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_DOUBLE_EQ(widths[0], 23);
    EXPECT_DOUBLE_EQ(widths[1], 65);
    EXPECT_DOUBLE_EQ(widths[2], 128);
    // Narrower than its gaps: every segment keeps 2 points and the row overflows.
    const auto narrow = BreakdownBarLayout::widths(three, 1000, 5);
    // Gaps and minimums need 4 + 6 = 10 points and only 5 are there. The amount left to share
    // would be negative, and it must not pull a width below its minimum.
    for (double w : narrow)
        EXPECT_DOUBLE_EQ(w, 2);
    // A larger scale leaves the bar short of its width.
    const auto shortBar = BreakdownBarLayout::widths({three[0]}, 1000, 102);
    // A single segment has no gap: 102 - 2 leaves 100 points, of which 100 bytes out of 1000 take
    // a tenth, so the width is 2 + 10 = 12.
    EXPECT_DOUBLE_EQ(shortBar[0], 12);
    EXPECT_TRUE(BreakdownBarLayout::widths({}, 10, 100).empty());
}

class BreakdownTextsTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture. The default locale holds for the whole process and is
    // not put back here; it fixes forms such as 1,244 and 5.3%, which would come out differently
    // under other system settings.
    void SetUp() override {
        test::testApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

// The same group reads as Not sorted yet while the scan counts and as Other once it has finished.
TEST_F(BreakdownTextsTest, BarReadingNamesOtherByTheState) {
    auto counting = breakdownWith(State::counting(), {{BreakdownGroup::other, 1000}}, std::nullopt);
    EXPECT_TRUE(BreakdownTexts::barAccessibilityValue(counting).startsWith("Not sorted yet, "));
    auto finished = breakdownWith(State::finished({}),
                                  {{BreakdownGroup::documents, 1000}, {BreakdownGroup::other, 5}}, 2000);
    // Unreadable folders turn the size of documents into a lower bound, hence the plus after it.
    // The space not scanned is 2000 - 1000 - 5 = 995.
    finished.groups[groupIndex(BreakdownGroup::documents)].unreadableFolders = 2;
    const QString value = BreakdownTexts::barAccessibilityValue(finished);
    EXPECT_TRUE(value.startsWith("Documents, " + SizeTexts::formatBytes(1000) + "+")) << value.toStdString();
    EXPECT_TRUE(value.contains("Other, ")) << value.toStdString();
    EXPECT_TRUE(value.contains("Not scanned, " + SizeTexts::formatBytes(995))) << value.toStdString();
    // Without group bytes or used space the bar has no segments, and its reading is then an empty
    // string.
    EXPECT_TRUE(BreakdownTexts::barAccessibilityValue(breakdownWith(State::finished({}), {}, std::nullopt))
                    .isEmpty());
}

// The note on the state comes first and the one on unreadable folders second; a finished scan has
// no state note. While counting, other gets a longer text than the remaining groups, and isSorting
// replaces that text. One folder and several folders are worded differently.
TEST_F(BreakdownTextsTest, StatusNotes) {
    using Note = BreakdownTexts::Note;
    struct Case {
        const char* name;
        State state;
        bool isSorting;
        std::int64_t unreadable;
        bool isOther;
        std::vector<QString> texts;
    };
    const Case cases[] = {
        {"finished", State::finished({}), false, 0, false, {}},
        {"stopped with unreadable folders",
         State::stopped({}),
         false,
         3,
         false,
         {"Scan stopped: the real sizes may be larger", "3 folders could not be read"}},
        {"counting other",
         State::counting(),
         false,
         0,
         true,
         {"Still scanning: this sorts into groups when the scan finishes"}},
        {"counting a group", State::counting(), false, 0, false, {"Still scanning"}},
        {"sorting other",
         State::counting(),
         true,
         1,
         true,
         {"Sorting what the scan found", "1 folder could not be read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Note> notes =
            BreakdownTexts::statusNotes(c.state, c.isSorting, c.unreadable, c.isOther);
        // The lengths must match before the loop, which uses one index for both lists.
        ASSERT_EQ(notes.size(), c.texts.size());
        for (std::size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ(notes[i].text, c.texts[i]);
    }
    // With both notes present, element 0 must be the one about the stopped scan, since the order
    // is part of the result.
    EXPECT_EQ(BreakdownTexts::statusNotes(State::stopped({}), false, 3, false)[0].symbol, "stop.circle");
    EXPECT_EQ(BreakdownTexts::remainderCountText(1), "1 item");
}

// Fractions are held between 0 and 1, so 1.7 reads 100% and -1 reads 0%. A decimal appears when it
// is not zero: 0.0534 gives 5.3%, while 0.05 gives 5% and not 5.0%.
TEST_F(BreakdownTextsTest, ShareTexts) {
    struct Case {
        double fraction;
        const char* text;
    };
    const Case cases[] = {{0, "0%"},     {0.0534, "5.3%"}, {0.05, "5%"},
                          {0.25, "25%"}, {1.7, "100%"},    {-1, "0%"}};
    for (const Case& c : cases)
        EXPECT_EQ(BreakdownTexts::shareText(c.fraction), c.text) << c.fraction;
}

// The id is made from bytes, so items of equal size share an id. That is enough where rows are
// checked one at a time; a list that needs distinct ids has to pass distinct sizes, as CardValues
// does. Subtitles show location, not path.
BreakdownItem item(const char* name, BreakdownItem::Kind kind, std::int64_t bytes = 10) {
    return BreakdownItem{.id = NodeID{static_cast<std::uint32_t>(bytes)},
                         .name = name,
                         .path = std::string("/x/") + name,
                         .location = "~/x",
                         .bytes = bytes,
                         .kind = std::move(kind)};
}

TEST_F(BreakdownTextsTest, CardValues) {
    const auto finished = State::finished({});
    StorageBreakdown b =
        breakdownWith(finished, {{BreakdownGroup::media, 400}, {BreakdownGroup::other, 100}}, 1000);
    auto& media = b.groups[groupIndex(BreakdownGroup::media)];
    // Ten items of 10 to 19 bytes add up to 145, and the remaining 255 complete the group's 400.
    // The places add up the same way: 10 listed and 1234 remaining make 1,244.
    for (int i = 0; i < 10; ++i)
        media.largest.push_back(item("m", BreakdownItem::File{}, 10 + i));
    media.remainingCount = 1234;
    media.remainingBytes = 255;
    b.groups[groupIndex(BreakdownGroup::system)].unreadableFolders = 2;

    const auto group = BreakdownTexts::cardValues(BreakdownCardContent::of(BreakdownGroup::media), b);
    EXPECT_EQ(group.title, "Media");
    EXPECT_EQ(group.sizeTitle, "Size");
    EXPECT_EQ(group.sizeValue, SizeTexts::formatBytes(400));
    // The share is taken of the 1000 bytes in use, not of the 500 the groups hold; the latter
    // would give 80%.
    EXPECT_EQ(group.shareValue, "40%");
    EXPECT_EQ(group.placesValue, "1,244");
    EXPECT_EQ(group.heading, "Largest in Media");
    EXPECT_TRUE(group.showsRemainder);
    EXPECT_FALSE(group.showsEmptyText);

    // A group's own list does not fill the overall one, so this card is empty although media lists
    // ten items. It is not tied to one group and still reports the two unreadable folders of
    // system.
    const auto largest = BreakdownTexts::cardValues(BreakdownCardContent::largest(), b);
    EXPECT_EQ(largest.title, "Largest");
    EXPECT_TRUE(largest.showsEmptyText);
    EXPECT_EQ(largest.sizeValue, SizeTexts::formatBytes(0));
    EXPECT_EQ(largest.placesValue, "0");
    EXPECT_EQ(largest.unreadableFolders, 2);

    // A card must come out even where the breakdown holds no data: the size is zero, and the share
    // reads 0% although no bytes were counted to take it of.
    StorageBreakdown missing = StorageBreakdown::empty();
    missing.state = State::stopped({});
    const auto absent =
        BreakdownTexts::cardValues(BreakdownCardContent::of(BreakdownGroup::documents), missing);
    EXPECT_TRUE(absent.showsEmptyText);
    EXPECT_EQ(absent.sizeValue, SizeTexts::formatBytes(0) + "+"); // a stopped scan is a lower bound
    EXPECT_EQ(absent.shareValue, "0%");

    // The 700 counted bytes exceed the 500 passed as used, and the share has to stop at 100%
    // instead of reading 140%. Counting also changes the wording, with So far in place of Size.
    StorageBreakdown counting = breakdownWith(State::counting(), {{BreakdownGroup::other, 700}}, 500);
    const auto other = BreakdownTexts::cardValues(BreakdownCardContent::of(BreakdownGroup::other), counting);
    EXPECT_EQ(other.title, "Not sorted yet");
    EXPECT_EQ(other.subtitle, "Data the scan has not sorted into a group yet");
    EXPECT_EQ(other.sizeTitle, "So far");
    EXPECT_EQ(other.shareValue, "100%");
    EXPECT_TRUE(other.showsRemainder == false && other.showsEmptyText);
}

// Titles drop the extension of a package or app but keep that of a plain file. The app extension
// is matched by case, so Tool.APP stays whole. A name that ends in a broken UTF-8 sequence gets a
// replacement character there and keeps the rest.
TEST_F(BreakdownTextsTest, RowTitlesSubtitlesAndSizes) {
    // Not in the developer catalog: its items keep their names and name the tool made from its id.
    const CleanupRule unknown{.id = "caches.user", .ecosystem = "caches", .paths = {"~/.cache/*"}};
    // In the catalog: a whole-folder rule, a rule whose children match one by one, and build data.
    const CleanupRule archives{
        .id = "xcode.archives", .ecosystem = "xcode", .paths = {"~/Library/Developer/Xcode/Archives"}};
    const CleanupRule children{
        .id = "rust.cargo-cache", .ecosystem = "rust", .paths = {"~/.cargo/registry/*"}};
    // Build folder names lose a suffix such as the one in Sample-abcdefghij, which becomes Sample.
    // Sample-2 and Sample- stay whole, so a hyphen alone is not enough to cut the name.
    const CleanupRule derived{.id = "xcode.derived-data",
                              .ecosystem = "xcode",
                              .paths = {"~/Library/Developer/Xcode/DerivedData/*"}};
    // Tool names are read from the catalog, so the expected subtitles stay right when a tool is
    // renamed there.
    const QString xcode = QString::fromStdString(DeveloperCatalog::tool("xcode").name);
    const QString rust = QString::fromStdString(DeveloperCatalog::tool("rust").name);
    const QString caches = QString::fromStdString(DeveloperCatalog::tool("caches").name);
    struct Case {
        BreakdownItem item;
        QString title;
        QString subtitle;
    };
    const Case cases[] = {
        {item("Holiday.photoslibrary", BreakdownItem::Package{{"Photos", "p", std::nullopt}}), "Holiday",
         "Photos in ~/x"},
        {item("Disk.sparsebundle", BreakdownItem::Package{{std::nullopt, "p", std::nullopt}}), "Disk",
         "Package in ~/x"},
        {item("Editor.app", BreakdownItem::App{}), "Editor", "App in ~/x"},
        {item("Tool.APP", BreakdownItem::App{}), "Tool.APP", "App in ~/x"},
        {item("notes", BreakdownItem::Folder{}), "notes", "Folder in ~/x"},
        {item("a.bin", BreakdownItem::File{}), "a.bin", "File in ~/x"},
        {item("com.vendor", BreakdownItem::Recognized{unknown, false}), "com.vendor", caches + " in ~/x"},
        {item("com.vendor", BreakdownItem::Recognized{unknown, true}), "com.vendor", caches + " in ~/x"},
        {item("Archives", BreakdownItem::Recognized{archives, false}), "Archives", xcode + " in ~/x"},
        {item("index-1a2b", BreakdownItem::Recognized{children, false}), "index-1a2b",
         "Cargo downloads in ~/x"},
        {item("registry", BreakdownItem::Recognized{children, true}), "Cargo downloads", rust + " in ~/x"},
        {item("Sample-abcdefghij", BreakdownItem::Recognized{derived, false}), "Sample",
         "Derived data in ~/x"},
        {item("Sample-2", BreakdownItem::Recognized{derived, false}), "Sample-2", "Derived data in ~/x"},
        {item("Sample-", BreakdownItem::Recognized{derived, false}), "Sample-", "Derived data in ~/x"},
        {item("caf\xC3", BreakdownItem::Folder{}), QString::fromUtf8("caf\xEF\xBF\xBD"), "Folder in ~/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(BreakdownTexts::itemTitle(c.item), c.title);
        EXPECT_EQ(BreakdownTexts::itemSubtitle(c.item), c.subtitle);
    }
    // With both flags set, counting wins: the text starts with Counting and has no plus. Once
    // counting is cleared, the lower bound shows as the plus.
    BreakdownItem counting = item("x", BreakdownItem::Folder{}, 2000);
    counting.isCounting = true;
    counting.isLowerBound = true;
    EXPECT_EQ(BreakdownTexts::itemSizeText(counting), "Counting " + SizeTexts::formatBytes(2000));
    counting.isCounting = false;
    EXPECT_EQ(BreakdownTexts::itemSizeText(counting), SizeTexts::formatBytes(2000) + "+");
}

} // namespace
} // namespace kelvarin
