/*
 * Loads the Recovery view's QML over a real history database in a temporary folder and checks what
 * is on screen and which dialogs come up. A test writes sessions to the store, builds a
 * RecoveryModel, loads the view over it, pumps events until the model reaches a state and lets the
 * scene settle before reading items by name. Restoring is faked: the model calls back into the
 * fixture, which hands out the results a test put in answers. Loading and putting back both go
 * through a HistoryQueue, so a test can hold either up with a task that ends only when told.
 */
#include "Features/Recovery/RecoveryModel.h"

#include "tests/Persistence/HistoryTestSupport.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/ReviewCollaborators.h"
#include "tests/Support/Watchdog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// The fixed clock: the model reads it through now and sessions begin at offsets before it, so
// nothing here hangs on the day of the run.
constexpr double viewNow = 800'000'000;

// Checks done first, so a condition that already holds returns without processing an event; tests
// that read the scene call settle for that. The loop has no limit of its own: the watchdog that
// lives beside it is given test::waitLimit cut to whole seconds.
void runUntil(const std::function<bool()>& done) {
    const test::Watchdog watchdog("the Recovery view",
                                  std::chrono::duration_cast<std::chrono::seconds>(test::waitLimit));
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
}

// A private history with one session whose items carry the given statuses, and a model over it.
class RecoveryViewTest : public ::testing::Test {
protected:
    RecoveryViewTest() {
        test::testApplication();
        history = test::historyAt(tree.path("history.sqlite"));
    }

    // Writes one finished session with an item for each status. The new ids are appended to ids,
    // which runs on across calls: after sessions of one and two items, ids[1] is the first item of
    // the second. File names start again at f0 in each call.
    void session(std::initializer_list<ItemStatus> statuses) {
        HistoryStore& store = **history->store();
        const HistorySession session = *store.beginSession("review", viewNow - 3'600);
        int n = 0;
        for (ItemStatus status : statuses) {
            auto added = store.addItem(test::newItem("/home/u/f" + std::to_string(n++)), session.id, viewNow);
            ASSERT_TRUE(added.has_value());
            ids.push_back(added->id);
            // Each item is recorded as trashed first, whatever its status, and n has been raised
            // by then: the item from /home/u/f0 lies at /t/f1.
            ASSERT_TRUE(
                store.recordOutcome(ItemOutcome::trashed("/t/f" + std::to_string(n)), added->id, viewNow));
            if (status == ItemStatus::restored) {
                ASSERT_TRUE(store.markRestored(added->id, "/home/u/f", viewNow));
            }
        }
        ASSERT_TRUE(store.finishSession(session.id, viewNow, false));
    }

    // Builds a model that takes its clock, time zone, locale, mounts and restore results from the
    // test instead of the machine. The restore function captures the fixture, so the model must
    // not outlive it.
    std::unique_ptr<RecoveryModel> makeModel(std::shared_ptr<HistoryProvider> provider, HistoryQueue& on) {
        auto made = std::make_unique<RecoveryModel>(std::move(provider), on);
        made->now = [] { return viewNow; };
        made->timeZone = "UTC";
        made->locale = "en_US";
        made->locator.mountedOverride = [](const std::string&) { return false; };
        // Gives one result for each request, in the order of the requests, and touches neither
        // store nor disk. An id without an entry makes at throw, so answers has to be filled
        // before putBack.
        made->restoreFunction = [this](HistoryStore&, std::span<const RestoreRequest> requests,
                                       const TrashLocator&) {
            std::vector<RestoreResult> results;
            for (const RestoreRequest& request : requests)
                results.push_back(answers.at(request.id));
            return results;
        };
        return made;
    }

    // The view gets a bare pointer, so the model must outlive what is returned. Tests declare the
    // model first and the view second, as locals are destroyed in reverse order.
    test::LoadedQml show(RecoveryModel& shown) {
        auto loaded = test::loadQml(QUrl(QStringLiteral("qrc:/Kelvarin/Recovery/RecoveryView.qml")),
                                    {{"model", QVariant::fromValue(static_cast<QObject*>(&shown))}});
        EXPECT_TRUE(loaded.object) << loaded.warningText().toStdString();
        return loaded;
    }

    // Shown once the history is loaded, wide enough for a row's texts.
    test::LoadedQml showLoadedWide(RecoveryModel& shown) {
        auto loaded = show(shown);
        runUntil([&] { return shown.state() == RecoveryModel::State::loaded; });
        loaded.window->resize(1100, 700);
        qobject_cast<QQuickItem*>(loaded.object.get())->setSize({1100, 700});
        return loaded;
    }

    // A part that was never created counts as not visible, like a hidden one. isVisible takes
    // parents into account, so an item in a hidden container gives false.
    static bool visible(const test::LoadedQml& loaded, const char* name) {
        auto* item =
            qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), QString::fromLatin1(name)));
        return item && item->isVisible();
    }

    // Declared first and so destroyed last: the folder with the database stays until the queue and
    // history members are gone.
    test::TempTree tree{test::databaseParent()};
    std::shared_ptr<HistoryProvider> history;
    HistoryQueue queue;
    std::vector<Uuid> ids;
    std::map<Uuid, RestoreResult> answers;
};

