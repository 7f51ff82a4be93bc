#include "Features/Duplicates/DuplicatesModel.h"
#include "Features/Resources/AppFormat.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewStore.h"
#include "Features/ScanSessions/ScanSession.h"
#include "FileSystemPrimitives/EventHistory.h"
#include "FileSystemPrimitives/EventJournal.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/InotifyHub.h"
#include "tests/Features/Duplicates/DuplicateTestSupport.h"
#include "tests/QtSupport/ManualInterfaceClock.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/ReviewCollaborators.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/InotifyFlood.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TempTree.h"

#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

namespace kelvarin {
namespace {

using Stage = DuplicatesModel::Stage;
using Progress = DuplicateFinder::Progress;
using test::runUntil;

// Table-driven fake file types: the extension decides.
class ExtensionTypes final : public FileTypeLookup {
public:
    std::optional<TypeClass> typeClass(std::string_view extension) const override {
        if (extension == "mkv" || extension == "mov")
            return TypeClass::video;
        if (extension == "jpg")
            return TypeClass::image;
        if (extension == "pdf")
            return TypeClass::document;
        return std::nullopt;
    }
};

// The live reader, each sample held until `release`: a find that stays under way.
DuplicatesModel::Dependencies heldReader(const std::atomic<bool>& release) {
    DuplicatesModel::Dependencies deps;
    deps.reader = DuplicateReader::live();
    deps.reader.partial = [&release, partial = deps.reader.partial](const std::string& p) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return partial(p);
    };
    return deps;
}

// A home with copies on disk, a startup-style session over it with the built-in rules, the real
// Review store over a temporary history, and the model under test.
class DuplicatesModelTest : public ::testing::Test {
protected:
    DuplicatesModelTest() {
        test::testApplication();
        home = tree.path("home").string();
        rules = RuleSet::builtIn(home, std::nullopt);
    }
    ~DuplicatesModelTest() override {
        model.reset();
        session.reset();
    }

    void copies(const std::vector<std::string>& relatives, unsigned seed, std::size_t size = 1'200'000) {
        const std::string content = test::patternedBytes(size, seed);
        for (const auto& relative : relatives)
            test::writeBytes(tree.path("home/" + relative), content);
    }

    void make(DuplicatesModel::Dependencies deps = {}) {
        auto sessionDeps = ScanSession::Dependencies::production(tree.root().string(), rules);
        sessionDeps.quick.reset();
        session = std::make_unique<ScanSession>(tree.root().string(), rules, InactivityPolicy{},
                                                IgnoredFolders{}, std::move(sessionDeps));
        review = std::make_unique<ReviewStore>(
            test::reviewCollaborators(test::historyAt(tree.path("history/history.sqlite")), queue, home));
        deps.types = std::make_shared<ExtensionTypes>();
        if (!deps.ignored)
            deps.ignored = [] { return IgnoredFolders{}; };
        model = std::make_unique<DuplicatesModel>(*session, *review, std::move(deps));
    }

    void scan() {
        session->scan();
        runUntil([&] { return test::settled(*session); });
    }
    void follow() {
        model->setRunning(true);
        runUntil([&] { return !model->isWalking() && model->stage() != Stage::waitingForMap; });
    }
    void findAndWait() {
        model->find();
        runUntil([&] { return !model->isFinding(); });
    }
    std::string path(const std::string& relative) const { return home + "/" + relative; }
    // A copy as the card addresses it: its group and its place there.
    std::pair<QString, int> copyOf(const std::string& file) const {
        for (const auto& group : model->currentGroups())
            for (std::size_t i = 0; i < group.members.size(); ++i)
                if (group.members[i].path == file)
                    return {QString::fromStdString(group.id), int(i)};
        ADD_FAILURE() << file << " is in no group";
        return {};
    }
    void checkCopy(const std::string& file, bool checked = true) {
        const auto [groupID, member] = copyOf(file);
        model->setCopyChecked(groupID, member, checked);
    }

    test::TempTree tree;
    std::string home;
    RuleSet rules;
    HistoryQueue queue;
    std::unique_ptr<ScanSession> session;
    std::unique_ptr<ReviewStore> review;
    std::unique_ptr<DuplicatesModel> model;
};

TEST_F(DuplicatesModelTest, StartsEmptyAndWaitsForAResult) {
    copies({"Documents/a.pdf", "Downloads/a.pdf"}, 1);
    make();
    EXPECT_EQ(model->stage(), Stage::waitingForMap);
    EXPECT_TRUE(model->currentGroups().empty());
    EXPECT_FALSE(model->selectedGroup().has_value());
    EXPECT_EQ(model->candidateCount(), 0);
    EXPECT_EQ(model->candidateBytes(), 0);
    EXPECT_EQ(model->home(), home);

    // Revision 0 without a result: nothing happens.
    model->setRunning(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(model->stage(), Stage::waitingForMap);
    EXPECT_FALSE(model->isWalking());

    scan();
    runUntil([&] { return model->stage() == Stage::ready; });
    EXPECT_EQ(model->candidateCount(), 2);
    EXPECT_EQ(model->candidateBytes(), 2'400'000);
    EXPECT_EQ(model->candidatePaths(),
              (std::vector<std::string>{path("Documents/a.pdf"), path("Downloads/a.pdf")}));

    // Shown again with the same revision: nothing is worked out again.
    model->setRunning(false);
    model->setRunning(true);
    EXPECT_FALSE(model->isWalking());
}

TEST_F(DuplicatesModelTest, FindsGroupsOnceAndANewRevisionStartsOver) {
    copies({"Documents/a.pdf", "Downloads/a.pdf", "Desktop/a.pdf"}, 1);
    copies({"Music/b.mkv", "Videos/b.mkv"}, 2, 2'000'000);
    copies({"Pictures/lonely.jpg"}, 3, 2'000'000);
    make();
    scan();
    follow();
    ASSERT_EQ(model->stage(), Stage::ready);
    model->find();
    EXPECT_EQ(model->stage(), Stage::finding);
    const auto flag = model->stopFlag();
    model->find(); // a second press while one runs changes nothing
    EXPECT_EQ(model->stopFlag(), flag);
    runUntil([&] { return !model->isFinding(); });
    ASSERT_EQ(model->stage(), Stage::found);
    const auto groups = model->currentGroups();
    ASSERT_EQ(groups.size(), 2u);
    // Two extra PDFs free more than one extra film.
    EXPECT_EQ(groups[0].keeper, path("Documents/a.pdf"));
    EXPECT_EQ(groups[1].keeper, path("Music/b.mkv")); // same rank and second: fewer characters
    EXPECT_FALSE(model->report()->isPartial);

    // A change of the excluded folders grows the revision: report, keepers and candidates go.
    model->keep(path("Music/b.mkv"), groups[1].id);
    session->setIgnoredFolders(IgnoredFolders({path("Desktop")}));
    EXPECT_FALSE(model->report().has_value());
    EXPECT_TRUE(model->keepers().empty());
    runUntil([&] { return model->stage() == Stage::ready; });
    // The model's own excluded folders come from the settings, not the session: all six again.
    EXPECT_EQ(model->candidateCount(), 6);
}

// What the watches hear reaches no tree by itself: the first find after a scan reads every search
// folder again; each later one what the watches heard change since the find before, and all of a
// folder they cannot tell about.
TEST_F(DuplicatesModelTest, AFindReadsAgainWhatTheWatchesHeardChangeOrCannotTellAbout) {
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> heardInMusic; // none: not watched
        bool readAgain;
        std::size_t copiesFound;
    };
    const Case cases[] = {
        {"Music is not watched: all of it is read", std::nullopt, true, 3},
        {"the watches heard Music change", std::vector<std::string>{"Music"}, true, 3},
        {"the watches heard nothing: the tree is taken as it is", std::vector<std::string>{}, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(tree.path("home"));
        copies({"Documents/a.pdf", "Downloads/a.pdf"}, 1);
        tree.folder("home/Music");
        std::uint64_t mark = 10;
        std::vector<std::uint64_t> asked;
        DuplicatesModel::Dependencies deps;
        deps.watches.heardThrough = [&mark] { return ++mark; };
        deps.watches.changedSince = [&](const std::string& folder,
                                        std::uint64_t since) -> std::optional<std::vector<std::string>> {
            asked.push_back(since);
            if (folder != path("Music"))
                return std::vector<std::string>{};
            if (!c.heardInMusic)
                return std::nullopt;
            std::vector<std::string> heard;
            for (const std::string& relative : *c.heardInMusic)
                heard.push_back(path(relative));
            return heard;
        };
        make(std::move(deps));
        scan();
        follow();
        int revision = session->revision();
        findAndWait();
        EXPECT_NE(session->revision(), revision) << "the first find reads every search folder";
        EXPECT_TRUE(asked.empty());
        copies({"Music/a.pdf"}, 1); // after the first find
        revision = session->revision();
        findAndWait();
        EXPECT_EQ(asked, std::vector<std::uint64_t>(6, 11)) << "asked since the mark of the find before";
        EXPECT_EQ(session->revision() != revision, c.readAgain);
        ASSERT_EQ(model->stage(), Stage::found);
        const auto groups = model->currentGroups();
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].members.size(), c.copiesFound);
        model.reset();
        session.reset();
    }
}

