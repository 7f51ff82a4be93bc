#include "Features/Trash/TrashModel.h"

#include "Features/HUD/KeyDispatcher.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "tests/Features/Trash/TrashModelHarness.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/Watchdog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

namespace kelvarin {
namespace {

HistoryItem viewOwner(const std::string& name) {
    HistoryItem item;
    item.id = Uuid::random();
    item.originalPath = "/home/u/" + name;
    item.trashPath = "/t/files/" + name;
    item.status = ItemStatus::trashed;
    item.sourceModule = "QZ-05";
    return item;
}

TrashEntry viewEntry(const std::string& name, std::int64_t bytes, std::optional<HistoryItem> owned = {}) {
    return {"/t/files/" + name, name, bytes, false, std::move(owned)};
}

TrashVolume readable(std::vector<TrashEntry> entries) {
    return {"Disk", "/t/files", TrashVolume::Access::readable, std::move(entries)};
}

TrashVolume denied() {
    return {"Other disk", "/m/.Trash-0/files", TrashVolume::Access::denied, {}};
}

// The Trash page over a model with a fake reader and deletion, shown as the section shows it.
class TrashViewTest : public ::testing::Test, protected test::TrashModelHarness {
protected:
    TrashViewTest() {
        test::testApplication();
        model.setReader([this](const std::vector<HistoryItem>&, std::stop_token) {
            ++reads;
            std::lock_guard lock(mutex);
            return next;
        });
        model.setDeleteFunction(
            [this](HistoryStore&, const std::vector<Uuid>& ids, const std::map<std::string, FileIdentity>&) {
                ++deletions;
                // Held until the test lets it finish, so the page can be seen while it runs.
                while (holdDeletion)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                TrashDeletionReport report;
                for (const Uuid& id : ids)
                    report.kept.push_back(
                        {id, std::nullopt, CleanupReason{CleanupReason::Code::deleteFailed, {}}});
                return report;
            });
    }

    void show(TrashSnapshot snapshot) {
        {
            std::lock_guard lock(mutex);
            next = std::move(snapshot);
        }
        loaded = test::loadQml(QUrl(QStringLiteral("qrc:/Kelvarin/Trash/TrashScreen.qml")),
                               {{"model", QVariant::fromValue(static_cast<QObject*>(&model))}});
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        loaded.window->resize(1280, 800);
        // As the application window: window keys go to the topmost claim.
        KeyDispatcher::install(loaded.window.get());
        settle();
    }
    void settle() {
        test::Watchdog watchdog("the Trash page", std::chrono::seconds(30));
        while (!queue.isIdle())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        loaded.settle();
    }
    // Dialogs are popups, not items.
    bool dialogShows(const char* name) const {
        QObject* dialog = test::findNamed(loaded.object.get(), QString::fromLatin1(name));
        EXPECT_NE(dialog, nullptr) << name;
        return dialog != nullptr && dialog->property("visible").toBool();
    }
    QQuickItem* item(const char* name) const {
        return qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), QString::fromLatin1(name)));
    }
    void press(Qt::Key key) {
        loaded.window->requestActivate();
        QTest::keyClick(loaded.window.get(), key);
        loaded.settle();
    }
    static void becomeActive() {
        QMetaObject::invokeMethod(qGuiApp, "applicationStateChanged",
                                  Q_ARG(Qt::ApplicationState, Qt::ApplicationActive));
    }

    std::mutex mutex;
    TrashSnapshot next;
    std::atomic<int> reads = 0;
    std::atomic<int> deletions = 0;
    std::atomic<bool> holdDeletion = false;
    test::LoadedQml loaded;
};

