/*
 * Checks how the copies a user ticked become cleanup items, and when they are refused instead. The
 * fixture writes five identical files and describes them as a duplicate group; a test then changes
 * the disk or the group, so that the two disagree, and asks for a plan. A doubt about the kept
 * copy refuses every checked copy, while a doubt about one extra copy refuses that one alone. The
 * result holds the items and the number of refusals.
 */
#include "Features/Duplicates/DuplicatePlan.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ItemDate.h"
#include "Rules/RuleSet.h"
#include "tests/Features/Duplicates/DuplicateTestSupport.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

constexpr std::int64_t size = 1'200'000;
// A whole second, so that a test can move a file's date by exactly one second or by a fraction.
constexpr std::int64_t date = 1'700'000'000;

// A kept copy and four extra copies of one content on disk, all dated `date`.
struct PlanFixture {
    test::TempTree tree;
    std::string content = test::patternedBytes(size, 9);
    DuplicateGroup group;
    RuleSet rules = RuleSet::builtIn("/home/ann", std::nullopt);

    // The order of the names is the order of the members. The group's ID has the form the finder
    // gives it, size and content digest joined by "|".
    PlanFixture() {
        for (const char* name : {"keep", "a", "b", "c", "d"})
            add(name);
        group.id = std::to_string(size) + "|" + test::sha256Of(content).hex();
        group.size = size;
        group.keeper = path("keep");
    }
    std::string path(const char* name) const { return tree.path(std::string("Documents/") + name).string(); }
    // The date is set after the write, because writing moves it. The member records the same
    // second, so an untouched file matches its record; no change time is recorded here.
    void add(const char* name) {
        test::writeBytes(path(name), content);
        tree.setModificationTime(std::string("Documents/") + name, date);
        group.members.push_back(
            DuplicateMember{.path = path(name),
                            .allocated = size,
                            .modified = std::chrono::sys_seconds{std::chrono::seconds{date}}});
    }
    // The reference points into the members' vector, so it is good only until the next `add`. An
    // unknown name throws rather than quietly changing nothing.
    DuplicateMember& member(const char* name) {
        for (auto& m : group.members) {
            if (m.path == path(name))
                return m;
        }
        throw std::logic_error("no member");
    }
    // 42.0 is a recognizable scan time that the items must carry on unchanged.
    DuplicatePlan::Result plan(const std::set<std::string>& checked,
                               const std::set<std::string>& inReview = {}) {
        return DuplicatePlan::make(checked, group, *rules.duplicatesExtraCopy(), 42.0, inReview);
    }
    std::set<std::string> all() const { return {path("a"), path("b"), path("c"), path("d")}; }
};

std::vector<std::string> itemPaths(const DuplicatePlan::Result& result) {
    std::vector<std::string> paths;
    for (const auto& item : result.items)
        paths.push_back(item.path());
    return paths;
}

// Three choices that leave nothing to clean: none checked, only the kept copy, and only a copy
// marked as being in the cloud. They are passed over without being counted as refusals.
TEST(DuplicatePlan, NothingToDoRefusesNothing) {
    PlanFixture f;
    f.member("b").isCloud = true;
    for (const auto& checked : std::vector<std::set<std::string>>{{}, {f.path("keep")}, {f.path("b")}}) {
        const auto result = f.plan(checked);
        EXPECT_TRUE(result.items.empty());
        EXPECT_EQ(result.rejected, 0);
    }
}