// The real watches with their budget spent before the disk's other folders are reached: copies
// added to watched search folders after the scan reach each next find, while a folder beside them
// changes all the time.
TEST_F(DuplicatesModelTest, CopiesAddedInWatchedFoldersReachTheNextFindBesideAChurningFolder) {
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 30; ++b)
            tree.folder("other" + std::to_string(a) + "/f" + std::to_string(b));
    copies({"Documents/a.pdf", "Downloads/a.pdf"}, 1);
    for (const char* folder : {"Music", "Pictures", "Videos", "Desktop", "churn"})
        tree.folder(std::string("home/") + folder);
    const std::string root = tree.root().string();
    const dev_t device = EventHistory::device(root).value();
    EventJournal journal;
    InotifyHub hub(journal,
                   [] { return std::optional(InotifyHub::WatchUsage{.limit = 400, .usedByOthers = 0}); });
    hub.setFirstFolders([this] {
        std::vector<std::string> first;
        for (const char* folder : {"Documents", "Desktop", "Downloads", "Pictures", "Videos", "Music"})
            first.push_back(path(folder));
        first.push_back(home);
        return first;
    });
    struct Quiet final : InotifyHub::Listener {
        void receive(std::vector<RawEvent>) override {}
    } quiet;
    const auto subscription = hub.subscribe(device, test::devicePathOf(root, device), quiet, std::nullopt);
    ASSERT_TRUE(subscription.has_value());
    ASSERT_FALSE(hub.intact(subscription->key)) << "the budget must run out below the root";
    ASSERT_TRUE(hub.watchesWhole(path("Music")));

    DuplicatesModel::Dependencies deps;
    deps.watches = HeardChanges::Watches::of(hub);
    make(std::move(deps));
    scan();
    follow();
    std::jthread churn([&](std::stop_token stop) {
        for (int i = 0; !stop.stop_requested(); ++i) {
            const auto file = tree.path("home/churn/f" + std::to_string(i % 40));
            test::writeBytes(file, "x");
            std::filesystem::remove(file);
        }
    });
    const auto membersOf = [&](const std::string& file) -> std::size_t {
        for (const auto& group : model->currentGroups())
            for (const auto& member : group.members)
                if (member.path == file)
                    return group.members.size();
        return 0;
    };
    copies({"Music/b.mkv", "Pictures/b.mkv"}, 2, 2'000'000);
    findAndWait();
    ASSERT_EQ(model->stage(), Stage::found);
    EXPECT_EQ(membersOf(path("Music/b.mkv")), 2u);
    EXPECT_EQ(membersOf(path("Documents/a.pdf")), 2u);
    // A later find hears what changed after the one before, in a folder made after the scan too.
    copies({"Videos/new/b.mkv"}, 2, 2'000'000);
    std::filesystem::remove(tree.path("home/Documents/a.pdf"));
    findAndWait();
    EXPECT_EQ(membersOf(path("Videos/new/b.mkv")), 3u);
    EXPECT_EQ(membersOf(path("Downloads/a.pdf")), 0u);
    churn.request_stop();
    churn.join();
    hub.unsubscribe(subscription->key);
}

TEST_F(DuplicatesModelTest, ANewRevisionDuringAFindDropsItsReport) {
    copies({"Documents/a.pdf", "Downloads/a.pdf"}, 1);
    std::atomic<bool> release{false};
    make(heldReader(release));
    scan();
    follow();
    model->find();
    session->setIgnoredFolders(IgnoredFolders({path("Pictures")}));
    EXPECT_TRUE(model->stopFlag()->stopped.load());
    release = true;
    runUntil([&] { return !model->isFinding() && !model->isWalking(); });
    EXPECT_FALSE(model->report().has_value());
    EXPECT_EQ(model->stage(), Stage::ready);
}

TEST_F(DuplicatesModelTest, StoppingAFindKeepsAPartialReport) {
    copies({"Documents/a.pdf", "Downloads/a.pdf"}, 1);
    DuplicatesModel* self = nullptr;
    DuplicatesModel::Dependencies deps;
    deps.reader = DuplicateReader::live();
    const auto partial = deps.reader.partial;
    deps.reader.partial = [&, partial](const std::string& p) {
        self->stop(); // the user presses Stop while the first file is read
        return partial(p);
    };
    make(deps);
    self = model.get();
    scan();
    follow();
    findAndWait();
    ASSERT_TRUE(model->report().has_value());
    EXPECT_TRUE(model->report()->isPartial);
    EXPECT_EQ(model->stage(), Stage::foundNothing);
    EXPECT_EQ(model->candidateCount(), 2); // found nothing still counts the candidates
}

