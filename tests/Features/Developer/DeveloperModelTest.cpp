/*
 * Drives the developer model against a fixture that also supplies the scan session, settings,
 * review store, tool inventories and tool checks. Data enters either from a scan that the model
 * builds into a report or directly through setReport, then passes through the age, status, usage,
 * project and moved-path narrowing before the tests read it back as reports, strips, selections or
 * review states. Scans, builds and sends finish later than the call that starts them, so tests
 * wait with runUntil before reading a result. The fixture's clock can be set by hand, which makes
 * cutoffs and keep dates exact to the second.
 */
#include "Features/Developer/DeveloperModel.h"

#include "Cleanup/ToolCommand.h"
#include "DeveloperModelFixture.h"
#include "Features/Developer/ToolInventories.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Review/ToolChecks.h"
#include "Features/Settings/InactivityPolicyDefaults.h"
#include "Features/Settings/SettingsStore.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "tests/Features/Review/ReviewTrayFixture.h"
#include "tests/Features/ToolCards/DeveloperFixtures.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace kelvarin {
namespace {

using namespace test;
using Screen = DeveloperModel::Screen;

// Flattens a report in its own order, tool by tool, item by item, so a comparison with an expected
// vector checks the order of entries as well as which ones are left.
std::vector<std::string> entryPaths(const DeveloperReport& report) {
    std::vector<std::string> paths;
    for (const DeveloperTool& tool : report.tools)
        for (const DeveloperItem& item : tool.items)
            for (const DeveloperEntry& entry : item.entries)
                paths.push_back(entry.path);
    return paths;
}

// Walks one model through idle, building, empty, tools and failed in that order. Each step depends
// on the state left by the one before, so the steps can't be reordered.
TEST(DeveloperModel, TheScreenFollowsThePhaseBeforeTheReport) {
    // Shared with the session, so that flipping it later makes the next scan of the same session
    // fail.
    auto unreadable = std::make_shared<std::atomic<bool>>(false);
    // Declared before both fixtures because the second session keeps using its address; it must be
    // destroyed after them.
    HeldScan held;
    ModelFixture f(session(unreadable));
    EXPECT_EQ(f.model->screenState(), Screen::idle);
    // The model isn't running yet, so the scan ends without a build and the state between the two
    // can be seen.
    f.scans->scan();
    runUntil([&] { return settled(*f.scans); });
    EXPECT_EQ(f.model->screenState(), Screen::building); // ended, not built yet
    // Running starts the build that was waiting. The scanned session matches no tool, hence the
    // empty screen and not the tools one.
    f.model->setRunning(true);
    runUntil([&] { return !f.model->isBusy(); });
    EXPECT_EQ(f.model->screenState(), Screen::empty);
    // A report set by hand replaces the built one. One tool in it is enough to leave the empty
    // screen.
    f.model->setReport(reportOf({DeveloperTool{"node", {itemOf(rule("node.npm-cache"), {entry("/a", 1)})}}}));
    EXPECT_EQ(f.model->screenState(), Screen::tools);
    *unreadable = true;
    f.scans->startFullScan();
    runUntil([&] { return settled(*f.scans); });
    // The report with a tool is still set here, so this shows that a failed scan takes precedence
    // over it.
    EXPECT_EQ(f.model->screenState(), Screen::failed);

    // Scanning wins over an older report.
    ModelFixture g(session({}, &held));
    // The report is set before the scan starts. The held scan can't end until it is released,
    // which keeps the scanning screen up long enough to be read.
    g.model->setReport(reportOf({DeveloperTool{"node", {itemOf(rule("node.npm-cache"), {entry("/a", 1)})}}}));
    g.scans->scan();
    EXPECT_EQ(g.model->screenState(), Screen::scanning);
    *held.release = true;
    runUntil([&] { return settled(*g.scans); });
    // Once released, the scan ends and the report set beforehand shows again. This model was never
    // set running, so no build replaces it.
    EXPECT_EQ(g.model->screenState(), Screen::tools);
}

// Each build belongs to the session revision it started from. A result for an older revision must
// be discarded, or the screen would show projects judged by a policy that no longer holds.
TEST(DeveloperModel, ABuildOvertakenByARevisionIsDroppedAndTheNextOneShown) {
    ModelFixture f;
    f.scans->scan();
    runUntil([&] { return settled(*f.scans); });
    f.model->setRunning(true); // the first build starts
    InactivityPolicy other;
    other.days = 12;
    f.scans->setProjectPolicy(other); // a second revision before it returns
    // Read after the policy change, so it is the number of the second revision and not of the one
    // the first build started from.
    const int latest = f.scans->revision();
    runUntil([&] { return !f.model->isBusy(); });
    // The overtaken build isn't counted: one result was accepted, and it carries the latest
    // revision.
    EXPECT_EQ(f.model->buildCount(), 1);
    EXPECT_EQ(f.model->shownRevision(), latest);
    ASSERT_TRUE(f.model->report());
    // Nothing new: no build.
    f.model->refresh();
    // The shown revision already equals the session's, so the wait returns with the count
    // unchanged.
    runUntil([&] { return !f.model->isBusy(); });
    EXPECT_EQ(f.model->buildCount(), 1);
}

// The cutoff is worked out from the clock at each read, not stored when the age is chosen. An
// entry can therefore become old enough with no new scan and no new call to setAge.
TEST(DeveloperModel, TheAgeCutMovesWithTheClock) {
    ModelFixture f;
    const Date noon = at(kNow) + std::chrono::hours(12);
    *f.now = noon;
    // Ninety days before noon, the cutoff of the quarter setting. The three entries lie exactly on
    // it, one second before it and at the present.
    const Date cut = noon - std::chrono::hours(24 * 90);
    f.model->setReport(reportOf(
        {DeveloperTool{"node",
                       {itemOf(rule("node.npm-cache"),
                               {entry("/at-cut", 1, cut), entry("/before", 1, cut - std::chrono::seconds(1)),
                                entry("/new", 1, noon)})}}}));
    f.model->setAge(DeveloperAge::quarter);
    // The comparison is strict: an entry dated exactly at the cutoff isn't old enough yet. One
    // second later the cutoff has passed it, and it joins the list.
    EXPECT_EQ(entryPaths(f.model->ageFilteredReport()), std::vector<std::string>{"/before"});
    *f.now = noon + std::chrono::seconds(1); // read again a second later, without a new scan
    EXPECT_EQ(entryPaths(f.model->ageFilteredReport()), (std::vector<std::string>{"/at-cut", "/before"}));

    // Any age with moved entries: they are gone and noticed.
    f.model->setAge(DeveloperAge::any);
    // Still false with all three entries showing; it turns true once a moved path matches an entry
    // of the report.
    EXPECT_FALSE(f.model->hasMovedEntries());
    f.model->setMovedPaths({"/before"});
    EXPECT_EQ(entryPaths(f.model->ageFilteredReport()), (std::vector<std::string>{"/at-cut", "/new"}));
    EXPECT_TRUE(f.model->hasMovedEntries());
}

// Covers how the filters combine, how project titles are told apart, and which choices survive
// when filters or reports change.
TEST(DeveloperModel, NarrowingChoicesAndSelection) {
    ModelFixture f;
    const Date old = at(kNow - 200 * kDay);
    const CleanupRule modules = rule("node.project-modules");
    const CleanupRule cargo = rule("rust.target", Risk::low);
    // Node's projects are all inactive and Rust's single one is active, so the usage filter alone
    // separates the two tools.
    const auto report =
        reportOf({DeveloperTool{"node",
                                {itemOf(modules,
                                        {projectMatchEntry("/w/Work/App/node_modules", "/w/Work/App", old),
                                         projectMatchEntry("/w/Old/App/node_modules", "/w/Old/App", old),
                                         projectMatchEntry("/w/site/node_modules", "/w/site", old)},
                                        ProjectUsage::inactive)}},
                  DeveloperTool{"rust",
                                {itemOf(cargo, {projectMatchEntry("/w/crab/target", "/w/crab", old)},
                                        ProjectUsage::active)}}});
    f.model->setReport(report);
    std::vector<std::string> titles;
    for (const DeveloperProjectChoice& choice : f.model->projectChoices())
        titles.push_back(choice.title);
    // Two projects share the name App, so each gets its parent folder in brackets, while crab and
    // site stand alone. The list is sorted by title: Old comes before Work although the report has
    // them the other way round.
    EXPECT_EQ(titles, (std::vector<std::string>{"App (Old)", "App (Work)", "crab", "site"}));

    struct Case {
        const char* name;
        DeveloperFilter filter;
        DeveloperUsage usage;
        std::optional<std::string> project;
        std::vector<std::string> paths;
    };
    // The filters narrow together. In the last case /w/site exists but is inactive, so asking for
    // projects in use leaves nothing instead of ignoring one of the two choices.
    const Case cases[] = {
        {"everything",
         DeveloperFilter::all,
         DeveloperUsage::all,
         std::nullopt,
         {"/w/Work/App/node_modules", "/w/Old/App/node_modules", "/w/site/node_modules", "/w/crab/target"}},
        {"in use", DeveloperFilter::all, DeveloperUsage::inUse, std::nullopt, {"/w/crab/target"}},
        {"one project", DeveloperFilter::all, DeveloperUsage::all, "/w/Old/App", {"/w/Old/App/node_modules"}},
        {"a project another usage hides", DeveloperFilter::all, DeveloperUsage::inUse, "/w/site", {}},
    };
    // Every round sets all three filters, so no case inherits a value from the one before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.model->setFilter(c.filter);
        f.model->setUsage(c.usage);
        f.model->setProject(c.project);
        EXPECT_EQ(entryPaths(f.model->visibleReport()), c.paths);
    }

