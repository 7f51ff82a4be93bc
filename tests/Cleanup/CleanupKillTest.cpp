#include "tests/Cleanup/CleanupFixture.h"

#include "Cleanup/AvailabilityChecker.h"
#include "Cleanup/PendingResolver.h"
#include "Cleanup/RestoreRunner.h"
#include "Cleanup/VolumeIdentity.h"
#include "tests/Persistence/HistoryTestSupport.h"
#include "tests/Support/ChosenLinkFaults.h"
#include "tests/Support/PassThroughFuse.h"
#include "tests/Support/RefusedRenameFlags.h"
#include "tests/Support/Sanitizer.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace kelvarin {

namespace fs = std::filesystem;
using test::CleanupFixture;

namespace {

// Tells the parent through a pipe each time the child is about to move something, so the parent
// can kill it part way through its moves without guessing at timing.
class ReportingMover final : public TrashMover {
public:
    ReportingMover(TrashEnvironment environment, int pipe) : real_(std::move(environment)), pipe_(pipe) {}
    std::expected<std::optional<std::string>, FileManagerError>
    move(const std::string& path, const std::optional<FileIdentity>& expected,
         const std::optional<CheckedStamp>& stamp, const Reserve& reserve) override {
        report();
        return real_.move(path, expected, stamp, reserve);
    }
    std::optional<std::string> freePlace(const std::string& path,
                                         const std::set<std::string>& taken) override {
        return real_.freePlace(path, taken);
    }
    std::expected<void, PutBackError> putBack(const std::string& from, const std::string& to,
                                              const std::optional<FileIdentity>& expected,
                                              const std::optional<CheckedStamp>& stamp) override {
        report();
        return real_.putBack(from, to, expected, stamp);
    }

private:
    void report() {
        const char step = 's';
        (void)::write(pipe_, &step, 1);
    }
    SystemTrashMover real_;
    int pipe_;
};

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code none;
    for (const auto& entry : fs::directory_iterator(folder, none))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

std::map<std::uint64_t, std::string> trashEntries(const fs::path& folder) {
    std::map<std::uint64_t, std::string> entries;
    std::error_code none;
    for (const auto& entry : fs::directory_iterator(folder, none)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) == 0)
            entries.emplace(st.st_ino, entry.path().filename().string());
    }
    return entries;
}

} // namespace

// On a memory file system when there is one: what is tested is where a kill leaves things, and
// thousands of commits that wait for a disk would only make the test slow.
class CleanupKillTest : public CleanupFixture {
public:
    CleanupKillTest() : CleanupFixture(test::databaseParent()) {}

protected:
    void aFolderKilledAtEveryCall();
};

