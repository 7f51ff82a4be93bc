/*
 * Runs SettingsModel against a real history database, a defaults file of its own and fake
 * services, and checks what it shows, stores and signals. A history operation goes from the model
 * into the fixture's serial queue, opens the history through a service and brings its result back
 * later, so the tests wait for the completion callback before they look. Folder choices are
 * checked asynchronously too, and are waited for through isCheckingFolders(). Tests fill the
 * history directly, past the model, which therefore shows such changes only after a refresh or
 * another history operation.
 */
#include "Features/Settings/SettingsModel.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/ChosenFolder.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/UserDefaults.h"
#include "Features/Settings/SettingsStore.h"
#include "FileSystemPrimitives/PathNormalisation.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/HomeThroughALink.h"
#include "tests/Support/TempTree.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>

namespace kelvarin {
namespace {

constexpr double day = 86'400.0;
// The model's clock is fixed to this value and the cleanups are dated back from it, so ages in
// days are exact and retention limits don't drift with the real date.
constexpr double now = 800'000'000.0; // seconds since 2001

// A serial queue on the main thread, as the shared history queue behaves.
struct SerialQueue {
    // Operations not yet started, oldest first; the one under way has already been taken out.
    std::deque<SettingsServices::Operation> waiting;
    // True from the start of an operation until next() finds nothing waiting. It stays true
    // between two operations, which keeps enqueue() from starting a second one beside the first.
    bool running = false;
    // Counts operations started, not finished, so a test can tell how many jobs a call to the
    // model caused.
    int ran = 0;

    // Starts the operation at once when the queue is idle; otherwise the completion of the one
    // before it gets to it.
    void enqueue(SettingsServices::Operation operation) {
        waiting.push_back(std::move(operation));
        if (!running)
            next();
    }
    void next() {
        if (waiting.empty()) {
            running = false;
            return;
        }
        running = true;
        // The operation is moved out and popped before it runs, because it may call its completion
        // at once. That enters next() again, which must find the following operation at the front.
        auto operation = std::move(waiting.front());
        waiting.pop_front();
        ++ran;
        // Each operation has to call this completion once. Without the call, running stays true
        // and whatever is enqueued later waits for good.
        operation([this] { next(); });
    }
};

// Makes a history item with a fresh id, so two items with the same path stay distinct. The size
// goes into the file identity; the allocated size is left empty unless given, which lets a test
// choose which of the two the summary adds up.
NewHistoryItem item(std::string path, std::int64_t size, std::optional<std::int64_t> allocated = {}) {
    NewHistoryItem made;
    made.id = Uuid::random();
    made.originalPath = std::move(path);
    made.identity = FileIdentity{"6F9619FF-8B86-D011-B42D-00C04FC964FF", 7, size, 1.0};
    made.allocatedSize = allocated;
    made.sourceModule = "QZ-06";
    made.action = "moveToTrash";
    return made;
}

// An object a tool's own command removes: it never has a place in the Trash.
NewHistoryItem toolObject(std::string path, std::int64_t size) {
    NewHistoryItem made = item(std::move(path), size);
    // cleanup() looks at this action to decide whether an item in doubt gets a path in the Trash.
    made.action = "toolCommand";
    return made;
}

// Gives each test its own defaults, database, queue and model. The services read history and
// failOpen when they are called, not when the model is built, so a test can swap the database or
// make opening fail under a model that already exists.
class SettingsModelHistory : public ::testing::Test {
public:
    void SetUp() override {
        test::testApplication();
        history = openStore("history.sqlite");
        ASSERT_NE(history, nullptr);
        model = makeModel();
    }

    // Every write commits with fsync, so the database lives on a memory file system when there is one.
    std::shared_ptr<HistoryStore> openStore(const std::string& name) {
        auto opened = HistoryStore::open(databases.path(name));
        return opened ? std::shared_ptr<HistoryStore>(std::move(*opened)) : nullptr;
    }