    // A selection the filters hide falls back to the first visible tool and stays stored.
    f.model->setProject(std::nullopt);
    // Only Node has an inactive item, so the Rust tool selected next is hidden by this filter.
    f.model->setUsage(DeveloperUsage::inactive);
    f.model->setSelection("rust");
    ASSERT_TRUE(f.model->selectedTool());
    EXPECT_EQ(f.model->selectedTool()->ecosystem, "node");
    EXPECT_EQ(f.model->selection(), "rust");

    // A chosen project that a new report no longer has is dropped; one it still has stays.
    f.model->setProject("/w/crab");
    // A copy, because the original report is shown again below and must keep its Rust tool.
    // Removing the last tool takes /w/crab with it, as no other tool has that project.
    auto without = std::make_shared<DeveloperReport>(*report);
    without->tools.pop_back();
    f.model->setReport(without);
    EXPECT_EQ(f.model->project(), std::nullopt);
    f.model->setProject("/w/site");
    f.model->setReport(report);
    EXPECT_EQ(f.model->project(), "/w/site");
}

// The strip is the selected tool's projects as the filters leave them, kept for a tool chosen
// again and made anew for a narrower view or a new report.
TEST(DeveloperModel, TheStripFollowsTheToolTheFiltersAndTheReport) {
    ModelFixture f;
    f.scanAndFollow();
    const Date old = at(kNow - 200 * kDay);
    // Builds a Node tool with one inactive item over the given entries, so that two reports can
    // differ in Node's projects alone.
    const auto node = [&](std::vector<DeveloperEntry> entries) {
        return DeveloperTool{
            "node", {itemOf(rule("node.project-modules"), std::move(entries), ProjectUsage::inactive)}};
    };
    const DeveloperTool rust{
        "rust",
        {itemOf(rule("rust.target", Risk::low), {projectMatchEntry("/w/crab/target", "/w/crab", old)},
                ProjectUsage::active)}};
    f.model->setReport(reportOf({node({projectMatchEntry("/w/app/node_modules", "/w/app", old, 30),
                                       projectMatchEntry("/w/site/node_modules", "/w/site", old, 20)}),
                                 rust}));
    // Asks the model for its strip at each call, so a strip kept from an earlier selection, filter
    // or report would show up as wrong ids.
    const auto dots = [&] {
        std::vector<std::string> ids;
        for (const DeveloperStrip::Dot& dot : f.model->strip().dots)
            ids.push_back(dot.id);
        return ids;
    };
    using Ids = std::vector<std::string>;
    // Nothing is selected yet, so the first tool's projects show, the larger first: app with 30,
    // then site with 20.
    EXPECT_EQ(dots(), (Ids{"/w/app", "/w/site"}));
    f.model->setSelection("rust");
    EXPECT_EQ(dots(), (Ids{"/w/crab"}));
    f.model->setSelection("node");
    EXPECT_EQ(dots(), (Ids{"/w/app", "/w/site"}));
    f.model->setProject("/w/site");
    // The project filter reaches the strip too. If the strip were kept by tool alone, both dots
    // would still be here.
    EXPECT_EQ(dots(), (Ids{"/w/site"}));
    f.model->setProject(std::nullopt);
    EXPECT_EQ(dots(), (Ids{"/w/app", "/w/site"}));
    f.model->setReport(reportOf({node({projectMatchEntry("/w/blog/node_modules", "/w/blog", old)}), rust}));
    // The selection is still Node in both reports, so the tool's name can't be what decides
    // whether a kept strip is still valid.
    EXPECT_EQ(dots(), (Ids{"/w/blog"}));
}