TEST_F(TrashViewTest, ReadsOnAppearingAndOnBecomingActiveOnlyWhileAFolderIsDenied) {
    struct Case {
        const char* name;
        TrashSnapshot snapshot;
        int readsAfterActive;
    };
    const std::vector<Case> cases{
        {"every folder read", {{readable({viewEntry("a", 10, viewOwner("a"))})}, {}, {}}, 1},
        {"one folder denied", {{readable({viewEntry("a", 10, viewOwner("a"))}), denied()}, {}, {}}, 2},
        {"every folder denied: the gate", {{denied()}, {}, {}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reads = 0;
        show(c.snapshot);
        EXPECT_EQ(reads, 1);
        becomeActive();
        settle();
        EXPECT_EQ(reads, c.readsAfterActive);
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

TEST_F(TrashViewTest, ThePageIsDisabledWhileDeletingAndReturnNeverDeletes) {
    show({{readable({viewEntry("a", 30, viewOwner("a")), viewEntry("b", 20, viewOwner("b")),
                     viewEntry("theirs", 5)})},
          {},
          {}});
    ASSERT_TRUE(item("trashPage")->isVisible());
    model.toggleAll();
    model.setConfirming(true);
    loaded.settle();
    ASSERT_TRUE(dialogShows("trashConfirmation"));
    press(Qt::Key_Return);
    EXPECT_FALSE(model.isConfirming());
    EXPECT_FALSE(dialogShows("trashConfirmation"));
    model.setConfirming(true);
    loaded.settle();
    press(Qt::Key_Escape);
    EXPECT_FALSE(model.isConfirming());
    EXPECT_EQ(model.deletableCount(), 2);
    settle();
    EXPECT_EQ(deletions, 0);

    holdDeletion = true;
    model.setConfirming(true);
    loaded.settle();
    QMetaObject::invokeMethod(item("confirmDeleteButton"), "clicked");
    loaded.settle();
    EXPECT_TRUE(model.isDeleting());
    EXPECT_FALSE(item("trashPage")->isEnabled());
    holdDeletion = false;
    settle();
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(item("trashPage")->isEnabled());
    EXPECT_TRUE(dialogShows("trashOutcome"));

    // Return in the report means Done; the dialog closing after it clears nothing twice.
    QSignalSpy outcomeChanges(&model, &TrashModel::outcomeChanged);
    press(Qt::Key_Return);
    settle();
    EXPECT_FALSE(model.hasOutcome());
    EXPECT_FALSE(dialogShows("trashOutcome"));
    EXPECT_EQ(outcomeChanges.count(), 1);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A click on the header's box checks every row of ours that can go, and a second clears them.
TEST_F(TrashViewTest, TheHeadersBoxChecksEveryRowOfOurs) {
    const auto ours = [](int count) {
        std::vector<TrashEntry> entries;
        for (int i = 0; i < count; ++i) {
            const std::string name = "ours-" + std::to_string(i);
            HistoryItem owner = viewOwner(name);
            // The last of five is put back already: it can no longer be checked.
            if (count == 5 && i == 4)
                owner.status = ItemStatus::restored;
            entries.push_back(viewEntry(name, 1'000 + i, owner));
        }
        entries.push_back(viewEntry("theirs", 5));
        return TrashSnapshot{{readable(std::move(entries))}, {}, {}};
    };
    const auto click = [&](QQuickItem* target) {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, centre.toPoint());
        loaded.settle();
    };
    struct Case {
        int ours;
        int selectable;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{5, 4}}) {
        SCOPED_TRACE(c.ours);
        show(ours(c.ours));
        QQuickItem* all = item("mineAll");
        ASSERT_NE(all, nullptr);
        if (c.ours == 0) {
            EXPECT_FALSE(all->isVisible());
            continue;
        }
        ASSERT_TRUE(all->isVisible());
        click(all);
        EXPECT_EQ(model.deletableCount(), c.selectable);
        click(all);
        EXPECT_EQ(model.deletableCount(), 0);

        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

// Rows of ours that cannot be checked say why on the row: one whose move a stopped clean left
// unconfirmed. A confirmed move can be checked and put back, also one renamed inside the Trash.
TEST_F(TrashViewTest, ARowOfOursThatCannotBeCheckedSaysWhy) {
    HistoryItem found = viewOwner("found");
    found.status = ItemStatus::unknown;
    HistoryItem renamedOwner = viewOwner("renamed");
    show({{readable({viewEntry("found", 30, found), viewEntry("renamed again", 20, renamedOwner),
                     viewEntry("moved", 10, viewOwner("moved"))})},
          {},
          {}});
    const auto rows = test::itemsWhere(loaded.object.get(), [](QQuickItem* candidate) {
        return candidate->objectName() == QLatin1String("trashMineRow") && candidate->isVisible();
    });
    ASSERT_EQ(rows.size(), 3u);
    const std::map<QString, QString> expected{
        {"found", "Move not confirmed: put it back in Recovery, or empty it in the file manager"},
        {"renamed", ""},
        {"moved", ""},
    };
    for (QQuickItem* row : rows) {
        const QString name = row->property("name").toString();
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(expected.contains(name));
        const QString& why = expected.at(name);
        auto* check = qobject_cast<QQuickItem*>(test::findNamed(row, QStringLiteral("mineCheck")));
        auto* held = qobject_cast<QQuickItem*>(test::findNamed(row, QStringLiteral("mineHeldBack")));
        auto* putBack = qobject_cast<QQuickItem*>(test::findNamed(row, QStringLiteral("putBackButton")));
        ASSERT_NE(check, nullptr);
        ASSERT_NE(held, nullptr);
        ASSERT_NE(putBack, nullptr);
        EXPECT_EQ(check->isEnabled(), why.isEmpty());
        EXPECT_EQ(putBack->isEnabled(), why.isEmpty());
        EXPECT_EQ(held->isVisible(), !why.isEmpty());
        EXPECT_EQ(held->property("text").toString(), why);
    }
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The put back button puts its row back and does nothing more: the row's tick stays as it was,
// ticked or not, and a press on the button dimmed while another put back runs changes nothing. A
// press beside the button ticks the row.
TEST_F(TrashViewTest, ThePutBackButtonLeavesItsRowsTickAlone) {
    struct Case {
        const char* name;
        bool ticked;
        bool working;
    };
    for (const Case c : {Case{"clear", false, false}, Case{"while another put back runs", false, true},
                         Case{"ticked", true, false}}) {
        SCOPED_TRACE(c.name);
        const HistoryItem owner = viewOwner("a");
        show({{readable({viewEntry("a", 30, owner), viewEntry("b", 20, viewOwner("b"))})}, {}, {}});
        // Laid out as in the window: a list without height takes no click.
        qobject_cast<QQuickItem*>(loaded.object.get())->setSize({1280, 800});
        recovery.ids.clear();
        recovery.setWorking(c.working);
        if (c.ticked)
            model.toggle(0);
        loaded.settle();
        ASSERT_EQ(model.checked().contains("/t/files/a"), c.ticked);
        const auto rows = test::itemsWhere(loaded.object.get(), [](QQuickItem* candidate) {
            return candidate->objectName() == QLatin1String("trashMineRow") && candidate->isVisible() &&
                   candidate->property("name").toString() == QLatin1String("a");
        });
        ASSERT_EQ(rows.size(), 1u);
        auto* button =
            qobject_cast<QQuickItem*>(test::findNamed(rows.front(), QStringLiteral("putBackButton")));
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(button->isEnabled(), !c.working);
        const QPointF centre = button->mapToScene({button->width() / 2, button->height() / 2});
        QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, centre.toPoint());
        settle();
        EXPECT_EQ(model.checked().contains("/t/files/a"), c.ticked);
        EXPECT_FALSE(model.checked().contains("/t/files/b"));
        EXPECT_EQ(recovery.ids, c.working ? std::vector<Uuid>{} : std::vector<Uuid>{owner.id});
        // Beside the button the row still ticks.
        const QPointF beside = button->mapToScene({-40, button->height() / 2});
        QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, beside.toPoint());
        settle();
        EXPECT_EQ(model.checked().contains("/t/files/a"), !c.ticked);
        recovery.setWorking(false);
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

// The confirmation's warning speaks of one item as one.
TEST_F(TrashViewTest, TheConfirmationsWarningAgreesWithHowManyGo) {
    show({{readable({viewEntry("a", 30, viewOwner("a")), viewEntry("b", 20, viewOwner("b"))})}, {}, {}});
    const auto shows = [&](const QString& text) {
        return !test::itemsWhere(loaded.object.get(), [&](QQuickItem* candidate) {
                    return candidate->inherits("QQuickText") && candidate->isVisible() &&
                           candidate->property("text").toString() == text;
                }).empty();
    };
    model.toggle(0);
    model.setConfirming(true);
    loaded.settle();
    ASSERT_TRUE(dialogShows("trashConfirmation"));
    EXPECT_TRUE(shows("Delete 1 item permanently?"));
    EXPECT_TRUE(shows("It cannot be put back"));
    EXPECT_FALSE(shows("They cannot be put back"));
    model.toggle(1);
    loaded.settle();
    EXPECT_TRUE(shows("Delete 2 items permanently?"));
    EXPECT_TRUE(shows("They cannot be put back"));
    EXPECT_FALSE(shows("It cannot be put back"));
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A history that cannot be opened shows the centred message with the error's own text, read as
// plain text, and "Try again" reads once more: here the history opens the second time.
TEST(TrashViewFailure, AFailedReadShowsTheMessageAndTryAgainReadsOnceMore) {
    test::testApplication();
    test::TempTree tree;
    std::atomic<int> opens = 0;
    auto provider = std::make_shared<HistoryProvider>(
        [&opens,
         path = tree.path("history/history.sqlite")]() -> std::expected<std::filesystem::path, std::string> {
            if (opens++ == 0)
                return std::unexpected(std::string("The disk <b>went</b> away."));
            return path;
        });
    HistoryQueue queue;
    std::vector<std::string> events;
    test::FakePutBacks recovery{queue, events};
    TrashModel model(provider, queue, recovery);
    model.setReader([](const std::vector<HistoryItem>&, std::stop_token) { return TrashSnapshot{}; });
    auto loaded = test::loadQml(QUrl(QStringLiteral("qrc:/Kelvarin/Trash/TrashScreen.qml")),
                                {{"model", QVariant::fromValue(static_cast<QObject*>(&model))}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    qobject_cast<QQuickItem*>(loaded.object.get())->setSize({1280, 800});
    const auto settle = [&] {
        test::Watchdog watchdog("the Trash page", std::chrono::seconds(30));
        while (!queue.isIdle())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        loaded.settle();
    };
    settle();
    ASSERT_EQ(model.display(), "failed");
    auto* message = qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), "trashFailed"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->property("title").toString(), "The history could not be opened");
    QObject* detail = test::findNamed(message, "messageDetail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->property("text").toString(), "The disk <b>went</b> away.");
    EXPECT_EQ(detail->property("textFormat").toInt(), Qt::PlainText);

    auto* tryAgain = qobject_cast<QQuickItem*>(test::findNamed(message, "tryAgain"));
    ASSERT_NE(tryAgain, nullptr);
    ASSERT_TRUE(tryAgain->isVisible());
    const QPointF centre = tryAgain->mapToScene({tryAgain->width() / 2, tryAgain->height() / 2});
    QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, centre.toPoint());
    settle();
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(model.display(), "empty");
    EXPECT_FALSE(message->isVisible());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// Names come from the disk, where anyone may name a file "<u>x": every place the page shows
// one (its rows, the disk's chip, the confirmation and the report) draws it as written.
TEST_F(TrashViewTest, NamesFromTheDiskAreShownAsWrittenNotAsMarkup) {
    const std::string ours = "<u>ours";
    const std::string theirs = "<img src=\"https://example.invalid/x.png\">theirs";
    TrashVolume volume = readable({viewEntry(ours, 30, viewOwner(ours)), viewEntry(theirs, 5)});
    volume.name = "<i>Disk</i>";
    const HistoryItem kept = viewOwner(ours);
    model.setDeleteFunction(
        [kept](HistoryStore&, const std::vector<Uuid>&, const std::map<std::string, FileIdentity>&) {
            TrashDeletionReport report;
            report.kept.push_back({kept.id, kept, CleanupReason{CleanupReason::Code::deleteFailed, {}}});
            return report;
        });
    show({{volume}, {}, {}});
    ASSERT_TRUE(item("trashPage")->isVisible());

    // Every text item showing one of the names, and how many there are.
    const auto namesShown = [&] {
        int shown = 0;
        for (QQuickItem* text : test::itemsWhere(loaded.object.get(), [](QQuickItem* candidate) {
                 return candidate->inherits("QQuickText") && candidate->isVisible() &&
                        candidate->property("text").toString().contains(QLatin1Char('<'));
             })) {
            ++shown;
            EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText)
                << text->property("text").toString().toStdString();
        }
        return shown;
    };
    EXPECT_GE(namesShown(), 3); // our row, their row, the disk's chip

    model.toggleAll();
    model.setConfirming(true);
    loaded.settle();
    ASSERT_TRUE(dialogShows("trashConfirmation"));
    EXPECT_GE(namesShown(), 4);

    QMetaObject::invokeMethod(item("confirmDeleteButton"), "clicked");
    settle();
    ASSERT_TRUE(dialogShows("trashOutcome"));
    EXPECT_GE(namesShown(), 4);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A deletion may keep hundreds of items (a disk gone, a history that cannot be written): the report
// still fits the window with its Done button, and makes only the kept lines that show.
TEST_F(TrashViewTest, AReportOfManyKeptItemsFitsTheWindow) {
    std::vector<TrashEntry> entries;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "kept-" + std::to_string(i);
        entries.push_back(viewEntry(name, 1'000 + i, viewOwner(name)));
    }
    show({{readable(std::move(entries))}, {}, {}});
    // The dialog stands in the middle of the page, as large as the window.
    qobject_cast<QQuickItem*>(loaded.object.get())->setSize({1280, 800});
    model.toggleAll();
    model.deleteChecked();
    settle();
    ASSERT_TRUE(dialogShows("trashOutcome"));
    ASSERT_EQ(model.outcome()->kept.size(), 300u);

    QQuickItem* done = item("doneButton");
    ASSERT_NE(done, nullptr);
    const QRectF at = done->mapRectToScene(QRectF(0, 0, done->width(), done->height()));
    EXPECT_GE(at.top(), 0);
    EXPECT_LE(at.bottom(), loaded.window->height());
    const auto lines = test::itemsWhere(loaded.object.get(), [](QQuickItem* line) {
        return line->objectName() == QLatin1String("keptLine") && line->isVisible();
    });
    EXPECT_GT(lines.size(), 0u);
    EXPECT_LT(lines.size(), 40u);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A Trash folder refused as unsafe is not a matter of access: the gate says why it was not read
// instead of "Access granted".
TEST_F(TrashViewTest, TheGateSaysWhyAnUnsafeFolderIsNotRead) {
    struct Case {
        const char* name;
        bool unsafe;
        const char* phaseWord;
    };
    for (const Case c : {Case{"no permission", false, "Access granted"}, Case{"unsafe", true, "Not read"}}) {
        SCOPED_TRACE(c.name);
        TrashVolume volume = denied();
        volume.unsafe = c.unsafe;
        show({{volume}, {}, {}});
        QQuickItem* gate = item("trashGate");
        ASSERT_NE(gate, nullptr);
        ASSERT_TRUE(gate->isVisible());
        EXPECT_EQ(test::findNamed(gate, "phaseWord")->property("text").toString(), c.phaseWord);
        const QString detail = test::findNamed(gate, "detail")->property("text").toString();
        if (c.unsafe)
            EXPECT_EQ(detail,
                      "A Trash folder belongs to another user or others can change it, so it is not read");
        else
            EXPECT_EQ(detail, "Ready to read it again");
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

// The loading indicator stands out from the page's ground (the style's own grey did not).
TEST_F(TrashViewTest, TheLoadingIndicatorStandsOutFromTheGround) {
    show({{readable({viewEntry("a", 10, viewOwner("a"))})}, {}, {}});
    QQuickItem* indicator = item("trashLoading");
    ASSERT_NE(indicator, nullptr);
    // The colour the style draws the spinner in, not a palette entry it may not read.
    auto* spinner = indicator->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(spinner, nullptr);
    const QColor drawn = spinner->property("color").value<QColor>();
    ASSERT_TRUE(drawn.isValid());
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double a = luminance(drawn);
    const double b = luminance(loaded.object->property("color").value<QColor>());
    EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 3.0);
}

// A new read changes the rows in place: the list stays where it was scrolled to and shows the
// new values; only rows past the new end go. (The page reads each time it appears.)
TEST_F(TrashViewTest, ANewReadKeepsTheListWhereItWas) {
    const auto ours = [](const std::string& prefix, int count) {
        std::vector<TrashEntry> entries;
        for (int i = 0; i < count; ++i) {
            const std::string name = prefix + std::to_string(100 + i);
            entries.push_back(viewEntry(name, 1'000'000 - i, viewOwner(name)));
        }
        return TrashSnapshot{{readable(std::move(entries))}, {}, {}};
    };
    show(ours("first-", 40));
    auto* list = item("trashList");
    ASSERT_NE(list, nullptr);
    // The rows inside the list's viewport; rows kept for reuse or in the cache buffer lie outside.
    const auto shown = [&] {
        const double top = list->property("contentY").toDouble();
        const double bottom = top + list->height();
        std::vector<QString> names;
        for (QQuickItem* row : test::itemsWhere(list, [&](QQuickItem* row) {
                 return row->objectName() == QLatin1String("trashMineRow") && row->isVisible() &&
                        row->property("index").toInt() >= 0 && row->y() + row->height() > top &&
                        row->y() < bottom;
             }))
            names.push_back(row->property("name").toString());
        return names;
    };

    struct Step {
        std::string prefix;
        int count;
        double scrolledTo; // where the list is before the read
        double after;      // and after it
    };
    const Step steps[] = {
        {"same-", 40, 10 * 46, 10 * 46},
        {"more-", 60, 20 * 46, 20 * 46},
        {"fewer-", 3, 20 * 46, 0}, // nothing left to scroll
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.prefix);
        list->setProperty("contentY", step.scrolledTo);
        loaded.settle();
        const std::size_t before = shown().size();
        model.applySnapshot(ours(step.prefix, step.count));
        loaded.settle();
        EXPECT_NEAR(list->property("contentY").toDouble(), step.after, 1.0);
        const std::vector<QString> names = shown();
        EXPECT_EQ(names.size(), std::min<std::size_t>(before, std::size_t(step.count)));
        for (const QString& name : names)
            EXPECT_TRUE(name.startsWith(QString::fromStdString(step.prefix))) << name.toStdString();
    }
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

TEST_F(TrashViewTest, AHundredThousandEntriesMakeOnlyTheRowsThatShow) {
    std::vector<TrashEntry> entries;
    entries.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) {
        const std::string name = "item-" + std::to_string(i);
        entries.push_back(
            viewEntry(name, 1'000 + i, i % 10 == 0 ? std::optional(viewOwner(name)) : std::nullopt));
    }
    show({{readable(std::move(entries))}, {}, {}});
    ASSERT_EQ(model.mineList()->count(), 10'000);
    auto* list = item("trashList");
    ASSERT_NE(list, nullptr);
    // Rows kept for reuse are hidden; only the shown ones count.
    const auto rows = [&](const char* name) {
        return test::itemsWhere(loaded.object.get(),
                                [name](QQuickItem* row) {
                                    return row->objectName() == QLatin1String(name) && row->isVisible();
                                })
            .size();
    };
    // A row is 46 high; the list shows its height's worth plus its cache buffer on each side.
    const double cache = list->property("cacheBuffer").toDouble();
    const auto most = std::size_t((list->height() + 2 * cache) / 46) + 2;
    EXPECT_GT(rows("trashMineRow"), 0u);
    EXPECT_LE(rows("trashMineRow"), most);
    list->setProperty("contentY", list->property("contentHeight").toDouble() - list->height());
    loaded.settle();
    EXPECT_LE(rows("trashMineRow"), most);
    model.toggleAll();
    model.setConfirming(true);
    loaded.settle();
    // Its list is 180 high, rows 30: a handful, not ten thousand.
    EXPECT_GT(rows("confirmationRow"), 0u);
    EXPECT_LE(rows("confirmationRow"), 64u);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