// A child cleans 2,000 items (400 under a sanitizer) and puts back everything in the Trash; the
// parent kills it after a random number of its moves, plus a random fraction of the next one.
// After each kill and the settling a history load does, every item is in its place or in the
// Trash with its trash info, never both and never neither, and its newest history row says which.
TEST_F(CleanupKillTest, KillsAtRandomMomentsLoseNothingAndLeaveNothingPending) {
    // Fewer items under a sanitizer: each kill still lands at a random move of its own.
    constexpr int itemCount = test::underSanitizer ? 400 : 2000;
    constexpr int rounds = 20;
    const auto seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    std::map<std::uint64_t, fs::path> originals; // inode -> where the item belongs
    for (int i = 0; i < itemCount; ++i) {
        const auto path = tree.text("items/" + std::to_string(i / 100) + "/file" + std::to_string(i),
                                    "item " + std::to_string(i));
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        originals.emplace(st.st_ino, path);
    }

    int killed = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        clock = 1'000'000.0 * (round + 1); // the child's dates stay its own: each round starts later
        std::vector<ReviewItem> items;
        {
            const VolumeIdentity::Scope volumes;
            for (const auto& [inode, path] : originals) {
                if (isPresent(path))
                    items.push_back(itemAt(path));
            }
        }
        const auto inTrash = store->itemsInTrash();
        ASSERT_TRUE(inTrash);
        // Moves the child makes if left alone: the clean, then the put back of all in the Trash.
        const auto moves = static_cast<int>(items.size() + inTrash->size() + items.size());
        const int killAfter = std::uniform_int_distribution<int>(0, moves)(random);
        const auto jitter = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 400)(random));

        int pipe[2];
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        store.reset(); // the child owns the history while it runs
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            openStore();
            ReportingMover mover(environment(), pipe[1]);
            (void)runner(mover).run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
            const auto restorable = store->itemsInTrash();
            if (!restorable)
                ::_exit(4);
            std::vector<RestoreRequest> requests;
            for (const auto& item : *restorable)
                requests.push_back({item.id, std::nullopt});
            RestoreRunner restore{*store, mover, FileIdentityReader{}, locator()};
            (void)restore.putBack(requests, tick());
            ::_exit(0);
        }
        ::close(pipe[1]);
        char step = 0;
        int seen = 0;
        while (seen < killAfter && ::read(pipe[0], &step, 1) == 1)
            ++seen;
        for (const auto until = std::chrono::steady_clock::now() + jitter;
             std::chrono::steady_clock::now() < until;) {
        }
        ::kill(child, SIGKILL);
        ::close(pipe[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "status " << status;
        killed += WIFSIGNALED(status) ? 1 : 0;

        // What a history load does first.
        openStore();
        const auto settled = PendingResolver{*store, FileIdentityReader{}, locator()}.resolve(tick());
        ASSERT_TRUE(settled);
        EXPECT_TRUE(settled->unresolved.empty());
        AvailabilityChecker availability{*store, FileIdentityReader{}, locator()};
        ASSERT_TRUE(availability.check(tick()));
        EXPECT_TRUE(store->unfinishedSessions()->empty());

        const auto trash = trashEntries(trashFiles());
        for (const auto& [inode, name] : trash) {
            EXPECT_TRUE(originals.contains(inode)) << name << " is no item of ours";
            EXPECT_TRUE(isPresent(trashInfo() / (name + ".trashinfo"))) << name << " has no trash info";
        }
        // Each item's newest row says where it is.
        std::map<std::uint64_t, HistoryItem> newest;
        const auto sessions = store->sessions();
        ASSERT_TRUE(sessions);
        for (const auto& session : *sessions) {
            const auto rows = store->items(session.id);
            ASSERT_TRUE(rows);
            for (const auto& row : *rows) {
                EXPECT_NE(row.status, ItemStatus::pending);
                auto& kept = newest[row.identity.inode];
                if (kept.createdAt <= row.createdAt)
                    kept = row;
            }
        }
        int placed = 0;
        int trashed = 0;
        for (const auto& [inode, path] : originals) {
            const bool inPlace = isPresent(path);
            const auto entry = trash.find(inode);
            ASSERT_NE(inPlace, entry != trash.end()) << path << (inPlace ? " is in two places" : " is lost");
            (inPlace ? placed : trashed) += 1;
            const auto row = newest.find(inode);
            if (entry != trash.end()) {
                ASSERT_NE(row, newest.end()) << path << " was moved without a history row";
                EXPECT_TRUE(isRestorable(row->second.status)) << path << ": " << name(row->second.status);
                EXPECT_EQ(row->second.trashPath, (trashFiles() / entry->second).string());
            } else if (row != newest.end()) {
                const ItemStatus s = row->second.status;
                EXPECT_TRUE(s == ItemStatus::restored || s == ItemStatus::skipped) << path << ": " << name(s);
            }
        }
        EXPECT_EQ(placed + trashed, itemCount);
    }
    // Most rounds end in a kill; a round whose random moment fell after the last move ends normally.
    EXPECT_GT(killed, rounds / 2);
}