TEST_F(DuplicatesModelTest, CurrentGroupsFollowMovedCopiesKeepersAndSelection) {
    copies({"Documents/a.pdf", "Downloads/a.pdf", "Desktop/a.pdf"}, 1);
    copies({"Music/b.mkv", "Videos/b.mkv"}, 2, 2'000'000);
    make();
    scan();
    follow();
    findAndWait();
    const auto groups = model->currentGroups();
    ASSERT_EQ(groups.size(), 2u);
    const std::string documents = groups[0].id;
    const std::string videos = groups[1].id;

    // Keep the Desktop copy, then it is moved: the keeper falls back to the default.
    model->setChecked({path("Desktop/a.pdf"), path("Downloads/a.pdf")});
    model->keep(path("Desktop/a.pdf"), documents);
    EXPECT_EQ(model->checked(), std::set<std::string>{path("Downloads/a.pdf")});
    EXPECT_EQ(model->currentGroups()[0].keeper, path("Desktop/a.pdf"));
    model->setMovedPaths({path("Desktop/a.pdf"), path("Videos/b.mkv")});
    const auto current = model->currentGroups();
    ASSERT_EQ(current.size(), 1u); // the video group lost one of two copies
    EXPECT_EQ(current[0].members.size(), 2u);
    EXPECT_EQ(current[0].keeper, path("Documents/a.pdf"));

    // A stale selection falls back to the first current group.
    model->setSelection(videos);
    EXPECT_EQ(model->selectedGroup()->id, documents);
    model->setSelection(documents);
    EXPECT_EQ(model->selectedGroup()->id, documents);
}

TEST_F(DuplicatesModelTest, PicksAddGroupByGroupAndSumTheirRefusals) {
    copies({"Documents/a.pdf", "Downloads/a.pdf", "Desktop/a.pdf"}, 1);
    copies({"Music/b.mkv", "Videos/b.mkv"}, 2, 2'000'000);
    copies({"Pictures/c.jpg", "Downloads/c.jpg"}, 3, 1'500'000);
    make();
    scan();
    follow();
    findAndWait();
    ASSERT_EQ(model->currentGroups().size(), 3u);
    EXPECT_EQ(model->presentKinds(), (std::vector<LargeFileKind>{LargeFileKind::video, LargeFileKind::image,
                                                                 LargeFileKind::document}));
    model->setKind(LargeFileKind::image);
    ASSERT_EQ(model->visibleGroups().size(), 1u);
    EXPECT_EQ(model->visibleGroups()[0].keeper, path("Pictures/c.jpg"));
    model->setKind(LargeFileKind::archive);
    EXPECT_TRUE(model->visibleGroups().empty());
    model->setKind(std::nullopt);

    // The keeper and a path of no group are ignored; Downloads/c.jpg changed since the find.
    model->setChecked({path("Downloads/a.pdf"), path("Desktop/a.pdf"), path("Videos/b.mkv"),
                       path("Downloads/c.jpg"), path("Documents/a.pdf"), path("nowhere")});
    const auto picks = model->picks();
    ASSERT_EQ(picks.size(), 3u);
    // Plain copies free what the scan found allocated for them.
    std::int64_t allocated = 0;
    for (const auto& pick : picks) {
        for (const auto& member : pick.group.members)
            allocated += pick.paths.contains(member.path) ? member.allocated : 0;
    }
    EXPECT_GE(allocated, 2 * 1'200'000 + 2'000'000 + 1'500'000);
    EXPECT_EQ(model->pickedBytes(), allocated);
    copies({"Downloads/c.jpg"}, 4, 1'500'000);
    model->addPicksToReview();
    EXPECT_TRUE(model->isAdding());
    runUntil([&] { return !model->isAdding(); });
    EXPECT_EQ(model->lastRejected(), 1);
    EXPECT_EQ(model->checked(), (std::set<std::string>{path("Documents/a.pdf"), path("nowhere")}));
    std::vector<std::string> inReview;
    for (const auto& item : review->list().items) {
        inReview.push_back(item.path());
        EXPECT_EQ(item.source, ModuleID::duplicates);
        EXPECT_FALSE(item.isSelected);
        ASSERT_TRUE(item.keptCopy.has_value());
    }
    std::sort(inReview.begin(), inReview.end());
    EXPECT_EQ(inReview, (std::vector<std::string>{path("Desktop/a.pdf"), path("Downloads/a.pdf"),
                                                  path("Videos/b.mkv")}));
    // Copies now in Review are no picks; the next check clears the refusals.
    model->setChecked({path("Videos/b.mkv")});
    EXPECT_EQ(model->lastRejected(), 0);
    EXPECT_TRUE(model->picks().empty());
    EXPECT_EQ(model->pickedBytes(), 0);
}

// "Keep this" on a picked copy while its group is being added: the copy the person now keeps
// stays out of Review, and the bar does not tell it as a copy that changed.
TEST_F(DuplicatesModelTest, ACopyKeptWhileItsAddRunsStaysOutOfReview) {
    copies({"Documents/a.pdf", "Downloads/a.pdf", "Desktop/a.pdf"}, 1);
    make();
    scan();
    follow();
    findAndWait();
    ASSERT_EQ(model->currentGroups().size(), 1u);
    const DuplicateGroup group = model->currentGroups()[0];
    ASSERT_EQ(group.keeper, path("Documents/a.pdf"));
    model->setChecked({path("Downloads/a.pdf"), path("Desktop/a.pdf")});
    model->addPicksToReview();
    ASSERT_TRUE(model->isAdding());
    const auto at = std::find_if(group.members.begin(), group.members.end(),
                                 [&](const DuplicateMember& m) { return m.path == path("Downloads/a.pdf"); });
    model->keepCopy(QString::fromStdString(group.id), static_cast<int>(at - group.members.begin()));
    runUntil([&] { return !model->isAdding(); });

    std::vector<std::string> inReview;
    for (const auto& item : review->list().items)
        inReview.push_back(item.path());
    EXPECT_EQ(inReview, std::vector<std::string>{path("Desktop/a.pdf")});
    EXPECT_EQ(model->lastRejected(), 0);
    ASSERT_TRUE(model->selectedGroup());
    EXPECT_EQ(model->selectedGroup()->keeper, path("Downloads/a.pdf"));
}

TEST_F(DuplicatesModelTest, AddingWithoutTheRuleDoesNothing) {
    copies({"Documents/a.pdf", "Downloads/a.pdf"}, 1);
    rules.selectionRules.clear();
    make();
    scan();
    follow();
    findAndWait();
    ASSERT_EQ(model->currentGroups().size(), 1u);
    bool done = false;
    model->add({path("Downloads/a.pdf")}, model->currentGroups()[0], [&](int) { done = true; });
    EXPECT_TRUE(done);
    EXPECT_TRUE(review->list().items.empty());
}

