/*
 * Checks how ReviewItemBuilder turns rule matches into review items or into rejections with a
 * reason, using real files. Most tests make the same names twice, on disk in a temporary tree and
 * in a scan tree rooted at the same path, then point a match at a scan node. The two views may
 * differ on purpose, because the builder must notice what changed or vanished after the scan. A
 * shared fixture supplies the builder's settings and stands in for the list of open files,
 * counting how often it is read. The last test covers the JSON form of a rejection by itself.
 */
#include "Cleanup/ReviewItemBuilder.h"

#include "Cleanup/ItemDate.h"
#include "Rules/RuleMatch.h"
#include "tests/Rules/RulesTreeFixture.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <chrono>

namespace kelvarin {
namespace {

using Kind = RejectedMatch::Reason::Kind;
using Clock = std::chrono::system_clock;

// A baseline that the builder accepts for a plain old folder, as the last row of the rejection
// table shows. Tests change one property at a time, so a rejection can be traced to that change.
CleanupRule safeRule() {
    CleanupRule rule;
    rule.id = "test.rule";
    rule.risk = Risk::low;
    rule.confidence = Confidence::high;
    rule.evidence = "Evidence.";
    rule.impact = "Impact.";
    rule.action = RuleAction::moveToTrash;
    return rule;
}

// A disk tree and the scan tree of the same names; every item is old unless a case touches it.
struct Fixture {
    test::TempTree disk;
    // 40 * 86,400 = 3,456,000 seconds, so this is 40 days before the fixture was made, in whole
    // seconds since the epoch.
    std::int64_t old =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count() -
        40 * 86'400;
    int openFileReads = 0;
    // An empty list is a definite answer: nothing is open. A null pointer is a different answer,
    // that the open files are unknown, and leads to a rejection when the rule requires the item
    // not to be open.
    OpenFilesAnswer openFiles = std::make_shared<OpenFileSnapshot>(std::vector<std::string>{});

    // The open-files callback captures this fixture and reads its members when called. A test may
    // therefore replace the answer after making the builder, but the builder must not be used once
    // the fixture is gone.
    ReviewItemBuilder builder() {
        ReviewItemBuilder b;
        b.source = ModuleID::developer;
        b.scannedAt = 77.5;
        b.ignored = IgnoredFolders({disk.path("ignored").string()});
        b.usage.openFiles = [this] {
            ++openFileReads;
            return openFiles;
        };
        // The real clock, because files the tests create get real modification times. A fixed time
        // here would no longer agree with files that are meant to be changed just now.
        b.now = [] { return ItemDate::fromTimePoint(Clock::now()); };
        return b;
    }