TEST(DuplicatePlan, ADoubtAboutTheKeptCopyRefusesEveryCheckedCopy) {
    struct Case {
        const char* name;
        std::function<void(PlanFixture&)> change;
        // Holds the placeholders FOLDER and KEEP, because the real paths exist only once a fixture
        // has made its temporary tree.
        std::set<std::string> inReview;
    };
    const Case cases[] = {
        {"kept copy gone", [](PlanFixture& f) { std::filesystem::remove(f.path("keep")); }, {}},
        {"kept copy's folder in Review", [](PlanFixture&) {}, {"FOLDER"}},
        {"kept copy itself in Review", [](PlanFixture&) {}, {"KEEP"}},
        {"keeper not a member", [](PlanFixture& f) { f.group.keeper = f.path("nobody"); }, {}},
        {"kept copy edited", [](PlanFixture& f) { test::writeBytes(f.path("keep"), "short"); }, {}},
        {"kept copy redated",
         [](PlanFixture& f) { f.tree.setModificationTime("Documents/keep", date + 1); },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that one case's damage cannot cause the refusal expected
        // of the next.
        PlanFixture f;
        c.change(f);
        std::set<std::string> inReview;
        for (const auto& entry : c.inReview)
            inReview.insert(entry == "FOLDER" ? f.tree.path("Documents").string() : f.path("keep"));
        const auto result = f.plan({f.path("a"), f.path("b")}, inReview);
        EXPECT_TRUE(result.items.empty());
        // Both a and b are untouched and match their records; the doubt about the kept copy alone
        // refuses them.
        EXPECT_EQ(result.rejected, 2);
    }
    PlanFixture f;
    // The root folder contains every path, yet having it in Review does not count as having the
    // kept copy there. Otherwise this entry would refuse every plan.
    EXPECT_EQ(f.plan({f.path("a")}, {"/"}).items.size(), 1u);
}

TEST(DuplicatePlan, RefusesCopiesThatChangedOrAreTheKeptFile) {
    PlanFixture f;
    // a: another size; b: another second; c: the kept file under a second name; d: same size and
    // second, another start (the date put back as a copy tool would).
    test::writeBytes(f.path("a"), f.content + "x");
    // The date is put back so that the extra byte, a size of 1,200,001, is the difference left to
    // find.
    f.tree.setModificationTime("Documents/a", date);
    f.tree.setModificationTime("Documents/b", date + 1);
    std::filesystem::remove(f.path("c"));
    // A hard link has the size, date and content of the kept file, so only the file's identity
    // shows that the two are one.
    std::filesystem::create_hard_link(f.path("keep"), f.path("c"));
    std::string edited = f.content;
    edited[5] ^= 1;
    test::writeBytes(f.path("d"), edited);
    f.tree.setModificationTime("Documents/d", date);
    const auto result = f.plan(f.all());
    EXPECT_TRUE(result.items.empty());
    EXPECT_EQ(result.rejected, 4);
}

TEST(DuplicatePlan, RefusesACopyEditedSinceItsReadThoughItKeptItsSizeAndDate) {
    PlanFixture f;
    for (const char* name : {"keep", "a", "b"}) {
        struct stat facts {};
        ASSERT_EQ(::lstat(f.path(name).c_str(), &facts), 0);
        // Joins seconds and nanoseconds into one count of nanoseconds: 2 s and 5 ns give
        // 2,000,000,005. The LL suffix makes the product 64 bits wide at least.
        f.member(name).changedAt = facts.st_ctim.tv_sec * 1'000'000'000LL + facts.st_ctim.tv_nsec;
    }
    // a: one byte changed in the middle, its date put back as `touch -r` would, until the change
    // time moves.
    struct stat before {};
    ASSERT_EQ(::lstat(f.path("a").c_str(), &before), 0);
    struct stat after {};
    // The file system stamps change times from a clock that moves in steps, so a quick rewrite can
    // get the same stamp as before. The loop rewrites until the stamp differs; without it the test
    // would fail now and then.
    do {
        // Starts from the original content in each round, since flipping the same bit twice would
        // restore the file.
        std::string edited = f.content;
        edited[size / 2] ^= 1;
        test::writeBytes(f.path("a"), edited);
        f.tree.setModificationTime("Documents/a", date);
        ASSERT_EQ(::lstat(f.path("a").c_str(), &after), 0);
    } while (after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
             after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
    const auto result = f.plan({f.path("a"), f.path("b")});
    // b has a recorded change time too but was not edited, which shows that recording one does not
    // itself lead to a refusal.
    EXPECT_EQ(itemPaths(result), std::vector<std::string>{f.path("b")});
    EXPECT_EQ(result.rejected, 1);
}

TEST(DuplicatePlan, AcceptsADateWithinTheSameSecond) {
    PlanFixture f;
    // The first entry is the access time, the second the modification time. At 0.7 s past the
    // recorded second, rounding would give the next second and a mismatch, so the fraction has to
    // be cut off.
    const struct timespec times[2] = {{date, 0}, {date, 700'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, f.path("a").c_str(), times, 0), 0);
    const auto result = f.plan({f.path("a")});
    EXPECT_EQ(itemPaths(result), std::vector<std::string>{f.path("a")});
    EXPECT_EQ(result.rejected, 0);
}

TEST(DuplicatePlan, EstimatesWhatEachCopyFrees) {
    PlanFixture f;
    // Each copy gets a different reason to free less than its size. b and d carry the same first
    // number, 5, while the kept copy has 9, which pairs them with each other and not with it.
    f.member("a").isHardLinked = true;
    f.member("b").clone = CloneInfo{5, 512, std::nullopt};
    f.member("c").mayShareBlocks = true;
    f.member("d").clone = CloneInfo{5, 100, std::nullopt};
    f.member("keep").clone = CloneInfo{9, 0, std::nullopt};
    // b and d are clones of each other, not of the kept copy.
    auto result = f.plan(f.all());
    ASSERT_EQ(result.items.size(), 4u);
    // Removing one name of a hard-linked file leaves its blocks in use, so the estimate is 0
    // rather than unknown.
    EXPECT_EQ(result.items[0].estimatedReclaim, 0);
    EXPECT_TRUE(result.items[0].mayFreeLess);
    // With its clone d in the same plan, what b frees depends on whether d goes too, so no number
    // is given.
    EXPECT_EQ(result.items[1].estimatedReclaim, std::nullopt);
    EXPECT_TRUE(result.items[1].mayFreeLess);
    EXPECT_EQ(result.items[2].estimatedReclaim, std::nullopt);
    EXPECT_TRUE(result.items[2].mayFreeLess);
    EXPECT_EQ(result.items[3].estimatedReclaim, std::nullopt);

    // Without d's clone facts, b has no peer left in the group and its own 512 bytes become the
    // estimate, while d counts with its full 1,200,000.
    f.member("d").clone = std::nullopt;
    result = f.plan({f.path("b"), f.path("d")});
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(result.items[0].estimatedReclaim, 512);
    EXPECT_FALSE(result.items[0].mayFreeLess);
    EXPECT_EQ(result.items[1].estimatedReclaim, size);
    EXPECT_FALSE(result.items[1].mayFreeLess);

    // A fresh measurement that finds hard links marks the item, whatever the search saw.
    std::filesystem::create_hard_link(f.path("b"), f.tree.path("elsewhere-b"));
    result = f.plan({f.path("b")});
    ASSERT_EQ(result.items.size(), 1u);
    // The new link sets only the warning; the estimate stays at 512, unlike that of a copy the
    // search itself had marked as hard linked, which is 0.
    EXPECT_EQ(result.items[0].estimatedReclaim, 512);
    EXPECT_TRUE(result.items[0].mayFreeLess);
}

TEST(DuplicatePlan, ItemsArriveUnselectedAndNameTheKeptCopy) {
    PlanFixture f;
    // The paths go into a std::set, which does not keep the order they are written in, so a comes
    // before b in the result.
    const auto result = f.plan({f.path("b"), f.path("a")});
    ASSERT_EQ(itemPaths(result), (std::vector<std::string>{f.path("a"), f.path("b")}));
    const auto kept = FileIdentityReader().measure(f.path("keep"));
    // Two layers are tested before use: whether the measurement worked, and whether it found a
    // file.
    ASSERT_TRUE(kept && *kept);
    const CleanupRule& rule = *f.rules.duplicatesExtraCopy();
    for (const auto& item : result.items) {
        EXPECT_FALSE(item.isSelected);
        EXPECT_EQ(item.source, ModuleID::duplicates);
        EXPECT_EQ(item.ruleID, "duplicates.extra-copy");
        ASSERT_TRUE(item.keptCopy.has_value());
        EXPECT_EQ(item.keptCopy->path, f.path("keep"));
        // The kept copy's identity must equal a fresh measurement of the file on disk, not just
        // carry the right path.
        EXPECT_EQ(item.keptCopy->identity, (*kept)->identity);
        EXPECT_EQ(item.allocatedSize, size);
        EXPECT_EQ(item.scannedAt, 42.0);
        EXPECT_EQ(item.evidence, std::vector<std::string>{rule.evidence});
        EXPECT_EQ(item.action, rule.action);
        EXPECT_FALSE(item.project.has_value());
        EXPECT_FALSE(item.usage.has_value());
        EXPECT_EQ(item.fileIdentity.size, size);
    }
    // Items of one group agree in rule, evidence and kept copy, so their IDs are what tells them
    // apart.
    EXPECT_NE(result.items[0].id, result.items[1].id);
}

// Each copy and the copy that stays carry the change time they were seen with: the re-check before
// the move compares it, and catches an edit that put size and date back.
TEST(DuplicatePlan, ItemsCarryTheChangeTimesTheyWereSeenWith) {
    PlanFixture f;
    const auto changeTimeOf = [&](const char* name) -> std::optional<double> {
        struct stat facts {};
        if (::lstat(f.path(name).c_str(), &facts) != 0)
            return std::nullopt;
        // Uses the conversion to a double that the items' times are compared against, so exact
        // equality is a fair test.
        return ItemDate::fromTimespec(facts.st_ctim.tv_sec, facts.st_ctim.tv_nsec);
    };
    const auto result = f.plan({f.path("a"), f.path("b")});
    ASSERT_EQ(itemPaths(result), (std::vector<std::string>{f.path("a"), f.path("b")}));
    // Without this check, a failed lstat would give an empty value, and an item that lacks a
    // change time would then compare as equal.
    ASSERT_TRUE(changeTimeOf("a") && changeTimeOf("keep"));
    EXPECT_EQ(result.items[0].changeTime, changeTimeOf("a"));
    EXPECT_EQ(result.items[1].changeTime, changeTimeOf("b"));
    for (const auto& item : result.items) {
        ASSERT_TRUE(item.keptCopy.has_value());
        EXPECT_EQ(item.keptCopy->changeTime, changeTimeOf("keep"));
    }
}

} // namespace
} // namespace kelvarin
