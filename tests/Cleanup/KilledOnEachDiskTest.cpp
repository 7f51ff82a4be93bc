#include "Cleanup/AvailabilityChecker.h"
#include "Cleanup/CleanupRunner.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/PendingResolver.h"
#include "Cleanup/RestoreRunner.h"
#include "Cleanup/TrashEmptier.h"
#include "Cleanup/TrashMover.h"
#include "Persistence/HistoryStore.h"
#include "tests/Support/ChosenLinkFaults.h"
#include "tests/Support/MountNamespace.h"
#include "tests/Support/PassThroughFuse.h"
#include "tests/Support/RefusedRenameFlags.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/WaitLimit.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using Action = test::LinkFault::Action;

// The disks the rows run on: the tests' own folder, the same refusing rename flags, a tmpfs mounted
// for the rows, and a FUSE disk numbering each name on its own or keeping its files' numbers.
enum class Disk { ext4, refusedRenameFlags, tmpfs, passThroughFuse, fuseKeepingNumbers };
// What is killed: a clean, a put back (settled, or put back again first), a deletion for good, or
// the settling after a killed clean or a killed put back.
enum class Act { clean, putBack, putBackAgain, deleteForGood, settle, settleAfterPutBack };

// Whether the act is a settling, and the act killed before it.
bool isSettling(Act act) {
    return act == Act::settle || act == Act::settleAfterPutBack;
}
Act settled(Act act) {
    return act == Act::settleAfterPutBack ? Act::putBack : Act::clean;
}

const char* nameOf(Act act) {
    switch (act) {
    case Act::clean:
        return "clean";
    case Act::putBack:
        return "put back";
    case Act::putBackAgain:
        return "put back, then again before settling,";
    case Act::deleteForGood:
        return "delete for good";
    case Act::settle:
        return "settling";
    case Act::settleAfterPutBack:
        return "settling after a put back";
    }
    return "";
}