// Setting a value that is already held must stay silent, or views would recompute for nothing.
TEST(DeveloperModel, SettersNotifyOnlyOnAChange) {
    ModelFixture f;
    QSignalSpy filter(f.model.get(), &DeveloperModel::filterChanged);
    QSignalSpy derived(f.model.get(), &DeveloperModel::derivedChanged);
    f.model->setFilter(DeveloperFilter::safe);
    f.model->setFilter(DeveloperFilter::safe);
    // No path has been moved so far, so an empty set is no change. The one derived signal counted
    // below comes from the first filter call.
    f.model->setMovedPaths({});
    f.model->setArrival("node");
    f.model->setArrival("node");
    EXPECT_EQ(filter.count(), 1);
    EXPECT_EQ(derived.count(), 1);
    const auto report = reportOf({});
    QSignalSpy reports(f.model.get(), &DeveloperModel::reportChanged);
    f.model->setReport(report);
    // A separate report object with equal content raises no second signal, so reports are compared
    // by what they hold and not by identity.
    f.model->setReport(reportOf({}));
    EXPECT_EQ(reports.count(), 1);
}

// The policy goes through the settings, which save it; the root passes it on from there.
TEST(DeveloperModel, PolicyOperationsStoreNormalisedPolicies) {
    ModelFixture f;
    // Without this link a changed policy would reach the settings but not the session.
    QObject::connect(f.settings.get(), &SettingsStore::developerPolicyChanged, f.scans.get(),
                     [&] { f.scans->setProjectPolicy(f.settings->developerPolicy()); });
    InactivityPolicy zero;
    zero.days = 0;
    f.model->applyPolicy(zero);
    // A threshold of zero days is raised to one, both in the store and in what is read back from
    // the defaults.
    EXPECT_EQ(f.settings->developerPolicy().days, 1);
    EXPECT_EQ(InactivityPolicyDefaults::load(*f.file.defaults).days, 1);

    f.model->keepActive("/w/app", 0, false); // not later than now: normalised away
    EXPECT_TRUE(f.settings->developerPolicy().keepActive.empty());
    f.model->keepActive("/w/app", 3, false);
    // The days are counted from the fixture's clock: three days after kNow, exact to the second.
    EXPECT_EQ(f.settings->developerPolicy().keepActive.at("/w/app"), at(kNow + 3 * kDay));
    // Ignoring is idempotent, and it also removes the keep date set just above: a project is
    // either ignored or kept active, not both.
    f.model->ignore("/w/app");
    f.model->ignore("/w/app");
    EXPECT_EQ(f.settings->developerPolicy().ignored, std::vector<std::string>{"/w/app"});
    EXPECT_TRUE(f.settings->developerPolicy().keepActive.empty());

    InactivityPolicy twice = f.settings->developerPolicy();
    // The path is listed twice on purpose. After one unignore no copy may be left, or the project
    // would stay ignored.
    twice.ignored = {"/w/app", "/w/other", "/w/app"};
    f.model->applyPolicy(twice);
    f.model->unignore("/w/app");
    EXPECT_EQ(f.settings->developerPolicy().ignored, std::vector<std::string>{"/w/other"});

    // "Always" lives through a save and a new store over the same file.
    f.model->keepActive("/w/app", 0, true);
    // The defaults must be written out before the file is opened a second time, or the new store
    // could read the older content.
    f.file.defaults->sync();
    const auto reopened = f.file.reopened();
    SettingsStore again(*reopened);
    EXPECT_EQ(again.developerPolicy().keepActive.at("/w/app"), Date::max());

    // A path the defaults cannot hold changes nothing.
    const InactivityPolicy before = f.settings->developerPolicy();
    // A lone 0xE9 byte at the end isn't valid UTF-8, so this path can't be turned into text and
    // back unchanged.
    f.model->ignore(std::string("/w/caf\xe9"));
    f.model->keepActive(std::string("/w/caf\xe9"), 5, false);
    EXPECT_EQ(f.settings->developerPolicy(), before);
}