// A folder cleaned and put back on a disk that refuses exclusive renames, the child killed right
// before and right after each call that changes a name (mkdir, rename, link, unlink): after the
// settling a history load does, the folder has one name, in its place or in the Trash with its
// trash info, no empty folder made for its move is left anywhere, its newest history row says
// where it is, and one still in the Trash comes back whole through the program. The one empty
// folder that stays is the one the put back made at the folder's place, killed before it could
// record it: nothing tells it from one the user made there, so the next put back says why it
// stays, and the user takes it away.
void CleanupKillTest::aFolderKilledAtEveryCall() {
    using Action = test::LinkFault::Action;
    // The Trash is there before the count, so every round takes the same calls.
    fs::create_directories(trashFiles());
    fs::create_directories(trashInfo());
    ::chmod(tree.path("data/Trash").c_str(), 0700);
    // So is the mark of a disk named by one: the first look at its identity writes it.
    ASSERT_TRUE(VolumeIdentity::uuidOfPath(tree.root().string()));
    const auto cleanAndPutBack = [&](const fs::path& folder) {
        SystemTrashMover mover(environment());
        const test::RefusedRenameFlags refusal;
        const auto run =
            runner(mover).run({itemAt(folder)}, [] { return std::vector<RunningApplication>{}; }, {}, {});
        const auto* finished = run.as<CleanupRunResult::Finished>();
        if (finished == nullptr || finished->report.results.empty() ||
            !finished->report.results.front().historyItemID)
            return false;
        RestoreRunner restore{*store, mover, FileIdentityReader{}, locator()};
        return restore.putBack(*finished->report.results.front().historyItemID, std::nullopt, tick()).kind ==
               RestoreResult::Kind::restored;
    };
    const auto makeFolder = [&](const std::string& round) {
        tree.text(round + "/project/src/main.c", "int main;");
        return tree.path(round + "/project");
    };
    int steps = 0;
    int putBackMkdir = 0; // the put back's, the last of the two
    {
        const fs::path folder = makeFolder("count");
        const test::ChosenLinkFaults faults([](const test::LinkStep&) { return test::LinkFault{}; });
        ASSERT_TRUE(cleanAndPutBack(folder));
        steps = static_cast<int>(faults.steps().size());
        for (const test::LinkStep& seen : faults.steps())
            if (seen.kind == test::LinkStep::Kind::mkdir)
                putBackMkdir = seen.number;
        ASSERT_EQ(namesIn(folder.parent_path()), std::vector<std::string>{"project"});
    }
    ASSERT_GE(steps, 4) << "a mkdir and a rename each way";

    int round = 0;
    for (int step = 1; step <= steps; ++step) {
        for (const Action action : {Action::killBefore, Action::killAfter}) {
            SCOPED_TRACE("killed " + std::string(action == Action::killBefore ? "before" : "after") +
                         " call " + std::to_string(step));
            const std::string roundName = "round" + std::to_string(++round);
            const fs::path folder = makeFolder(roundName);
            struct stat before {};
            ASSERT_EQ(::lstat(folder.c_str(), &before), 0);
            store.reset(); // the child owns the history while it runs
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                openStore();
                const test::ChosenLinkFaults faults([&](const test::LinkStep& seen) {
                    return seen.number == step ? test::LinkFault{.action = action} : test::LinkFault{};
                });
                (void)cleanAndPutBack(folder);
                ::_exit(3);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

            openStore();
            const auto settled = PendingResolver{*store, FileIdentityReader{}, locator()}.resolve(tick());
            ASSERT_TRUE(settled);
            EXPECT_TRUE(settled->unresolved.empty());
            ASSERT_TRUE(AvailabilityChecker(*store, FileIdentityReader{}, locator()).check(tick()));
            if (action == Action::killAfter && step == putBackMkdir) {
                EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)) && fs::is_empty(folder))
                    << "the empty folder the put back made went";
                const auto inTrash = store->itemsInTrash();
                ASSERT_TRUE(inTrash && inTrash->size() == 1u);
                SystemTrashMover mover(environment());
                RestoreRunner back{*store, mover, FileIdentityReader{}, locator()};
                EXPECT_EQ(back.putBack(inTrash->front().id, std::nullopt, tick()),
                          RestoreResult::conflicted({RestoreConflict::Kind::destinationExists,
                                                     folder.string(), RestoreRunner::placeholderKept}));
                fs::remove(folder);
            }

            const auto trash = trashEntries(trashFiles());
            const bool inPlace = isPresent(folder);
            EXPECT_NE(inPlace, trash.contains(before.st_ino)) << (inPlace ? "in two places" : "lost");
            EXPECT_LE(trash.size(), 1u) << "nothing but the folder is left in the Trash";
            EXPECT_EQ(namesIn(trashInfo()).size(), trash.size()) << "an info for each entry, no other";
            EXPECT_EQ(namesIn(tree.path(roundName)),
                      inPlace ? std::vector<std::string>{"project"} : std::vector<std::string>{});
            std::optional<HistoryItem> newest;
            const auto sessions = store->sessions();
            ASSERT_TRUE(sessions);
            for (const auto& session : *sessions) {
                for (auto& row : store->items(session.id).value_or(std::vector<HistoryItem>{})) {
                    EXPECT_NE(row.status, ItemStatus::pending);
                    if (row.originalPath == folder.string() &&
                        (!newest || newest->createdAt <= row.createdAt))
                        newest = std::move(row);
                }
            }
            if (!inPlace) {
                ASSERT_TRUE(newest) << "moved without a history row";
                ASSERT_TRUE(isRestorable(newest->status)) << name(newest->status);
                EXPECT_EQ(newest->trashPath, (trashFiles() / trash.at(before.st_ino)).string());
                SystemTrashMover mover(environment());
                RestoreRunner back{*store, mover, FileIdentityReader{}, locator()};
                EXPECT_EQ(back.putBack(newest->id, std::nullopt, tick()),
                          RestoreResult::restored(folder.string()));
            } else if (newest) {
                EXPECT_TRUE(newest->status == ItemStatus::restored || newest->status == ItemStatus::skipped)
                    << name(newest->status);
            }
            struct stat after {};
            ASSERT_EQ(::lstat(folder.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            std::string text;
            std::getline(std::ifstream(folder / "src/main.c"), text);
            EXPECT_EQ(text, "int main;");
            EXPECT_TRUE(fs::is_empty(trashFiles()));
            EXPECT_TRUE(fs::is_empty(trashInfo()));
        }
    }
}

TEST_F(CleanupKillTest, AFolderKilledAtAnyCallOfItsMovesEndsUnderOneNameAndComesBack) {
    aFolderKilledAtEveryCall();
}

// The same on a FUSE disk that numbers each name on its own, served over the test's own folder as
// the home of a user whose home lies on such a disk.
TEST_F(CleanupKillTest, AFolderOnFuseKilledAtAnyCallOfItsMovesEndsUnderOneNameAndComesBack) {
    if (test::underThreadSanitizer)
        GTEST_SKIP() << test::forkedBesideThreads;
    const int status = onPassThroughFuse([&] { aFolderKilledAtEveryCall(); });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                     << " (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

} // namespace kelvarin