std::string contents(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One disk as the program acts on it (`work`) and as the disk keeps it (`seen`: the same folder,
// for a FUSE disk its backing folder, where a file has one number whatever its names), with the
// history off the disk.
class OnDisk {
public:
    struct Round {
        fs::path item;     // as the program sees it
        fs::path seenItem; // as the disk keeps it
        std::string text;
        std::optional<Uuid> id;
    };

    // `folders`: each round's item is a folder holding a file, not a file.
    OnDisk(Disk disk, fs::path work, fs::path seen, fs::path history, bool folders = false)
        : disk_(disk), work_(std::move(work)), seen_(std::move(seen)), history_(std::move(history)),
          folders_(folders) {
        fs::create_directories(work_ / "data/Trash/files");
        fs::create_directories(work_ / "data/Trash/info");
        ::chmod((work_ / "data/Trash").c_str(), 0700);
        ::chmod((work_ / "data/Trash/files").c_str(), 0700);
        ::chmod((work_ / "data/Trash/info").c_str(), 0700);
        std::vector<fs::path> mountPoints = {"/"};
        if (disk_ == Disk::tmpfs || disk_ == Disk::passThroughFuse || disk_ == Disk::fuseKeepingNumbers)
            mountPoints.push_back(work_);
        environment_ = {work_ / "data", std::move(mountPoints), ::getuid()};
        void* shared =
            ::mmap(nullptr, sizeof(Calls), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED)
            throw std::runtime_error("no page to share with the children");
        calls_ = new (shared) Calls{};
        open();
    }
    ~OnDisk() { ::munmap(calls_, sizeof(Calls)); }
    OnDisk(const OnDisk&) = delete;
    OnDisk& operator=(const OnDisk&) = delete;

    // Every row over every act, each killed before and after each of its calls that link, unlink
    // or rename: each ends with the file under one name and a true row, and goes back through the
    // program.
    void everyRow() {
        for (const Act act : {Act::clean, Act::putBack, Act::putBackAgain, Act::deleteForGood}) {
            const int steps = count(act);
            ASSERT_GE(steps, 1) << nameOf(act) << " made no call";
            for (int step = 1; step <= steps; ++step) {
                for (const Action action : {Action::killBefore, Action::killAfter})
                    row(act, step, action, 0);
            }
        }
        // The settling after each killed clean, itself killed at each of its own calls.
        const int cleanSteps = count(Act::clean);
        for (int step = 1; step <= cleanSteps; ++step) {
            for (const Action action : {Action::killBefore, Action::killAfter}) {
                for (int settleStep = 1;; ++settleStep) {
                    if (!row(Act::settle, step, action, settleStep))
                        break;
                }
            }
        }
    }

    // A deletion for good of a copy renamed inside the Trash, killed before and after each of its
    // calls: each ends with the copy gone and its row deleted, or the copy where it lay, its row in
    // the Trash and its info under the recorded name, from where it goes back through the program.
    void everyRenamedDeletionRow() {
        const int steps = countRenamedDeletion();
        ASSERT_GE(steps, 1) << "the deletion of a renamed copy made no call";
        for (int step = 1; step <= steps; ++step) {
            for (const Action action : {Action::killBefore, Action::killAfter})
                renamedDeletionRow(step, action);
        }
    }

    // The rows of `acts` alone, each act killed before and after each of its calls; with a settling,
    // the settling after each killed clean or put back killed at each of its own calls.
    void rowsOf(const std::vector<Act>& acts) {
        for (const Act act : acts) {
            if (isSettling(act)) {
                const int firstSteps = count(settled(act));
                for (int step = 1; step <= firstSteps; ++step)
                    for (const Action action : {Action::killBefore, Action::killAfter})
                        for (int settleStep = 1; row(act, step, action, settleStep); ++settleStep) {
                        }
                continue;
            }
            const int steps = count(act);
            ASSERT_GE(steps, 1) << nameOf(act) << " made no call";
            for (int step = 1; step <= steps; ++step)
                for (const Action action : {Action::killBefore, Action::killAfter})
                    row(act, step, action, 0);
        }
    }

    // The user's own empty folder, made with `mode`, at the place of a folder the program holds in
    // the Trash: a put back answers that the place is taken and makes no call, and a deletion for
    // good and the settling after a killed clean, each killed before and after each of its calls,
    // leave it as it was. Once the user takes it away, the folder goes back through the program.
    void rowsBesideAFolderOfTheUsers(mode_t mode) {
        ASSERT_TRUE(folders_);
        usersFolderMode_ = mode;
        {
            SCOPED_TRACE("put back beside the user's folder");
            const Round round = prepare(Act::putBack);
            ASSERT_TRUE(round.id);
            const auto made = makeUsersFolder(round);
            ASSERT_TRUE(made);
            SystemTrashMover mover(environment_);
            RestoreRunner restore{*store_, mover, FileIdentityReader{}, locator()};
            EXPECT_EQ(restore.putBack(*round.id, std::nullopt, tick()).kind, RestoreResult::Kind::conflict);
            settleAndCheck();
            expectUsersFolderKept(round, *made);
            putBack(*round.id);
            EXPECT_EQ(store_->item(*round.id)->status, ItemStatus::restored);
            emptyTrash();
        }
        {
            SCOPED_TRACE("the user's folder made right after a put back stopped before its empty folder");
            rowTheUsersFolderAfterAStopBeforeThePlaceholder();
        }
        rowsOf({Act::deleteForGood, Act::settle});
        usersFolderMode_.reset();
    }

    // The history's dates from here on run ahead of the whole seconds the trash infos are dated
    // by, as the fine clock does of the coarse one in the first moments of each second: each
    // clean's info carries the second before its row's.
    void dateInfosTheSecondBeforeTheirRows() { infosTheSecondBefore_ = true; }

private:
    // The calls a child made, in order, written as it makes them on a page the parent reads after.
    struct Calls {
        int count = 0;
        test::LinkStep::Kind kinds[100] = {};
    };

    // The kind of the numbered call the last child made, if it made one.
    std::optional<test::LinkStep::Kind> kindOfCall(int number) const {
        if (number < 1 || number > std::min<int>(calls_->count, std::size(calls_->kinds)))
            return std::nullopt;
        return calls_->kinds[number - 1];
    }

    // A put back of a folder killed right before it made its empty folder at the place, and the
    // user's own empty folder made there at once: settling leaves it, and the next put back answers
    // with the conflict and says why it stays. Once the user takes it away, the folder goes back.
    void rowTheUsersFolderAfterAStopBeforeThePlaceholder() {
        const int steps = count(Act::putBack);
        int mkdir = 0;
        for (int step = 1; step <= steps && mkdir == 0; ++step)
            if (kindOfCall(step) == test::LinkStep::Kind::mkdir)
                mkdir = step;
        ASSERT_NE(mkdir, 0) << "the put back made no empty folder";
        const Round round = prepare(Act::putBack);
        ASSERT_TRUE(round.id);
        EXPECT_EQ(inChild(acting(Act::putBack, round), killingAt(mkdir, Action::killBefore)), 128 + SIGKILL)
            << "the kill was not reached";
        const auto made = makeUsersFolder(round);
        ASSERT_TRUE(made);
        settleAndCheck();
        SystemTrashMover mover(environment_);
        RestoreRunner restore{*store_, mover, FileIdentityReader{}, locator()};
        EXPECT_EQ(restore.putBack(*round.id, std::nullopt, tick()),
                  RestoreResult::conflicted({RestoreConflict::Kind::destinationExists, round.item.string(),
                                             RestoreRunner::placeholderKept}));
        expectUsersFolderKept(round, *made);
        putBack(*round.id);
        EXPECT_EQ(store_->item(*round.id)->status, ItemStatus::restored);
        EXPECT_EQ(contents(round.seenItem / "src/main.c"), round.text);
        emptyTrash();
    }

    // The user's folder at the round's place, through the disk as the user's programs see it; its
    // facts as the disk keeps them.
    std::optional<struct stat> makeUsersFolder(const Round& round) {
        if (::mkdir(round.item.c_str(), 0700) != 0 || ::chmod(round.item.c_str(), *usersFolderMode_) != 0) {
            ADD_FAILURE() << "the user's folder cannot be made at " << round.item;
            return std::nullopt;
        }
        struct stat facts {};
        if (::lstat(round.seenItem.c_str(), &facts) != 0)
            return std::nullopt;
        return facts;
    }

    // The user's folder is where it was, the same empty folder; then the user takes it away,
    // through the disk as the user's programs see it.
    void expectUsersFolderKept(const Round& round, const struct stat& made) {
        struct stat now {};
        ASSERT_EQ(::lstat(round.seenItem.c_str(), &now), 0) << "the user's folder was removed";
        EXPECT_TRUE(S_ISDIR(now.st_mode));
        EXPECT_EQ(now.st_ino, made.st_ino) << "the user's folder was replaced";
        EXPECT_TRUE(fs::is_empty(round.seenItem));
        fs::remove(round.item);
    }

    void open() {
        store_.reset();
        auto opened = HistoryStore::open(history_);
        if (!opened)
            throw std::runtime_error("history cannot be opened");
        store_ = std::move(*opened);
    }

    // The real clock, as the program dates its rows: on a FUSE disk a copy in the Trash is tied to
    // its row by the date its trash info was written.
    double tick() {
        double now = ItemDate::fromTimePoint(std::chrono::system_clock::now());
        if (infosTheSecondBefore_)
            now = std::max(
                now, ItemDate::fromTimePoint(std::chrono::system_clock::from_time_t(std::time(nullptr) + 1)) +
                         0.001);
        return clock_ = std::max(std::nextafter(clock_, ItemDate::distantFuture), now);
    }

    TrashLocator locator() const {
        TrashLocator l;
        l.environment = environment_;
        return l;
    }

    Revalidator revalidator() {
        Revalidator r;
        r.usage.openFiles = [] { return std::make_shared<const OpenFileSnapshot>(); };
        r.isInstalled = [](const AbsentApp&) { return false; };
        r.now = [this] { return clock_; };
        r.mounts = [] { return MountInfo::readOwn(); };
        return r;
    }

    ReviewItem itemAt(const fs::path& path) {
        ReviewItem item;
        item.id = Uuid::random();
        item.url = FileURL::fromPath(path.string());
        const auto measured = FileIdentityReader{}.measure(path.string());
        if (!measured || !*measured)
            throw std::runtime_error("cannot measure " + path.string());
        item.fileIdentity = (*measured)->identity;
        item.changeTime = (*measured)->changeTime;
        item.source = ModuleID::largeFiles;
        item.ruleID = "test.rule";
        item.risk = Risk::low;
        item.confidence = Confidence::high;
        item.action = RuleAction::moveToTrash;
        item.isSelected = true;
        return item;
    }

    void clean(const fs::path& path) {
        SystemTrashMover mover(environment_);
        CleanupRunner runner{*store_, mover, revalidator(), locator(),
                             nullptr, {},    "review",      [this] { return tick(); }};
        (void)runner.run({itemAt(path)}, [] { return std::vector<RunningApplication>{}; }, {}, {});
    }

    void putBack(const Uuid& id) {
        SystemTrashMover mover(environment_);
        RestoreRunner restore{*store_, mover, FileIdentityReader{}, locator()};
        (void)restore.putBack(id, std::nullopt, tick());
    }

    void deleteForGood(const Uuid& id) {
        SystemTrashEraser eraser(environment_);
        TrashEmptier emptier{*store_, eraser, FileIdentityReader{}, locator()};
        (void)emptier.deleteForGood({id}, tick());
    }

    // What a load of the history does first.
    void settle() {
        const auto settled = PendingResolver{*store_, FileIdentityReader{}, locator()}.resolve(tick());
        EXPECT_TRUE(settled);
    }

    void settleAndCheck() {
        settle();
        AvailabilityChecker availability{*store_, FileIdentityReader{}, locator()};
        EXPECT_TRUE(availability.check(tick()));
    }

    // The newest row of the item first at `path`.
    std::optional<HistoryItem> rowOf(const fs::path& path) {
        std::optional<HistoryItem> newest;
        const auto sessions = store_->sessions();
        if (!sessions)
            return std::nullopt;
        for (const auto& session : *sessions) {
            for (auto& row : store_->items(session.id).value_or(std::vector<HistoryItem>{})) {
                if (row.originalPath == path.string() && (!newest || newest->createdAt <= row.createdAt))
                    newest = std::move(row);
            }
        }
        return newest;
    }

    // Runs `body` in a child with the disk's refusal, whose calls `choose` sees; its exit status.
    int inChild(const std::function<void()>& body, const test::ChosenLinkFaults::Choose& choose,
                int* steps = nullptr) {
        store_.reset(); // the child owns the history while it runs
        *calls_ = Calls{};
        const auto noted = [&](const test::LinkStep& seen) {
            if (calls_->count < static_cast<int>(std::size(calls_->kinds)))
                calls_->kinds[calls_->count] = seen.kind;
            ++calls_->count;
            return choose(seen);
        };
        const int status = test::runInChild([] { return 0; },
                                            [&] {
                                                open();
                                                const auto refusal =
                                                    disk_ == Disk::refusedRenameFlags
                                                        ? std::make_unique<test::RefusedRenameFlags>()
                                                        : nullptr;
                                                int made = 0;
                                                {
                                                    const test::ChosenLinkFaults faults(noted);
                                                    body();
                                                    made = static_cast<int>(faults.steps().size());
                                                }
                                                return std::min(made, 100);
                                            });
        open();
        if (steps != nullptr)
            *steps = status;
        return status;
    }

    // A file of its own, cleaned first where the act needs it in the Trash.
    Round prepare(Act act) {
        const std::string folder = "round" + std::to_string(++rounds_);
        fs::create_directories(work_ / folder / "docs");
        const std::string name = folders_ ? "project" : "report.txt";
        Round round{work_ / folder / "docs" / name, seen_ / folder / "docs" / name,
                    "report " + std::to_string(rounds_)};
        if (folders_) {
            fs::create_directories(round.item / "src");
            std::ofstream(round.item / "src/main.c") << round.text;
        } else {
            std::ofstream(round.item) << round.text;
        }
        if (act != Act::clean && act != Act::settle) {
            clean(round.item);
            const auto row = rowOf(round.item);
            EXPECT_TRUE(row && row->status == ItemStatus::trashed);
            if (row)
                round.id = row->id;
        }
        return round;
    }

    std::function<void()> acting(Act act, const Round& round) {
        switch (act) {
        case Act::clean:
        case Act::settle:
            return [this, item = round.item] { clean(item); };
        case Act::putBack:
        case Act::putBackAgain:
        case Act::settleAfterPutBack:
            return [this, id = *round.id] { putBack(id); };
        case Act::deleteForGood:
            return [this, id = *round.id] { deleteForGood(id); };
        }
        return {};
    }

    // How many calls the act makes left alone, counted on a round of its own.
    int count(Act act) {
        const Round round = prepare(act);
        if (!round.id && act != Act::clean)
            return 0;
        int steps = 0;
        inChild(
            acting(act, round), [](const test::LinkStep&) { return test::LinkFault{}; }, &steps);
        emptyTrash();
        return steps;
    }

    // Each row starts from an empty Trash.
    void emptyTrash() {
        for (const char* folder : {"data/Trash/files", "data/Trash/info"}) {
            for (const auto& entry : fs::directory_iterator(seen_ / folder))
                fs::remove_all(entry.path());
        }
    }

    static test::ChosenLinkFaults::Choose killingAt(int step, Action action) {
        return [step, action](const test::LinkStep& seen) {
            return seen.number == step ? test::LinkFault{.action = action} : test::LinkFault{};
        };
    }

    // The names below the round's folder and in the Trash, as the disk keeps them: of a folder
    // item, the names beside it and in the Trash (an empty folder left by its move is one).
    std::vector<fs::path> namesBelow(const fs::path& round) const {
        std::vector<fs::path> names;
        if (folders_) {
            for (const fs::path& folder : {round / "docs", seen_ / "data/Trash/files"})
                for (const auto& entry : fs::directory_iterator(folder))
                    names.push_back(entry.path());
            return names;
        }
        for (const fs::path& folder : {round, seen_ / "data/Trash/files"}) {
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                if (!entry.is_directory() || entry.is_symlink())
                    names.push_back(entry.path());
            }
        }
        return names;
    }

    // One row: the act killed at `step`, then (for the settling) the settling killed at its own
    // `settleStep`, then a settling left alone. False for a settling that made fewer calls.
    bool row(Act act, int step, Action action, int settleStep) {
        SCOPED_TRACE(std::string(nameOf(act)) + " killed " +
                     (action == Action::killBefore ? "before" : "after") + " call " + std::to_string(step) +
                     (settleStep ? ", its settling killed at call " + std::to_string(settleStep) : ""));
        const Round round = prepare(act == Act::settle ? Act::clean : act);
        if (::testing::Test::HasFatalFailure() || (act != Act::clean && act != Act::settle && !round.id))
            return false;
        std::optional<struct stat> usersFolder;
        if (usersFolderMode_ && act != Act::settle)
            usersFolder = makeUsersFolder(round);
        const int status = inChild(acting(act, round), killingAt(step, action));
        EXPECT_EQ(status, 128 + SIGKILL) << "the kill was not reached";
        // Killed right after a put back made its empty folder, before it recorded what it made.
        const bool leftUnrecorded = folders_ && (act == Act::putBack || act == Act::settleAfterPutBack) &&
                                    action == Action::killAfter &&
                                    kindOfCall(step) == test::LinkStep::Kind::mkdir;
        // Made once the clean has moved the folder away and its place is free.
        if (usersFolderMode_ && act == Act::settle && !fs::exists(round.seenItem))
            usersFolder = makeUsersFolder(round);
        bool settlingKilled = false;
        if (isSettling(act)) {
            const int settled = inChild([this] { settle(); }, killingAt(settleStep, Action::killBefore));
            settlingKilled = settled == 128 + SIGKILL;
        }
        const fs::path folder = round.seenItem.parent_path().parent_path();
        // A stop between the link and the unlink leaves the file under its Trash name and where it
        // went: the next put back finishes it, on a disk that numbers each name as on any other.
        if (act == Act::putBackAgain) {
            const auto left = namesBelow(folder);
            if (left.size() != 2 || std::ranges::find(left, round.seenItem) == left.end() ||
                std::ranges::any_of(left, [](const fs::path& name) {
                    return name.filename().string().starts_with(".kelvarin-retiring-");
                })) {
                emptyTrash();
                return true;
            }
            putBack(*round.id);
            EXPECT_EQ(store_->item(*round.id)->status, ItemStatus::restored);
        }
        settleAndCheck();
        if (usersFolder)
            expectUsersFolderKept(round, *usersFolder);
        // That empty folder cannot be told from one the user made there since: it stays, the next put
        // back says why, and the user takes it away.
        if (leftUnrecorded) {
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(round.seenItem)) && fs::is_empty(round.seenItem))
                << "the empty folder the put back made went";
            SystemTrashMover mover(environment_);
            RestoreRunner restore{*store_, mover, FileIdentityReader{}, locator()};
            EXPECT_EQ(restore.putBack(*round.id, std::nullopt, tick()),
                      RestoreResult::conflicted({RestoreConflict::Kind::destinationExists,
                                                 round.item.string(), RestoreRunner::placeholderKept}));
            std::error_code ignored;
            fs::remove(round.item, ignored);
        }

        const auto names = namesBelow(folder);
        std::optional<HistoryItem> row = rowOf(round.item);
        if (round.id) {
            if (auto read = store_->item(*round.id))
                row = std::move(*read);
        }
        const auto pending = store_->pendingItems();
        EXPECT_TRUE(pending && pending->empty()) << "a row stayed pending";
        EXPECT_LE(names.size(), 1u) << "the file stayed under two names";
        std::vector<std::string> infos;
        for (const auto& entry : fs::directory_iterator(seen_ / "data/Trash/info"))
            infos.push_back(entry.path().filename().string());
        if (names.empty()) {
            EXPECT_EQ(act, Act::deleteForGood) << "the file was lost";
            EXPECT_TRUE(row && row->status == ItemStatus::deleted);
            EXPECT_TRUE(infos.empty());
        } else if (names[0] == round.seenItem) {
            EXPECT_TRUE(infos.empty()) << infos.front();
            if (row) {
                EXPECT_FALSE(isRestorable(row->status)) << name(row->status);
                EXPECT_NE(row->status, ItemStatus::deleted);
            }
        } else {
            const std::string inTrash = names[0].filename().string();
            EXPECT_EQ(names[0].parent_path(), seen_ / "data/Trash/files") << names[0];
            EXPECT_EQ(infos, std::vector<std::string>{inTrash + ".trashinfo"});
            if (row) {
                EXPECT_TRUE(isRestorable(row->status)) << name(row->status);
                EXPECT_EQ(row->trashPath, (work_ / "data/Trash/files" / inTrash).string());
                putBack(row->id);
                EXPECT_EQ(store_->item(row->id)->status, ItemStatus::restored);
            } else {
                ADD_FAILURE() << "in the Trash without a history row";
            }
            EXPECT_EQ(namesBelow(folder), std::vector<fs::path>{round.seenItem}) << "not put back";
        }
        if (!names.empty()) {
            EXPECT_EQ(contents(folders_ ? round.seenItem / "src/main.c" : round.seenItem), round.text);
        }
        emptyTrash();
        return !isSettling(act) || settlingKilled;
    }

    // A round in the Trash whose copy another program then renamed there; its name in the Trash.
    std::pair<Round, std::string> prepareRenamed() {
        Round round = prepare(Act::deleteForGood);
        std::string renamed = "renamed " + std::to_string(rounds_);
        std::optional<HistoryItem> row;
        if (auto read = round.id ? store_->item(*round.id) : HistoryResult<HistoryItem>{})
            row = std::move(*read);
        if (row && row->trashPath)
            fs::rename(*row->trashPath, work_ / "data/Trash/files" / renamed);
        else
            ADD_FAILURE() << "the round is not in the Trash";
        return {std::move(round), std::move(renamed)};
    }

    int countRenamedDeletion() {
        const auto [round, renamed] = prepareRenamed();
        if (!round.id)
            return 0;
        int steps = 0;
        inChild(
            acting(Act::deleteForGood, round), [](const test::LinkStep&) { return test::LinkFault{}; },
            &steps);
        // Left alone, it is gone for good.
        EXPECT_EQ(store_->item(*round.id)->status, ItemStatus::deleted);
        emptyTrash();
        return steps;
    }

    void renamedDeletionRow(int step, Action action) {
        SCOPED_TRACE(std::string("delete for good of a renamed copy killed ") +
                     (action == Action::killBefore ? "before" : "after") + " call " + std::to_string(step));
        const auto [round, renamed] = prepareRenamed();
        if (::testing::Test::HasFatalFailure() || !round.id)
            return;
        const std::string recordedInfo =
            fs::path(*store_->item(*round.id)->trashPath).filename().string() + ".trashinfo";
        EXPECT_EQ(inChild(acting(Act::deleteForGood, round), killingAt(step, action)), 128 + SIGKILL)
            << "the kill was not reached";
        settleAndCheck();

        const fs::path folder = round.seenItem.parent_path().parent_path();
        const auto names = namesBelow(folder);
        const auto row = store_->item(*round.id);
        ASSERT_TRUE(row);
        const auto pending = store_->pendingItems();
        EXPECT_TRUE(pending && pending->empty()) << "a row stayed pending";
        std::vector<std::string> infos;
        for (const auto& entry : fs::directory_iterator(seen_ / "data/Trash/info"))
            infos.push_back(entry.path().filename().string());
        if (names.empty()) {
            EXPECT_EQ(row->status, ItemStatus::deleted) << "gone, but the history does not say so";
            EXPECT_TRUE(infos.empty());
        } else {
            EXPECT_EQ(names, std::vector<fs::path>{seen_ / "data/Trash/files" / renamed});
            EXPECT_EQ(row->status, ItemStatus::trashed) << "still in the Trash, but " << name(row->status);
            EXPECT_EQ(infos, std::vector<std::string>{recordedInfo});
            putBack(row->id);
            EXPECT_EQ(store_->item(row->id)->status, ItemStatus::restored);
            EXPECT_EQ(namesBelow(folder), std::vector<fs::path>{round.seenItem}) << "not put back";
            EXPECT_EQ(contents(round.seenItem), round.text);
            EXPECT_TRUE(fs::is_empty(seen_ / "data/Trash/info"));
        }
        emptyTrash();
    }

    Disk disk_;
    Calls* calls_ = nullptr;
    fs::path work_;
    fs::path seen_;
    fs::path history_;
    TrashEnvironment environment_;
    std::unique_ptr<HistoryStore> store_;
    bool folders_ = false;
    // Set while the rows run beside a folder of the user's at the item's place.
    std::optional<mode_t> usersFolderMode_;
    bool infosTheSecondBefore_ = false;
    double clock_ = ItemDate::fromTimePoint(std::chrono::system_clock::now());
    int rounds_ = 0;
};

} // namespace