TEST_F(DuplicatesModelTest, ProgressReachesTheMainThreadOneUpdateAtATime) {
    // One folder holds a real megabyte, so it is entered, and 100,000 sparse files of one size.
    test::writeBytes(tree.path("home/Documents/real"), test::patternedBytes(1'100'000, 1));
    for (int i = 0; i < 100'000; ++i) {
        const auto file = tree.path("home/Documents/s" + std::to_string(i));
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_EQ(::ftruncate(fd, 1'000'000), 0);
        ::close(fd);
    }
    DuplicatesModel::Dependencies deps;
    deps.reader = DuplicateReader{
        .partial = [](const std::string& p) { return ContentRead::of(test::sha256Of(p)); },
        .full = [](const std::string&, const std::function<bool()>&,
                   const std::function<void(std::int64_t)>&) { return ContentRead::unreadableFile(); },
        .facts = [](const std::string&) { return DuplicateReader::Facts{}; },
        .prepareThread = [] {},
    };
    make(deps);
    scan();
    follow();
    ASSERT_EQ(model->candidateCount(), 100'000);
    std::vector<Progress> applied;
    int maxPending = 0;
    QObject::connect(model.get(), &DuplicatesModel::progressChanged, [&] {
        if (model->progress())
            applied.push_back(*model->progress());
        maxPending = std::max(maxPending, model->progressUpdatePending() ? 1 : 0);
    });
    findAndWait();
    // Each file sampled is one call of the finder's progress; the main thread saw far fewer.
    EXPECT_LT(model->progressUpdateCount(), 100'000 / 32);
    EXPECT_LE(maxPending, 1);
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(applied.back(), (Progress{Progress::Step::reading, 0, 0}));
}

void press(QQuickWindow* window, Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier,
                   key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier,
                 key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QCoreApplication::sendEvent(window, &up);
}

// The gates in a window with the key dispatcher, as the shell shows them.
test::LoadedQml loadGate(const char* gate, DuplicatesModel& model) {
    auto loaded =
        test::loadQmlText(QByteArray("import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Duplicates\n"
                                     "Window { id: root; width: 1100; height: 720; visible: true\n"
                                     "  property var model\n"
                                     "  KeyDispatcher { window: root }\n  ") +
                              gate + " { anchors.fill: parent; model: root.model } }",
                          {{QStringLiteral("model"), QVariant::fromValue(&model)}});
    loaded.settle();
    return loaded;
}

// Each gate draws the six folders as stacks: live while it waits for the person, locked on failure.
TEST_F(DuplicatesModelTest, GatesLoadWithoutWarningsOverTheirStacks) {
    copies({"Documents/a.pdf", "Downloads/a.pdf"}, 1);
    make();
    struct Case {
        const char* gate;
        bool locked;
        bool live;
    };
    const Case cases[] = {
        {"DuplicatesGate", false, true}, // no scan has started
        {"DuplicatesLockedGate", true, false},
        {"DuplicatesFindGate", false, true}, // no find runs
    };
    const QStringList folders{"Documents", "Desktop", "Downloads", "Pictures", "Videos", "Music"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gate);
        const auto loaded = loadGate(c.gate, *model);
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
        QObject* art = test::findNamed(loaded.object.get(), "sleepingStacks");
        ASSERT_NE(art, nullptr);
        EXPECT_EQ(art->property("isLocked").toBool(), c.locked);
        EXPECT_EQ(art->property("isLive").toBool(), c.live);
        QObject* canvas = test::findNamed(art, "sleepingStacksCanvas");
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->property("names").toStringList(), folders);
    }
}

// The find gate's stacks stand at the find's fraction and rest while it reads; live again after.
TEST_F(DuplicatesModelTest, FindGateStacksFollowTheFind) {
    copies({"Documents/a.pdf", "Downloads/a.pdf"}, 1);
    make();
    scan();
    follow();
    auto loaded = loadGate("DuplicatesFindGate", *model);
    QObject* art = test::findNamed(loaded.object.get(), "sleepingStacks");
    ASSERT_NE(art, nullptr);
    model->showProgress(DuplicateFinder::Progress{DuplicateFinder::Progress::Step::sampling, 50, 100});
    loaded.settle();
    EXPECT_NEAR(art->property("progress").toDouble(), 0.15, 1e-9);
    EXPECT_FALSE(art->property("isLive").toBool());
    model->showProgress(std::nullopt);
    loaded.settle();
    EXPECT_TRUE(art->property("isLive").toBool());
}

// While the find gate waits for the person its art sways for 30 s after it is shown, and again
// after the window comes back to the front, then rests: the idle section takes no steps of the
// interface clock and draws nothing. While a find runs it stands still.
TEST_F(DuplicatesModelTest, TheFindGateSwaysAfterEachShowingThenRests) {
    copies({"Documents/a.pdf", "Downloads/a.pdf"}, 1);
    make();
    scan();
    follow();
    test::ManualInterfaceClock clock;
    auto loaded = loadGate("DuplicatesFindGate", *model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    ASSERT_TRUE(window);
    QObject* canvas = test::findNamed(loaded.object.get(), "sleepingStacksCanvas");
    ASSERT_NE(canvas, nullptr);
    // Two seconds of the clock, a step at a time: whether the art swayed and moved on all along, or
    // neither swayed nor moved at all.
    enum class Seen { sways, standsStill, both };
    const auto watch = [&] {
        const double time = canvas->property("time").toDouble();
        bool swayed = true, still = true;
        for (double waited = 0; waited < 2; waited += InterfaceClock::ambientStep) {
            clock.advance(InterfaceClock::ambientStep);
            QCoreApplication::processEvents();
            const bool sways = canvas->property("sways").toBool();
            swayed = swayed && sways;
            still = still && !sways;
        }
        const bool movedOn = canvas->property("time").toDouble() > time;
        if (swayed && movedOn)
            return Seen::sways;
        return still && !movedOn ? Seen::standsStill : Seen::both;
    };
    QWindow other;
    other.show();
    const auto backToTheFront = [&] {
        other.requestActivate();
        if (!QTest::qWaitForWindowActive(&other, test::waitLimitMs))
            return false;
        window->requestActivate();
        return QTest::qWaitForWindowActive(window, test::waitLimitMs);
    };
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, test::waitLimitMs));
    EXPECT_EQ(watch(), Seen::sways);
    clock.advance(30);
    QCoreApplication::processEvents();
    EXPECT_EQ(watch(), Seen::standsStill);
    // Back to the front after a while elsewhere: another 30 s, then rest again.
    ASSERT_TRUE(backToTheFront());
    EXPECT_EQ(watch(), Seen::sways);
    clock.advance(30);
    QCoreApplication::processEvents();
    EXPECT_EQ(watch(), Seen::standsStill);
    // A find holds it still, even when the window comes back to the front.
    model->showProgress(DuplicateFinder::Progress{DuplicateFinder::Progress::Step::sampling, 50, 100});
    loaded.settle();
    ASSERT_TRUE(backToTheFront());
    EXPECT_EQ(watch(), Seen::standsStill);
    model->showProgress(std::nullopt);
    loaded.settle();
}

