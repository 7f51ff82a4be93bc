/*
 * Checks the explorer's search from its parts up to whole runs: the filter's trimming and its size
 * and date bounds, the folded matching of names, the lookup of kinds by file name, then searches
 * over small made trees. Dates are judged against one fixed time that the tests hand in, so no
 * result depends on the clock. The Search fixture gathers entries first and builds the tree anew
 * on each call of its helper, so an entry has to be added before the call that should find it.
 * Where order or totals matter, a test builds one tree and searches it directly.
 */
#include "Features/Explorer/ExplorerSearch.h"

#include "tests/Features/LargeFiles/LargeFilesFixtures.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;
using Mode = FoldedText::Mode;
using Period = ExplorerFilter::Period;
using Modified = ExplorerFilter::Modified;

// The fixed present, in seconds; nowPoint is the same instant in the type that the filter and the
// search take.
constexpr std::int64_t now = 1'800'000'000;
constexpr std::int64_t GB = 1'000'000'000;
const auto nowPoint = std::chrono::system_clock::time_point(std::chrono::seconds(now));

std::chrono::sys_seconds at(std::int64_t seconds) {
    return std::chrono::sys_seconds(std::chrono::seconds(seconds));
}

TEST(ExplorerFilter, TrimsAndSaysWhenItIsActive) {
    EXPECT_EQ(ExplorerFilter::make("  \n\t photo \r\n").query, "photo");
    EXPECT_EQ(ExplorerFilter::make("\xE2\x80\x83 x\xC2\xA0").query, "x"); // em and no-break spaces
    EXPECT_FALSE(ExplorerFilter::make(" \n ").isActive());
    EXPECT_FALSE(ExplorerFilter::defaults().isActive());
    EXPECT_TRUE(ExplorerFilter::make("", {LargeFileKind::video}).isActive());
    EXPECT_TRUE(ExplorerFilter::make("", {}, 1).isActive());
    // Even without bounds this counts as a filter, because it turns away items whose time is 0, as
    // the cases of the next test show.
    EXPECT_TRUE(ExplorerFilter::make("", {}, {}, {}, Modified::between({}, {})).isActive());
    EXPECT_EQ(ExplorerFilter::Modified::presets().size(), 6u);
    // Six months are a fixed 182 days, not calendar months: 182 × 86,400 s = 15,724,800 s.
    EXPECT_EQ(ExplorerFilter::length(Period::sixMonths), 15'724'800);
}