TEST_F(RecoveryViewTest, ContentFollowsTheState) {
    struct Shown {
        bool loading, empty, failed, list;
    };
    auto expectShown = [](const test::LoadedQml& loaded, Shown expected) {
        EXPECT_EQ(visible(loaded, "recoveryLoading"), expected.loading);
        EXPECT_EQ(visible(loaded, "recoveryEmpty"), expected.empty);
        EXPECT_EQ(visible(loaded, "recoveryFailed"), expected.failed);
        EXPECT_EQ(visible(loaded, "recoveryList"), expected.list);
    };
    {
        SCOPED_TRACE("loading, behind a queue that does not move");
        // The blocking task goes in before the model exists and ends only when release is called.
        // The model's load waits behind it, so the loading state holds still while it is checked.
        HistoryQueue held;
        HistoryQueue::Finished release;
        held.enqueue(
            [&release](const std::shared_ptr<QueuedTask>&, HistoryQueue::Finished f) { release = f; });
        auto model = makeModel(history, held);
        auto loaded = show(*model);
        loaded.settle();
        expectShown(loaded, {.loading = true, .empty = false, .failed = false, .list = false});
        release();
        // No session is written yet, so the load succeeds with nothing in it: the state is loaded,
        // and the view shows its empty part. The next block adds a session to the same history, so
        // this one has to run first.
        runUntil([&] { return model->state() == RecoveryModel::State::loaded; });
        expectShown(loaded, {.loading = false, .empty = true, .failed = false, .list = false});
    }
    {
        SCOPED_TRACE("entries");
        session({ItemStatus::trashed});
        auto model = makeModel(history, queue);
        auto loaded = show(*model);
        runUntil([&] { return model->state() == RecoveryModel::State::loaded; });
        loaded.settle();
        expectShown(loaded, {.loading = false, .empty = false, .failed = false, .list = true});
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
    {
        SCOPED_TRACE("failed");
        // The path lookup returns an error, so the load ends as failed although the fixture's own
        // history can be read.
        auto broken = std::make_shared<HistoryProvider>(
            []() -> std::expected<std::filesystem::path, std::string> { return std::unexpected("locked"); });
        auto model = makeModel(broken, queue);
        auto loaded = show(*model);
        runUntil([&] { return model->state() == RecoveryModel::State::failed; });
        loaded.settle();
        expectShown(loaded, {.loading = false, .empty = false, .failed = true, .list = false});
    }
}

TEST_F(RecoveryViewTest, PutAllBackNeedsRestorableItemsAndNoWork) {
    // ids[0] is the restored item of the first session; ids[1] and ids[2] are the trashed and the
    // restored item of the second. Both sessions begin at the same time and the one written later
    // comes first in entries, so entries[0] is the mixed one.
    session({ItemStatus::restored});
    session({ItemStatus::trashed, ItemStatus::restored});
    auto model = makeModel(history, queue);
    auto loaded = show(*model);
    runUntil([&] { return model->state() == RecoveryModel::State::loaded; });
    loaded.settle();
    auto* putAll = qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), "recoveryPutAllBack"));
    ASSERT_NE(putAll, nullptr);
    ASSERT_EQ(model->entries().size(), 2u);

    model->setSelection(model->entries()[1].entry.session.id); // only put back items
    loaded.settle();
    EXPECT_FALSE(putAll->isEnabled());
    // The button may be missing or merely hidden. The empty check comes first because front must
    // not be called on an empty list.
    EXPECT_TRUE(test::itemsNamed(loaded.object.get(), "recoveryPutBack").empty() ||
                !test::itemsNamed(loaded.object.get(), "recoveryPutBack").front()->isVisible());

    model->setSelection(model->entries()[0].entry.session.id);
    loaded.settle();
    EXPECT_TRUE(putAll->isEnabled());

    // A put back waiting behind other history work keeps every button disabled but shown.
    HistoryQueue::Finished release;
    queue.enqueue([&release](const std::shared_ptr<QueuedTask>&, HistoryQueue::Finished f) { release = f; });
    // Set before putBack, since the restore function looks it up when the queue gets to it. Until
    // release is called the model counts as working, though nothing is restored yet.
    answers[ids[1]] = RestoreResult::restored("/home/u/f1");
    model->putBack(std::vector<Uuid>{ids[1]});
    loaded.settle();
    EXPECT_TRUE(model->isWorking());
    EXPECT_FALSE(putAll->isEnabled());
    EXPECT_TRUE(putAll->isVisible());
    for (QQuickItem* button : test::itemsNamed(loaded.object.get(), "recoveryPutBack"))
        if (button->isVisible()) {
            EXPECT_FALSE(button->isEnabled());
        }
    release();
    runUntil([&] { return !model->isWorking() && queue.isIdle(); });
    loaded.settle();
    // The faked restore wrote nothing to the store, so ids[1] is still trashed there and the
    // session again has something to put back.
    EXPECT_TRUE(putAll->isEnabled());
}