TEST_F(DuplicatesModelTest, SectionShowsTheGateOfTheStageAndFollowsWhileShown) {
    copies({"Documents/a.pdf", "Downloads/a.pdf"}, 1);
    make();
    auto loaded = loadGate("DuplicatesScreen", *model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    EXPECT_TRUE(model->isRunning());
    EXPECT_TRUE(test::findNamed(loaded.object.get(), "duplicatesGate"));
    scan();
    runUntil([&] { return model->stage() == Stage::ready; });
    // The map is complete once the finishing pause is over.
    runUntil([&] {
        loaded.settle();
        return test::findNamed(loaded.object.get(), "duplicatesFindGate") != nullptr;
    });
    const auto shown = [&] {
        auto* item =
            test::findNamed(loaded.object.get(), "duplicatesFace")->property("item").value<QObject*>();
        return item ? item->objectName().toStdString() : std::string();
    };
    EXPECT_EQ(shown(), "duplicatesFindGate");

    // A find with copies brings the results: the list, the card and, once a copy is checked, the bar.
    model->find();
    runUntil([&] { return model->stage() == Stage::found; });
    loaded.settle();
    ASSERT_EQ(shown(), "duplicatesResults");
    EXPECT_TRUE(test::findNamed(loaded.object.get(), "duplicateCard"));
    EXPECT_EQ(model->groupRows()->count(), 1);
    EXPECT_FALSE(
        test::findNamed(loaded.object.get(), "duplicatesSelectionBar")->property("visible").toBool());
    checkCopy(home + "/Downloads/a.pdf");
    loaded.settle();
    EXPECT_TRUE(test::findNamed(loaded.object.get(), "duplicatesSelectionBar")->property("visible").toBool());

    // A clean run moved the copy: the group drops out without a new find, and the find gate
    // takes the section again only through a new find.
    review->setMovedPaths({home + "/Downloads/a.pdf"});
    loaded.settle();
    EXPECT_EQ(model->currentGroupCount(), 0);
    EXPECT_EQ(model->groupRows()->count(), 0);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The card in the section of a 1280×800 window (beside the rail, below the toolbar): whatever the
// number of copies, the last one can be brought into its body, and a body that holds more than it
// shows says so with a scroll bar that stays, not one that shows only while it is used.
TEST_F(DuplicatesModelTest, CardReachesItsLastCopyAt1280x800) {
    for (const int count : {2, 4, 6, 9}) {
        SCOPED_TRACE(count);
        std::filesystem::remove_all(tree.path("home"));
        std::vector<std::string> relatives;
        for (int i = 0; i < count; ++i)
            relatives.push_back("Documents/Copy " + std::to_string(i) + "/report.pdf");
        copies(relatives, unsigned(count));
        make();
        scan();
        follow();
        findAndWait();
        ASSERT_EQ(model->currentGroupCount(), 1);
        {
            auto loaded =
                test::loadQmlText("import QtQuick\nimport Kelvarin.Duplicates\n"
                                  "Window { id: root; width: 1192; height: 738; visible: true\n"
                                  "  property var model\n"
                                  "  DuplicatesScreen { anchors.fill: parent; model: root.model } }",
                                  {{QStringLiteral("model"), QVariant::fromValue(model.get())}});
            ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
            runUntil([&] {
                loaded.settle();
                return test::itemsNamed(loaded.object.get(), QStringLiteral("copyRow_keep")).size() == 1;
            });
            auto* body = qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), "cardBody"));
            ASSERT_NE(body, nullptr);
            const auto rows = test::itemsWhere(body, [](QQuickItem* item) {
                return item->objectName().startsWith(QLatin1String("copyRow_"));
            });
            ASSERT_EQ(rows.size(), std::size_t(count));
            const double overflow = body->property("contentHeight").toDouble() - body->height();
            body->setProperty("contentY", std::max(0.0, overflow));
            loaded.settle();
            const QRectF last = rows.back()->mapRectToItem(body, rows.back()->boundingRect());
            EXPECT_GE(last.top(), 0);
            EXPECT_LE(last.bottom(), body->height());
            auto* bar = qobject_cast<QQuickItem*>(test::findNamed(body, "cardScrollBar"));
            ASSERT_NE(bar, nullptr);
            const bool alwaysOn = bar->property("policy").toInt() == 2; // ScrollBar.AlwaysOn
            EXPECT_EQ(bar->isVisible() && alwaysOn, overflow > 0) << overflow;
            EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
        }
        model.reset();
        session.reset();
    }
}