    // Builds a model on the fixture's defaults and services. Calling it a second time gives a
    // model that reads what the first one stored, as after a new start of the program.
    std::unique_ptr<SettingsModel> makeModel() {
        SettingsServices services{
            .enqueue = [this](SettingsServices::Operation operation) { queue.enqueue(std::move(operation)); },
            .openHistory = [this]() -> std::expected<std::shared_ptr<HistoryStore>, std::string> {
                if (failOpen)
                    return std::unexpected(std::string("history is locked"));
                return history;
            },
            .resetCrashReports = [this] { ++crashResets; },
        };
        auto made = std::make_unique<SettingsModel>(*defaultsFile.defaults, sizes, services);
        made->setClock([] { return now; });
        return made;
    }

    // Runs one model operation and waits until its result is applied on this thread.
    void await(const std::function<void(SettingsModel::Done)>& operation) {
        bool finished = false;
        operation([&] { finished = true; });
        // A result that never arrives fails the test instead of hanging the suite.
        ASSERT_TRUE(test::eventually([&] { return finished; }, 30000))
            << "the operation's result never arrived";
    }
    void refresh() {
        await([&](auto done) { model->refreshSummary(done); });
    }

    // A finished cleanup started `age` days before now; items are trashed first, then given their status.
    void cleanup(double age, std::vector<std::pair<NewHistoryItem, ItemStatus>> items, bool finished = true) {
        auto session = history->beginSession("review", now - age * day);
        ASSERT_TRUE(session.has_value());
        for (auto& [made, status] : items) {
            auto added = history->addItem(made, session->id, now - age * day);
            ASSERT_TRUE(added.has_value());
            // A new item is already pending, so there is no outcome to record.
            if (status == ItemStatus::pending)
                continue;
            // An outcome in doubt carries a Trash path only for a moved file: "a" gets "/trash/a",
            // while a tool's object gets none. The summary tells the two apart by that path.
            if (status == ItemStatus::unknown) {
                const auto trashPath = made.action == "toolCommand"
                                           ? std::nullopt
                                           : std::optional<std::string>("/trash/" + made.originalPath);
                ASSERT_TRUE(history
                                ->recordOutcome(ItemOutcome::unknown("interrupted", trashPath), added->id,
                                                now - age * day)
                                .has_value());
                continue;
            }
            // Trashed, restored and deleting all pass through here, since an item has to be in the
            // Trash before it can be put back or deleted from it. For trashed this is the last
            // step.
            ASSERT_TRUE(history
                            ->recordOutcome(ItemOutcome::trashed("/trash/" + made.originalPath), added->id,
                                            now - age * day)
                            .has_value());
            if (status == ItemStatus::restored) {
                ASSERT_TRUE(history->markRestored(added->id, made.originalPath, now - age * day).has_value());
            }
            if (status == ItemStatus::deleting) {
                ASSERT_TRUE(history->markDeleting(added->id, now - age * day).has_value());
            }
        }
        // The end lies 60 seconds after the start, so even a cleanup of age 0 has a start before
        // its end.
        if (finished) {
            ASSERT_TRUE(history->finishSession(session->id, now - age * day + 60, false).has_value());
        }
    }

    // Returns -1 when the history can't be read, a value no expected count equals, so a failed
    // read can't pass for an empty history.
    std::int64_t sessionCount() {
        auto all = history->sessions();
        return all ? static_cast<std::int64_t>(all->size()) : -1;
    }