// A clean, a put back, a deletion for good and the settling after a killed clean, each through the
// program and killed before and after each of its calls that link, unlink or rename, on a disk that
// takes exclusive renames, one that refuses them, and a FUSE disk that numbers each name on its own.
TEST(KilledOnEachDisk, WithExclusiveRenamesEveryRowEndsWithOneNameATrueRowAndTheFileBack) {
    test::TempTree tree;
    OnDisk on(Disk::ext4, tree.folder("disk"), tree.path("disk"), tree.path("history.sqlite"));
    on.everyRow();
}

TEST(KilledOnEachDisk, WithRenameFlagsRefusedEveryRowEndsWithOneNameATrueRowAndTheFileBack) {
    test::TempTree tree;
    OnDisk on(Disk::refusedRenameFlags, tree.folder("disk"), tree.path("disk"), tree.path("history.sqlite"));
    on.everyRow();
}

// A folder put back, deleted for good, and the settling after a killed clean of a folder, on a disk
// that refuses rename flags, where a folder moves over an empty folder made for it.
TEST(KilledOnEachDisk, AFolderWithRenameFlagsRefusedEndsWithOneNameATrueRowAndComesBack) {
    test::TempTree tree;
    OnDisk on(Disk::refusedRenameFlags, tree.folder("disk"), tree.path("disk"), tree.path("history.sqlite"),
              true);
    on.rowsOf({Act::putBack, Act::deleteForGood, Act::settle, Act::settleAfterPutBack});
}