    // The time is set after the folder is made. Creating an entry in a folder later renews that
    // folder's modification time, so a test that adds one and still needs the folder old must set
    // the time again.
    std::filesystem::path oldFolder(std::string_view relative) {
        auto path = disk.folder(relative);
        disk.setModificationTime(relative, old);
        return path;
    }
};

// One row of the rejection table. The defaults describe an acceptable match on an old folder, so a
// row names only what it changes. The rule hook edits the baseline rule, and the match hook edits
// the finished match and also receives the project's node. Designated initializers must follow the
// order of the fields here.
struct Case {
    const char* name;
    const char* node = "items/plain";
    std::function<void(CleanupRule&)> rule = [](CleanupRule&) {};
    std::function<void(RuleMatch&, NodeID project)> match = [](RuleMatch&, NodeID) {};
    // Set on the scan node only. The folder on disk stays an ordinary one, so a rejection for such
    // a flag comes from what the scan recorded.
    NodeFlags flags = {};
    std::optional<Kind> reason; // none: an item is built
};

// Some rows break two conditions at once and expect the reason that is checked first: an ignored
// folder wins over a protected rule, protected over analysis only, and an active project over a
// small-files group. Moving a check in the builder can break these rows even if each check still
// works alone.
TEST(ReviewItemBuilder, RejectsWithTheFirstReasonInCheckOrder) {
    Fixture f;
    for (const char* name : {"items/plain", "ignored/x", "items/cached", "items/agg", "items/cloud",
                             "items/proj/out", "items/open"})
        f.oldFolder(name);
    f.disk.text("items/proj/package.json", "{}");
    f.disk.setModificationTime("items/proj/package.json", f.old);
    f.disk.file("items/recent/log.txt", 10); // changed now, inside an old folder
    // Writing the log renewed the folder's own time, so it is set back. Only the file inside now
    // shows the recent change, and looking at the folder's time alone would miss it.
    f.disk.setModificationTime("items/recent", f.old);

    const auto activeProject = [](RuleMatch& m, NodeID project) {
        m.project = ProjectMatch::make(project, "p", Clock::now(), 30, ProjectUsage::active);
    };
    // The scan's facts say old: 24 * 30 = 720 hours, or 30 days ago. Used with the folder that
    // holds a fresh log, this makes the rejection depend on looking at the disk again, not on the
    // match.
    const auto oldRetention = [](RuleMatch& m, NodeID) {
        m.retention = RetentionMatch{RetentionClass::logs, Clock::now() - std::chrono::hours(24 * 30), 7,
                                     RetentionState::old};
    };
    const Case cases[] = {
        {.name = "ignored before protected",
         .node = "ignored/x",
         .rule = [](CleanupRule& r) { r.risk = Risk::protected_; },
         .reason = Kind::ignoredFolder},
        {.name = "protected before analysis only",
         .rule =
             [](CleanupRule& r) {
                 r.risk = Risk::protected_;
                 r.action = RuleAction::analysisOnly;
             },
         .reason = Kind::protected_},
        {.name = "remove download",
         .rule = [](CleanupRule& r) { r.action = RuleAction::removeDownload; },
         .reason = Kind::removeDownloadNotSupported},
        {.name = "analysis only",
         .rule = [](CleanupRule& r) { r.action = RuleAction::analysisOnly; },
         .reason = Kind::analysisOnly},
        {.name = "active project before small files",
         .node = "items/proj/out",
         .rule = [](CleanupRule& r) { r.project = ProjectRequirement{{"package.json"}}; },
         .match = activeProject,
         .flags = NodeFlags::aggregate,
         .reason = Kind::projectNotInactive},
        {.name = "small files group",
         .node = "items/agg",
         .flags = NodeFlags::aggregate,
         .reason = Kind::smallFilesGroup},
        {.name = "cloud-only node",
         .node = "items/cloud",
         .flags = NodeFlags::dataless,
         .reason = Kind::cloudItem},
        {.name = "retention without facts",
         .rule = [](CleanupRule& r) { r.keepRecent = RetentionClass::logs; },
         .reason = Kind::unreadable},
        {.name = "retention recent",
         .rule = [](CleanupRule& r) { r.keepRecent = RetentionClass::logs; },
         .match =
             [](RuleMatch& m, NodeID) {
                 m.retention = RetentionMatch{RetentionClass::logs, Clock::now(), 7, RetentionState::recent};
             },
         .reason = Kind::recentlyChanged},
        {.name = "changed on disk since the scan",
         .node = "items/recent",
         .rule = [](CleanupRule& r) { r.keepRecent = RetentionClass::logs; },
         .match = oldRetention,
         .reason = Kind::recentlyChanged},
        {.name = "open in a process",
         .node = "items/open",
         .rule = [](CleanupRule& r) { r.requiresNotOpen = true; },
         .reason = Kind::inUse},
        {.name = "gone since the scan", .node = "items/vanished", .reason = Kind::missing},
        {.name = "required file missing",
         .rule = [](CleanupRule& r) { r.contains = "CACHEDIR.TAG"; },
         .reason = Kind::requiredFileMissing},
        {.name = "image rule without devices folder",
         .rule = [](CleanupRule& r) { r.notUsedByAVDs = "~/.android/avd"; },
         .reason = Kind::imageInUse},
        {.name = "image named outside system-images counts as in use",
         .rule = [](CleanupRule& r) { r.notUsedByAVDs = "~/.android/avd"; },
         .match = [&f](RuleMatch& m, NodeID) { m.devicesFolder = f.disk.path("no-avd").string(); },
         .reason = Kind::imageInUse},
        {.name = "plain folder becomes an item"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::RulesTreeFixture fixture(f.disk.root().string());
        // The node enters the scan tree whether or not it exists on disk, which is how the
        // vanished row gets a valid node with no folder behind it. The project folder is added for
        // every row because its node is looked up for every match hook.
        fixture.folder(c.node, 0, c.flags).folder("items/proj");
        const ScanTree tree = fixture.build();
        CleanupRule rule = safeRule();
        c.rule(rule);
        // The third value is the size that the match reports, and the last is the devices folder.
        // The hook below fills in the optional parts that a row needs.
        RuleMatch match{rule, test::RulesTreeFixture::find(tree, c.node), 4096, {}, {}, {}};
        c.match(match, test::RulesTreeFixture::find(tree, "items/proj"));
        // All rows get this same answer, but only the row whose rule requires the item not to be
        // open is rejected by it. The listed path lies below the folder, so an open file inside is
        // enough to make the whole folder count as in use.
        f.openFiles = std::make_shared<OpenFileSnapshot>(
            std::vector<std::string>{f.disk.path("items/open/f").string()});
        const auto outcome = f.builder().makeItem(match, tree, std::nullopt);
        if (!c.reason) {
            EXPECT_TRUE(outcome.has_value());
            continue;
        }
        // A fatal check, because the error must not be read from an outcome that holds an item. It
        // ends the whole test, so later rows do not run after such a failure.
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().reason.kind, *c.reason);
        // The node's own path; the tree names a small-file group by its folder.
        EXPECT_EQ(outcome.error().path, tree.rawPath(match.node));
        EXPECT_EQ(outcome.error().ruleID, "test.rule");
    }
}

TEST(ReviewItemBuilder, OpenFilesAreReadOnceAndUnknownIsNeverSafe) {
    Fixture f;
    f.oldFolder("a");
    f.oldFolder("b");
    test::RulesTreeFixture fixture(f.disk.root().string());
    fixture.folder("a").folder("b");
    const ScanTree tree = fixture.build();
    CleanupRule rule = safeRule();
    rule.requiresNotOpen = true;
    const std::vector<RuleMatch> matches{{rule, test::RulesTreeFixture::find(tree, "a"), 1, {}, {}, {}},
                                         {rule, test::RulesTreeFixture::find(tree, "b"), 1, {}, {}, {}}};
    // The unknown answer. Both matches have to be rejected, since nothing shows that their folders
    // are not open.
    f.openFiles = nullptr;
    const auto result = f.builder().build(matches, tree);
    // Two matches, one read: build shares a single answer across the batch. Reading once per match
    // would give 2 here.
    EXPECT_EQ(f.openFileReads, 1);
    ASSERT_EQ(result.rejected.size(), 2u);
    EXPECT_EQ(result.rejected[1].reason.kind, Kind::inUseUnknown);

    // The first build left the count at 1, so it is reset to show that an empty batch does not ask
    // for the open files at all.
    f.openFileReads = 0;
    EXPECT_EQ(f.builder().build({}, tree), ReviewItemBuilder::Result{});
    EXPECT_EQ(f.openFileReads, 0);
}

TEST(ReviewItemBuilder, FillsTheItemFromRuleMatchAndMeasurement) {
    Fixture f;
    f.disk.file("c/data.bin", 1000);
    f.disk.file("c/data.idx", 10);
    // A second name outside the item keeps the data alive after the first name is gone, so
    // removing the item may free nothing.
    f.disk.hardLink("c/data.bin", "elsewhere.bin");
    f.disk.folder("c/folder.meta");
    f.disk.file("plain/one", 5);
    test::RulesTreeFixture fixture(f.disk.root().string());
    fixture.file("c/data.bin", 1000).file("plain/one", 5).folder("dup", 0, NodeFlags::hardLinkDuplicate);
    // The flagged node needs a real folder as well, or the builder would refuse it as missing
    // before its reclaim estimate could be checked.
    f.disk.folder("dup");
    const ScanTree tree = fixture.build();
    CleanupRule rule = safeRule();
    // The companion's name comes from swapping the extension: data.bin leads to data.idx in the
    // same folder.
    rule.companion = ".idx";
    rule.notRunning = {"org.example.App"};

    const auto builder = f.builder();
    const auto linked = builder.makeItem(
        {rule, test::RulesTreeFixture::find(tree, "c/data.bin"), 4096, {}, {}, {}}, tree, std::nullopt);
    ASSERT_TRUE(linked.has_value());
    // The identity holds the file's length, 1000, and not the 4096 given in the match.
    EXPECT_EQ(linked->fileIdentity.size, 1000);
    EXPECT_FALSE(linked->estimatedReclaim.has_value()); // hard links: what is freed is unknown
    EXPECT_TRUE(linked->mayFreeLess);
    EXPECT_EQ(linked->companion->path, f.disk.path("c/data.idx").string());
    EXPECT_EQ(linked->evidence, std::vector<std::string>{"Evidence."});
    EXPECT_EQ(linked->requiresNotRunning, std::vector<std::string>{"org.example.App"});
    EXPECT_EQ(linked->source, ModuleID::developer);
    EXPECT_EQ(linked->scannedAt, 77.5);
    EXPECT_TRUE(linked->isSelected);

    const auto again = builder.makeItem(
        {rule, test::RulesTreeFixture::find(tree, "c/data.bin"), 4096, {}, {}, {}}, tree, std::nullopt);
    // The same match built twice gives two different ids, so an id cannot be used to recognise the
    // same path across builds.
    EXPECT_NE(again->id, linked->id);

    const auto duplicate = builder.makeItem(
        {safeRule(), test::RulesTreeFixture::find(tree, "dup"), 300, {}, {}, {}}, tree, std::nullopt);
    ASSERT_TRUE(duplicate.has_value());
    // The match says 300, but the scan marked the node as a hard-link duplicate, so the estimate
    // is a known 0. That differs from the linked file above, whose estimate is absent.
    EXPECT_EQ(duplicate->estimatedReclaim, 0);
    EXPECT_TRUE(duplicate->mayFreeLess);

    const auto plain = builder.makeItem(
        {safeRule(), test::RulesTreeFixture::find(tree, "plain"), 300, {}, {}, {}}, tree, std::nullopt);
    ASSERT_TRUE(plain.has_value());
    // The estimate is the 300 from the match, although the only file in the folder has 5 bytes.
    EXPECT_EQ(plain->estimatedReclaim, 300);
    EXPECT_FALSE(plain->mayFreeLess);

    // A companion that is a folder, or one that would be the item itself, is no companion.
    EXPECT_FALSE(builder.companionCopy(f.disk.path("c/folder.bin").string(), ".meta"));
    EXPECT_FALSE(builder.companionCopy(f.disk.path("c/data.idx").string(), ".idx"));
}

// The file's status-change time as the system gives it.
std::optional<double> changeTimeOf(const std::filesystem::path& path) {
    struct stat facts {};
    // lstat describes a symbolic link itself and not its target. A failed call gives no value, so
    // callers must check for one before comparing.
    if (::lstat(path.c_str(), &facts) != 0)
        return std::nullopt;
    return ItemDate::fromTimespec(facts.st_ctim.tv_sec, facts.st_ctim.tv_nsec);
}

// An item and its companion carry the change time they were seen with: the re-check before the
// move compares it, and catches an edit that put size and date back.
TEST(ReviewItemBuilder, AnItemCarriesTheChangeTimeItWasSeenWith) {
    Fixture f;
    f.disk.file("c/data.bin", 1000);
    f.disk.file("c/data.idx", 10);
    test::RulesTreeFixture fixture(f.disk.root().string());
    fixture.file("c/data.bin", 1000);
    const ScanTree tree = fixture.build();
    CleanupRule rule = safeRule();
    rule.companion = ".idx";
    const auto item = f.builder().makeItem(
        {rule, test::RulesTreeFixture::find(tree, "c/data.bin"), 4096, {}, {}, {}}, tree, std::nullopt);
    ASSERT_TRUE(item.has_value());
    // Without this check, a missing time on both sides would compare equal and the next
    // expectation would pass without proving anything.
    ASSERT_TRUE(changeTimeOf(f.disk.path("c/data.bin")));
    EXPECT_EQ(item->changeTime, changeTimeOf(f.disk.path("c/data.bin")));
    ASSERT_TRUE(item->companion.has_value());
    EXPECT_EQ(item->companion->changeTime, changeTimeOf(f.disk.path("c/data.idx")));
}

TEST(ReviewItemBuilder, NameThatIsNotUtf8NamesThatVeryFolderOrIsRefused) {
    Fixture f;
    // In UTF-8 the byte E9 starts a three-byte sequence, and nothing follows it here, so the name
    // is not valid text. The bytes EF BF BD below are the replacement character that a repair
    // would put in its place.
    const std::string name = "caf\xE9";
    const auto folder = f.oldFolder("items/" + name);
    f.oldFolder("items/caf\xEF\xBF\xBD"); // the repaired spelling exists too and must not be chosen
    test::RulesTreeFixture fixture(f.disk.root().string());
    fixture.folder("items/" + name);
    const ScanTree tree = fixture.build();
    const NodeID node = test::RulesTreeFixture::find(tree, "items/" + name);

    const auto item = f.builder().makeItem({safeRule(), node, 1, {}, {}, {}}, tree, std::nullopt);
    ASSERT_TRUE(item.has_value());
    struct stat expected {
    }, named{};
    ASSERT_EQ(::lstat(folder.c_str(), &expected), 0);
    ASSERT_EQ(::lstat(item->url.path.c_str(), &named), 0);
    // Device and inode together identify the folder itself. Comparing path strings could not show
    // which of the two similar folders the item's path really opens.
    EXPECT_EQ(named.st_dev, expected.st_dev);
    EXPECT_EQ(named.st_ino, expected.st_ino);
    // By default dump throws on a string that is not valid UTF-8, so the item's JSON has to carry
    // the name in a valid form, and reading it back has to restore exactly the same path.
    const auto back = ReviewItem::fromJson(nlohmann::json::parse(item->toJson().dump()));
    EXPECT_EQ(back->url.path, item->url.path);

    // A project guard would have to store the raw folder name as JSON text: refused with a reason.
    f.disk.text("items/" + name + "/package.json", "{}");
    f.disk.setModificationTime("items/" + name + "/package.json", f.old);
    f.disk.setModificationTime("items/" + name, f.old);
    fixture.folder("items/" + name + "/out");
    f.oldFolder("items/" + name + "/out");
    // A second tree from the extended fixture. Its nodes are looked up afresh below instead of
    // reusing the node found in the first tree.
    const ScanTree withProject = fixture.build();
    CleanupRule rule = safeRule();
    rule.project = ProjectRequirement{{"package.json"}};
    RuleMatch match{rule, test::RulesTreeFixture::find(withProject, "items/" + name + "/out"), 1, {}, {}, {}};
    match.project = ProjectMatch{test::RulesTreeFixture::find(withProject, "items/" + name),
                                 "items/caf\xEF\xBF\xBD",
                                 "package.json",
                                 Clock::now() - std::chrono::hours(24 * 100),
                                 30,
                                 std::nullopt,
                                 ProjectUsage::inactive};
    const auto refused = f.builder().makeItem(match, withProject, std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().reason.kind, Kind::unreadable);
    // The same kind is also used when retention facts are absent, so the detail text is what shows
    // that the name caused the refusal.
    EXPECT_NE(refused.error().reason.detail.find("not valid UTF-8"), std::string::npos);
}

TEST(ReviewItemBuilder, ProjectGuardAndUnusedImagesReachTheItem) {
    Fixture f;
    f.disk.text("p/package.json", "{}");
    f.oldFolder("p/out");
    f.oldFolder("sdk/system-images/android-34/google_apis");
    // This device uses the android-33 image, so the android-34 folder in the match is not in use
    // yet.
    f.disk.text("avd/Phone.avd/config.ini", "image.sysdir.1=system-images/android-33/default/\n");
    test::RulesTreeFixture fixture(f.disk.root().string());
    fixture.folder("p/out").folder("sdk/system-images/android-34/google_apis");
    const ScanTree tree = fixture.build();

    CleanupRule projectRule = safeRule();
    projectRule.project = ProjectRequirement{{"package.json"}};
    RuleMatch projectMatch{projectRule, test::RulesTreeFixture::find(tree, "p/out"), 1, {}, {}, {}};
    projectMatch.project = ProjectMatch{test::RulesTreeFixture::find(tree, "p"),
                                        "p",
                                        "package.json",
                                        Clock::now() - std::chrono::hours(24 * 100),
                                        30,
                                        std::nullopt,
                                        ProjectUsage::inactive};
    const auto guarded = f.builder().makeItem(projectMatch, tree, std::nullopt);
    ASSERT_TRUE(guarded.has_value());
    // The guard stores the full path on disk, while the match names the project only by its
    // relative path.
    EXPECT_EQ(guarded->project->path, f.disk.path("p").string());
    EXPECT_EQ(guarded->project->marker, "package.json");
    EXPECT_EQ(guarded->project->excludedNames, ProjectGuard::standardExcludedNames());

    CleanupRule imageRule = safeRule();
    imageRule.notUsedByAVDs = "~/.android/avd";
    RuleMatch imageMatch{
        imageRule, test::RulesTreeFixture::find(tree, "sdk/system-images/android-34/google_apis"),
        1,         {},
        {},        f.disk.path("avd").string()};
    const auto unused = f.builder().makeItem(imageMatch, tree, std::nullopt);
    ASSERT_TRUE(unused.has_value());
    // The item carries the devices folder from the match, not the "~/.android/avd" text written in
    // the rule.
    EXPECT_EQ(unused->requiresUnusedByAVDs, f.disk.path("avd").string());

    // A second device now names the matched image. The same match is then refused, so the device
    // settings are read again for each call. The trailing slash in the setting does not prevent
    // the comparison from succeeding.
    f.disk.text("avd/Tablet.avd/config.ini", "image.sysdir.1=system-images/android-34/google_apis/\n");
    const auto used = f.builder().makeItem(imageMatch, tree, std::nullopt);
    ASSERT_FALSE(used.has_value());
    EXPECT_EQ(used.error().reason.kind, Kind::imageInUse);
}

// Docker Engine's data folder is root's (mode 0710) yet a user in the `docker` group may send its
// objects: the engine answers for them, so the folder is named and stat'ed, never listed.
TEST(ReviewItemBuilder, AToolObjectGoesWhenItsFolderCannotBeRead) {
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    Fixture f;
    const auto data = f.disk.folder("docker", 0700);
    f.disk.file("docker/volumes/web_db/inside", 5);
    CleanupRule rule = safeRule();
    rule.id = "docker.unused-volume";
    rule.action = RuleAction::toolCommand;
    rule.objects = ToolObjectKind::dockerVolume;
    // The size is the one the tool reports, 10,000,000 bytes, far from the 5 bytes in the folder,
    // so the check below can tell which one the item took.
    const ToolObject volume{.kind = ToolObjectKind::dockerVolume,
                            .id = "web_db",
                            .name = "web_db",
                            .bytes = 10'000'000,
                            .facts = {},
                            .context = "default"};
    struct stat own {};
    // Taken before switching user, to give the inode that the unprivileged run must also arrive
    // at.
    ASSERT_EQ(::stat(data.c_str(), &own), 0);
    const auto builder = f.builder();
    // The result tells which step failed: 1 means no item, 2 a wrong object or path, 3 a wrong
    // inode or size, and 0 that everything matched.
    const int status = test::runAsUnprivileged([&] {
        const auto item = builder.toolItem(volume, rule, data.string());
        if (!item)
            return 1;
        if (item->toolObject != volume || item->path() != data.string())
            return 2;
        return item->fileIdentity.inode == own.st_ino && item->fileIdentity.size == 10'000'000 ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    // A folder that is not there still refuses.
    EXPECT_EQ(builder.toolItem(volume, rule, f.disk.path("gone").string()).error().reason.kind,
              Kind::missing);
}

// A reason is written as an object with exactly one key, its kind. A detail text goes inside under
// "_0", and a kind without one gets an empty object. Reading refuses two keys as well as none,
// since neither names a single reason.
TEST(RejectedMatch, JsonHasOneKeyPerReason) {
    const RejectedMatch rejected{"r", "/p", RejectedMatch::Reason::unreadable("why")};
    EXPECT_EQ(rejected.toJson()["reason"], nlohmann::json::parse(R"({"unreadable":{"_0":"why"}})"));
    EXPECT_EQ(RejectedMatch::fromJson(rejected.toJson()), rejected);
    // The JSON key is "protected" without the underscore; the enumerator needs it because
    // protected is a C++ keyword.
    const RejectedMatch plain{"r", "/p", RejectedMatch::Reason::of(Kind::protected_)};
    EXPECT_EQ(plain.toJson()["reason"], nlohmann::json::parse(R"({"protected":{}})"));
    const auto twoKeys =
        RejectedMatch::Reason::fromJson(nlohmann::json::parse(R"({"inUse":{},"missing":{}})"));
    ASSERT_FALSE(twoKeys.has_value());
    EXPECT_EQ(twoKeys.error().text, "Invalid number of keys found, expected one.");
    EXPECT_FALSE(RejectedMatch::Reason::fromJson(nlohmann::json::object()).has_value());
}

} // namespace
} // namespace kelvarin
