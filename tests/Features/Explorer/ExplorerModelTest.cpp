#include "Features/Explorer/ExplorerModel.h"

#include "Features/Explorer/ExplorerLineList.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/MatchContext.h"
#include "Rules/RuleMatcher.h"
#include "StorageEngine/NodeAtPath.h"
#include "tests/Features/Explorer/ExplorerModelFixture.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TempTree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;
using test::runUntil;
using Case = ExplorerItemStatus::Case;
using Direction = ExplorerOutline::Direction;

using test::FakeReview;
using test::MiB;

using ExplorerModelTest = test::ExplorerModelFixture;

TEST_F(ExplorerModelTest, FollowsTheScanAndShowsTheScopeAsOutlineLines) {
    auto model = makeModel();
    settle(*model);
    EXPECT_EQ(model->treeState(), ExplorerTreeState::noResult);
    EXPECT_TRUE(model->shownLines().empty());
    EXPECT_EQ(model->details(), std::nullopt);

    scan();
    settle(*model);
    ASSERT_EQ(model->treeState(), ExplorerTreeState::ready);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(names(*model), (std::vector<std::string>{"home", "opt"}));
    ASSERT_TRUE(model->headerFacts());
    EXPECT_EQ(model->headerFacts()->size, model->tree()->tree.allocatedSize(model->tree()->root));
    EXPECT_EQ(model->lineList()->count(), 2);

    // Home: its own root, the same policy (no new build), the card's trail and parent.
    show(*model, home);
    EXPECT_EQ(builds, 1);
    std::vector<std::string> shown = names(*model);
    std::ranges::sort(shown);
    EXPECT_EQ(shown, (std::vector<std::string>{".cache", "Documents", "Music", "photos", "small"}));
    const NodeID cache = *node(*model, home + "/.cache");
    EXPECT_EQ(lineOf(*model, cache).status.kind, Case::appData);
    const NodeID documents = *node(*model, home + "/Documents");
    model->setFocus(ExplorerRow::ID::ofNode(documents));
    ASSERT_TRUE(model->details());
    EXPECT_EQ(model->details()->path, home + "/Documents");
    EXPECT_EQ(model->details()->parent->name, "al");
    EXPECT_EQ(model->trail().size(), 1u);
    EXPECT_EQ(model->trail()[0].name, "Home");
    EXPECT_EQ(model->details()->largest.size(), 1u);
    // A folder's facts are read once, on a worker.
    EXPECT_FALSE(model->details()->hasFacts);
    model->loadFacts();
    settle(*model);
    EXPECT_TRUE(model->details()->hasFacts);

    // A new scan starts over: nothing open, checked or focused, and a new policy.
    const NodeID music = *node(*model, home + "/Music");
    model->setExpanded(true, music);
    EXPECT_EQ(model->shownLines().size(), 7u);
    disk.file("home/al/Music/new.mp3", 2 * MiB);
    sessions->startup()->startFullScan();
    runUntil([&] { return test::settled(*sessions->startup()); });
    settle(*model);
    EXPECT_EQ(model->treeState(), ExplorerTreeState::ready);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(model->shownLines().size(), 5u);
    EXPECT_EQ(model->currentFocus(), std::nullopt);
}

TEST_F(ExplorerModelTest, OpensFoldersWithLiveListingsAndDropsThemWhenClosed) {
    scan();
    auto model = makeModel();
    settle(*model);
    show(*model, home);
    const NodeID small = *node(*model, home + "/small");
    model->setFocus(ExplorerRow::ID::ofNode(small));
    model->moveFocus(Direction::right);
    settle(*model);
    const auto listed = std::ranges::count_if(
        model->shownLines(), [](const ExplorerLine& l) { return l.status.kind == Case::listedFile; });
    EXPECT_EQ(listed, 3);
    // The listed entry keeps its exact bytes; the row shows the repaired name.
    std::vector<std::string> paths;
    for (const ExplorerLine& line : model->shownLines())
        if (line.row.id.isListed())
            paths.push_back(*model->rowPath(line.row.id));
    EXPECT_NE(std::ranges::find(paths, home + "/small/c\xff.txt"), paths.end());

    // A listing still running when its folder closes never shows.
    model->setExpanded(false, small);
    {
        std::lock_guard hold(*listingGate);
        model->setExpanded(true, small);
        model->setExpanded(false, small);
    }
    settle(*model);
    EXPECT_FALSE(model->outline().listings.contains(small));
    EXPECT_EQ(
        std::ranges::count_if(model->shownLines(), [](const ExplorerLine& l) { return l.row.id.isListed(); }),
        0);
    // Closing the folder that holds the focus focuses the folder.
    model->setExpanded(true, small);
    settle(*model);
    model->moveFocus(Direction::down);
    model->moveFocus(Direction::down);
    ASSERT_TRUE(model->currentFocus()->isListed());
    model->setExpanded(false, small);
    EXPECT_EQ(model->currentFocus(), ExplorerRow::ID::ofNode(small));
}

