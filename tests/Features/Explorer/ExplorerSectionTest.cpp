/*
 * Drives the explorer section over a model of scanned temporary folders and checks what a view
 * would read from it: the face, the card of the focused item, the preview and the folder names of
 * the gate. Focus and expansion go into the model, and the section's values are read back; actions
 * such as going back, adding or opening go in through the section. Scans and the trees made from
 * them arrive in the background, so a test settles or waits before it reads what depends on them.
 * The last tests check card facts and the choice between opening and revealing without a section.
 */
#include "Features/Explorer/ExplorerSection.h"

#include "Features/Explorer/ExplorerFormat.h"
#include "Features/Review/DesktopOpen.h"
#include "Features/Review/ReviewReveal.h"
#include "tests/Features/Explorer/ExplorerMadeDisk.h"
#include "tests/Features/Explorer/ExplorerModelFixture.h"
#include "tests/Rules/RulesTreeFixture.h"
#include "tests/Support/ScopedVariable.h"

#include "StorageEngine/Scanner.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>

namespace kelvarin {
namespace {

using test::runUntil;
using Case = ExplorerItemStatus::Case;
using Kind = ExplorerRow::Kind;

struct ExplorerSectionTest : test::ExplorerModelFixture {
    // Facts by title, so that a check does not hang on their order. A title that is missing reads
    // as an empty string, and of two equal titles the later one stays.
    static QVariantMap factsOf(const QVariantMap& card) {
        QVariantMap facts;
        for (const QVariant& fact : card["facts"].toList())
            facts.insert(fact.toMap()["title"].toString(), fact.toMap()["value"]);
        return facts;
    }
    static void focus(ExplorerModel& model, NodeID node) { model.setFocus(ExplorerRow::ID::ofNode(node)); }
    // The section over a settled model that shows the home.
    void showHome(ExplorerModel& model, ExplorerSection& section) {
        // The section gets a bare pointer. The tests declare the model before the section, so that
        // the section is destroyed first.
        section.setModel(&model);
        settle(model);
        show(model, home);
    }
};

TEST_F(ExplorerSectionTest, PicksItsFaceFromTheTreeStateWithTheFinishingPauseFirst) {
    auto model = makeModel();
    ExplorerSection section;
    section.setModel(model.get());
    settle(*model);
    EXPECT_EQ(section.faceName(), "gate"); // no result yet
    scan();
    settle(*model);
    EXPECT_EQ(section.faceName(), "working");
    // The pause outranks the state of the tree: the result is there, and still the gate shows.
    section.setFinishing(true);
    EXPECT_EQ(section.faceName(), "gate");
    section.setFinishing(false);

    // A folder made after the scan is not in it; the pause hides that too.
    disk.file("home/al/later/new.txt", 10);
    show(*model, home + "/later");
    EXPECT_EQ(model->treeState(), ExplorerTreeState::notInScan);
    EXPECT_EQ(section.faceName(), "notInScan");
    section.setFinishing(true);
    EXPECT_EQ(section.faceName(), "gate");
}

TEST_F(ExplorerSectionTest, TheCardTellsWhatTheFocusedItemIsAndWhatCanBeDoneWithIt) {
    scan();
    auto model = makeModel();
    ExplorerSection section;
    showHome(*model, section);
    // Showing a folder focuses nothing by itself, so there is no card yet.
    EXPECT_FALSE(section.card()["isPresent"].toBool());

    // A folder right below the shown root: the way back reads the scope's title.
    focus(*model, *node(*model, home + "/Music"));
    QVariantMap card = section.card();
    EXPECT_TRUE(card["isPresent"].toBool());
    EXPECT_TRUE(card["hasBack"].toBool());
    EXPECT_EQ(card["backTitle"].toString(), model->scopeModel().label().title);
    EXPECT_EQ(card["kindTitle"].toString(), "Folder");
    EXPECT_EQ(card["symbol"].toString(), "folder.fill");
    // The scan does not tell when an item was last opened. That is read apart, and the card says
    // so until the details are in; Access is known at once.
    EXPECT_EQ(factsOf(card)["Last opened"].toString(), "Reading…");
    EXPECT_EQ(factsOf(card)["Access"].toString(), "Readable");
    EXPECT_EQ(card["largest"].toList().size(), 2); // song.mp3 and live
    // An XDG folder is too broad to go as one: the button says why not.
    ASSERT_TRUE(card["hasStatus"].toBool());
    EXPECT_FALSE(card["addEnabled"].toBool());
    // The button's help repeats the status line, so the reason is the same wherever the person
    // looks.
    EXPECT_EQ(card["addHelp"].toString(), card["statusDetail"].toString());
    focus(*model, *node(*model, home + "/photos"));
    EXPECT_TRUE(section.card()["addEnabled"].toBool());
    EXPECT_EQ(section.card()["addHelp"].toString(), "Add to Review");

    // A file one level down: the back title is its folder; facts arrive once read.
    const NodeID song = *node(*model, home + "/Music/song.mp3");
    // Revealing sets the focus too, so the card follows without a call to focus().
    model->reveal(song);
    settle(*model);
    EXPECT_EQ(section.card()["backTitle"].toString(), "Music");
    EXPECT_TRUE(section.card()["largest"].toList().isEmpty());
    section.loadFacts();
    settle(*model);
    // The local card is a copy of the earlier map and has to be fetched again to show the facts
    // just read.
    card = section.card();
    EXPECT_NE(factsOf(card)["Last opened"].toString(), "Reading…");
    EXPECT_NE(factsOf(card)["Last opened"].toString(), "Unknown");
    EXPECT_EQ(card["pictureKey"].toString(), QString::fromStdString(home + "/Music/song.mp3|true"));

    // The back button reveals and focuses the folder that holds it.
    section.goBack();
    settle(*model);
    EXPECT_EQ(model->currentFocus(), ExplorerRow::ID::ofNode(*node(*model, home + "/Music")));
    section.closeCard();
    EXPECT_FALSE(section.card()["isPresent"].toBool());

    // A small file listed with its folder is only looked at: its card has no Add to Review at all,
    // and no status line.
    const NodeID small = *node(*model, home + "/small");
    model->setExpanded(true, small);
    settle(*model);
    const std::vector<ExplorerLine> lines = model->shownLines();
    // The line is looked up by its status and focused by its row's own id, as the focus() helper
    // takes only nodes.
    const auto listed =
        std::ranges::find_if(lines, [](const ExplorerLine& l) { return l.status.kind == Case::listedFile; });
    ASSERT_NE(listed, lines.end());
    model->setFocus(listed->row.id);
    card = section.card();
    EXPECT_TRUE(card["isPresent"].toBool());
    EXPECT_TRUE(card["showsReveal"].toBool());
    EXPECT_FALSE(card["showsAdd"].toBool());
    EXPECT_FALSE(card["addEnabled"].toBool());
    EXPECT_FALSE(card["hasStatus"].toBool());
    EXPECT_EQ(card["statusDetail"].toString(), "");
}

// $HOME reaches the home through a link: the card shows the focused item's path the way the user names
// the home, not where the link leads.
TEST_F(ExplorerSectionTest, TheCardShowsThePathAsTheUserNamesTheHome) {
    disk.symlink(disk.path("home").string(), "homes");
    const std::string named = root + "/homes/al";
    // Set before the scan, the model and the section are made, so that whichever of them reads
    // HOME finds the path through the link.
    const ScopedVariable homeVariable("HOME", named.c_str());
    scan();
    auto model = makeModel();
    ExplorerSection section;
    showHome(*model, section);
    focus(*model, *node(*model, home + "/Music"));
    // The tree knows the folder by its real path, which is what the focus above uses; on the card,
    // the home's real path in front gives way to the named one, and "/Music" stays as it is.
    EXPECT_EQ(section.card()["path"].toString(), QString::fromStdString(named + "/Music"));
}

// A binding hears the card's change before any slot of the section does: it must read the new card,
// not the one it read before.
TEST_F(ExplorerSectionTest, ABindingReadsTheNewCardOnEveryFocus) {
    scan();
    auto model = makeModel();
    ExplorerSection section;
    showHome(*model, section);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import QtQml\nQtObject { property QtObject section\n"
        "property string title: section ? section.card.isPresent ? section.card.title : \"\" : \"\" }",
        QUrl(QStringLiteral("qrc:/inline.qml")));
    // Declared after the engine and the component so that it is destroyed before them; a QML
    // object must not outlive its engine.
    const std::unique_ptr<QObject> reader(
        component.createWithInitialProperties({{"section", QVariant::fromValue(&section)}}));
    ASSERT_TRUE(reader) << component.errorString().toStdString();
    EXPECT_EQ(reader->property("title").toString(), "");

    // Each step from here expects a title unlike the one before it, so a binding that was handed
    // the previous card fails at that step: the second focus would still read "Music".
    focus(*model, *node(*model, home + "/Music"));
    EXPECT_EQ(reader->property("title").toString(), "Music");
    focus(*model, *node(*model, home + "/Documents"));
    EXPECT_EQ(reader->property("title").toString(), "Documents");
    section.closeCard();
    EXPECT_EQ(reader->property("title").toString(), "");
}

// A desktop whose file manager takes nothing and which opens no folder.
struct RefusingDesktop final : RevealDesktop {
    // The URIs of each call, in the order of the calls.
    std::vector<QStringList> asked;
    void showItems(const QStringList& uris, std::function<void(bool)> done) override {
        asked.push_back(uris);
        // The answer comes before showItems returns, so the caller must cope with being called
        // back within its own call.
        done(false);
    }
    bool openFolder(const QString&) override { return false; }
};

// When nothing shows the item, Show in Folder, and Open on a program it reveals instead, tell the
// person where the item is.
TEST_F(ExplorerSectionTest, TheCardsRevealSaysWhereTheItemIsWhenNothingShowsIt) {
    const std::string tool = disk.file("home/al/Music/run.sh", 2 * test::MiB).string();
    // The owner's execute bit is enough to make Open reveal the file instead; it is added to the
    // bits the file already has.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    scan();
    auto model = makeModel();
    auto desktop = std::make_unique<RefusingDesktop>();
    // Taken before the move: from then on the reveal owns the desktop, and this reference is good
    // for as long as the reveal lives.
    RefusingDesktop& asked = *desktop;
    ReviewReveal reveal(std::move(desktop));
    ExplorerSection section;
    section.revealPath = [&](const std::string& path) { reveal.reveal({path}); };
    showHome(*model, section);
    const QString told = QString::fromStdString("No file manager could show it. It is in " + home + "/Music");

    model->reveal(*node(*model, home + "/Music/song.mp3"));
    section.showItem();
    runUntil([&] { return asked.asked.size() == 1; });
    EXPECT_EQ(reveal.failure(), told);
    // Both items lie in the same folder and give the same message, so the first must be gone or it
    // would pass for the second.
    reveal.clearFailure();

    model->reveal(*node(*model, home + "/Music/run.sh"));
    // The desktop's opener is never asked: the program is revealed, from a thread of its own.
    section.openItem();
    runUntil([&] { return asked.asked.size() == 2; });
    EXPECT_EQ(asked.asked.back(), QStringList{ReviewReveal::fileURI(home + "/Music/run.sh")});
    EXPECT_EQ(reveal.failure(), told);
}

// A card's "Largest inside" row hands back the id it was made with; one that names no node of the
// shown tree (a row of an older card, a value gone wrong on the way) focuses nothing.
TEST_F(ExplorerSectionTest, TheCardRevealsOnlyNodesOfTheShownTree) {
    scan();
    auto model = makeModel();
    ExplorerSection section;
    showHome(*model, section);
    const NodeID music = *node(*model, home + "/Music");
    focus(*model, music);
    const QVariantList largest = section.card()["largest"].toList();
    ASSERT_FALSE(largest.isEmpty());
    // Ids cross to the view as doubles. A double holds every 32-bit number exactly, so the cast
    // back names the same node.
    const double song = largest.front().toMap()["id"].toDouble();
    section.revealNode(song);
    const auto focused = ExplorerRow::ID::ofNode(NodeID{std::uint32_t(song)});
    ASSERT_EQ(model->currentFocus(), focused);

    const TreeFragment& first = model->tree()->tree.fragment(0);
    // In turn: one past the first fragment's last node, far past it, a fragment number of 31, the
    // id for no node, a number that still fits 32 bits, then values that do not fit, no number at
    // all, a negative one, and half a step beside Music. The last must not be cut down to Music,
    // which does exist. Converting a double outside the range of the integer type is undefined in
    // C++, so such values have to be turned away before any cast.
    const double cases[] = {double(NodeID::make(0, first.nodeCount()).raw),
                            double(NodeID::make(0, first.nodeCount() + 100'000).raw),
                            double(NodeID::make(31, 0).raw),
                            double(NodeID::none().raw),
                            4e9,
                            1e300,
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            -1,
                            0.5 + double(music.raw)};
    for (const double id : cases) {
        SCOPED_TRACE(id);
        section.revealNode(id);
        // The focus stays on the song; a bad id neither moves nor clears it.
        EXPECT_EQ(model->currentFocus(), focused);
    }
}

TEST_F(ExplorerSectionTest, AddToReviewIsOffWhileAnAddRuns) {
    scan();
    auto model = makeModel();
    ExplorerSection section;
    showHome(*model, section);
    focus(*model, *node(*model, home + "/photos"));
    ASSERT_TRUE(section.card()["addEnabled"].toBool());
    section.addItem();
    // No event runs between the call and these checks, so the add must count as running before
    // addItem returns.
    EXPECT_TRUE(model->isAdding());
    EXPECT_FALSE(section.card()["addEnabled"].toBool());
    // Waits for the add to end, so that the model and the section are not destroyed while it runs.
    runUntil([&] { return !model->isAdding(); });
}

TEST_F(ExplorerSectionTest, PreviewsOnlyWhatMayBePreviewed) {
    scan();
    auto model = makeModel();
    ExplorerSection section;
    showHome(*model, section);
    const NodeID small = *node(*model, home + "/small");
    // The rows of small files appear only below an expanded folder, so it is opened and settled
    // before the lines are read.
    model->setExpanded(true, small);
    settle(*model);
    for (const ExplorerLine& line : model->shownLines()) {
        // Only rows of these three kinds are tried: with one of them in focus, preview() must
        // leave the values empty. The kind is printed on failure to tell which one did not.
        if (line.row.kind != Kind::smallFiles && line.row.kind != Kind::unreadable &&
            line.row.kind != Kind::package)
            continue;
        model->setFocus(line.row.id);
        section.preview();
        EXPECT_TRUE(section.previewValues().isEmpty()) << int(line.row.kind);
    }
    model->reveal(*node(*model, home + "/photos/beach.jpg"));
    settle(*model);
    // Made after the reveal, so that it counts only what preview() itself sends.
    QSignalSpy previewed(&section, &ExplorerSection::previewChanged);
    section.preview();
    EXPECT_EQ(previewed.count(), 1);
    EXPECT_EQ(section.previewPath(), home + "/photos/beach.jpg");
    EXPECT_EQ(section.previewValues()["name"].toString(), "beach.jpg");
    EXPECT_TRUE(section.previewValues()["isFile"].toBool());
    std::vector<std::string> opened;
    // Opening goes through a function that can be replaced; the path is caught here and no program
    // starts.
    section.openPath = [&](const std::string& path) { opened.push_back(path); };
    section.openPreviewed();
    EXPECT_EQ(opened, std::vector<std::string>{home + "/photos/beach.jpg"});
    section.closePreview();
    EXPECT_TRUE(section.previewValues().isEmpty());
}

TEST_F(ExplorerSectionTest, SizeBoundsFollowTheUnitsAndTheIconsEachNewScan) {
    auto model = makeModel();
    ExplorerSection section;
    section.setModel(model.get());
    settle(*model);
    section.followUnits(ByteUnits::decimal);
    struct Case {
        std::optional<std::int64_t> minimum, maximum, convertedMinimum, convertedMaximum;
    };
    // The number a person reads is kept, not the bytes: 10,000,000 is 10 MB and turns into 10 MiB,
    // 10 × 1,048,576 = 10,485,760. The bound of 1,500, no whole number of megabytes, stays as it
    // is, and a missing bound stays missing. In the first case the minimum lies above the maximum,
    // and each is still converted on its own.
    const Case cases[] = {
        {10'000'000, 1'000'000, 10'485'760, 1'048'576},
        {1'500, std::nullopt, 1'500, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The round before left binary units behind. Going back to decimal comes before the new
        // filter is applied, so that this switch cannot convert the bounds of the case itself.
        section.followUnits(ByteUnits::decimal);
        ExplorerFilter filter = ExplorerFilter::defaults();
        filter.minimumSize = c.minimum;
        filter.maximumSize = c.maximum;
        model->applyFilter(filter);
        section.followUnits(ByteUnits::binary);
        EXPECT_EQ(model->currentFilter().minimumSize, c.convertedMinimum);
        EXPECT_EQ(model->currentFilter().maximumSize, c.convertedMaximum);
    }

    // The generation is only compared, never read as a count: a scan may raise it by more than
    // one.
    const int before = section.iconGeneration();
    scan();
    settle(*model);
    const int afterScan = section.iconGeneration();
    EXPECT_GT(afterScan, before);
    show(*model, home); // the same scan, another root
    EXPECT_EQ(section.iconGeneration(), afterScan);
    scan();
    settle(*model);
    EXPECT_GT(section.iconGeneration(), afterScan);
}

TEST_F(ExplorerSectionTest, TheGateListsTheScopesFoldersOnlyWhileLive) {
    disk.folder("home/al/Zeta");
    disk.folder("home/al/alpha");
    auto model = makeModel();
    scope->choose(scope->resolve(ExplorerScope::shared(home)), false);
    ExplorerSection quiet;
    // Set before the model is handed over, so that receiving the model starts no listing.
    quiet.setLive(false);
    quiet.setModel(model.get());
    settle(*model);
    EXPECT_TRUE(quiet.listedNames().isEmpty());
    // Three blank names stand in while nothing is listed.
    EXPECT_EQ(quiet.lockedNames(), (QStringList{"", "", ""}));

    ExplorerSection section;
    section.setModel(model.get());
    // A section is live unless told otherwise. Its listing arrives later, hence the wait.
    runUntil([&] { return !section.listedNames().isEmpty(); });
    // Capitals sort before small letters: "Zeta" comes ahead of "alpha", as Z is 0x5A and a is
    // 0x61.
    EXPECT_EQ(section.listedNames(), (QStringList{"Documents", "Music", "Zeta", "alpha", "photos"}));
    EXPECT_EQ(section.treeNames(), section.listedNames()); // idle: the listed names, unlit
    EXPECT_EQ(section.treeLit(), (QList<double>{0, 0, 0, 0, 0}));
    EXPECT_EQ(section.gateDetail(), "Every folder, largest first");
}

// Scans whose preview the test hands in: each run reports the next preview, then waits until it
// is let go before it scans the tree for real.
struct ScriptedScans {
    // Guards runs and released, which the scan's thread and the test's thread both use. The
    // previews need no lock: they are filled in before the first scan and only read afterwards.
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<ScanPreview> previews;
    std::size_t runs = 0;
    // Run n, counted from 0, goes on once this exceeds n, so the first release frees run 0. As
    // releases are counted, one that comes before its run has begun to wait is not lost.
    std::size_t released = 0;

    void release() {
        std::lock_guard hold(mutex);
        ++released;
        wake.notify_all();
    }
    // The returned function keeps a pointer to this object, which therefore has to live until the
    // last run is over.
    ScanSession::ScanFunction function() {
        return [this](const ScanConfiguration& configuration,
                      const std::function<void(const ScanProgress&)>& progress, std::stop_token stop) {
            std::size_t run = 0;
            {
                // The run's number is taken in a scope of its own, so that the lock is not held
                // while progress runs the session's code.
                std::lock_guard hold(mutex);
                run = runs++;
            }
            // at() throws when there are more runs than scripted previews, where plain indexing
            // would read past the end.
            progress(ScanProgress{.preview = previews.at(run)});
            std::unique_lock hold(mutex);
            // Every run needs a release of its own; without one it waits here for good.
            wake.wait(hold, [&] { return released > run; });
            hold.unlock();
            // The real scan's own progress is dropped, so the scripted preview stays the only one
            // this run reports. The lock was let go above, so a release() need not wait for the
            // scan to end.
            return Scanner().scan(
                configuration, [](const ScanProgress&) {}, stop);
        };
    }
};

// The gate remembers the top folders it counted when the revision last changed, and shows them
// fully lit while a later scan of the same scope has counted no folder yet; a revision without
// folders keeps them.
TEST_F(ExplorerSectionTest, TheGateKeepsTheLastCountedFoldersAcrossARescan) {
    using Node = ScanPreview::Node;
    ScriptedScans scans;
    const auto folder = [](std::string name, std::optional<std::int64_t> parent, std::int64_t depth,
                           std::int64_t bytes, bool complete) {
        // A parent is given by its place in the list, 0 being the scope's own entry, which has
        // none. The node comes from the depth, so "home" and "opt" share one and are told apart by
        // name.
        return Node{.name = std::move(name),
                    .node = NodeID{std::uint32_t(depth + 1)},
                    .parent = parent,
                    .depth = depth,
                    .allocatedBytes = bytes,
                    .isComplete = complete};
    };
    // The first run reports "home" as complete and "opt" as still being counted; the second
    // reports only the scope's own entry, without a folder below it.
    scans.previews = {ScanPreview({folder(root, std::nullopt, 0, 500, false), folder("home", 0, 1, 400, true),
                                   folder("opt", 0, 1, 100, false)}),
                      ScanPreview({folder(root, std::nullopt, 0, 0, false)})};
    RuleSet rules = test::rulesFor(home);
    ScanSession::Dependencies deps = ScanSession::Dependencies::production(root, rules);
    // With quick emptied and no capacity known, the scripted function is left as the source of the
    // scan's progress.
    deps.quick.reset();
    deps.readCapacity = [](const std::string&) { return std::optional<VolumeCapacity>(); };
    deps.scan = scans.function();
    auto startup =
        std::make_shared<ScanSession>(root, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
    ScopeCoverage coverage;
    coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
    sessions = std::make_unique<ScanSessions>(
        startup, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
        coverage, [](const std::string& other) { return test::makeSession(other, test::scanEmptyFolders); });
    // Takes the place of the fixture's scope. It is built on the sessions made just before, and it
    // has to be there before makeModel is called.
    scope = std::make_unique<ExplorerScopeModel>(*sessions, root);
    auto model = makeModel();
    scope->choose(scope->resolve(ExplorerScope::shared(root)), false);
    ExplorerSection section;
    // Not live, so no listing of the disk mixes in and the names shown come from the previews.
    section.setLive(false);
    section.setModel(model.get());
    const auto names = [](const std::vector<ExplorerGateReadout::Folder>& folders) {
        std::vector<std::string> shown;
        for (const auto& folder : folders)
            shown.push_back(folder.name + "@" + std::to_string(folder.lit));
        return shown;
    };

    startup->startFullScan();
    // The scan is held after its preview, so waiting for its end would never return; the counted
    // folders are awaited instead.
    runUntil([&] { return !section.lastCounted().empty(); });
    EXPECT_EQ(names(section.lastCounted()), (std::vector<std::string>{"home@1.000000", "opt@0.350000"}));
    EXPECT_EQ(names(section.gateFolders()), names(section.lastCounted()));
    scans.release();
    runUntil([&] { return section.faceValue() == ExplorerFace::working && !model->isBusy(); });

    // The rescan's preview holds no folder below the scope: the remembered ones show, fully lit,
    // and its revision leaves them remembered.
    const int revision = startup->revision();
    // The revision is noted before the start, so that the wait below cannot miss the first one of
    // the rescan.
    startup->startFullScan();
    runUntil([&] { return startup->revision() > revision; });
    EXPECT_EQ(section.faceValue(), ExplorerFace::gate);
    EXPECT_EQ(names(section.lastCounted()), (std::vector<std::string>{"home@1.000000", "opt@0.350000"}));
    // The light is raised only in what the gate shows: "opt" reads 1 here, while the remembered
    // value above is still 0.35.
    EXPECT_EQ(names(section.gateFolders()), (std::vector<std::string>{"home@1.000000", "opt@1.000000"}));
    // Lets the rescan end before the test does; it would otherwise still be waiting on the local
    // scans object when that is destroyed.
    scans.release();
    runUntil([&] { return startup->phase() == ScanSession::Phase::done && !model->isBusy(); });
}

// A startup disk without a label is named by its root: the way back from a top folder reads "/",
// as the breadcrumb's first step does, never a blank title.
TEST(ExplorerCardBack, TheWayBackFromATopFolderOfAnUnlabelledDiskReadsItsRoot) {
    test::testApplication();
    // The tree is made by hand and no volume is named yet. The folders exist only through the
    // files below them, and nodeAtPath finds "/usr" because of libbig.so.
    test::ExplorerMadeDisk made({.home = "/home/ann",
                                 .tree = test::RulesTreeFixture("/")
                                             .file("home/ann/notes.txt", 4096)
                                             .file("usr/lib/libbig.so", 8192)
                                             .build()});
    ExplorerSection section;
    section.setModel(made.model.get());
    const ScanTree& tree = made.model->tree()->tree;
    made.model->setFocus(ExplorerRow::ID::ofNode(*nodeAtPath(tree, "/usr")));
    ASSERT_TRUE(section.card()["hasBack"].toBool());
    EXPECT_EQ(section.card()["backTitle"].toString(), "/");
    EXPECT_EQ(made.model->trail().front().name, "/");

    // A labelled disk reads its label.
    made.sessions->monitor().setVolumes({{.id = "R", .name = "System", .path = "/"}});
    made.model->setFocus(ExplorerRow::ID::ofNode(*nodeAtPath(tree, "/home")));
    EXPECT_EQ(section.card()["backTitle"].toString(), "System");
}

TEST(ExplorerCardFacts, TheCardsFactsByFlagsSizesAndDates) {
    using namespace std::chrono;
    ExplorerDetails details;
    // The details are read but hold no last opening, which gives "Unknown"; details not yet read
    // give "Reading…", as the last check shows.
    details.hasFacts = true;
    ExplorerRow::Facts values{.allocated = 4096,
                              .logical = 4096,
                              .itemCount = 1234,
                              .modified = sys_seconds(seconds(1'700'000'000))};
    const auto titled = [](const std::vector<ExplorerFormat::Fact>& facts) {
        std::map<QString, QString> byTitle;
        for (const auto& fact : facts)
            byTitle[fact.title] = fact.value;
        return byTitle;
    };
    ExplorerRow row;
    auto facts = ExplorerFormat::facts(row, values, details);
    // Both sizes are 4,096, so there is no separate Size fact.
    EXPECT_EQ(facts.size(), 5U);
    EXPECT_EQ(titled(facts)["Last opened"], "Unknown");
    // No file here is ever cloud-only: no cloud fact, not even "Local".
    EXPECT_FALSE(titled(facts).contains("Cloud"));
    EXPECT_EQ(titled(facts)["Files"], QLocale().toString(1234));

    // Now 100 bytes take up 4,096 on the disk: the sizes differ, and Size joins as the second
    // fact.
    values.logical = 100;
    facts = ExplorerFormat::facts(row, values, details);
    ASSERT_EQ(facts.size(), 6U);
    EXPECT_EQ(facts[1].title, "Size");

    row.flags = NodeFlags::unreadable;
    facts = ExplorerFormat::facts(row, values, details);
    // Size is gone again although the two values still differ, since neither can be vouched for
    // when the item could not be read.
    EXPECT_EQ(facts.size(), 5U);
    EXPECT_EQ(titled(facts)["On disk"], "Unknown");
    EXPECT_EQ(titled(facts)["Access"], "Can't read");

    row.flags = NodeFlags::subtreeIncomplete;
    EXPECT_EQ(titled(ExplorerFormat::facts(row, values, details))["Access"], "Partly readable");
    // What was counted is a least amount, which the plus sign at its end tells.
    EXPECT_TRUE(titled(ExplorerFormat::facts(row, values, details))["On disk"].endsWith("+"));
    row.flags = NodeFlags::interrupted;
    EXPECT_EQ(titled(ExplorerFormat::facts(row, values, details))["Access"], "Partly readable");

    // Time 0 stands for a time that is not known, not for the start of 1970.
    values.modified = sys_seconds(seconds(0));
    EXPECT_EQ(titled(ExplorerFormat::facts(row, values, details))["Modified"], "Unknown");
    details.hasFacts = false;
    EXPECT_EQ(titled(ExplorerFormat::facts(row, values, details))["Last opened"], "Reading…");
}

TEST(DesktopOpen, ProgramsDesktopEntriesAndLinksAreRevealedInstead) {
    test::TempTree tree;
    const std::string plain = tree.file("notes.txt", 10).string();
    const std::string program = tree.file("tool", 10).string();
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    // This file differs from notes.txt only in its name, so the extension alone decides that it is
    // revealed.
    const std::string entry = tree.file("app.desktop", 10).string();
    const std::string link = tree.path("link").string();
    // The link leads to a file that would itself be opened; the link is judged as a link, not by
    // its target.
    std::filesystem::create_symlink(plain, link);
    const std::string folder = tree.folder("Pictures").string();
    using Way = DesktopOpen::Way;
    // A path where nothing exists is refused, and so is one that is not absolute; a folder opens
    // like a plain file.
    const std::pair<std::string, Way> cases[] = {
        {plain, Way::open},          {folder, Way::open}, {program, Way::reveal},
        {entry, Way::reveal},        {link, Way::reveal}, {tree.path("gone").string(), Way::refused},
        {"notes.txt", Way::refused},
    };
    for (const auto& [path, way] : cases)
        EXPECT_EQ(DesktopOpen::wayFor(path), way) << path;
}

} // namespace
} // namespace kelvarin
