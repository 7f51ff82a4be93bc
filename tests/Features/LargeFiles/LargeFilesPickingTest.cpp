/*
 * Checks that a large file reaches the review list when its size and modification second still
 * match the scan, first through LargeFilesPicking::pick alone, then through LargeFilesModel. The
 * pick test pairs real files with a hand-built scan tree, so either side can be made to disagree.
 * The send test runs a full scan, changes two files afterwards, sends all five and reads a
 * recording review list. Its order matters: filter before running, rows available before the
 * changes, changes before the send.
 */
#include "Features/LargeFiles/LargeFilesPicking.h"
#include "Features/LargeFiles/LargeFilesModel.h"

#include "tests/Features/LargeFiles/LargeFilesFixtures.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Rules/RulesTreeFixture.h"
#include "tests/Support/TempTree.h"

#include "Features/Resources/UserDefaults.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;
using test::runUntil;

// Drops the nanoseconds of st_mtim. EXPECT is used because an ASSERT macro needs a void function;
// after a failed stat the zeroed struct yields second 0.
std::chrono::sys_seconds modifiedSecond(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return std::chrono::sys_seconds(std::chrono::seconds(status.st_mtim.tv_sec));
}

TEST(LargeFilesPicking, KeepsOnlyFilesUnchangedSinceTheScan) {
    test::TempTree disk;
    const std::string root = disk.root().string();
    test::RulesTreeFixture fixture(root);
    for (const char* name : {"same.bin", "grown.bin", "touched.bin", "gone.bin"}) {
        disk.file(std::string("home/") + name, 4096);
        fixture.file(std::string("home/") + name, 4096);
    }
    // Gone from the disk but still in the fixture, so the tree built next has a node for it, like
    // a file deleted after the scan.
    std::filesystem::remove(disk.path("home/gone.bin"));
    const ScanTree tree = fixture.build();
    const RuleSet rules = test::rulesFor(root + "/home");
    const CleanupRule& rule = *rules.filesUserPicked();

    // Stats the disk file, so it can't be called for gone.bin; that entry starts as same.bin below
    // and gets the other path and node.
    const auto fileAt = [&](const char* name) {
        LargeFile file;
        file.path = root + "/home/" + name;
        file.node = test::RulesTreeFixture::find(tree, std::string("home/") + name);
        file.logical = 4096;
        file.allocated = 4096;
        file.modified = modifiedSecond(disk.path(std::string("home/") + name));
        return file;
    };
    std::vector<LargeFile> files{fileAt("same.bin"), fileAt("grown.bin"), fileAt("touched.bin"),
                                 fileAt("same.bin")};
    files[1].logical = 4095; // another size on disk than in the scan
    files[2].modified -= 1s; // another whole second
    files[3].node.reset();   // no node: nothing to match
    LargeFile gone = fileAt("same.bin");
    gone.path = root + "/home/gone.bin";
    gone.node = test::RulesTreeFixture::find(tree, "home/gone.bin");
    files.push_back(gone);

    // Five files go in: one matches, and the wrong size, the wrong second, the missing node and
    // the missing file make 4 rejections.
    const auto result = LargeFilesPicking::pick(files, rule, tree, std::chrono::system_clock::now());
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].path(), root + "/home/same.bin");
    EXPECT_EQ(result.items[0].source, ModuleID::largeFiles);
    EXPECT_EQ(result.items[0].ruleID, "files.user-picked");
    EXPECT_EQ(result.rejected, 4);
}

// The whole send on a real scan of a temporary startup disk.
struct LargeFilesSend : ::testing::Test {
    // Records what the model sends. Nothing here fills moved, and watch drops its callback, so the
    // model hears of no review change through it.
    struct Review final : LargeFilesReview {
        std::set<std::string> moved;
        std::vector<ReviewItem> added;
        const std::set<std::string>& movedPaths() const override { return moved; }
        std::unordered_set<std::string> itemPaths() const override {
            std::unordered_set<std::string> paths;
            for (const ReviewItem& item : added)
                paths.insert(item.path());
            return paths;
        }
        void add(const std::vector<ReviewItem>& items, const std::vector<CleanupRule>&) override {
            added.insert(added.end(), items.begin(), items.end());
        }
        void watch(QObject*, std::function<void()>) override {}
    } review;
    test::TempTree disk;
    std::unique_ptr<QSettings> defaults;
    std::unique_ptr<ScanSessions> sessions;

    void SetUp() override {
        test::testApplication();
        defaults = UserDefaults::open(QString::fromStdString(disk.path("defaults.json").string()));
        const std::string root = disk.root().string();
        RuleSet rules = test::rulesFor(root + "/home");
        auto deps = ScanSession::Dependencies::production(root, rules);
        deps.quick.reset();
        auto startup =
            std::make_shared<ScanSession>(root, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
        ScopeCoverage coverage;
        // Fixed answers here and in the volume monitor keep the mounts of the machine running the
        // test out of the result.
        coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
        sessions = std::make_unique<ScanSessions>(
            startup, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
            coverage,
            [](const std::string& root) { return std::shared_ptr<ScanSession>(test::makeSession(root)); });
    }
};

TEST_F(LargeFilesSend, FiveSentTwoRefused) {
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i)
        paths.push_back(disk.file("home/file" + std::to_string(i) + ".bin", 1'500'000).string());
    LargeFilesModel::Dependencies deps;
    deps.standard = [] { return LargeFilesFilter::standard(ByteUnits::decimal); };
    // The fixture keeps ownership of the types, so the shared pointer gets a deleter that does
    // nothing.
    deps.types = std::shared_ptr<const FileTypeLookup>(&test::fixtureTypes(), [](const FileTypeLookup*) {});
    LargeFilesModel model(*sessions, &review, *defaults, std::move(deps));
    LargeFilesFilter filter = model.filter();
    filter.threshold = 1'000'000;
    model.setFilter(filter);
    model.setRunning(true);
    sessions->startup()->startFullScan();
    // The row count is tested as well because all_of is true for an empty list.
    runUntil([&] {
        return model.isCurrent() && model.rows().size() == 5 &&
               std::ranges::all_of(model.rows(), [](const auto& row) {
                   return row.status.kind == LargeFileStatus::Case::available;
               });
    });

    // One file grows and one gets another modification second after the scan.
    {
        // One appended byte makes 1,500,001 against the scanned 1,500,000; closing flushes it
        // before the send.
        std::FILE* grown = std::fopen(paths[1].c_str(), "ab");
        ASSERT_NE(grown, nullptr);
        std::fputc('x', grown);
        std::fclose(grown);
    }
    disk.setModificationTime("home/file3.bin", 1'000'000'000);
    model.setChecked(std::set<std::string>(paths.begin(), paths.end()));
    model.sendToReview();
    EXPECT_TRUE(model.isAdding());
    model.sendToReview(); // a second press while adding does nothing
    runUntil([&] { return !model.isAdding(); });

    // Five checked, less file1 by size and file3 by time, leaves 3. The fake appends, so files
    // sent twice would be counted twice.
    EXPECT_EQ(review.added.size(), 3u);
    EXPECT_EQ(model.lastRejected(), 2);
    EXPECT_TRUE(model.checked().empty());
    // Any check clears the count.
    model.setChecked({paths[0]});
    EXPECT_EQ(model.lastRejected(), 0);
    // The model borrows the sessions, review and settings and dies with this body, so its work is
    // left to finish first.
    runUntil([&] { return !model.isBusy(); });
}

} // namespace
} // namespace kelvarin