TEST(ExplorerFilter, JudgesSizesAndDates) {
    struct Case {
        const char* what;
        Modified modified;
        std::int64_t seconds;
        bool admitted;
    };
    // A week is 7 × 86,400 = 604,800 s. An item exactly that old is still "newer" and not yet
    // "older", so the two never both admit it. A range takes in its start and leaves out its end:
    // 100 passes and 200 does not. Time 0 passes only where no date is asked for.
    const Case cases[] = {
        {"newer than a week, exactly a week old", Modified::newerThan(Period::week), now - 604'800, true},
        {"older than a week, exactly a week old", Modified::olderThan(Period::week), now - 604'800, false},
        {"older than a week, a second more", Modified::olderThan(Period::week), now - 604'801, true},
        {"between without bounds", Modified::between({}, {}), 1, true},
        {"between without bounds, time 0", Modified::between({}, {}), 0, false},
        {"any, time 0", Modified::any(), 0, true},
        {"older than a year, time 0", Modified::olderThan(Period::year), 0, false},
        {"between, at the start", Modified::between(at(100), at(200)), 100, true},
        {"between, at the end", Modified::between(at(100), at(200)), 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ExplorerFilter filter = ExplorerFilter::make("", {}, {}, {}, c.modified);
        EXPECT_EQ(ExplorerFilter::admitsDate(c.seconds, filter.modifiedRange(nowPoint)), c.admitted);
    }
    // A folder counted at 5 GB that could not be read whole never meets an upper bound.
    EXPECT_FALSE(ExplorerFilter::make("", {}, {}, 10 * GB).admitsSize(5 * GB, false));
    EXPECT_TRUE(ExplorerFilter::make("", {}, {}, 10 * GB).admitsSize(5 * GB, true));
    // A lower bound is met by what was counted already: 5 GB is above 1 GB, and the unread rest
    // can only add to it.
    EXPECT_TRUE(ExplorerFilter::make("", {}, 1 * GB).admitsSize(5 * GB, false));
}

TEST(FoldedText, MatchesNamesCaseAndAccentInsensitively) {
    struct Case {
        const char* text;
        const char* name;
        Mode mode;
        bool matches;
    };
    // Text and name are both folded, so case and accents may differ on either side. An empty text
    // is contained in "x" but does not equal it.
    const Case cases[] = {
        {"photo", "Photos", Mode::contains, true},
        {"photo", "PHOTO.JPG", Mode::contains, true},
        {"photo", "Fotos-photo", Mode::contains, true},
        {"photo", "phot", Mode::contains, false},
        {"cafe", "Caf\xC3\xA9 notes", Mode::contains, true}, // accent dropped from the name
        {"caf\xC3\xA9", "CAFE", Mode::equal, true},          // and from the text
        {"\xC3\x9F", "ss", Mode::equal, true},               // full case folding
        {"\xE6\x97\xA5", "abc", Mode::contains, false},      // an ASCII name, a non-ASCII text
        {"doc", "MyDoc", Mode::suffix, true},
        {"doc", "Documents", Mode::suffix, false},
        {"pro", "Projects", Mode::prefix, true},
        {"", "", Mode::equal, true},
        {"", "x", Mode::equal, false},
        {"", "x", Mode::contains, true},
        {"x", "x\xFF", Mode::prefix, true}, // not UTF-8: read with U+FFFD for matching
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.name);
        EXPECT_EQ(FoldedText::make(c.text).matches(c.name, c.mode), c.matches);
    }
}

TEST(KindLookup, ReadsExtensionsOnce) {
    KindLookup kinds(test::fixtureTypes());
    // A dot at the very start or the very end yields no extension; of several dots the last one
    // counts.
    EXPECT_EQ(KindLookup::fileExtension(".profile"), std::nullopt);
    EXPECT_EQ(KindLookup::fileExtension("a."), std::nullopt);
    EXPECT_EQ(KindLookup::fileExtension("a.tar.gz"), "gz");
    EXPECT_EQ(kinds.kind("trip.MOV"), LargeFileKind::video);
    // The name outranks the extension: this .pdf is a backup, though a plain .pdf counts as a
    // document.
    EXPECT_EQ(kinds.kind("My Backup.pdf"), LargeFileKind::backup);
    EXPECT_EQ(kinds.kind("README"), LargeFileKind::other);
    EXPECT_TRUE(kinds.isPackage("Tool.app"));
    EXPECT_FALSE(kinds.isPackage("Tool"));
}

struct Search : ::testing::Test {
    RulesTreeFixture fixture{"/r"};
    ExplorerOrder order{ExplorerOrder::Key::name, true};

    // The query replaces whatever text the given filter carries; its other bounds stay. The paths
    // come back sorted, so these checks say nothing about the order of the hits.
    std::vector<std::string> hits(const std::string& query, ExplorerFilter filter = {}) {
        const ScanTree tree = fixture.build();
        filter.query = ExplorerFilter::trimmed(query);
        const auto result =
            ExplorerSearch::run(tree, tree.root, filter, order, nowPoint, {}, test::fixtureTypes());
        std::vector<std::string> paths;
        // Three characters are the "/r/" in front. The root's own path "/r" is shorter, and substr
        // would throw on it, so a search that returned the root would fail here.
        for (const NodeID node : result.nodes)
            paths.push_back(tree.path(node).substr(3));
        std::ranges::sort(paths);
        return paths;
    }
};

TEST_F(Search, MatchesNamesAndPaths) {
    fixture.file("MyDoc/Projects/a.txt", 1, now)
        .file("Documents/Projects/b.txt", 1, now)
        .file("MyDoc/Other/c.txt", 1, now)
        .file("Photos/PHOTO.JPG", 1, now)
        .file("Tool.app/photo.png", 1, now)
        .file("links/photo-link", 1, now, NodeFlags::ofKind(NodeKind::symbolicLink))
        .file("links/photo-dup", 1, now, NodeFlags::hardLinkDuplicate)
        .file("links/photo-cloud", 1, now, NodeFlags::dataless);
    struct Case {
        std::string query;
        std::vector<std::string> paths;
    };
    // A slash makes the text match along the path. "Doc/Pro" needs a folder whose name ends in
    // "doc" with an item right below it that starts with "pro": MyDoc/Projects fits,
    // Documents/Projects does not, and a.txt comes along as it lies below the match. "MyDoc/"
    // finds what is inside MyDoc but not MyDoc itself.
    const Case cases[] = {
        {"photo", {"Photos", "Photos/PHOTO.JPG"}}, // not inside a bundle, no links, duplicates or cloud items
        {"Doc/Pro", {"MyDoc/Projects", "MyDoc/Projects/a.txt"}},
        {"MyDoc/", {"MyDoc/Other", "MyDoc/Other/c.txt", "MyDoc/Projects", "MyDoc/Projects/a.txt"}},
        {"a//b", {}},
        {"/",
         {"Documents", "Documents/Projects", "Documents/Projects/b.txt", "MyDoc", "MyDoc/Other",
          "MyDoc/Other/c.txt", "MyDoc/Projects", "MyDoc/Projects/a.txt", "Photos", "Photos/PHOTO.JPG",
          "Tool.app", "links"}},
        {"/MyDoc/Other", {"MyDoc/Other", "MyDoc/Other/c.txt"}},
        {std::string(63, '/'), {}},
        {"tool", {"Tool.app"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(hits(c.query), c.paths);
    }
}

TEST_F(Search, AppliesTheFilterAndKeepsTheFirstHitsInOrder) {
    // Names rise while sizes fall, from 2,500 for f0000 to 1 for f2499, so the two orders keep
    // different hits once the limit cuts the list.
    for (int i = 0; i < 2'500; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "many/f%04d.pdf", i);
        fixture.file(name, 2'500 - i, now - 10);
    }
    // The time is 1 and not 0, which no date bound would admit, and the size of 1 ties with f2499.
    fixture.file("old.pdf", 1, 1).file("Vid.mov", 5, now).file("App.app/x", 1, now);
    const ScanTree tree = fixture.build();
    const auto run = [&](const ExplorerFilter& filter, const ExplorerOrder& by) {
        return ExplorerSearch::run(tree, tree.root, filter, by, nowPoint, {}, test::fixtureTypes());
    };
    const auto byName = run(ExplorerFilter::make(".pdf"), order);
    // The total counts the 2,500 numbered files and old.pdf, while only the first 2,000, f0000 to
    // f1999, are kept.
    EXPECT_EQ(byName.total, 2'501);
    ASSERT_EQ(byName.nodes.size(), ExplorerSearch::limit);
    EXPECT_EQ(tree.nameBytes(byName.nodes.front()), "f0000.pdf");
    EXPECT_EQ(tree.nameBytes(byName.nodes.back()), "f1999.pdf");
    // Another order holds other hits.
    const auto bySize = run(ExplorerFilter::make(".pdf"), {ExplorerOrder::Key::size, true});
    EXPECT_EQ(tree.nameBytes(bySize.nodes[0]), "f2499.pdf"); // equal sizes go by name
    EXPECT_EQ(tree.nameBytes(bySize.nodes[1]), "old.pdf");
    // After the two files of size 1, each place is one larger: the 2,000th hit has size 1,999, and
    // 2,500 − 501 = 1,999.
    EXPECT_EQ(tree.nameBytes(bySize.nodes.back()), "f0501.pdf");

    // With no text the filter alone decides; the package is found as the folder itself, without
    // the file inside it.
    EXPECT_EQ(hits("", ExplorerFilter::make("", {LargeFileKind::package})),
              std::vector<std::string>{"App.app"});
    EXPECT_EQ(hits("", ExplorerFilter::make("", {LargeFileKind::video})),
              std::vector<std::string>{"Vid.mov"});
    EXPECT_EQ(hits("", ExplorerFilter::make("", {}, {}, {}, Modified::olderThan(Period::year))),
              std::vector<std::string>{"old.pdf"});
    EXPECT_EQ(run(ExplorerFilter::make("", {LargeFileKind::document}), order).total, 2'501); // never a folder

    // The callback says stop on its first call. One call and a total of 0 show that the search
    // asks before it counts a hit and does not ask again.
    int asked = 0;
    const auto cancelled = ExplorerSearch::run(
        tree, tree.root, ExplorerFilter::make("f"), order, nowPoint, [&] { return ++asked > 0; },
        test::fixtureTypes());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(cancelled.total, 0);
}

} // namespace
} // namespace kelvarin