// Sending reads the projects as the policy stands now, not as the shown report judged them: until
// the report is built again after a keep date, an ignore or a longer threshold, its item still
// lists those projects, and they must not reach Review.
TEST(DeveloperModel, SendingLeavesOutProjectsThePolicyNoLongerCountsInactive) {
    // The change is applied after the report is built and before the item is sent; sent holds the
    // project names expected to arrive in Review.
    struct Case {
        const char* name;
        std::function<void(DeveloperModel&, const std::string& web)> change;
        std::set<std::string> sent;
    };
    const Case cases[] = {
        {"the policy as built", [](DeveloperModel&, const std::string&) {}, {"web", "old"}},
        {"kept active",
         [](DeveloperModel& m, const std::string& web) { m.keepActive(web, 30, false); },
         {"old"}},
        {"kept for ever",
         [](DeveloperModel& m, const std::string& web) { m.keepActive(web, 0, true); },
         {"old"}},
        {"ignored", [](DeveloperModel& m, const std::string& web) { m.ignore(web); }, {"old"}},
        {"a year's threshold",
         [](DeveloperModel& m, const std::string&) {
             // 365 lies between the two inactive ages: web at 200 days no longer counts as
             // inactive, old at 400 still does.
             InactivityPolicy policy;
             policy.days = 365;
             m.applyPolicy(policy);
         },
         {"old"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Node projects last changed 200, 10 and 400 days ago, scanned for real.
        TempTree tree;
        const std::string home = tree.folder("home").string();
        // The real clock, because the files on disk get real modification times. The model's clock
        // is set to the same instant below so that both agree on ages.
        const auto now = std::chrono::system_clock::now();
        nodeProjects(tree, now, {{"web", 200}, {"api", 10}, {"old", 400}}, 4096);
        ModelFixture f(treeSession(tree));
        followPolicy(f);
        *f.now = now;
        f.scanAndFollow();
        ASSERT_TRUE(f.model->report());
        // A copy taken from the report, so the item keeps its first judgement whatever the policy
        // change does to the model afterwards. The api project, changed 10 days ago, isn't
        // expected in any case.
        std::optional<DeveloperItem> inactive;
        for (const DeveloperTool& tool : f.model->report()->tools)
            for (const DeveloperItem& item : tool.items)
                if (item.usage == ProjectUsage::inactive && item.rule->id == "node.project-modules")
                    inactive = item;
        ASSERT_TRUE(inactive);

        c.change(*f.model, home + "/Developer/web");
        // Sent straight after the change with no wait between, so no rebuilt report can have
        // removed the project from the item.
        f.model->sendToReview(*inactive);
        // Sending finishes later: the list is complete once nothing is being added and the model
        // is idle.
        runUntil([&] { return f.review.adding().empty() && !f.model->isBusy(); });
        std::set<std::string> sent;
        // The project name is the folder above the sent one: a path ending in web/node_modules
        // gives web.
        for (const ReviewItem& item : f.review.list().items)
            if (item.source == ModuleID::developer)
                sent.insert(std::string(lastComponent(parentOf(item.path()))));
        EXPECT_EQ(sent, c.sent);
    }
}

// Three images behind the container engine's disk image make three Review items, and an item with
// nothing to offer starts nothing.
TEST(DeveloperModel, SendingObjectsMakesOneItemPerObject) {
    ModelFixture f;
    TempTree home;
    home.file("vms/Docker.raw", 4096);
    const std::string anchor = (home.root() / "vms").string();
    // The third image below has no size, which must carry through to Review as unknown and not as
    // zero.
    const CleanupRule images = objectRule("docker.unused-image", ToolObjectKind::dockerImage);
    std::vector<DeveloperObject> three = {object(ToolObjectKind::dockerImage, "a", 100),
                                          object(ToolObjectKind::dockerImage, "b", 200),
                                          object(ToolObjectKind::dockerImage, "c")};
    DeveloperItem item = anchored(images, three, listedState(three));
    item.anchor->path = anchor;
    // Counts are compared with this start, so the test doesn't depend on what the fixture's list
    // already holds.
    const auto before = f.review.list().items.size();
    ASSERT_TRUE(f.model->sendToReview(item));
    runUntil([&] { return !f.model->isBusy(); });
    std::vector<std::string> sent;
    for (const ReviewItem& added : f.review.list().items)
        if (added.toolObject && added.ruleID == images.id) {
            // All three items share the anchor folder's path, so the path can't tell them apart;
            // the tool object's id does.
            EXPECT_EQ(added.path(), anchor);
            EXPECT_EQ(added.action, RuleAction::toolCommand);
            EXPECT_EQ(added.source, ModuleID::developer);
            // An unknown size is written as -1, so that image c shows as c:-1 and can't be
            // confused with a size of zero.
            sent.push_back(added.toolObject->id + ":" + std::to_string(added.allocatedSize.value_or(-1)));
        }
    // The order in which the items arrive isn't part of what is tested.
    std::ranges::sort(sent);
    EXPECT_EQ(sent, (std::vector<std::string>{"a:100", "b:200", "c:-1"}));
    EXPECT_EQ(f.review.list().items.size(), before + 3);
    EXPECT_EQ(f.model->reviewState(item), DeveloperReviewState::of(DeveloperReviewState::Kind::inReview));

    // All in Review, all blocked, not listed yet; a folder item without a report's tree. A click
    // that adds nothing hears why.
    std::vector<std::string> refusals;
    // Collects the refusal texts, so the three calls that pass it can be checked for wording and
    // order at once.
    const auto heard = [&refusals](const QString& text) { refusals.push_back(text.toStdString()); };
    EXPECT_FALSE(f.model->sendToReview(item, heard));
    DeveloperItem blocked = anchored(images, {object(ToolObjectKind::dockerImage, "d", 1, {}, "inUse")});
    blocked.inventory = listedState(blocked.objects);
    EXPECT_FALSE(f.model->sendToReview(blocked, heard));
    // The same three images under a rule that only informs: here the action of the rule, not the
    // state of the objects, refuses the send.
    CleanupRule analysis = images;
    analysis.action = RuleAction::analysisOnly;
    const DeveloperItem shownOnly = anchored(analysis, three, listedState(three));
    EXPECT_FALSE(f.model->sendToReview(shownOnly, heard));
    EXPECT_EQ(refusals, (std::vector<std::string>{"Not added to Review: already in Review (3).",
                                                  "Not added to Review: in use.",
                                                  "Not added to Review: shown for information only."}));
    EXPECT_FALSE(f.model->sendToReview(anchored(images, {}, ToolInventoryState::loading())));
    DeveloperItem folders = itemOf(rule("node.npm-cache"), {entry("/h/.npm", 1)});
    folders.entries[0].match = RuleMatch{SharedRule(rule("node.npm-cache")), NodeID::none(), 1, {}, {}, {}};
    EXPECT_FALSE(f.model->sendToReview(folders));
    runUntil([&] { return !f.model->isBusy(); });
    EXPECT_EQ(f.review.list().items.size(), before + 3);

    // The same images of Docker Engine are other objects: not "In Review", and sent on their own.
    home.folder("engine");
    // The ids stay the same and only the context differs, so a match by id alone would wrongly
    // report these images as already in Review.
    std::vector<DeveloperObject> onEngine = three;
    for (DeveloperObject& image : onEngine)
        image.object.context = "default";
    DeveloperItem engine = anchored(images, onEngine, listedState(onEngine));
    engine.anchor->path = (home.root() / "engine").string();
    EXPECT_NE(f.model->reviewState(engine), DeveloperReviewState::of(DeveloperReviewState::Kind::inReview));
    ASSERT_TRUE(f.model->sendToReview(engine));
    runUntil([&] { return !f.model->isBusy(); });
    // Three more on top of the first three: no image of the second engine was merged with its
    // namesake.
    EXPECT_EQ(f.review.list().items.size(), before + 6);
    EXPECT_EQ(f.model->reviewState(engine), DeveloperReviewState::of(DeveloperReviewState::Kind::inReview));
}

// An item's review state draws on four sources: the review list, what is being added, the tool
// checks and the inventories. A change in the last three must show without a new report.
TEST(DeveloperModel, ReviewStatesFollowTheListAddingChecksAndInventories) {
    ModelFixture f;
    const CleanupRule images = objectRule("docker.unused-image", ToolObjectKind::dockerImage);
    const CleanupRule cache = rule("node.npm-cache", Risk::low, Confidence::high, RuleAction::toolCommand);
    DeveloperItem npm = itemOf(cache, {entry("/h/.npm", 1)});
    npm.entries[0].match = RuleMatch{SharedRule(cache), NodeID::none(), 1, {}, {}, {}};
    f.model->setReport(
        reportOf({DeveloperTool{"docker", {anchored(images, {})}}, DeveloperTool{"node", {npm}}}));
    using Kind = DeveloperReviewState::Kind;
    // Flattens the states in report order, so the first is always the Docker item and the second
    // the npm one.
    const auto kinds = [&] {
        std::vector<Kind> found;
        for (const auto& tool : f.model->shownReviewStates())
            for (const DeveloperReviewState& state : tool)
                found.push_back(state.kind);
        return found;
    };
    // Neither the inventory nor the npm check has arrived, so both items wait.
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::checkingTool, Kind::checkingTool}));
    // Created after the report is set, so that signals from setReport don't enter the count below.
    QSignalSpy states(f.model.get(), &DeveloperModel::reviewStatesChanged);
    // Docker's inventories are kept per engine folder.
    f.inventories.setStates({{inventoryKey(images.id, anchored(images, {}).anchor->path),
                              listedState({object(ToolObjectKind::dockerImage, "x", 5)})}});
    f.checks.setStates({{"node.npm-cache|/h/.npm", ToolCheckState::ready({"npm", "10", "/usr/bin/npm"})}});
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::addOneWay, Kind::addOneWay}));
    // Adding is tracked by rule id, so only the npm item changes and the Docker one stays on
    // offer.
    f.review.setAdding({cache.id});
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::addOneWay, Kind::adding}));
    f.review.setAdding({});
    // One signal for each of the four changes: inventories, checks, adding begun, adding ended.
    EXPECT_EQ(states.count(), 4);
    // The report was built with no objects; this one comes from the inventory and is merged in
    // when the tools are shown.
    ASSERT_EQ(f.model->shownTools().front().items.front().objects.size(), 1u);
}

} // namespace
} // namespace kelvarin
