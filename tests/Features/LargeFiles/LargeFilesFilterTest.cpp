/*
 * Checks which large files a filter lets through, and the fixed presets, defaults and ages it
 * offers. Two tests walk tables of cases: each row gives filter settings, a file and the expected
 * answer, and a loop passes them to matches() along with a home folder and a fixed current time.
 * The last test calls the static functions directly and compares exact byte counts. The tests
 * share no mutable state, so they can run in any order.
 */
#include "Features/LargeFiles/LargeFilesFilter.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;
using Chip = LargeFilesFilter::Chip;
using Age = LargeFilesFilter::Age;
using Basis = LargeFilesFilter::AgeBasis;
using Scope = LargeFilesFilter::Scope;
using TimePoint = LargeFilesFilter::TimePoint;

// A fixed current time keeps the age results the same on whatever day the tests run.
const TimePoint kNow = TimePoint(1'800'000'000s);

// Builds a file from just the values a case cares about. The default modified time lies
// 100,000,000 seconds before kNow, about 1,157 days, so it is older than even the two-year cutoff.
// inDownloads is copied as given and not worked out from the path, so a case in Downloads has to
// pass true itself.
LargeFile entry(std::string path, std::int64_t allocated = 200'000'000,
                LargeFileKind kind = LargeFileKind::other, bool inDownloads = false,
                std::chrono::sys_seconds modified = std::chrono::sys_seconds(1'700'000'000s)) {
    LargeFile file;
    file.path = std::move(path);
    file.allocated = allocated;
    file.kind = kind;
    file.inDownloads = inDownloads;
    file.modified = modified;
    return file;
}

TEST(LargeFilesFilter, MatchesByMaximumScopeExclusionsAndChips) {
    struct Case {
        const char* name;
        LargeFilesFilter filter;
        LargeFile file;
        bool matches;
    };
    // Applies one change to a default filter and returns it by value, so a row names only the
    // setting it tests and no row can affect another.
    const auto with = [](auto change) {
        LargeFilesFilter filter;
        change(filter);
        return filter;
    };
    // The home here is /Users/ann, and an unchanged filter is scoped to it. Folder matching has to
    // respect component borders: /Users/annex/x begins with the text /Users/ann, yet the next
    // character is not a slash, so it is outside. Scope and exclusion differ on the folder itself:
    // the home is not inside its own scope, while an excluded path hides itself too.
    const Case cases[] = {
        {"an entry exactly at the maximum passes", with([](auto& f) { f.maximum = 500; }),
         entry("/Users/ann/a", 500), true},
        {"one byte over the maximum fails", with([](auto& f) { f.maximum = 500; }),
         entry("/Users/ann/a", 501), false},
        {"no maximum cuts nothing", LargeFilesFilter{}, entry("/Users/ann/a", 1'000'000'000'000), true},
        {"the home scope holds the home's files", LargeFilesFilter{}, entry("/Users/ann/x"), true},
        {"a folder merely named like the home is outside", LargeFilesFilter{}, entry("/Users/annex/x"),
         false},
        {"the home itself is not inside the home", LargeFilesFilter{}, entry("/Users/ann"), false},
        {"the disk scope holds everything", with([](auto& f) { f.scope = Scope::disk(); }), entry("/opt/x"),
         true},
        {"a folder scope holds its files", with([](auto& f) { f.scope = Scope::at("/Users/ann/Movies"); }),
         entry("/Users/ann/Movies/a.mov"), true},
        {"a folder scope with a trailing slash is not doubled",
         with([](auto& f) { f.scope = Scope::at("/Users/ann/Movies/"); }), entry("/Users/ann/Movies/a.mov"),
         true},
        {"a folder scope leaves out a folder named like it",
         with([](auto& f) { f.scope = Scope::at("/Users/ann/Movies"); }), entry("/Users/ann/Movies2/a.mov"),
         false},
        {"an excluded folder hides its files", with([](auto& f) { f.excluded = {"/Users/ann/Movies"}; }),
         entry("/Users/ann/Movies/x"), false},
        {"an excluded path hides itself", with([](auto& f) { f.excluded = {"/Users/ann/big.iso"}; }),
         entry("/Users/ann/big.iso"), false},
        {"an exclusion leaves a folder named like it",
         with([](auto& f) { f.excluded = {"/Users/ann/Movies"}; }), entry("/Users/ann/Movies2/x"), true},
        {"an exclusion ending in a slash", with([](auto& f) { f.excluded = {"/Users/ann/Movies/"}; }),
         entry("/Users/ann/Movies/x"), false},
        {"the videos chip shows a video anywhere", with([](auto& f) {
             // Chips widen each other: a file needs to satisfy one of them, not both. This video
             // lies outside Downloads and still passes.
             f.chips = {Chip::videos, Chip::downloads};
         }),
         entry("/Users/ann/Movies/a.mov", 200'000'000, LargeFileKind::video), true},
        {"the downloads chip shows any kind in Downloads", with([](auto& f) {
             f.chips = {Chip::videos, Chip::downloads};
         }),
         entry("/Users/ann/Downloads/a.zip", 200'000'000, LargeFileKind::archive, true), true},
        {"an entry neither chip holds is hidden", with([](auto& f) {
             // The same kind as the case before, but with inDownloads left false, so neither chip
             // accepts it.
             f.chips = {Chip::videos, Chip::downloads};
         }),
         entry("/Users/ann/a.zip", 200'000'000, LargeFileKind::archive), false},
        {"other passes a chip only through downloads", with([](auto& f) { f.chips = {Chip::documents}; }),
         entry("/Users/ann/a.bin", 200'000'000, LargeFileKind::other), false},
        {"other in Downloads passes the downloads chip", with([](auto& f) { f.chips = {Chip::downloads}; }),
         entry("/Users/ann/Downloads/a.bin", 200'000'000, LargeFileKind::other, true), true},
        {"the packages chip holds bundles", with([](auto& f) { f.chips = {Chip::packages}; }),
         entry("/Users/ann/VM.utm", 200'000'000, LargeFileKind::package), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No row sets an age or a basis, so the last-opened date can stay unknown throughout.
        EXPECT_EQ(c.filter.matches(c.file, std::nullopt, "/Users/ann", kNow), c.matches);
    }
}

TEST(LargeFilesFilter, AgeKeepsOnlyEntriesOlderThanTheCutoff) {
    // Flooring gives the whole-second time that LargeFile::modified holds; a finer time point
    // would not convert implicitly.
    const auto daysAgo = [](int days) { return std::chrono::floor<std::chrono::seconds>(kNow - days * 24h); };
    struct Case {
        const char* name;
        Basis basis;
        Age age;
        std::chrono::sys_seconds modified;
        std::optional<TimePoint> lastOpened;
        bool matches;
    };
    // The cutoff is inclusive: 90 days passes for a quarter and 89 fails. Only the date named by
    // the basis counts, so a file modified today passes when it was opened 366 days ago, and one
    // modified 4,000 days ago fails when it was opened 10 days ago.
    const Case cases[] = {
        {"modified exactly 90 days ago passes", Basis::modified, Age::quarter, daysAgo(90), std::nullopt,
         true},
        {"modified 89 days ago fails", Basis::modified, Age::quarter, daysAgo(89), std::nullopt, false},
        {"any age passes a new file", Basis::modified, Age::any, daysAgo(0), std::nullopt, true},
        {"two years needs 730 days", Basis::modified, Age::twoYears, daysAgo(729), std::nullopt, false},
        {"an unknown last-opened date fails however old the file", Basis::lastOpened, Age::year,
         daysAgo(4000), std::nullopt, false},
        {"opened over a year ago passes", Basis::lastOpened, Age::year, daysAgo(0), kNow - 366 * 24h, true},
        {"opened recently fails", Basis::lastOpened, Age::year, daysAgo(4000), kNow - 10 * 24h, false},
        {"any age ignores an unknown date", Basis::lastOpened, Age::any, daysAgo(0), std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LargeFilesFilter filter;
        filter.basis = c.basis;
        filter.age = c.age;
        // The path is inside the home and no chip or maximum is set, which leaves the age to
        // decide.
        const LargeFile file = entry("/Users/ann/a", 200'000'000, LargeFileKind::other, false, c.modified);
        EXPECT_EQ(filter.matches(file, c.lastOpened, "/Users/ann", kNow), c.matches);
    }
}

TEST(LargeFilesFilter, PresetsDefaultsAndAges) {
    // The outer parentheses stop the macro from splitting the list at its commas.
    EXPECT_EQ(LargeFilesFilter::thresholdPresets(ByteUnits::decimal),
              (std::vector<std::int64_t>{50'000'000, 100'000'000, 500'000'000, 1'000'000'000}));
    // Binary presets are whole MiB or GiB: 50 × 1,048,576 = 52,428,800, and the last is 1,024 MiB,
    // not 1,000.
    EXPECT_EQ(LargeFilesFilter::thresholdPresets(ByteUnits::binary),
              (std::vector<std::int64_t>{52'428'800, 104'857'600, 524'288'000, 1'073'741'824}));
    EXPECT_EQ(LargeFilesFilter::maximumPresets(ByteUnits::decimal),
              (std::vector<std::int64_t>{1'000'000'000, 10'000'000'000, 50'000'000'000}));
    EXPECT_EQ(LargeFilesFilter::maximumPresets(ByteUnits::binary),
              (std::vector<std::int64_t>{1'073'741'824, 10'737'418'240, 53'687'091'200}));
    EXPECT_EQ(LargeFilesFilter::defaultThreshold(ByteUnits::decimal), 100'000'000);
    EXPECT_EQ(LargeFilesFilter::defaultThreshold(ByteUnits::binary), 104'857'600);

    // The standard filter keeps 100,000,000 in binary units too.
    const LargeFilesFilter binary = LargeFilesFilter::standard(ByteUnits::binary);
    // This is 4,857,600 bytes below the binary default above, so it equals none of the binary
    // presets.
    EXPECT_EQ(binary.threshold, 100'000'000);
    EXPECT_EQ(binary.units, ByteUnits::binary);
    EXPECT_EQ(binary.scope, Scope::home());
    EXPECT_FALSE(binary.maximum);
    EXPECT_TRUE(binary.chips.empty());
    EXPECT_EQ(binary.age, Age::any);
    EXPECT_EQ(binary.basis, Basis::modified);

    EXPECT_EQ(LargeFilesFilter::ageFromDays(365), Age::year);
    EXPECT_EQ(LargeFilesFilter::ageFromDays(0), Age::any);
    // Only exact day counts map to an age: 100 is not rounded down to the 90-day quarter. The
    // empty result stays distinct from Age::any, which 0 gives.
    EXPECT_EQ(LargeFilesFilter::ageFromDays(100), std::nullopt);
}

} // namespace
} // namespace kelvarin