TEST_F(RecoveryViewTest, ConflictsComeOneAtATimeThenTheFailure) {
    session({ItemStatus::trashed, ItemStatus::trashed, ItemStatus::trashed});
    auto model = makeModel(history, queue);
    auto loaded = show(*model);
    runUntil([&] { return model->state() == RecoveryModel::State::loaded; });
    // The failure lies between the two conflicts in the results, yet the view asks about ids[0]
    // and ids[2] first and tells of ids[1] last.
    answers[ids[0]] = RestoreResult::conflicted({RestoreConflict::Kind::destinationExists, "/home/u/f0"});
    answers[ids[1]] = RestoreResult::failed("The item or its destination folder disappeared.");
    answers[ids[2]] = RestoreResult::conflicted({RestoreConflict::Kind::otherVolume, "/media/x"});
    model->putBack(ids);
    runUntil([&] { return !model->isWorking() && queue.isIdle(); });
    loaded.settle();

    QObject* conflict = test::findNamed(loaded.object.get(), "recoveryConflict");
    QObject* failure = test::findNamed(loaded.object.get(), "recoveryFailure");
    ASSERT_NE(conflict, nullptr);
    ASSERT_NE(failure, nullptr);
    auto title = [&] { return conflict->property("title").toString(); };
    EXPECT_TRUE(conflict->property("visible").toBool());
    EXPECT_FALSE(failure->property("visible").toBool());
    EXPECT_EQ(title(), "Something else is in its place");

    QObject* skip = test::findNamed(conflict, "recoverySkip");
    ASSERT_NE(skip, nullptr);
    // Emits the button's signal by name instead of sending a mouse press, so neither its position
    // nor the window's focus matters.
    QMetaObject::invokeMethod(skip, "clicked");
    loaded.settle();
    EXPECT_EQ(title(), "That folder is on another disk");
    EXPECT_FALSE(failure->property("visible").toBool());

    QMetaObject::invokeMethod(skip, "clicked");
    loaded.settle();
    EXPECT_FALSE(conflict->property("visible").toBool());
    EXPECT_TRUE(failure->property("visible").toBool());
    QObject* ok = test::findNamed(failure, "recoveryFailureOK");
    ASSERT_NE(ok, nullptr);
    QMetaObject::invokeMethod(ok, "clicked");
    loaded.settle();
    EXPECT_EQ(model->failure(), std::nullopt);
    EXPECT_FALSE(failure->property("visible").toBool());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// An item another program had put back already is told in a notice of its own, naming it and its
// place, once no conflict or failure waits; its OK closes it.
TEST_F(RecoveryViewTest, WhatAnotherProgramPutBackIsToldAfterTheFailure) {
    session({ItemStatus::trashed, ItemStatus::trashed});
    auto model = makeModel(history, queue);
    auto loaded = show(*model);
    runUntil([&] { return model->state() == RecoveryModel::State::loaded; });
    // One put back yields both outcomes. The failure comes up first although its item is second,
    // and the notice for ids[0] waits until the failure is closed.
    answers[ids[0]] = RestoreResult::foundBack("/home/u/f0");
    answers[ids[1]] = RestoreResult::failed("The item or its destination folder disappeared.");
    model->putBack(ids);
    runUntil([&] { return !model->isWorking() && queue.isIdle(); });
    loaded.settle();

    QObject* failure = test::findNamed(loaded.object.get(), "recoveryFailure");
    QObject* notice = test::findNamed(loaded.object.get(), "recoveryNotice");
    ASSERT_NE(failure, nullptr);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(failure->property("visible").toBool());
    EXPECT_FALSE(notice->property("visible").toBool());
    QObject* failureOK = test::findNamed(failure, "recoveryFailureOK");
    ASSERT_NE(failureOK, nullptr);
    QMetaObject::invokeMethod(failureOK, "clicked");
    loaded.settle();

    EXPECT_FALSE(failure->property("visible").toBool());
    EXPECT_TRUE(notice->property("visible").toBool());
    EXPECT_EQ(notice->property("title").toString(), "Already put back");
    QObject* message = test::findNamed(notice, "recoveryNoticeMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString(),
              "f0 was already put back at /home/u/f0 by another program.");
    QObject* ok = test::findNamed(notice, "recoveryNoticeOK");
    ASSERT_NE(ok, nullptr);
    QMetaObject::invokeMethod(ok, "clicked");
    loaded.settle();
    EXPECT_FALSE(notice->property("visible").toBool());
    EXPECT_EQ(model->noticeText(), QString());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// What the panel shows beside a row's title and under a greyed "Put all back" is read off the
// screen: a Docker object's engine while two engines' objects share the session, never the app
// whose data a row holds, and why a session its tools cleaned has nothing to put back.
TEST_F(RecoveryViewTest, TheEngineBesideARowAndTheNoteUnderPutAllBackAreShown) {
    std::vector<Uuid> sessions;
    {
        HistoryStore& store = **history->store();
        const HistorySession tools = *store.beginSession("review", viewNow - 7'200);
        NewHistoryItem image = test::newItem("/var/lib/docker");
        image.ruleID = "docker.unused-image";
        image.action = "toolCommand";
        image.object = HistoryObject{"dockerImage", "0123456789ab", "web", "default"};
        auto added = store.addItem(image, tools.id, viewNow);
        ASSERT_TRUE(added.has_value());
        ASSERT_TRUE(store.recordOutcome(ItemOutcome::cleanedByTool(1'000), added->id, viewNow));
        ASSERT_TRUE(store.finishSession(tools.id, viewNow, false));
        // The same image in the system's engine and in rootless Docker.
        const HistorySession engines = *store.beginSession("review", viewNow - 10'800);
        for (const char* context : {"default", "rootless"}) {
            // Rule, action and object come over from image, but so does its id, which the tools
            // session has used already; the copy needs a fresh one. The inodes 43 and 44 and the
            // contexts tell the two copies apart.
            NewHistoryItem copy = image;
            copy.id = Uuid::random();
            copy.identity.inode = std::string_view(context) == "default" ? 43 : 44;
            copy.object->context = context;
            added = store.addItem(copy, engines.id, viewNow);
            ASSERT_TRUE(added.has_value());
            ASSERT_TRUE(store.recordOutcome(ItemOutcome::cleanedByTool(1'000), added->id, viewNow));
        }
        ASSERT_TRUE(store.finishSession(engines.id, viewNow, false));
        const HistorySession moved = *store.beginSession("review", viewNow - 3'600);
        NewHistoryItem data = test::newItem("/home/u/.var/app/org.gimp.GIMP");
        data.ruleID = "footprint.linux.flatpak-data";
        added = store.addItem(data, moved.id, viewNow);
        ASSERT_TRUE(added.has_value());
        ASSERT_TRUE(store.recordOutcome(ItemOutcome::trashed("/t/org.gimp.GIMP"), added->id, viewNow));
        ASSERT_TRUE(store.finishSession(moved.id, viewNow, false));
        // The cases below pick a session by its position here, not by its start time.
        sessions = {moved.id, tools.id, engines.id};
    }
    auto model = makeModel(history, queue);
    model->home = "/home/u";
    auto loaded = showLoadedWide(*model);
    // Collects the texts that take up room on screen: an item can be visible and still have zero
    // width, and such a one is left out. Items are looked up at each call, since a new selection
    // can change the rows.
    const auto shownTexts = [&](const char* name) {
        std::vector<std::string> texts;
        for (QQuickItem* item : test::itemsNamed(loaded.object.get(), QString::fromLatin1(name)))
            if (item->isVisible() && item->width() > 0)
                texts.push_back(item->property("text").toString().toStdString());
        return texts;
    };
    struct Case {
        const char* name;
        Uuid session;
        std::vector<std::string> beside;
        // An empty list demands that no note is shown, while no list skips the check.
        std::optional<std::vector<std::string>> note; // none: not looked at
    };
    // The second and third case hold the same image. Alone in the default context it gets no
    // engine text; beside its rootless copy, default reads Docker Engine and rootless reads
    // Rootless Docker, in that order.
    const Case cases[] = {
        {"a session of an app's data", sessions[0], {}, std::vector<std::string>{}},
        {"a session its tools cleaned",
         sessions[1],
         {},
         std::vector<std::string>{"Cleaned by its tool's own command. It can't be put back."}},
        {"a session of two engines' objects",
         sessions[2],
         {"Docker Engine", "Rootless Docker"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->setSelection(c.session);
        loaded.settle();
        EXPECT_EQ(shownTexts("recoveryEngine"), c.beside);
        if (c.note) {
            EXPECT_EQ(shownTexts("recoveryPutBackNote"), *c.note);
        }
    }
}

// A row's paths come from the disk, where a name may look like markup: the list of them that shows
// on hover draws them as written, like the row itself.
TEST_F(RecoveryViewTest, ThePathsShownOnHoverAreWrittenNotMarkup) {
    {
        HistoryStore& store = **history->store();
        const HistorySession session = *store.beginSession("review", viewNow - 3'600);
        auto added = store.addItem(test::newItem("/home/u/<u>notes"), session.id, viewNow);
        ASSERT_TRUE(added.has_value());
        ASSERT_TRUE(store.recordOutcome(ItemOutcome::trashed("/t/notes"), added->id, viewNow));
        ASSERT_TRUE(store.finishSession(session.id, viewNow, false));
    }
    auto model = makeModel(history, queue);
    model->home = "/home/u";
    auto loaded = showLoadedWide(*model);
    loaded.settle();
    auto* line = qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), "recoveryDetailLine"));
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->property("helpText").toString(), "~/<u>notes");

    // mouseMove takes window coordinates while the line's size is in its own, so the centre is
    // mapped to the scene first.
    const QPointF centre = line->mapToScene({line->width() / 2, line->height() / 2});
    QTest::mouseMove(loaded.window.get(), centre.toPoint());
    // The row draws the same path itself, so texts inside the line are left out. The search starts
    // at the window's content item, because the hover list need not be a child of the row.
    const auto shownHelp = [&] {
        return test::itemsWhere(loaded.window->contentItem(), [line](QQuickItem* item) {
            return item->inherits("QQuickText") && item->isVisible() && !line->isAncestorOf(item) &&
                   item->property("text").toString() == QLatin1String("~/<u>notes");
        });
    };
    QElapsedTimer waited;
    waited.start();
    // The list may come up after a delay. Giving up after five seconds lets a list that does not
    // show fail the size check below.
    while (shownHelp().empty() && waited.elapsed() < 5'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const auto shown = shownHelp();
    ASSERT_EQ(shown.size(), 1u);
    // The text property holds the raw string in either format, so textFormat is what tells how it
    // is drawn. Text's default, AutoText, guesses from the content and could take the start of
    // this name for a tag.
    EXPECT_EQ(shown.front()->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