namespace {

// The FUSE disk rows run on: one that numbers each name on its own unless it keeps its files'
// numbers (use_ino), refusing rename flags, and perhaps dropping the sticky bit of every folder
// made there, as bindfs does.
struct OnFuse {
    Disk disk = Disk::passThroughFuse;
    test::PassThroughFuse::SpecialModeBits specialModeBits = test::PassThroughFuse::SpecialModeBits::kept;
    bool folders = false; // the rows' items are folders
    bool infosTheSecondBefore = false;
};

// How long the child running one part of a test's rows may take. Each of its steps runs in a child
// bounded by the common limit, so this bound is only a guard between steps: it is the sum of many
// steps, and one act of folder rows under a sanitizer, beside the suite, took over three minutes.
constexpr std::chrono::milliseconds rowsLimit = test::waitLimit * 5;

// Runs `rows` on a FUSE disk of their own, with the home on it, in a child of their own: each part
// of a test's rows bounds its own wait. False where no such disk can be mounted (the test is then
// skipped).
bool onFuse(const OnFuse& how, const std::function<void(OnDisk&)>& rows) {
    const auto skip = [](const std::string& why) { GTEST_SKIP() << why; };
    if (test::underThreadSanitizer) {
        skip(test::forkedBesideThreads);
        return false;
    }
    if (const std::string unavailable = test::passThroughFuseUnavailable(); !unavailable.empty()) {
        skip("no FUSE disk can be mounted here: " + unavailable);
        return false;
    }
    test::TempTree tree;
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    const fs::path history = tree.path("history.sqlite");
    const int status = test::runWithOwnMounts(
        [&] {
            const test::PassThroughFuse disk(backing, mount, how.disk == Disk::fuseKeepingNumbers,
                                             test::PassThroughFuse::aDay, how.specialModeBits);
            if (!disk.mounted())
                return test::cannotMount;
            // The home itself is on the disk, as for a user whose home it is; in this child only.
            ::setenv("HOME", mount.c_str(), 1);
            int answer = 0;
            {
                OnDisk on(how.disk, mount, backing, history, how.folders);
                if (how.infosTheSecondBefore)
                    on.dateInfosTheSecondBeforeTheirRows();
                rows(on);
                answer = ::testing::Test::HasFailure() ? 1 : 0;
            }
            return answer;
        },
        rowsLimit);
    if (status == test::cannotMount) {
        skip("no FUSE disk can be mounted here (no mount namespace)");
        return false;
    }
    EXPECT_EQ(status, 0);
    return true;
}

// The rows of each of `acts`, each act on a disk and in a child of its own.
void actsApartOnFuse(const OnFuse& how, const std::vector<Act>& acts) {
    for (const Act act : acts) {
        SCOPED_TRACE(std::string("the rows of each ") + nameOf(act));
        if (!onFuse(how, [act](OnDisk& on) { on.rowsOf({act}); }))
            return;
    }
}

// Every act everyRow runs, in its order.
const std::vector<Act> everyAct = {Act::clean, Act::putBack, Act::putBackAgain, Act::deleteForGood,
                                   Act::settle};

// A folder's rows on a FUSE disk that numbers each name on its own and drops the sticky bit.
constexpr OnFuse droppingTheStickyBit{.specialModeBits = test::PassThroughFuse::SpecialModeBits::dropped,
                                      .folders = true};

} // namespace

