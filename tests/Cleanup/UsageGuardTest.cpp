/*
 * Runs the usage and project guards against real temporary folders, whose dates are set relative
 * to the current time. Each disk test creates its files first and dates them afterwards, because
 * adding an entry renews its parent folder's modification date. The guards receive the time of the
 * check as an argument, so a test can shift the clock instead of the files. Open files come from a
 * replaceable function on the reader, which lets the test supply the answer and count the
 * requests.
 */
#include "Cleanup/UsageGuard.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/ProjectGuard.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>

namespace kelvarin {
namespace {

using Hold = UsageHold::Kind;

// Gives whole seconds since the epoch; a negative argument gives a future date, so -10 is 864,000
// seconds from now.
std::int64_t daysAgo(int days) {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() -
           days * 86'400;
}

double now() {
    return ItemDate::fromTimePoint(std::chrono::system_clock::now());
}

TEST(UsageGuard, RecentChangeIsReadFromTheDiskAndOpenFilesAfterIt) {
    test::TempTree disk;
    disk.file("old/inner/a", 1);
    // Only the modification dates become old here; the change times stay at the moment of the
    // test.
    for (const char* path : {"old/inner/a", "old/inner", "old"})
        disk.setModificationTime(path, daysAgo(40));
    // Linux cannot set change times, and every fixture was changed just now: the checks run 35 days
    // ahead, and the one recent change is a modification date 10 days ahead of today.
    disk.file("fresh/inside/today", 1);
    disk.setModificationTime("fresh/inside/today", daysAgo(-10));
    disk.setModificationTime("fresh/inside", daysAgo(40));
    disk.setModificationTime("fresh", daysAgo(40));

    int reads = 0;
    UsageReader reader;
    // "oldish" shares its first letters with "old" without lying inside it, so a plain prefix
    // comparison would wrongly report "old" as in use.
    OpenFilesAnswer snapshot = std::make_shared<OpenFileSnapshot>(
        std::vector<std::string>{disk.path("fresh/inside/today").string(), disk.path("oldish").string()});
    // Captures by reference, so the count and the snapshot must outlive every check made through
    // this reader.
    reader.openFiles = [&] {
        ++reads;
        return snapshot;
    };
    const auto path = [&](const char* relative) { return disk.path(relative).string(); };

    struct Case {
        const char* name;
        UsageGuard guard;
        std::string path;
        std::optional<Hold> hold;
    };
    // With the checks 35 days ahead, a 30-day limit falls 5 days after today. Change times of
    // today are then 35 days old and pass, while the date 10 days ahead is only 25 days old and
    // holds the folder.
    const Case cases[] = {
        {"no conditions", UsageGuard{{}, {}, false}, path("fresh"), std::nullopt},
        {"old enough", UsageGuard{30, {}, false}, path("old"), std::nullopt},
        // The folder's own dates are old, but a file deep inside changed today.
        {"changed inside", UsageGuard{30, {}, false}, path("fresh"), Hold::recentlyChanged},
        {"recently changed before open", UsageGuard{30, {}, true}, path("fresh"), Hold::recentlyChanged},
        {"open inside", UsageGuard{{}, {}, true}, path("fresh"), Hold::inUse},
        {"sibling with a longer name is not inside", UsageGuard{{}, {}, true}, path("old"), std::nullopt},
        {"unreadable path", UsageGuard{30, {}, true}, path("missing"), Hold::unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The nullopt says that no open-files answer has been read yet, leaving the guard to ask
        // the reader.
        const auto hold = c.guard.check(c.path, now() + 35 * 86'400.0, std::nullopt, reader);
        const std::optional<Hold> kind = hold ? std::optional<Hold>(hold->kind) : std::nullopt;
        EXPECT_EQ(kind, c.hold);
    }
    // Compares the whole hold, so the path it carries is checked as well as its kind.
    const auto missing = UsageGuard{30, {}, false}.check(path("missing"), now(), std::nullopt, reader);
    EXPECT_EQ(missing, UsageHold::unreadable(path("missing")));

    // An answer already read is used as it is; an unreadable one never counts as safe.
    reads = 0;
    const UsageGuard openOnly{std::nullopt, std::nullopt, true};
    // An empty answer still counts as one already given: the guard reports the use as unknown and
    // does not ask the reader again.
    EXPECT_EQ(openOnly.check(path("old"), now(), OpenFilesAnswer{}, reader)->kind, Hold::inUseUnknown);
    EXPECT_EQ(reads, 0);
}

TEST(UsageGuard, ChangeTimeStandsInForTheDateAddedToAFolder) {
    test::TempTree disk;
    disk.file("moved", 1);
    disk.setModificationTime("moved", daysAgo(400)); // an old file, just put here: its change time is now
    UsageReader reader;
    // Checked at the present time, unlike the table above: the modification date is 400 days old,
    // but the change time is seconds old and falls within the 30 days.
    const auto hold =
        UsageGuard{30, {}, false}.check(disk.path("moved").string(), now(), std::nullopt, reader);
    ASSERT_TRUE(hold.has_value());
    EXPECT_EQ(hold->kind, Hold::recentlyChanged);
}

TEST(UsageGuard, JsonLeavesOutAbsentDays) {
    const UsageGuard guard{std::nullopt, std::nullopt, true};
    // Equality with the parsed object means absent days have no key at all, not a null value.
    EXPECT_EQ(guard.toJson(), nlohmann::json::parse(R"({"checksOpenFiles":true})"));
    EXPECT_EQ(UsageGuard::fromJson(guard.toJson()), guard);
}

TEST(ProjectActivityReader, SkipsExcludedFoldersAndStopsAtTheStopDate) {
    test::TempTree disk;
    disk.text("p/package.json", "{}");
    disk.file("p/node_modules/x/today", 1);
    disk.file("p/src/old.c", 1);
    // The file under node_modules/x keeps today's date, so only a walk that enters the excluded
    // folder can find a recent change.
    for (const char* path : {"p/package.json", "p/src/old.c", "p/src", "p/node_modules", "p"})
        disk.setModificationTime(path, daysAgo(100));
    const ProjectActivityReader reader;
    const auto& excluded = ProjectGuard::standardExcludedNames();
    const double cutoff = ItemDate::minusDays(now(), 30);
    const auto quiet = reader.newestChange(disk.path("p").string(), excluded, cutoff);
    ASSERT_TRUE(quiet.has_value());
    // Every change time here is from today, so this holds only because the walk goes by
    // modification dates.
    EXPECT_LT(*quiet, cutoff);
    const auto noExclusions = reader.newestChange(disk.path("p").string(), {}, cutoff);
    EXPECT_GE(*noExclusions, cutoff);

    ProjectGuard guard{disk.path("p").string(), "package.json", 0, 30, excluded};
    EXPECT_EQ(guard.check(now(), reader).kind, ProjectGuard::Condition::Kind::stillInactive);
    disk.file("p/build", 1); // a file named like an excluded folder counts
    EXPECT_EQ(guard.check(now(), reader).kind, ProjectGuard::Condition::Kind::changed);

    disk.symlink(disk.path("p").string(), "link");
    // The link leads to a real folder, yet the walk refuses it as its starting point instead of
    // following it.
    EXPECT_EQ(reader.newestChange(disk.path("link").string(), {}, cutoff).error().kind,
              ProjectActivityReader::Failure::Kind::notAFolder);
    EXPECT_FALSE(ProjectActivityReader::isRegularFile(disk.path("link").string()));
    guard.marker = "gone.json";
    EXPECT_EQ(guard.check(now(), reader).kind, ProjectGuard::Condition::Kind::changed);
}

TEST(ProjectActivityReader, AFolderThatCannotBeListedIsUnreadableWithItsPath) {
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    test::TempTree disk;
    // Mode 0700 lets only the owner list the folder, and root passes such limits, so the walk has
    // to run as another user.
    disk.folder("p/locked", 0700);
    disk.setModificationTime("p/locked", daysAgo(100));
    disk.setModificationTime("p", daysAgo(100));
    const std::string top = disk.path("p").string();
    const std::string locked = disk.path("p/locked").string();
    const int status = test::runAsUnprivileged([&] {
        // Both folders are dated 100 days back, so no date reaches the stop date of now and ends
        // the walk before the locked folder is tried.
        const auto walked = ProjectActivityReader().newestChange(top, {}, now());
        // The error is read only once the walk is known to have failed; a walk that succeeds gives
        // 1, as does any other error text.
        return !walked && walked.error().text == locked + ": permissionDenied" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace kelvarin