// The list makes rows only for what shows, however many groups there are.
TEST_F(DuplicatesModelTest, ListMakesRowsOnlyForVisibleGroups) {
    make();
    std::vector<DuplicateGroup> groups;
    for (int i = 0; i < 5'000; ++i) {
        const std::string name = "/copy-" + std::to_string(i) + ".bin";
        groups.push_back(DuplicateGroup{
            .id = std::to_string(1'000'000 + i) + "|" + std::to_string(i),
            .size = 1'000'000 + i,
            .members = {DuplicateMember{.path = home + "/Documents" + name, .allocated = 1'000'000},
                        DuplicateMember{.path = home + "/Downloads" + name, .allocated = 1'000'000}},
            .keeper = home + "/Documents" + name});
    }
    model->showReport(DuplicateReport(std::move(groups), {}, false));
    auto loaded = test::loadQmlText("import QtQuick\nimport Kelvarin.Duplicates\n"
                                    "DuplicateList { width: 900; height: 620 }",
                                    {{QStringLiteral("model"), QVariant::fromValue(model.get())}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    EXPECT_EQ(model->groupRows()->count(), 5'000);
    const auto rows = test::itemsNamed(loaded.object.get(), QStringLiteral("duplicateRow"));
    EXPECT_GT(rows.size(), 0u);
    EXPECT_LT(rows.size(), 40u); // 620 / 62 rows show, plus the view's cache
    // The kept copy's age, told from the model's now: these copies date from 1970.
    QObject* age = test::findNamed(rows.front(), "leftoverAge");
    ASSERT_NE(age, nullptr);
    EXPECT_TRUE(age->property("visible").toBool());
    EXPECT_EQ(test::findNamed(age, "ageText")->property("text").toString(),
              AppFormat().shortAge(QDateTime::fromSecsSinceEpoch(0), model->nowDate()));
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

QString pictureKey(const std::string& path) {
    return QString::fromLatin1(QByteArray::fromStdString(path).toHex());
}

std::string savedPicture(test::TempTree& tree, const char* name, int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const std::string path = tree.path(name).string();
    EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
    return path;
}

// A copy's own picture replaces the symbol once it loads; a cloud copy is never read; a new copy
// keeps the last picture until its own arrives.
TEST_F(DuplicatesModelTest, ThumbnailsShowTheCopysPictureAndNeverReadACloudCopy) {
    make();
    const std::string first = savedPicture(tree, "first.png", 60, 40);
    const std::string second = savedPicture(tree, "second.png", 30, 90);
    auto loaded = test::loadQmlText("import QtQuick\nimport Kelvarin.Duplicates\n"
                                    "DuplicateThumbnail { side: 44; kind: \"image\" }");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* thumbnail = loaded.object.get();
    const auto picture = [&] { return thumbnail->property("shownSource").toString(); };

    thumbnail->setProperty("isCloud", true);
    thumbnail->setProperty("pathKey", pictureKey(first));
    loaded.settle();
    EXPECT_EQ(thumbnail->property("wanted").toString(), QString());
    EXPECT_EQ(picture(), QString());

    thumbnail->setProperty("isCloud", false);
    runUntil([&] { return thumbnail->property("hasPicture").toBool(); });
    EXPECT_EQ(picture(), "image://fileicon/thumb/" + pictureKey(first) + "/88");

    // The next copy's picture takes over only once it is there; until then the first one stays.
    thumbnail->setProperty("pathKey", pictureKey(second));
    EXPECT_TRUE(picture().contains(pictureKey(first)));
    runUntil([&] { return picture().contains(pictureKey(second)); });
    EXPECT_TRUE(thumbnail->property("hasPicture").toBool());

    // A file that is no picture leaves the symbol.
    thumbnail->setProperty("pathKey", pictureKey(tree.text("notes.txt", "words").string()));
    runUntil([&] { return picture().isEmpty(); });
    EXPECT_FALSE(thumbnail->property("hasPicture").toBool());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The tall and the wide example: the picture fills the cover, centred across, a third down at the
// middle, never leaving a gap.
TEST_F(DuplicatesModelTest, CoversPlaceTheirPictureAThirdDown) {
    make();
    struct Case {
        int coverWidth, coverHeight, pictureWidth, pictureHeight;
        QRectF placed;
    };
    const Case cases[] = {
        {100, 104, 100, 300, {0, -48, 100, 300}},
        {200, 104, 400, 100, {-108, 0, 416, 104}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictureWidth);
        const std::string path =
            savedPicture(tree, c.pictureWidth > c.pictureHeight ? "wide.png" : "tall.png", c.pictureWidth,
                         c.pictureHeight);
        auto loaded = test::loadQmlText(
            QByteArray(
                "import QtQuick\nimport Kelvarin.Duplicates\nDuplicateCover { kind: \"image\"; width: ") +
                QByteArray::number(c.coverWidth) + "; height: " + QByteArray::number(c.coverHeight) + " }",
            {{QStringLiteral("model"), QVariant::fromValue(model.get())},
             {QStringLiteral("pathKey"), pictureKey(path)}});
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        QObject* cover = loaded.object.get();
        runUntil([&] { return cover->property("hasImage").toBool(); });
        EXPECT_TRUE(cover->property("shownIsThumbnail").toBool());
        loaded.settle();
        auto* image = qobject_cast<QQuickItem*>(test::findNamed(cover, "coverPicture"));
        ASSERT_NE(image, nullptr);
        EXPECT_NEAR(image->x(), c.placed.x(), 0.5);
        EXPECT_NEAR(image->y(), c.placed.y(), 0.5);
        EXPECT_NEAR(image->width(), c.placed.width(), 0.5);
        EXPECT_NEAR(image->height(), c.placed.height(), 0.5);
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
    // A cloud copy asks for no picture, only the icon its name gives.
    auto loaded = test::loadQmlText(
        "import QtQuick\nimport Kelvarin.Duplicates\nDuplicateCover { kind: \"image\"; isCloud: true; "
        "width: 100; height: 104 }",
        {{QStringLiteral("model"), QVariant::fromValue(model.get())},
         {QStringLiteral("pathKey"), pictureKey(tree.path("tall.png").string())}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    EXPECT_EQ(loaded.object->property("thumbnailSource").toString(), QString());
    EXPECT_TRUE(loaded.object->property("wanted").toString().startsWith("image://fileicon/file/"));
}

TEST_F(DuplicatesModelTest, FindGateKeysStartAndStopAFind) {
    copies({"Documents/a.pdf", "Downloads/a.pdf"}, 1);
    std::atomic<bool> release{false};
    make(heldReader(release));
    // Return does nothing while there is nothing to find.
    auto loaded = loadGate("DuplicatesFindGate", *model);
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    ASSERT_TRUE(window);
    press(window, Qt::Key_Return);
    EXPECT_FALSE(model->isFinding());
    EXPECT_FALSE(test::findNamed(window, "findRow")->property("enabled").toBool());

    scan();
    follow();
    loaded.settle();
    EXPECT_TRUE(test::findNamed(window, "findRow")->property("enabled").toBool());
    press(window, Qt::Key_Return);
    ASSERT_TRUE(model->isFinding());
    loaded.settle();
    press(window, Qt::Key_Escape);
    EXPECT_TRUE(model->stopFlag()->stopped.load());
    release = true;
    runUntil([&] { return !model->isFinding(); });
    EXPECT_TRUE(model->report()->isPartial);

    // Space starts the next one.
    loaded.settle();
    press(window, Qt::Key_Space);
    EXPECT_TRUE(model->isFinding());
    runUntil([&] { return !model->isFinding(); });
    EXPECT_EQ(model->stage(), Stage::found);
}

TEST(DuplicatesView, FaceFollowsTheStageAndTheFinishingPause) {
    using Face = DuplicatesModel::Face;
    struct Case {
        Stage stage;
        bool finishing;
        Face face;
    };
    const Case cases[] = {
        {Stage::ready, true, Face::FinishingGate}, {Stage::scanning, false, Face::ScanGate},
        {Stage::failed, false, Face::LockedGate},  {Stage::finding, false, Face::FindGate},
        {Stage::found, false, Face::Results},      {Stage::foundNothing, false, Face::FindGate},
        {Stage::ready, false, Face::FindGate},     {Stage::waitingForMap, false, Face::ScanGate},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DuplicatesModel::face(c.stage, c.finishing), c.face) << static_cast<int>(c.stage);
}

TEST(DuplicatesGate, FindFractionFollowsBothPasses) {
    struct Case {
        std::optional<Progress> progress;
        Stage stage;
        double fraction;
    };
    const Case cases[] = {
        {std::nullopt, Stage::ready, 0.0},
        {std::nullopt, Stage::foundNothing, 1.0},
        {Progress{Progress::Step::sampling, 0, 0}, Stage::finding, 0.0},
        {Progress{Progress::Step::sampling, 50, 100}, Stage::finding, 0.15},
        {Progress{Progress::Step::reading, 0, 1000}, Stage::finding, 0.3},
        {Progress{Progress::Step::reading, 1000, 1000}, Stage::finding, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DuplicatesModel::findFraction(c.progress, c.stage), c.fraction);
}

TEST(DuplicatesGate, FolderRowsNameTheFoldersSearchedAndCountTheirCandidates) {
    const DuplicateHome home = DuplicateHome::make("/home/ann",
                                                   {{"DOCUMENTS", "/home/ann/Documents"},
                                                    {"DOWNLOAD", "/home/ann/Downloads"},
                                                    {"VIDEOS", "/home/ann/Vid\xc3\xa9os"}},
                                                   "/home/ann");
    const auto rows = DuplicatesModel::folderRows({"/home/ann/Documents/a", "/home/ann/Documents/b/c",
                                                   "/home/ann/Vid\xc3\xa9os/x", "/home/ann/Movies/y",
                                                   "/home/ann/Downloads/z", "/elsewhere/Music/q"},
                                                  home, {"/home/ann/Downloads"});
    const std::vector<DuplicatesModel::FolderRow> expected = {
        {"Documents", 2, 1.0},
        {"Downloads", 1, 0.5, true},
        {"Vid\xc3\xa9os", 1, 0.5},
    };
    EXPECT_EQ(rows, expected);
    for (const auto& row : DuplicatesModel::folderRows({}, home))
        EXPECT_EQ(row.share, 0.0);
}

// The find gate names the folders searched as the desktop names them, and says which search folder
// is a link it did not follow instead of showing it empty.
TEST_F(DuplicatesModelTest, TheGateNamesTheDesktopsFoldersAndALinkItDidNotFollow) {
    copies({"Dokumente/a.pdf", "Downloads/a.pdf"}, 1);
    copies({"elsewhere/b.mkv", "Downloads/b.mkv"}, 2, 1'300'000);
    std::filesystem::create_symlink(tree.path("home/elsewhere"), tree.path("home/Videos"));
    DuplicatesModel::Dependencies deps;
    deps.desktopHome = home;
    deps.userFolders = [this] {
        return std::map<std::string, std::string>{
            {"DOCUMENTS", path("Dokumente")}, {"DOWNLOAD", path("Downloads")}, {"VIDEOS", path("Videos")}};
    };
    rules = RuleSet::builtIn(home, std::nullopt);
    make(std::move(deps));
    scan();
    follow();
    QStringList names;
    for (const auto& row : model->folderNames())
        names.append(row.toMap().value("title").toString());
    EXPECT_EQ(names, (QStringList{"Dokumente", "Downloads", "Videos"}));
    std::map<QString, QString> values;
    for (const auto& row : model->folderRows())
        values[row.toMap().value("title").toString()] = row.toMap().value("value").toString();
    EXPECT_EQ(values, (std::map<QString, QString>{
                          {"Dokumente", "1"}, {"Downloads", "1"}, {"Videos", "Link, not searched"}}));
}

TEST_F(DuplicatesModelTest, GateTextsFollowTheCandidates) {
    copies({"Documents/a.pdf", "Downloads/a.pdf", "Music/a.pdf"}, 1);
    make();
    EXPECT_FALSE(model->canFind());
    scan();
    follow();
    EXPECT_EQ(model->countText(), "3 files share a size");
    EXPECT_EQ(model->statusText(), "Map complete");
    EXPECT_EQ(model->findTitle(), "Find");
    EXPECT_TRUE(model->canFind());
    std::filesystem::remove(tree.path("home/Music/a.pdf"));
    std::filesystem::remove(tree.path("home/Downloads/a.pdf"));
    copies({"Downloads/b.pdf"}, 1, 1'300'000);
    copies({"Desktop/b.pdf"}, 2, 1'300'000);
    scan();
    runUntil([&] { return !model->isWalking() && model->candidateCount() == 2; });
    findAndWait();
    EXPECT_EQ(model->stage(), Stage::foundNothing);
    EXPECT_EQ(model->statusText(), "Done");
    EXPECT_EQ(model->countText(), "No copies in your folders");
    EXPECT_EQ(model->findTitle(), "Find again");
    EXPECT_DOUBLE_EQ(model->findFraction(), 1.0);
}

TEST(DuplicatesGate, CountsAgreeWithTheirNoun) {
    EXPECT_EQ(Texts::counted("%lld files share a size", 1), "1 file share a size");
    EXPECT_EQ(Texts::counted("%lld files share a size", 3), "3 files share a size");
}

} // namespace
} // namespace kelvarin

namespace kelvarin {
namespace {

// The header and the selection bar read the groups as they stand: the total over every kind, the
// chips of the kinds present, the picks and what they free, the refusals until the next check.
TEST_F(DuplicatesModelTest, HeaderAndBarFollowTheGroupsThePicksAndTheRefusals) {
    copies({"Videos/clip.mkv", "Downloads/clip.mkv"}, 1, 1'400'000);
    copies({"Documents/a.pdf", "Downloads/a.pdf", "Desktop/a.pdf"}, 2);
    make();
    scan();
    follow();
    findAndWait();
    ASSERT_EQ(model->currentGroupCount(), 2);

    const auto chipKinds = [&] {
        QStringList kinds;
        for (const auto& chip : model->header().value("chips").toList())
            kinds.append(chip.toMap().value("kind").toString());
        return kinds;
    };
    const QString total = model->header().value("number").toString();
    EXPECT_EQ(chipKinds(), (QStringList{"video", "document"}));
    model->chooseKind(QStringLiteral("video"));
    // A chosen kind narrows the list and the strip, never the total or the chips.
    EXPECT_EQ(model->groupRows()->count(), 1);
    EXPECT_EQ(model->strip(800).value("segments").toList().size(), 1);
    EXPECT_EQ(model->header().value("number").toString(), total);
    EXPECT_FALSE(model->header().value("allOn").toBool());
    model->chooseKind(QStringLiteral("video"));
    EXPECT_TRUE(model->header().value("allOn").toBool());
    EXPECT_EQ(model->groupRows()->count(), 2);

    // One copy, then three copies in two groups.
    EXPECT_EQ(model->bar().value("count").toLongLong(), 0);
    checkCopy(path("Downloads/a.pdf"));
    EXPECT_EQ(model->bar().value("countText").toString(), QStringLiteral("1 copy"));
    checkCopy(path("Desktop/a.pdf"));
    checkCopy(path("Downloads/clip.mkv"));
    EXPECT_EQ(model->bar().value("countText").toString(), QStringLiteral("3 copies"));

    // The video's extra copy changed since the find: the plan refuses it, and the bar says so
    // until the next check.
    copies({"Downloads/clip.mkv"}, 9, 1'400'000);
    model->addPicksToReview();
    runUntil([&] { return !model->isAdding(); });
    EXPECT_EQ(review->list().items.size(), 2u);
    EXPECT_EQ(model->bar().value("count").toLongLong(), 0);
    EXPECT_EQ(model->bar().value("refused").toString(),
              QStringLiteral(
                  "1 file changed or could not be read, so it stayed out. Scan again to see it as it is."));
    // Checked copies already in Review are no picks.
    checkCopy(path("Downloads/a.pdf"));
    EXPECT_EQ(model->bar().value("count").toLongLong(), 0);
    EXPECT_FALSE(model->bar().contains("refused"));

    // The video's group goes with its copies: its chip goes, the choice stays, the strip empties.
    model->chooseKind(QStringLiteral("video"));
    model->setMovedPaths({path("Downloads/clip.mkv")});
    EXPECT_EQ(chipKinds(), QStringList{"document"});
    EXPECT_FALSE(model->header().value("allOn").toBool());
    EXPECT_TRUE(model->strip(800).value("segments").toList().isEmpty());
    EXPECT_EQ(model->groupRows()->count(), 0);
}

// The card's rows for a group of three: the kept copy, one in Review, one that may be checked.
TEST_F(DuplicatesModelTest, CardRowsTellKeptInReviewAndCheckableCopies) {
    copies({"Documents/a.pdf", "Downloads/a.pdf", "Desktop/a.pdf"}, 2);
    make();
    scan();
    follow();
    findAndWait();
    checkCopy(path("Desktop/a.pdf"));
    model->addPicksToReview();
    runUntil([&] { return !model->isAdding(); });

    std::map<std::string, std::string> trailing;
    for (const auto& row : model->card().value("rows").toList()) {
        const auto map = row.toMap();
        trailing[map.value("path").toString().toStdString()] =
            map.value("trailing").toString().toStdString() + (map.value("canCheck").toBool() ? "+check" : "");
    }
    EXPECT_EQ(trailing, (std::map<std::string, std::string>{{path("Documents/a.pdf"), "keep"},
                                                            {path("Desktop/a.pdf"), "inReview"},
                                                            {path("Downloads/a.pdf"), "keepThis+check"}}));
    // "Keep this" makes the copy the one that stays and unchecks it.
    checkCopy(path("Downloads/a.pdf"));
    const auto [groupID, member] = copyOf(path("Downloads/a.pdf"));
    model->keepCopy(groupID, member);
    EXPECT_EQ(model->card().value("keeper").toString().toStdString(), path("Downloads/a.pdf"));
    EXPECT_TRUE(model->checked().empty());
}

// $HOME reaches the home through a link: the folders user-dirs.dirs names are searched where the scan
// holds the home, a folder that is itself a link is still not followed, and the card shows each copy's
// path the way the user names the home.
TEST_F(DuplicatesModelTest, AHomeReachedThroughALinkIsSearchedWhereItLies) {
    tree.symlink(home, "linked");
    const std::string named = tree.path("linked").string();
    tree.text("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                             "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                             "XDG_MUSIC_DIR=\"$HOME/Klang\"\n");
    copies({"Dokumente/a.pdf", "Downloads/a.pdf", "elsewhere/a.pdf"}, 3);
    tree.symlink(tree.path("home/elsewhere").string(), "home/Klang");
    const ScopedVariable homeVariable("HOME", named.c_str());
    const ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    rules = RuleSet::builtIn(FileSystemEnvironment::homeFolderOrRoot(), std::nullopt);
    DuplicatesModel::Dependencies deps;
    deps.userFolders = [] { return FileSystemEnvironment::userFolders(); };
    deps.desktopHome = FileSystemEnvironment::homeFolder();
    make(std::move(deps));
    scan();
    follow();
    findAndWait();
    const auto groups = model->currentGroups();
    ASSERT_EQ(groups.size(), 1u);
    std::set<std::string> members;
    for (const auto& member : groups[0].members)
        members.insert(member.path);
    EXPECT_EQ(members, (std::set<std::string>{path("Dokumente/a.pdf"), path("Downloads/a.pdf")}));
    std::set<std::string> shown;
    for (const auto& row : model->card().value("rows").toList())
        shown.insert(row.toMap().value("path").toString().toStdString());
    EXPECT_EQ(shown, (std::set<std::string>{named + "/Dokumente/a.pdf", named + "/Downloads/a.pdf"}));
}

// Names that are not UTF-8 all read as "x\uFFFD.bin" as text, as does a file literally named so:
// each copy is still checked, kept and shown by its own bytes.
TEST_F(DuplicatesModelTest, CopiesWithNamesThatAreNotUtf8AreAddressedByTheirOwnBytes) {
    copies({"Documents/x\xff.bin", "Documents/x\xfe.bin", "Documents/x\xef\xbf\xbd.bin"}, 4);
    std::vector<std::string> revealed;
    DuplicatesModel::Dependencies deps;
    deps.reveal = [&](const std::string& file) { revealed.push_back(file); };
    make(std::move(deps));
    scan();
    follow();
    findAndWait();
    ASSERT_EQ(model->currentGroups().size(), 1u);
    const DuplicateGroup group = model->currentGroups().front();
    ASSERT_EQ(group.members.size(), 3u);
    const QString id = QString::fromStdString(group.id);

    for (int member = 0; member < 3; ++member) {
        const std::string& file = group.members[std::size_t(member)].path;
        SCOPED_TRACE(file);
        revealed.clear();
        model->revealCopy(id, member);
        EXPECT_EQ(revealed, std::vector<std::string>{file});
        if (file == group.keeper)
            continue;
        model->setCopyChecked(id, member, true);
        EXPECT_EQ(model->checked(), std::set<std::string>{file});
        EXPECT_TRUE(model->card().value("rows").toList()[member].toMap().value("checked").toBool());
        model->setCopyChecked(id, member, false);
        EXPECT_TRUE(model->checked().empty());
    }

    // "Keep this" on each other copy in turn makes exactly that copy the keeper.
    for (int member = 0; member < 3; ++member) {
        const std::string file = model->selectedGroup()->members[std::size_t(member)].path;
        SCOPED_TRACE(file);
        model->keepCopy(id, member);
        EXPECT_EQ(model->keepers().at(group.id), file);
        EXPECT_EQ(model->selectedGroup()->keeper, file);
    }

    // A place or a group that is not there does nothing.
    const auto keepers = model->keepers();
    revealed.clear();
    for (const auto& [groupID, member] : std::vector<std::pair<QString, int>>{
             {id, -1}, {id, 3}, {QStringLiteral("1|00"), 0}, {QString(), 0}}) {
        model->setCopyChecked(groupID, member, true);
        model->keepCopy(groupID, member);
        model->revealCopy(groupID, member);
    }
    EXPECT_TRUE(model->checked().empty());
    EXPECT_EQ(model->keepers(), keepers);
    EXPECT_TRUE(revealed.empty());
}

} // namespace
} // namespace kelvarin