// The same there: the empty folder a put back makes is told by what the history recorded, not by
// its rights.
TEST(KilledOnEachDisk, AFolderOnFuseDroppingTheStickyBitEndsWithOneNameATrueRowAndComesBack) {
    actsApartOnFuse(droppingTheStickyBit,
                    {Act::putBack, Act::deleteForGood, Act::settle, Act::settleAfterPutBack});
}

// A folder of the user's own, empty, at the place of a folder the program holds in the Trash, with
// the rights a placeholder was once told by and with plain ones, on each disk where folders move
// over a placeholder: nothing the program does removes it.
TEST(KilledOnEachDisk, AnEmptyFolderOfTheUsersAtTheItemsPlaceStays) {
    struct Case {
        const char* rights;
        mode_t mode;
    };
    for (const Case& c : {Case{"01700", 01700}, Case{"0755", 0755}}) {
        SCOPED_TRACE(std::string("the user's folder made with rights ") + c.rights);
        test::TempTree tree;
        OnDisk on(Disk::refusedRenameFlags, tree.folder("disk"), tree.path("disk"),
                  tree.path("history.sqlite"), true);
        on.rowsBesideAFolderOfTheUsers(c.mode);
    }
}

TEST(KilledOnEachDisk, OnFuseDroppingTheStickyBitAnEmptyFolderOfTheUsersAtTheItemsPlaceStays) {
    onFuse(droppingTheStickyBit, [](OnDisk& on) { on.rowsBesideAFolderOfTheUsers(01700); });
}