    // Members are destroyed in reverse order, so the model goes first, before the queue, sizes,
    // history and defaults it was built with. Keep it declared last. The database folder is
    // declared ahead of the history for the same reason: the fixture lets go of the store before
    // the folder is removed.
    test::DefaultsFile defaultsFile;
    test::TempTree databases{std::filesystem::is_directory("/dev/shm")
                                 ? std::filesystem::path("/dev/shm")
                                 : std::filesystem::temp_directory_path()};
    ByteUnitsStore sizes{ByteUnits::decimal};
    SerialQueue queue;
    std::shared_ptr<HistoryStore> history;
    // Makes the openHistory service answer with an error from the next call on.
    bool failOpen = false;
    // Counts calls of the resetCrashReports service, which does nothing else here.
    int crashResets = 0;
    std::unique_ptr<SettingsModel> model;
};

// Fills a new database for each case and compares the whole summary, so a field not named in
// `expected` is checked as well, at its default value.
TEST_F(SettingsModelHistory, SummaryCountsOnlyFinishedCleanups) {
    struct Case {
        const char* name;
        std::function<void(SettingsModelHistory&)> fill;
        HistorySummary expected;
    };
    using enum ItemStatus;
    // inTrash counts cleanups, not items: the case with two trashed items expects 1. Its bytes are
    // 4096 + 5 = 4101, the allocated size for the first item and the plain size for the second,
    // which has no other. A restored item adds no bytes, so 8192 never appears. A cleanup with an
    // item still being deleted is neither forgettable nor in the Trash. One in doubt with a Trash
    // path counts in inTrash but not in keptInTrash.
    const Case cases[] = {
        {.name = "empty", .fill = [](auto&) {}, .expected = {}},
        {.name = "unfinished",
         .fill =
             [](auto& t) {
                 t.cleanup(1, {{item("a", 10), trashed}}, false);
             },
         .expected = {}},
        {.name = "all put back",
         .fill =
             [](auto& t) {
                 t.cleanup(2, {{item("a", 10), restored}, {item("b", 20), restored}});
             },
         .expected = {.cleanups = 1, .oldest = now - 2 * day, .forgettable = 1}},
        {.name = "trashed and restored",
         .fill =
             [](auto& t) {
                 t.cleanup(3, {{item("a", 4096), trashed}, {item("b", 99, 8192), restored}});
             },
         .expected = {.cleanups = 1,
                      .inTrash = 1,
                      .restorableBytes = 4096,
                      .oldest = now - 3 * day,
                      .keptInTrash = 1}},
        {.name = "only deleting",
         .fill =
             [](auto& t) {
                 t.cleanup(4, {{item("a", 10), deleting}});
             },
         .expected = {.cleanups = 1, .oldest = now - 4 * day}},
        {.name = "allocated size counts first",
         .fill =
             [](auto& t) {
                 t.cleanup(1, {{item("a", 10, 4096), trashed}, {item("b", 5), trashed}});
             },
         .expected =
             {.cleanups = 1, .inTrash = 1, .restorableBytes = 4101, .oldest = now - day, .keptInTrash = 1}},
        // What Recovery can put back: a move in doubt with its place in the Trash, never a tool's
        // object left in doubt after its command, though both keep their cleanup.
        {.name = "unknown with and without a Trash place",
         .fill =
             [](auto& t) {
                 t.cleanup(2, {{toolObject("/var/lib/docker/web", 3'000'000), unknown},
                               {toolObject("/var/lib/docker/db", 100'000), unknown}});
                 t.cleanup(1,
                           {{item("a", 10, 4096), unknown}, {toolObject("/var/lib/docker/x", 7), unknown}});
             },
         .expected = {.cleanups = 2, .inTrash = 1, .restorableBytes = 4096, .oldest = now - 2 * day}},
        // The newer cleanup is listed first; the oldest is still the earlier start.
        {.name = "oldest in any order",
         .fill =
             [](auto& t) {
                 t.cleanup(10, {{item("a", 1), restored}});
                 t.cleanup(5, {{item("b", 1), restored}});
             },
         .expected = {.cleanups = 2, .oldest = now - 10 * day, .forgettable = 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The history is replaced under a name of its own, so no case sees the cleanups of the one
        // before. The model is rebuilt too, because the old one would still hold the previous
        // summary.
        history = openStore(std::string(c.name) + ".sqlite");
        ASSERT_NE(history, nullptr);
        model = makeModel();
        c.fill(*this);
        // Before the first refresh there is no summary at all, which differs from a summary of
        // zeros.
        EXPECT_FALSE(model->summary().has_value());
        refresh();
        ASSERT_TRUE(model->summary().has_value()) << model->failureText().toStdString();
        EXPECT_EQ(*model->summary(), c.expected);
    }
}

// Forever is stored as -1 instead of by removing the key, since a missing key reads as the default
// of 90 days. The cleanup is 400 days old and fully put back, so a finite limit would have
// forgotten it.
TEST_F(SettingsModelHistory, ForeverWritesMinusOneAndForgetsNothing) {
    cleanup(400, {{item("a", 1), ItemStatus::restored}});
    QSignalSpy retention(model.get(), &SettingsModel::retentionChanged);
    await([&](auto done) { model->setRetention(HistoryRetention::forever, done); });
    EXPECT_EQ(UserDefaults::integer(*defaultsFile.defaults, SettingsKeys::retentionDays), -1);
    EXPECT_EQ(retention.count(), 1);
    EXPECT_EQ(sessionCount(), 1);
    ASSERT_TRUE(model->summary().has_value());
    EXPECT_EQ(model->summary()->cleanups, 1);
}

// Of three cleanups only the one of 40 days goes. The one of 45 days is older still but has an
// item in the Trash, and forgetting it would lose the record needed to put that item back. The one
// of 10 days is within the limit.
TEST_F(SettingsModelHistory, ThirtyDaysForgetsOlderCleanupsWithNothingInTheTrash) {
    cleanup(40, {{item("old", 1), ItemStatus::restored}});
    cleanup(45, {{item("kept", 1), ItemStatus::trashed}});
    cleanup(10, {{item("new", 1), ItemStatus::restored}});
    await([&](auto done) { model->setRetention(HistoryRetention::month, done); });
    EXPECT_EQ(UserDefaults::integer(*defaultsFile.defaults, SettingsKeys::retentionDays), 30);
    EXPECT_EQ(sessionCount(), 2);
    // The summary is there without a refresh() call, because setting the retention also
    // summarises.
    EXPECT_EQ(model->summary()->inTrash, 1);
}

// A quarter is the default, so neither call changes the value and no signal is sent. The call
// still has its effects.
TEST_F(SettingsModelHistory, SameRetentionAgainWritesAndPrunesButNotifiesNobody) {
    QSignalSpy retention(model.get(), &SettingsModel::retentionChanged);
    await([&](auto done) { model->setRetention(HistoryRetention::quarter, done); });
    // With the key gone, finding 90 again proves that the second call wrote it. The cleanup of 100
    // days added next proves in the same way that the call pruned.
    defaultsFile.defaults->remove(SettingsKeys::retentionDays);
    cleanup(100, {{item("a", 1), ItemStatus::restored}});
    await([&](auto done) { model->setRetention(HistoryRetention::quarter, done); });
    EXPECT_EQ(retention.count(), 0);
    EXPECT_EQ(UserDefaults::integer(*defaultsFile.defaults, SettingsKeys::retentionDays), 90);
    EXPECT_EQ(sessionCount(), 0);
    // Two calls make two jobs: pruning and summarising share one.
    EXPECT_EQ(queue.ran, 2);
}

// The three cleanups stand for the three fates. The first has nothing left in the Trash and is
// forgotten; the second is kept for its trashed item, though its other item was restored; the
// third is kept while its item is being deleted, but is not counted in the message as still in the
// Trash.
TEST_F(SettingsModelHistory, ClearForgetsWhatHasLeftTheTrashThenSummarises) {
    cleanup(1, {{item("a", 1), ItemStatus::restored}});
    cleanup(2, {{item("b", 50), ItemStatus::trashed}, {item("c", 1), ItemStatus::restored}});
    cleanup(3, {{item("d", 1), ItemStatus::deleting}});
    refresh();
    EXPECT_EQ(model->summary()->forgettable, 1);
    EXPECT_EQ(model->clearMessage().toStdString(),
              "Cleanups forgotten: 1. Still in the Trash and kept: 1. No file is touched.");
    await([&](auto done) { model->clearHistory(done); });
    EXPECT_EQ(sessionCount(), 2);
    EXPECT_EQ(model->summary()->forgettable, 0);
    EXPECT_EQ(model->summary()->inTrash, 1);
    // Only "b" is left to put back, with its 50 bytes.
    EXPECT_EQ(model->summary()->restorableBytes, 50);
    EXPECT_FALSE(model->canClear());
}

TEST_F(SettingsModelHistory, AFailureIsShownUntilTheNextSuccessAndKeepsTheSummary) {
    cleanup(1, {{item("a", 1), ItemStatus::restored}});
    refresh();
    // A copy, so the comparison below holds the later summary against the values from before the
    // failure.
    const HistorySummary before = *model->summary();
    failOpen = true;
    QSignalSpy failure(model.get(), &SettingsModel::failureChanged);
    refresh();
    EXPECT_EQ(model->failureText(), "history is locked");
    EXPECT_EQ(*model->summary(), before);
    failOpen = false;
    refresh();
    EXPECT_FALSE(model->failure().has_value());
    // One signal when the failure appears and one when the next success clears it.
    EXPECT_EQ(failure.count(), 2);
}

// A history found damaged can be cleared though nothing in it can be forgotten: clearing keeps
// the damaged file aside and starts a new history, and the pane says what clearing does.
TEST_F(SettingsModelHistory, ADamagedHistoryCanBeClearedByStartingAfresh) {
    // Atomic so that the services can read and change these from a thread other than the test's.
    std::atomic<bool> damaged = true;
    std::atomic<int> startedAfresh = 0;
    SettingsServices services{
        .enqueue = [this](SettingsServices::Operation operation) { queue.enqueue(std::move(operation)); },
        .openHistory = [&]() -> std::expected<std::shared_ptr<HistoryStore>, std::string> {
            if (damaged)
                return std::unexpected(std::string("The history file is damaged (the file is empty)."));
            return history;
        },
        .historyIsDamaged = [&] { return damaged.load(); },
        .startHistoryAfresh = [&]() -> std::expected<void, std::string> {
            // Clearing the damage here makes the next openHistory succeed with the fixture's empty
            // history. Clearing therefore has to start afresh first and summarise after that.
            ++startedAfresh;
            damaged = false;
            return {};
        },
        .resetCrashReports = [] {},
    };
    model = std::make_unique<SettingsModel>(*defaultsFile.defaults, sizes, services);
    refresh();
    EXPECT_EQ(model->failureText(), "The history file is damaged (the file is empty).");
    EXPECT_TRUE(model->isHistoryDamaged());
    // There is no summary yet, so canClear() must follow from the damage alone. After the clearing
    // it is false again, as the new history has nothing to forget.
    EXPECT_TRUE(model->canClear());
    EXPECT_EQ(model->clearMessage().toStdString(),
              "The history file is damaged. It is kept aside, beside a new, empty history that takes its "
              "place. No other file is touched.");

    await([&](auto done) { model->clearHistory(done); });
    EXPECT_EQ(startedAfresh, 1);
    EXPECT_FALSE(model->failure().has_value());
    EXPECT_FALSE(model->isHistoryDamaged());
    ASSERT_TRUE(model->summary().has_value());
    EXPECT_FALSE(model->canClear());
}

// The model is destroyed with its job possibly still under way. The job must then still call both
// completions: the caller's, or finished stays false, and the queue's, or running stays true and
// later jobs are blocked.
TEST_F(SettingsModelHistory, AJobThatOutlivesTheModelStillFinishesAndLetsTheNextRun) {
    bool finished = false;
    model->refreshSummary([&] { finished = true; });
    model.reset();
    ASSERT_TRUE(test::eventually([&] { return finished; }, 30000)) << "the job never finished";
    EXPECT_FALSE(queue.running);
}

// Setting the pane it already has sends no signal but still writes the key, so the choice is on
// record from the first set. A stored name that is not a pane, such as "privacy", falls back to
// history.
TEST_F(SettingsModelHistory, PaneIsRestoredAndWrittenOnEverySet) {
    EXPECT_EQ(model->pane(), SettingsPane::history);
    EXPECT_FALSE(defaultsFile.defaults->contains(SettingsKeys::selectedPane))
        << "nothing written at construction";
    QSignalSpy pane(model.get(), &SettingsModel::paneChanged);
    model->setPane(SettingsPane::history);
    EXPECT_EQ(pane.count(), 0);
    EXPECT_EQ(UserDefaults::string(*defaultsFile.defaults, SettingsKeys::selectedPane), "history");
    model->setPane(SettingsPane::developer);
    EXPECT_EQ(pane.count(), 1);
    EXPECT_EQ(makeModel()->pane(), SettingsPane::developer);
    defaultsFile.defaults->setValue(SettingsKeys::selectedPane, "privacy");
    EXPECT_EQ(makeModel()->pane(), SettingsPane::history);
}

// General does not match "trash", so the pane moves to the first match. "clear" matches the
// history pane already shown, and "zzz" matches none, so in both cases the pane stays. A query of
// blanks counts as no query and lists all five.
TEST_F(SettingsModelHistory, FollowingTheSearchKeepsAMatchingPaneAndOtherwiseTakesTheFirstMatch) {
    model->setPane(SettingsPane::general);
    model->followQuery("trash");
    EXPECT_EQ(model->pane(), SettingsPane::history);
    model->followQuery("clear");
    EXPECT_EQ(model->pane(), SettingsPane::history);
    model->followQuery("zzz");
    EXPECT_EQ(model->pane(), SettingsPane::history);
    EXPECT_TRUE(model->panesMatching("zzz").isEmpty());
    EXPECT_EQ(model->panesMatching("   ").size(), 5);
}

// The four values are the size units, the retention, the pane and the launch disk. Each is first
// moved off its default, as is what must survive: the ignored folders, the inactive days, the
// remembered disk and the answer about crash reports.
TEST_F(SettingsModelHistory, ResetRestoresExactlyTheFourValues) {
    cleanup(1, {{item("a", 1), ItemStatus::restored}});
    auto& defaults = *defaultsFile.defaults;
    model->chooseUnits(true);
    await([&](auto done) { model->setRetention(HistoryRetention::month, done); });
    model->setPane(SettingsPane::developer);
    model->store().setLaunchDisk(LaunchDisk::lastUsed);
    model->store().setIgnoredFolders({"/data/keep"});
    model->store().setInactiveDays(45);
    ASSERT_TRUE((RememberedDisk{.id = "U", .name = "Backup", .path = "/media/backup"}.write(defaults)));
    defaults.setValue(QStringLiteral("crashReports.asked"), true);
    // Compared after the reset: going back to 90 days must not prune the history, so resetting may
    // not take the route through setRetention().
    const int jobsBefore = queue.ran;

    model->resetSettings();

    EXPECT_EQ(sizes.value(), ByteUnits::decimal);
    EXPECT_EQ(model->retention(), HistoryRetention::quarter);
    // The key is removed, not set to 90, and retention() then gives the default. The size units
    // and launch disk are removed likewise, while the pane is written out as "history".
    EXPECT_FALSE(defaults.contains(SettingsKeys::retentionDays));
    EXPECT_EQ(model->pane(), SettingsPane::history);
    EXPECT_EQ(UserDefaults::string(defaults, SettingsKeys::selectedPane), "history");
    EXPECT_EQ(model->store().launchDisk(), LaunchDisk::startup);
    EXPECT_FALSE(defaults.contains(SettingsKeys::sizeUnits));
    EXPECT_FALSE(defaults.contains(SettingsKeys::launchDisk));
    EXPECT_EQ(model->store().ignoredFolders().paths, std::vector<std::string>{"/data/keep"});
    EXPECT_EQ(model->store().developerPolicy().days, 45);
    EXPECT_EQ(RememberedDisk::read(defaults)->name, "Backup");
    EXPECT_EQ(defaults.value(QStringLiteral("crashReports.asked")).toBool(), true);
    EXPECT_EQ(crashResets, 1);
    EXPECT_EQ(queue.ran, jobsBefore) << "no history job";
    EXPECT_EQ(sessionCount(), 1);
}

// $HOME reaches the home through a link: the folders chosen through it are kept where the scan holds
// them, and their rows write them from "~".
TEST_F(SettingsModelHistory, FoldersInAHomeReachedThroughALinkAreWrittenFromTheHome) {
    test::HomeThroughALink home;
    home.tree.folder("var/homes/u/Projects/old");
    model->addIgnoredFolders({QUrl::fromLocalFile(QString::fromStdString(home.named + "/Projects"))});
    model->addIgnoredProjects({QUrl::fromLocalFile(QString::fromStdString(home.named + "/Projects/old"))});
    // Adding returns before the folders are checked; the rows are complete only once no check is
    // running.
    ASSERT_TRUE(test::eventually([&] { return !model->isCheckingFolders(); }));
    const QVariantList folders = model->ignoredFolderRows();
    const QVariantList projects = model->ignoredProjectRows();
    ASSERT_EQ(folders.size(), 1);
    ASSERT_EQ(projects.size(), 1);
    EXPECT_EQ(folders[0].toMap().value("detail").toString(), "~/Projects");
    EXPECT_EQ(projects[0].toMap().value("detail").toString(), "~/Projects/old");
}

// A chosen folder comes from the dialog as a URL of its bytes: of two folders whose names read alike,
// each is added as itself, and removing the first row removes only the first.
TEST_F(SettingsModelHistory, ChosenFoldersAreKeptByTheirExactBytes) {
    test::TempTree tree;
    // The model stores real paths, so the expected ones are built on the real path of the
    // temporary folder, which may itself lie behind a link.
    const std::string root = canonicalPath(tree.root().string());
    // The first name holds two bytes that are not valid UTF-8. The second holds the replacement
    // character U+FFFD twice, which is what those bytes turn into when decoded. As a QString both
    // names read the same.
    const std::string names[] = {"bad\xff\xfename.bin", "bad\xef\xbf\xbd\xef\xbf\xbdname.bin"};
    QList<QUrl> chosen;
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        tree.folder(name);
        paths.push_back(root + "/" + name);
        // Percent-encoding the raw bytes keeps the names apart: one has %FF%FE, the other
        // %EF%BF%BD twice. Going through QString::fromStdString would make them one.
        chosen.push_back(
            QUrl::fromEncoded("file://" + QByteArray::fromStdString(paths.back()).toPercentEncoding("/")));
    }
    model->addIgnoredFolders(chosen);
    model->addIgnoredProjects(chosen);
    ASSERT_TRUE(test::eventually([&] { return !model->isCheckingFolders(); }));
    auto sorted = [](std::vector<std::string> v) {
        std::ranges::sort(v);
        return v;
    };
    // Compared sorted, as the order of the list is not what is tested.
    EXPECT_EQ(sorted(model->store().ignoredFolders().paths), sorted(paths));
    EXPECT_EQ(sorted(model->store().developerPolicy().ignored), sorted(paths));

    // Rows are removed by index, so the place of the first path is looked up instead of taken to
    // be 0.
    const auto first = std::ranges::find(model->store().ignoredFolders().paths, paths[0]);
    ASSERT_NE(first, model->store().ignoredFolders().paths.end());
    model->removeIgnoredFolderAt(int(first - model->store().ignoredFolders().paths.begin()));
    EXPECT_EQ(model->store().ignoredFolders().paths, std::vector<std::string>{paths[1]});
}

// Qt's own dialog hands "caf\xe9" back as "caf\uFFFD": that, and a folder gone since, are left out
// of either list, which says so by name; the folder's own bytes are added and clear the message.
TEST_F(SettingsModelHistory, AChosenFolderThatIsNotThereIsRefusedByName) {
    test::TempTree tree;
    const std::string root = canonicalPath(tree.root().string());
    tree.folder("caf\xe9");
    const QString shown = QString::fromStdString(root);
    struct Case {
        QUrl url;
        ChosenFolderRefusal refusal;
    };
    // A lookalike is a name with no folder of its own beside one that decodes to the same text;
    // missing means that nothing there reads like it. Both lists must give the same message, and
    // the second round also shows that a new refusal replaces the old one.
    const Case cases[] = {
        {.url = QUrl::fromLocalFile(shown + QStringLiteral("/caf\uFFFD")),
         .refusal = {.kind = ChosenFolderRefusal::Kind::lookAlike, .path = root + "/caf\xef\xbf\xbd"}},
        {.url = QUrl::fromLocalFile(shown + QStringLiteral("/Gone")),
         .refusal = {.kind = ChosenFolderRefusal::Kind::missing, .path = root + "/Gone"}},
    };
    const std::string cafe = root + "/caf\xe9";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        model->addIgnoredFolders({c.url});
        model->addIgnoredProjects({c.url});
        ASSERT_TRUE(test::eventually([&] { return !model->isCheckingFolders(); }));
        EXPECT_EQ(model->ignoredFolderRefusal(), c.refusal.text());
        EXPECT_EQ(model->ignoredProjectRefusal(), c.refusal.text());
        // The message names the folder with its full path, not just its last part.
        EXPECT_TRUE(model->ignoredFolderRefusal().contains(shown));
        EXPECT_TRUE(model->store().ignoredFolders().paths.empty());
        EXPECT_TRUE(model->store().developerPolicy().ignored.empty());
    }
    // fileURLOfPath() makes the URL from the bytes, so "\xe9" arrives unchanged and the folder is
    // found.
    model->addIgnoredFolders({fileURLOfPath(cafe)});
    model->addIgnoredProjects({fileURLOfPath(cafe)});
    ASSERT_TRUE(test::eventually([&] { return !model->isCheckingFolders(); }));
    EXPECT_EQ(model->ignoredFolderRefusal(), QString());
    EXPECT_EQ(model->ignoredProjectRefusal(), QString());
    EXPECT_EQ(model->store().ignoredFolders().paths, std::vector<std::string>{cafe});
    EXPECT_EQ(model->store().developerPolicy().ignored, std::vector<std::string>{cafe});
}

TEST_F(SettingsModelHistory, SummaryTexts) {
    // A thousand restored cleanups and one trashed make 1001, which is shown without a thousands
    // separator. The one trashed cleanup asks for the singular in the Trash text.
    for (int i = 0; i < 1000; ++i)
        cleanup(1, {{item("a" + std::to_string(i), 1), ItemStatus::restored}});
    cleanup(1, {{item("t", 2048), ItemStatus::trashed}});
    refresh();
    EXPECT_EQ(model->cleanupsText(), "1001");
    EXPECT_EQ(model->inTrashText(), "1 cleanup still in the Trash");
    EXPECT_EQ(model->restorableText(), sizes.format(2048));
}

// Clearing is not offered before the first summary, nor after a summary of zeros. Zero takes the
// plural, and the oldest date gives way to words.
TEST_F(SettingsModelHistory, ZeroSummaryTexts) {
    EXPECT_FALSE(model->canClear());
    refresh();
    EXPECT_EQ(model->cleanupsText(), "0");
    EXPECT_EQ(model->oldestText(), "None yet");
    EXPECT_EQ(model->inTrashText(), "0 cleanups still in the Trash");
    EXPECT_FALSE(model->canClear());
}

} // namespace
} // namespace kelvarin
