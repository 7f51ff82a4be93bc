#include "Features/Trash/TrashModel.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/RestoreRunner.h"
#include "Features/HUD/KeyDispatcher.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "tests/Cleanup/CleanupFixture.h"
#include "tests/Features/Trash/TrashModelHarness.h"
#include "tests/Persistence/HistoryTestSupport.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// Recovery's part as the page sees it, over the program's own put back: its work on a thread of its
// own, its answer applied on the main thread. What another program had put back already is the
// notice, naming the place; any other answer but a put back is the failure.
class RunnerPutBacks final : public PutBacks {
public:
    RunnerPutBacks(HistoryQueue& queue, std::shared_ptr<HistoryProvider> history, TrashLocator locator)
        : queue_(queue), history_(std::move(history)), locator_(std::move(locator)) {}
    ~RunnerPutBacks() override {
        if (worker_.joinable())
            worker_.join();
    }

    std::shared_ptr<QueuedTask> putBackItem(const Uuid& itemID, Done done) override {
        if (working_++ == 0)
            emit isWorkingChanged();
        QPointer<RunnerPutBacks> guard(this);
        return queue_.enqueue(
            [this, guard, itemID, done](const std::shared_ptr<QueuedTask>&, HistoryQueue::Finished finished) {
                if (worker_.joinable())
                    worker_.join();
                worker_ = std::thread([this, guard, itemID, done, finished] {
                    RestoreResult result = RestoreResult::failed("The history could not be opened.");
                    if (auto store = history_->store()) {
                        SystemTrashMover mover(locator_.environment);
                        result = RestoreRunner{**store, mover, FileIdentityReader{}, locator_}.putBack(
                            itemID, std::nullopt, ItemDate::fromTimePoint(std::chrono::system_clock::now()));
                    }
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [guard, result, done, finished] {
                            if (guard)
                                guard->apply(result);
                            finished();
                            if (done)
                                done();
                        },
                        Qt::QueuedConnection);
                });
            });
    }
    int conflictCount() const override { return 0; }
    QVariantMap firstConflict() const override { return {}; }
    QString failureText() const override { return failure_; }
    // Told only of a change, as Recovery tells it: an alert's close clears it again.
    void setFailureText(const QString& text) override {
        if (std::exchange(failure_, text) != text)
            emit failureChanged();
    }
    QString noticeText() const override { return notice_; }
    void clearNotice() override {
        if (!std::exchange(notice_, {}).isEmpty())
            emit noticeChanged();
    }
    bool isWorking() const override { return working_ > 0; }
    void putBackConflictInto(const QString&, const QUrl&) override {}
    void dismissConflict(const QString&) override {}

private:
    void apply(const RestoreResult& result) {
        if (result.kind == RestoreResult::Kind::restored && result.alreadyBack) {
            notice_ = QString::fromStdString(result.text);
            emit noticeChanged();
        } else if (result.kind != RestoreResult::Kind::restored) {
            setFailureText(QString::fromStdString("not put back: " + result.text));
        }
        if (--working_ == 0)
            emit isWorkingChanged();
    }

    HistoryQueue& queue_;
    std::shared_ptr<HistoryProvider> history_;
    TrashLocator locator_;
    std::thread worker_;
    int working_ = 0;
    QString failure_;
    QString notice_;
};

// The Trash page with the reader and the deletion the program uses, over the user's own Trash
// folders: the data home is the fixture's for the test's length, so its Trash is the home Trash.
class TrashPageRunnersTest : public test::CleanupFixture {
protected:
    TrashPageRunnersTest() {
        test::testApplication();
        if (const char* before = std::getenv("XDG_DATA_HOME"))
            dataHomeBefore = before;
        ::setenv("XDG_DATA_HOME", tree.path("data").c_str(), 1);
    }
    ~TrashPageRunnersTest() override {
        if (dataHomeBefore)
            ::setenv("XDG_DATA_HOME", dataHomeBefore->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // Moves the files to the Trash as a clean does; the history is then the page's alone.
    std::vector<ItemResult> clean(const std::vector<fs::path>& paths) {
        std::vector<ReviewItem> items;
        for (const fs::path& path : paths)
            items.push_back(itemAt(path));
        SystemTrashMover mover(environment());
        const auto result =
            runner(mover).run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
        store.reset();
        const auto* finished = result.as<CleanupRunResult::Finished>();
        return finished ? finished->report.results : std::vector<ItemResult>{};
    }

    void settle() {
        test::runUntil([&] { return queue.isIdle(); });
    }

    std::optional<std::string> dataHomeBefore;
    std::shared_ptr<HistoryProvider> provider = test::historyAt(tree.path("history/history.sqlite"));
    HistoryQueue queue;
    std::vector<std::string> events;
    test::FakePutBacks recovery{queue, events};
};

// A copy another program renamed inside the Trash is listed as ours and deleted for good from its
// row by the program's own deletion, which finds it where it lies; its info under the recorded name
// goes with it, and the history records it deleted.
TEST_F(TrashPageRunnersTest, ACopyRenamedInsideTheTrashIsDeletedForGoodFromThePage) {
    const auto results = clean({tree.text("docs/report.txt", "twelve bytes")});
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].status, ItemStatus::trashed);
    const fs::path recorded = *results[0].trashPath;
    const fs::path renamed = trashFiles() / "report (renamed).txt";
    fs::rename(recorded, renamed);