TEST(KilledOnEachDisk, OnFuseNumberingEachNameEveryRowEndsWithOneNameATrueRowAndTheFileBack) {
    actsApartOnFuse({}, everyAct);
}

// The same where each clean's trash info is dated the second before its row was made, as the
// coarse clock dates it in the first moments of a second: the info still ties the copy to its row.
TEST(KilledOnEachDisk, OnFuseNumberingEachNameWithInfosDatedTheSecondBeforeTheirRowsEveryRowEndsWell) {
    actsApartOnFuse({.infosTheSecondBefore = true}, {Act::settle, Act::putBackAgain, Act::putBack});
}

// The same on a tmpfs, which takes exclusive renames and numbers its files anew at each mount.
TEST(KilledOnEachDisk, OnTmpfsEveryRowEndsWithOneNameATrueRowAndTheFileBack) {
    test::TempTree tree;
    const fs::path disk = tree.folder("disk");
    const fs::path history = tree.path("history.sqlite");
    const int status = test::runWithOwnMounts([&] {
        if (!test::mountTmpfs(disk))
            return test::cannotMount;
        OnDisk on(Disk::tmpfs, disk, disk, history);
        on.everyRow();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no tmpfs can be mounted here (no mount namespace)";
    EXPECT_EQ(status, 0);
}

// The same on a FUSE disk that keeps its files' numbers (use_ino) and refuses rename flags, with the
// home on it.
TEST(KilledOnEachDisk, OnFuseKeepingNumbersEveryRowEndsWithOneNameATrueRowAndTheFileBack) {
    actsApartOnFuse({.disk = Disk::fuseKeepingNumbers}, everyAct);
}

// A deletion for good of a copy another program renamed inside the Trash, killed before and after
// each of its calls, on each disk: the history stays true, and a copy still there goes back.
TEST(KilledOnEachDisk, WithExclusiveRenamesARenamedCopysDeletionLeavesATrueRow) {
    test::TempTree tree;
    OnDisk on(Disk::ext4, tree.folder("disk"), tree.path("disk"), tree.path("history.sqlite"));
    on.everyRenamedDeletionRow();
}

TEST(KilledOnEachDisk, WithRenameFlagsRefusedARenamedCopysDeletionLeavesATrueRow) {
    test::TempTree tree;
    OnDisk on(Disk::refusedRenameFlags, tree.folder("disk"), tree.path("disk"), tree.path("history.sqlite"));
    on.everyRenamedDeletionRow();
}

TEST(KilledOnEachDisk, OnFuseNumberingEachNameARenamedCopysDeletionLeavesATrueRow) {
    if (test::underThreadSanitizer)
        GTEST_SKIP() << test::forkedBesideThreads;
    test::TempTree tree;
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    const fs::path history = tree.path("history.sqlite");
    const int status = test::runOnPassThroughFuse(backing, mount, [&] {
        // The home itself is on the disk, as for a user whose home it is; in this child only.
        ::setenv("HOME", mount.c_str(), 1);
        OnDisk on(Disk::passThroughFuse, mount, backing, history);
        on.everyRenamedDeletionRow();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                     << " (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

} // namespace kelvarin