// A folder of more than 2,000 children is sorted on a worker: it shows open at once and its rows
// arrive with the sorted list; an order change sorts it again the same way, the folder showing its
// rows of the order before meanwhile.
TEST_F(ExplorerModelTest, SortsAWideFolderElsewhereAndShowsItsRowsWhenSorted) {
    for (int i = 0; i < 2'100; ++i)
        disk.folder("home/al/wide/d" + std::to_string(i));
    disk.folder("home/al/wide/d5/inner");
    disk.folder("home/al/aside/one");
    disk.folder("home/al/aside/two");
    scan();
    auto model = makeModel();
    settle(*model);
    show(*model, home);
    const NodeID wide = *node(*model, home + "/wide");
    const NodeID d5 = *node(*model, home + "/wide/d5");
    const NodeID aside = *node(*model, home + "/aside");
    const std::size_t closed = model->shownLines().size();
    // The rows made where the folder was sorted are the ones a rebuild here makes.
    const auto asRebuilt = [&] {
        ExplorerOutline rebuilt = model->outline();
        rebuilt.rebuild(&*model->tree(), model->currentOrder());
        const auto shown = model->lineRows();
        return std::vector<ExplorerRow>(shown.begin(), shown.end()) == rebuilt.rows &&
               rebuilt.rows == model->outline().rows;
    };
    model->setExpanded(true, wide);
    EXPECT_EQ(model->shownLines().size(), closed);
    EXPECT_TRUE(lineOf(*model, wide).row.isExpanded);
    settle(*model);
    ASSERT_EQ(model->shownLines().size(), closed + 2'100);
    EXPECT_TRUE(asRebuilt());

    const std::vector<ExplorerRow> bySize(model->lineRows().begin(), model->lineRows().end());
    model->setOrder({ExplorerOrder::Key::name, true});
    EXPECT_EQ(model->shownLines().size(), closed + 2'100);
    EXPECT_TRUE(std::ranges::is_permutation(model->lineRows(), bySize));
    settle(*model);
    ASSERT_EQ(model->shownLines().size(), closed + 2'100);
    const std::vector<ExplorerLine> lines = model->shownLines();
    const auto first = std::ranges::find_if(lines, [](const ExplorerLine& l) { return l.row.depth == 1; });
    ASSERT_NE(first, lines.end());
    // Names by value: d0, d1, d2 … d9, d10.
    EXPECT_EQ(model->outline().facts(first->row.id, *model->tree()).name, "d0");
    EXPECT_EQ(model->outline().facts((first + 2)->row.id, *model->tree()).name, "d2");
    EXPECT_TRUE(asRebuilt());

    // A child opened while its folder is sorted shows its own rows once the sort lands.
    model->setOrder({ExplorerOrder::Key::name, false});
    model->setExpanded(true, d5);
    settle(*model);
    ASSERT_EQ(model->shownLines().size(), closed + 2'101);
    EXPECT_EQ(lineOf(*model, *node(*model, home + "/wide/d5/inner")).row.depth, 2);
    EXPECT_TRUE(asRebuilt());

    // Another folder opened while the wide one sorts: its rows land where they now go.
    model->setExpanded(false, d5);
    model->setOrder({ExplorerOrder::Key::name, true});
    model->setExpanded(true, aside);
    settle(*model);
    ASSERT_EQ(model->shownLines().size(), closed + 2'102);
    EXPECT_TRUE(asRebuilt());
}

// A live listing that makes more than 2,000 merged rows comes sorted from its worker, so the rows
// arrive with it; on an order change the folder shows them as they were until a worker sorted them
// again.
TEST_F(ExplorerModelTest, SortsAWideMergedListingElsewhere) {
    for (int i = 0; i < 2'100; ++i)
        disk.file("home/al/many/f" + std::to_string(i), 10);
    scan();
    auto model = makeModel();
    settle(*model);
    show(*model, home);
    const NodeID many = *node(*model, home + "/many");
    const auto listedRows = [&] {
        return std::ranges::count_if(model->shownLines(),
                                     [](const ExplorerLine& l) { return l.row.id.isListed(); });
    };
    const std::size_t closed = model->shownLines().size();
    {
        // While the folder is listed it shows its small-files row.
        std::lock_guard hold(*listingGate);
        model->setExpanded(true, many);
        EXPECT_EQ(model->shownLines().size(), closed + 1);
    }
    settle(*model);
    EXPECT_EQ(listedRows(), 2'100);
    EXPECT_TRUE(model->outline().cache.merged.contains(many));

    model->setOrder({ExplorerOrder::Key::name, true});
    EXPECT_EQ(listedRows(), 2'100);
    EXPECT_TRUE(model->outline().waiting.contains(many));
    settle(*model);
    ASSERT_EQ(listedRows(), 2'100);
    const std::vector<ExplorerLine> lines = model->shownLines();
    const auto first = std::ranges::find_if(lines, [](const ExplorerLine& l) { return l.row.id.isListed(); });
    EXPECT_EQ(model->outline().facts(first->row.id, *model->tree()).name, "f0");
    EXPECT_EQ(model->outline().facts((first + 2)->row.id, *model->tree()).name, "f2");
    EXPECT_EQ(model->outline().facts((first + 10)->row.id, *model->tree()).name, "f10");

    // An order change while a sort runs: only the newest order's rows show.
    model->setOrder({ExplorerOrder::Key::name, false});
    model->setOrder({ExplorerOrder::Key::name, true});
    settle(*model);
    EXPECT_EQ(listedRows(), 2'100);
    EXPECT_FALSE(model->outline().waiting.contains(many));
}

// A new order sorts the rows again over the same open folders, in either direction.
TEST_F(ExplorerModelTest, AnOrderChangeKeepsOpenFoldersOpen) {
    scan();
    auto model = makeModel();
    settle(*model);
    show(*model, home);
    const NodeID music = *node(*model, home + "/Music");
    const NodeID live = *node(*model, home + "/Music/live");
    model->setExpanded(true, music);
    model->setExpanded(true, live);
    settle(*model);
    const auto opened = [&] {
        return lineOf(*model, music).row.isExpanded && lineOf(*model, live).row.isExpanded &&
               lineOf(*model, *node(*model, home + "/Music/live/take.mp3")).row.depth == 2;
    };
    ASSERT_TRUE(opened());
    model->setOrder({ExplorerOrder::Key::name, true});
    settle(*model);
    EXPECT_TRUE(opened());
    EXPECT_EQ(names(*model), (std::vector<std::string>{".cache", "Documents", "Music", " live", "  take.mp3",
                                                       " song.mp3", "photos", "small"}));
    model->setOrder({ExplorerOrder::Key::name, false});
    settle(*model);
    EXPECT_TRUE(opened());
    EXPECT_EQ(names(*model), (std::vector<std::string>{"small", "photos", "Music", " song.mp3", " live",
                                                       "  take.mp3", "Documents", ".cache"}));
}

// A search's line reads its place ("Top level" for a child of the shown folder) and stands
// taller: the same row kept first or last from the outline into the search and back is told to
// read again.
TEST_F(ExplorerModelTest, ARowKeptIntoASearchAndBackReadsAgain) {
    disk.file("home/al/big.iso", 40 * MiB);
    scan();
    auto model = makeModel();
    settle(*model);
    show(*model, home);
    const NodeID big = *node(*model, home + "/big.iso");
    ASSERT_EQ(model->shownLines().front().row.id, ExplorerRow::ID::ofNode(big));
    ExplorerLineList& lines = *model->lineList();
    const int location = Qt::UserRole + int(ExplorerLineRole::location);
    QSignalSpy changes(&lines, &QAbstractItemModel::dataChanged);
    const auto toldFirst = [&] {
        const bool told = std::ranges::any_of(
            changes, [](const QList<QVariant>& change) { return change[0].value<QModelIndex>().row() == 0; });
        changes.clear();
        return told;
    };
    model->setSearchText("iso");
    clock.advance(1);
    settle(*model);
    ASSERT_EQ(model->shownLines().size(), 1u);
    ASSERT_EQ(model->shownLines().front().row.id, ExplorerRow::ID::ofNode(big));
    EXPECT_TRUE(lines.data(lines.index(0), location).isValid());

    changes.clear();
    model->setSearchText("");
    settle(*model);
    ASSERT_EQ(model->shownLines().front().row.id, ExplorerRow::ID::ofNode(big));
    EXPECT_FALSE(lines.data(lines.index(0), location).isValid());
    EXPECT_TRUE(toldFirst());
}

// A shown folder of more than 2,000 children gets its rows from a worker at every install and
// every order: at the install it is loading meanwhile, not empty; at an order change it keeps its
// rows, and the focused row's card stays.
TEST_F(ExplorerModelTest, AWideShownFolderIsLoadingWhileItsRowsAreSorted) {
    for (int i = 0; i < 2'100; ++i)
        disk.folder("home/al/wide/d" + std::to_string(i));
    scan();
    auto model = makeModel();
    settle(*model);
    std::vector<bool> pending;
    QObject::connect(model.get(), &ExplorerModel::linesChanged, [&] {
        if (model->lineCount() == 0)
            pending.push_back(model->rowsPending());
    });
    show(*model, home + "/wide");
    ASSERT_EQ(model->shownLines().size(), 2'100u);
    EXPECT_FALSE(model->rowsPending());
    ASSERT_FALSE(pending.empty());
    EXPECT_TRUE(std::ranges::all_of(pending, std::identity{}));

    const NodeID d5 = *node(*model, home + "/wide/d5");
    model->setFocus(ExplorerRow::ID::ofNode(d5));
    ASSERT_TRUE(model->details());
    QSignalSpy details(model.get(), &ExplorerModel::detailsChanged);
    const std::size_t before = *model->lineIndex(ExplorerRow::ID::ofNode(d5));
    model->setOrder({ExplorerOrder::Key::name, true});
    EXPECT_EQ(model->lineCount(), 2'100u);
    EXPECT_EQ(model->focusIndex(), int(before));
    EXPECT_FALSE(model->rowsPending());
    EXPECT_TRUE(model->outline().waiting.contains(model->tree()->root));
    ASSERT_TRUE(model->details());
    EXPECT_EQ(model->details()->path, home + "/wide/d5");
    settle(*model);
    EXPECT_FALSE(model->rowsPending());
    EXPECT_EQ(model->shownLines().size(), 2'100u);
    ASSERT_TRUE(model->details());
    EXPECT_EQ(model->details()->path, home + "/wide/d5");
    EXPECT_EQ(model->focusIndex(), 5);
    EXPECT_EQ(details.count(), 0);
}

// $HOME names the home through a link (/home -> /var/home): the tree holds it where it lies, and
// the policy, the Review paths and the trips all read it there.
TEST_F(ExplorerModelTest, AHomeReachedThroughALinkIsTheHomeOfThePolicyReviewAndTrips) {
    disk.symlink(disk.path("home").string(), "linked");
    const std::string named = root + "/linked/al";
    makeSessions(named);
    EXPECT_EQ(scope->home(), home);
    review.listed = {named + "/photos/beach.jpg"};
    scan();
    auto model = makeModel();
    settle(*model);
    show(*model, home);
    EXPECT_EQ(lineOf(*model, *node(*model, home + "/small")).status.kind, Case::available);
    EXPECT_EQ(lineOf(*model, *node(*model, home + "/.cache")).status.kind, Case::appData);
    const NodeID photos = *node(*model, home + "/photos");
    model->setExpanded(true, photos);
    EXPECT_EQ(lineOf(*model, *node(*model, home + "/photos/beach.jpg")).status.kind, Case::inReview);

    model->setPendingReveal(named + "/Music/live/take.mp3");
    model->applyPendingReveal();
    EXPECT_EQ(model->pendingReveal(), std::nullopt);
    EXPECT_EQ(model->currentFocus(), ExplorerRow::ID::ofNode(*node(*model, home + "/Music/live/take.mp3")));
}

// Rules made for another home than the scope's keep their home: the scope's resolved home takes the
// rules' place only when they name the same home, so the scope's home is not judged by another home's
// rules and another home's Review items do not land in it.
TEST_F(ExplorerModelTest, RulesMadeForAnotherHomeKeepTheirHome) {
    disk.symlink(disk.path("home").string(), "linked");
    const std::string other = root + "/linked/bo";
    makeSessions(root + "/linked/al", test::rulesFor(other));
    review.listed = {other + "/photos/beach.jpg"};
    scan();
    auto model = makeModel();
    settle(*model);
    show(*model, home);
    EXPECT_EQ(lineOf(*model, *node(*model, home + "/small")).status.kind, Case::outsideHome);
    model->setExpanded(true, *node(*model, home + "/photos"));
    EXPECT_EQ(lineOf(*model, *node(*model, home + "/photos/beach.jpg")).status.kind, Case::outsideHome);
}

// $HOME names the home through a link, the home's own or one above it, and the XDG folders are written
// through it: the rules and the policy the program makes from its environment find the home's caches
// and app data where the tree holds them, and the startup disk's rules, which the cleanup pages read,
// find the caches the Explorer sends there.
TEST_F(ExplorerModelTest, AHomeNamedThroughALinkInTheEnvironmentIsJudgedWhereTheTreeHoldsIt) {
    disk.file("home/al/.cache/pip/wheel", 2 * MiB);
    disk.file("home/al/settings/app/state", 2 * MiB);
    disk.symlink(disk.path("home/al").string(), "linked");
    disk.symlink(disk.path("home").string(), "homes");
    productionPolicy = true;
    for (const char* link : {"/linked", "/homes/al"}) {
        const std::string named = root + link;
        SCOPED_TRACE(named);
        const ScopedVariable homeVariable("HOME", named.c_str());
        const ScopedVariable config("XDG_CONFIG_HOME", (named + "/settings").c_str());
        makeSessions(FileSystemEnvironment::namedHomeFolder(),
                     RuleSet::builtInWithPlaces(FileSystemEnvironment::homeFolderOrRoot(), std::nullopt));
        scan();
        auto model = makeModel();
        settle(*model);
        show(*model, home);
        EXPECT_EQ(lineOf(*model, *node(*model, home + "/small")).status.kind, Case::available);
        EXPECT_EQ(lineOf(*model, *node(*model, home + "/settings")).status.kind, Case::appData);
        model->setExpanded(true, *node(*model, home + "/.cache"));
        const ExplorerItemStatus pip = lineOf(*model, *node(*model, home + "/.cache/pip")).status;
        EXPECT_EQ(pip.kind, Case::covered);
        EXPECT_EQ(pip.detail, "python.pip-cache");

        const ScanSession& startup = *sessions->startup();
        const ScanTree& tree = startup.result()->tree;
        std::set<std::string> matched;
        for (const RuleMatch& match : RuleMatcher(startup.rules()).match(tree, startup.matchContext()))
            matched.insert(tree.path(match.node));
        EXPECT_TRUE(matched.contains(home + "/.cache/pip"));
    }
}

TEST_F(ExplorerModelTest, SearchesAfterTheDelayAndKeepsOnlyTheLastSearch) {
    scan();
    auto model = makeModel();
    settle(*model);
    model->setSearchText("  mp3 \n");
    EXPECT_EQ(model->currentFilter().query, "mp3");
    ASSERT_TRUE(model->search());
    EXPECT_TRUE(model->search()->isRunning);
    EXPECT_TRUE(model->shownLines().empty()); // the outline gives way at once
    clock.advance(0.1);
    model->setSearchText("take");
    clock.advance(0.1); // the first search's delay has passed, but it was replaced
    settle(*model);
    EXPECT_TRUE(model->search()->isRunning);
    clock.advance(0.06);
    settle(*model);
    ASSERT_FALSE(model->search()->isRunning);
    EXPECT_EQ(model->search()->result.total, 1);
    ASSERT_EQ(model->shownLines().size(), 1u);
    EXPECT_EQ(model->shownLines()[0].location, "home / al / Music / live");

    // The same text again starts nothing; revealing a node clears the search.
    model->setSearchText("take");
    EXPECT_FALSE(model->search()->isRunning);
    const NodeID take = model->shownLines()[0].row.id.node;
    model->reveal(take);
    EXPECT_EQ(model->search(), std::nullopt);
    EXPECT_EQ(model->currentSearchText(), "");
    EXPECT_EQ(model->currentFocus(), ExplorerRow::ID::ofNode(take));
    EXPECT_EQ(model->trail().back().name, "live");
}

TEST_F(ExplorerModelTest, ChecksItemsAndAddsThemToReviewUnselected) {
    scan();
    auto model = makeModel();
    settle(*model);
    show(*model, home);
    const NodeID photos = *node(*model, home + "/photos");
    const NodeID beach = *node(*model, home + "/photos/beach.jpg");
    const NodeID music = *node(*model, home + "/Music");
    const NodeID live = *node(*model, home + "/Music/live");
    model->setExpanded(true, photos);
    model->setExpanded(true, music);
    model->setChecked(true, ExplorerRow::ID::ofNode(music)); // a standard folder: refused
    EXPECT_EQ(lineOf(*model, music).status.kind, Case::tooBroad);
    model->setChecked(true, ExplorerRow::ID::ofNode(photos));
    EXPECT_EQ(lineOf(*model, beach).status.kind, Case::insideChecked);
    EXPECT_TRUE(lineOf(*model, beach).isChecked);
    model->setChecked(true, ExplorerRow::ID::ofNode(beach)); // inside a checked folder: refused
    model->setChecked(true, ExplorerRow::ID::ofNode(live));
    EXPECT_EQ(model->checkedBytes(),
              model->tree()->tree.allocatedSize(live) + model->tree()->tree.allocatedSize(photos));
    model->setFocus(ExplorerRow::ID::ofNode(beach));
    model->toggleFocusedCheck(); // not available: nothing
    EXPECT_EQ(model->selection().checked.size(), 2u);

    model->addCheckedToReview();
    EXPECT_TRUE(model->isAdding());
    model->addCheckedToReview(); // one at a time
    settle(*model);
    EXPECT_FALSE(model->isAdding());
    ASSERT_EQ(review.added.size(), 2u);
    for (const ReviewItem& item : review.added) {
        EXPECT_FALSE(item.isSelected);
        EXPECT_EQ(item.source, ModuleID::explorer);
    }
    EXPECT_TRUE(model->selection().checked.empty());
    EXPECT_EQ(lineOf(*model, live).status.kind, Case::inReview);
    EXPECT_EQ(lineOf(*model, music).status.kind, Case::tooBroad);
    EXPECT_EQ(model->lastLeftOut(), ExplorerPicking::LeftOut{});
}

// The lines whose status roles a change named: every status role once per range.
std::set<std::size_t> statusLinesChanged(const QSignalSpy& spy) {
    std::set<std::size_t> lines;
    const int status = Qt::UserRole + int(ExplorerLineRole::status);
    for (const QList<QVariant>& call : spy) {
        const auto roles = call.at(2).value<QList<int>>();
        if (!roles.isEmpty() && !roles.contains(status))
            continue;
        for (int row = call.at(0).toModelIndex().row(); row <= call.at(1).toModelIndex().row(); ++row)
            lines.insert(std::size_t(row));
    }
    return lines;
}

// A check changes the check marks of its line and the lines inside it, and no row.
TEST_F(ExplorerModelTest, ACheckChangesOnlyTheMarksOfItsLineAndTheLinesInside) {
    scan();
    auto model = makeModel();
    settle(*model);
    show(*model, home);
    const NodeID photos = *node(*model, home + "/photos");
    const NodeID music = *node(*model, home + "/Music");
    const NodeID live = *node(*model, home + "/Music/live");
    model->setExpanded(true, photos);
    model->setExpanded(true, music);
    model->setExpanded(true, live);
    const auto indexOf = [&](NodeID node) { return *model->lineIndex(ExplorerRow::ID::ofNode(node)); };
    QSignalSpy inserted(model->lineList(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model->lineList(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model->lineList(), &QAbstractItemModel::dataChanged);

    model->setChecked(true, ExplorerRow::ID::ofNode(live));
    const NodeID take = *node(*model, home + "/Music/live/take.mp3");
    EXPECT_EQ(statusLinesChanged(changed), (std::set{indexOf(live), indexOf(take)}));
    EXPECT_TRUE(model->line(indexOf(take)).isChecked);
    changed.clear();

    model->setChecked(true, ExplorerRow::ID::ofNode(photos));
    const NodeID beach = *node(*model, home + "/photos/beach.jpg");
    EXPECT_EQ(statusLinesChanged(changed), (std::set{indexOf(photos), indexOf(beach)}));
    changed.clear();
    model->setChecked(false, ExplorerRow::ID::ofNode(live));
    EXPECT_EQ(statusLinesChanged(changed), (std::set{indexOf(live), indexOf(take)}));
    EXPECT_FALSE(model->line(indexOf(take)).isChecked);
    EXPECT_EQ(inserted.count() + removed.count(), 0);
}

// What the lines show after each kind of change of the Review list, as the Explorer hears of it
// through the list's paths and the moved paths; the check marks of items that left `available`
// go, and no row is made again.
TEST_F(ExplorerModelTest, AppliesEachKindOfReviewChangeToTheLines) {
    struct Watched {
        std::string path;
        Case status;
        bool isChecked;
    };
    struct Row {
        const char* change;
        std::vector<std::string> listed, moved, checked;
        std::function<void(FakeReview&, const std::string& home)> apply;
        std::vector<Watched> after;
        std::vector<std::string> checkedAfter;
    };
    const auto path = [](const std::string& base, const char* rest) { return base + "/" + rest; };
    const std::vector<Row> rows{
        {"added",
         {},
         {},
         {"Music/live"},
         [&](FakeReview& review, const std::string& at) { review.listed.insert(path(at, "Music/live")); },
         {{"Music/live", Case::inReview, false},
          {"Music/live/take.mp3", Case::inReview, false},
          {"Music/song.mp3", Case::available, false}},
         {}},
        {"added inside a checked folder",
         {},
         {},
         {"photos"},
         [&](FakeReview& review, const std::string& at) {
             review.listed.insert(path(at, "photos/beach.jpg"));
         },
         {{"photos", Case::inReview, false}, {"photos/beach.jpg", Case::inReview, false}},
         {}},
        {"removed",
         {"Music/live"},
         {},
         {"photos"},
         [&](FakeReview& review, const std::string& at) { review.listed.erase(path(at, "Music/live")); },
         {{"Music/live", Case::available, false},
          {"Music/live/take.mp3", Case::available, false},
          {"photos", Case::available, true},
          {"photos/beach.jpg", Case::insideChecked, true}},
         {"photos"}},
        {"moved to the Trash",
         {"photos/beach.jpg"},
         {},
         {"Music/live"},
         [&](FakeReview& review, const std::string& at) {
             review.listed.erase(path(at, "photos/beach.jpg"));
             review.moved.insert(path(at, "photos/beach.jpg"));
         },
         {{"photos", Case::holdsMoved, false},
          {"photos/beach.jpg", Case::moved, false},
          {"Music/live", Case::available, true}},
         {"Music/live"}},
        {"put back",
         {},
         {"photos/beach.jpg"},
         {},
         [&](FakeReview& review, const std::string& at) { review.moved.erase(path(at, "photos/beach.jpg")); },
         {{"photos", Case::available, false}, {"photos/beach.jpg", Case::available, false}},
         {}},
        {"an item's state changed in the tray, its path still listed",
         {"photos/beach.jpg"},
         {},
         {"Music/live"},
         [](FakeReview&, const std::string&) {},
         {{"photos", Case::inReview, false},
          {"photos/beach.jpg", Case::inReview, false},
          {"Music/live", Case::available, true},
          {"Music/live/take.mp3", Case::insideChecked, true}},
         {"Music/live"}},
    };
    scan();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        review.listed.clear();
        review.moved.clear();
        review.watchers.clear();
        for (const std::string& listed : row.listed)
            review.listed.insert(path(home, listed.c_str()));
        for (const std::string& moved : row.moved)
            review.moved.insert(path(home, moved.c_str()));
        auto model = makeModel();
        settle(*model);
        show(*model, home);
        for (const char* folder : {"Music", "Music/live", "photos"})
            model->setExpanded(true, *node(*model, path(home, folder)));
        for (const std::string& checked : row.checked)
            model->setChecked(true, ExplorerRow::ID::ofNode(*node(*model, path(home, checked.c_str()))));
        ASSERT_EQ(model->selection().checked.size(), row.checked.size());
        const std::size_t count = model->lineCount();
        QSignalSpy inserted(model->lineList(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(model->lineList(), &QAbstractItemModel::dataChanged);

        row.apply(review, home);
        review.changed();
        settle(*model);

        const std::set<std::size_t> notified = statusLinesChanged(changed);
        for (const Watched& watched : row.after) {
            SCOPED_TRACE(watched.path);
            const NodeID id = *node(*model, path(home, watched.path.c_str()));
            const auto index = model->lineIndex(ExplorerRow::ID::ofNode(id));
            ASSERT_TRUE(index);
            const ExplorerLine line = model->line(*index);
            EXPECT_EQ(line.status.kind, watched.status);
            EXPECT_EQ(line.isChecked, watched.isChecked);
            EXPECT_TRUE(notified.contains(*index));
        }
        std::unordered_set<NodeID> checkedAfter;
        for (const std::string& checked : row.checkedAfter)
            checkedAfter.insert(*node(*model, path(home, checked.c_str())));
        EXPECT_EQ(model->selection().checked, checkedAfter);
        EXPECT_EQ(model->lineCount(), count);
        EXPECT_EQ(inserted.count(), 0);
    }
}

// Review changes are resolved against the tree on workers that may land in any order: the state
// asked last is the one the lines show, even when an older one lands first.
TEST_F(ExplorerModelTest, TheLastReviewStateWinsWhateverOrderItsWorkersLandIn) {
    scan();
    auto model = makeModel();
    settle(*model);
    show(*model, home);
    const std::string song = home + "/Music/song.mp3";
    const std::string beach = home + "/photos/beach.jpg";
    ReviewState first;
    first.inReview = {song};
    // The newer state takes longer to resolve: many of its paths are not in the tree.
    ReviewState last = first;
    last.inReview.insert(beach);
    for (int i = 0; i < 200'000; ++i)
        last.inReview.insert(home + "/gone/" + std::to_string(i));
    model->reviewDidChange(first);
    model->reviewDidChange(last);
    settle(*model);
    for (const std::string& path : {song, beach}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(model->policy()->status(*node(*model, path)).kind, Case::inReview);
    }
}

TEST_F(ExplorerModelTest, RevealsAPendingPathOnceItsTreeIsShownAndForgetsAReleasedSession) {
    auto model = makeModel();
    model->setPendingReveal(home + "/Music/live/take.mp3");
    model->applyPendingReveal();
    EXPECT_TRUE(model->pendingReveal()); // no tree yet
    scan();
    settle(*model);
    EXPECT_EQ(model->pendingReveal(), std::nullopt);
    ASSERT_TRUE(model->currentFocus());
    EXPECT_EQ(model->rowPath(*model->currentFocus()), home + "/Music/live/take.mp3");
    ASSERT_GE(model->focusIndex(), 0);
    EXPECT_EQ(model->shownLines()[std::size_t(model->focusIndex())].row.id, *model->currentFocus());
    EXPECT_EQ(model->shownLines()[std::size_t(model->focusIndex())].row.depth, 4);

    model->sessionReleased(sessions->startup());
    EXPECT_EQ(model->tree(), std::nullopt);
    EXPECT_EQ(model->shown(), std::nullopt);
    EXPECT_TRUE(model->shownLines().empty());

    // The handler holds the model weakly.
    model.reset();
    for (const auto& handler : sessions->releaseHandlers)
        handler(sessions->startup());
}

// What the navigator does for "Open in Explorer": the scope that shows the path, then the reveal,
// which waits for the section to show the tree.
TEST_F(ExplorerModelTest, ATripChoosesTheScopeAndFocusesTheFileOnceTheTreeShows) {
    scan();
    auto model = makeModel(false);
    const std::string song = home + "/Music/song.mp3";
    QSignalSpy fingerprint(model.get(), &ExplorerModel::tripFingerprintChanged);
    ExplorerTripModel& trip = *model;
    trip.choose(trip.scopeForReveal(song), false);
    EXPECT_EQ(trip.scope(), "shared:" + root); // the startup disk covers it
    trip.setPendingReveal(song);
    trip.applyPendingReveal();
    EXPECT_EQ(trip.pendingReveal(), song);
    EXPECT_EQ(trip.focus(), "");
    model->setRunning(true);
    settle(*model);
    EXPECT_EQ(trip.pendingReveal(), std::nullopt);
    ASSERT_TRUE(model->currentFocus());
    EXPECT_EQ(model->rowPath(*model->currentFocus()), song);
    EXPECT_NE(trip.focus(), "");
    EXPECT_EQ(model->details()->path, song);
    EXPECT_GE(fingerprint.count(), 3);
    // Settled: nothing more changes the fingerprint's inputs.
    const std::string settledFocus = trip.focus() + trip.scope() + trip.order() + trip.filter();
    settle(*model);
    EXPECT_EQ(trip.focus() + trip.scope() + trip.order() + trip.filter(), settledFocus);
}

TEST_F(ExplorerModelTest, ShowsScanningWhileTheSessionScansWhateverItHolds) {
    scan();
    auto model = makeModel();
    settle(*model);
    model->setRunning(false);
    sessions->startup()->startFullScan();
    EXPECT_EQ(model->treeState(), ExplorerTreeState::scanning);
    runUntil([&] { return test::settled(*sessions->startup()); });
    // Off screen the model stays as it was until it runs again.
    EXPECT_EQ(model->treeState(), ExplorerTreeState::building);
    model->setRunning(true);
    settle(*model);
    EXPECT_EQ(model->treeState(), ExplorerTreeState::ready);
}

} // namespace
} // namespace kelvarin