    TrashModel model{provider, queue, recovery};
    model.reload();
    settle();
    ASSERT_EQ(model.stateName(), "loaded") << model.failedMessage().toStdString();
    ASSERT_EQ(model.mineList()->count(), 1);
    EXPECT_EQ(model.mineList()->entry(0)->path, renamed.string());
    EXPECT_EQ(model.selectableCount(), 1);

    model.toggle(0);
    ASSERT_EQ(model.deletableCount(), 1);
    model.deleteChecked();
    settle();
    ASSERT_TRUE(model.outcome());
    EXPECT_EQ(model.outcome()->deleted.size(), 1u);
    EXPECT_TRUE(model.outcome()->kept.empty());
    EXPECT_FALSE(isPresent(renamed));
    EXPECT_FALSE(isPresent(trashInfo() / (recorded.filename().string() + ".trashinfo")));
    EXPECT_EQ(model.mineList()->count(), 0);
    const auto history = (*provider->store())->item(*results[0].historyItemID);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->status, ItemStatus::deleted);
}

// Another program put the copy back where it was and removed its info while the page listed it.
// Its row's put back, with the program's own put back, says it was already back there, with no
// failure, and the page's own read behind the put back lists it no more, all without leaving the
// page; the history records it put back there, not the Trash emptied.
TEST_F(TrashPageRunnersTest, ARowAnotherProgramPutBackIsSaidSoAndLeavesThePage) {
    const fs::path original = tree.text("docs/report.txt", "twelve bytes");
    const auto results = clean({original});
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].status, ItemStatus::trashed);
    const fs::path copy = *results[0].trashPath;

    RunnerPutBacks recovery{queue, provider, locator()};
    TrashModel model{provider, queue, recovery};
    auto loaded = test::loadQml(QUrl(QStringLiteral("qrc:/Kelvarin/Trash/TrashScreen.qml")),
                                {{"model", QVariant::fromValue(static_cast<QObject*>(&model))}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.window->resize(1280, 800);
    KeyDispatcher::install(loaded.window.get());
    const auto settlePage = [&] {
        test::runUntil([&] { return queue.isIdle() && !recovery.isWorking(); });
        loaded.settle();
    };
    settlePage();
    ASSERT_EQ(model.stateName(), "loaded") << model.failedMessage().toStdString();
    ASSERT_EQ(model.mineList()->count(), 1);

    // As a file manager's Restore does.
    fs::rename(copy, original);
    fs::remove(trashInfo() / (copy.filename().string() + ".trashinfo"));
    model.putBackRow(0);
    settlePage();

    EXPECT_EQ(model.mineList()->count(), 0);
    EXPECT_EQ(model.selectableCount(), 0);
    QObject* notice = test::findNamed(loaded.object.get(), "recoveryNotice");
    QObject* failure = test::findNamed(loaded.object.get(), "recoveryFailure");
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(notice->property("visible").toBool());
    EXPECT_FALSE(failure->property("visible").toBool());
    QObject* message = test::findNamed(notice, "recoveryNoticeMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString(), QString::fromStdString(original.string()));
    EXPECT_EQ(test::fileBytes(original), "twelve bytes");
    const auto history = (*provider->store())->item(*results[0].historyItemID);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->status, ItemStatus::restored);
    EXPECT_EQ(history->restoredPath, original.string());

    // Its OK closes it.
    QObject* ok = test::findNamed(notice, "recoveryNoticeOK");
    ASSERT_NE(ok, nullptr);
    QMetaObject::invokeMethod(ok, "clicked");
    loaded.settle();
    EXPECT_FALSE(notice->property("visible").toBool());
    EXPECT_EQ(recovery.noticeText(), QString());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
