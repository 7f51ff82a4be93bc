/*
 * Checks how object listings are loaded, kept and rechecked, in two halves. The first drives
 * ToolInventories with scripted fakes: one holds each answer back until the test lets it go, the
 * other records which rules arrive together, so the tests can pin down keys, notifications,
 * generations and grouping. The second drives ToolCommandBridge over a fake runner and a fake
 * docker file in a temporary tree, and follows an object from the JSON report through inventory()
 * to the later prepare() recheck. Loads finish in the background, so the tests wait for
 * loadsUnderWay() to reach 0 before they read final states.
 */
#include "Features/Developer/ToolInventories.h"
#include "Features/Review/ToolCommandBridge.h"

#include "tests/Features/ToolCards/DeveloperFixtures.h"
#include "tests/Integrations/FakeRunner.h"
#include "tests/Integrations/FakeTool.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace kelvarin {
namespace {

using namespace test;

// Lists one object per rule once the test lets it go; records what it was asked.
class GatedInventories final : public ToolInventorying {
public:
    ToolInventoryState inventory(const std::string& ruleID, const std::string& folder) override {
        std::unique_lock guard(lock);
        asked.push_back(ruleID + "@" + folder);
        // The same condition variable serves this call's wait for a release and the test's wait in
        // waitUntilAsked, so waking just one waiter could wake the wrong one and leave the other
        // asleep.
        changed.notify_all();
        changed.wait(guard, [this] { return released > 0; });
        // Each answer uses up one release, the unavailable one for volumes included, so a test
        // must release as many times as rules are asked.
        --released;
        if (ruleID == "docker.unused-volume")
            return ToolInventoryState::unavailable(ToolProblem{ToolProblem::Kind::notRunning, "Docker", {}});
        // asked.size() is read after the wait, so the number is how many questions had come in by
        // the time of the answer, not this question's own place. The folder at the end of the id
        // is what tells later which engine answered.
        return listedState(
            {object(ToolObjectKind::dockerImage, "answer" + std::to_string(asked.size()) + folder)});
    }
    void release(int count = 1) {
        std::lock_guard guard(lock);
        // Releases are counted, not signalled: one given before a question arrives is kept and
        // lets that question straight through.
        released += count;
        changed.notify_all();
    }
    std::vector<std::string> timesAsked() {
        std::lock_guard guard(lock);
        return asked;
    }
    void waitUntilAsked(std::size_t times) {
        std::unique_lock guard(lock);
        // Returns once the questions have been recorded, which is before their answers. Asking for
        // more than can arrive without a release blocks for good.
        changed.wait(guard, [&] { return asked.size() >= times; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> asked;
    int released = 0;
};

// Two rules of one engine, image first and volume second; tests below rely on that order when they
// index items or append copies of the front one. Both anchors start at the fixture's Docker
// Desktop folder, as the expected targets in the first test show.
DeveloperTool dockerTool() {
    return DeveloperTool{"docker",
                         {anchored(objectRule("docker.unused-image", ToolObjectKind::dockerImage), {}),
                          anchored(objectRule("docker.unused-volume", ToolObjectKind::dockerVolume), {})},
                         false};
}

TEST(ToolInventories, TargetsAreAnchorsAndTheSimulatorsFolder) {
    DeveloperItem simulators;
    simulators.rule = SharedRule(rule("xcode.simulators"));
    // The two entries have different parents on purpose: the expected target is /d/Devices, the
    // parent of the first entry, and /e/Devices yields none.
    simulators.entries = {entry("/d/Devices/A", 1), entry("/e/Devices/B", 1)};
    DeveloperItem noEntries = simulators;
    noEntries.entries.clear();
    DeveloperItem folders;
    folders.rule = SharedRule(rule("node.npm-cache"));
    folders.entries = {entry("/h/.npm", 1)};
    // Neither item has anything to list: the simulators rule has no entry to take a folder from,
    // and the npm cache is an ordinary folder rule without an anchor.
    EXPECT_TRUE(ToolInventories::targets({DeveloperTool{"x", {noEntries, folders}, false}}).empty());
    EXPECT_EQ(
        ToolInventories::targets({DeveloperTool{"xcode", {simulators}, false}, dockerTool()}),
        (std::vector<ToolInventories::Target>{{"xcode.simulators", "/d/Devices"},
                                              {"docker.unused-image", "/Users/ann/.docker/desktop/vms"},
                                              {"docker.unused-volume", "/Users/ann/.docker/desktop/vms"}}));

    testApplication();
    auto tools = std::make_shared<GatedInventories>();
    ToolInventories inventories(tools);
    // With no targets, loadMissing starts nothing and leaves no placeholder state behind, so no
    // release is needed here although the fake would block.
    EXPECT_EQ(inventories.loadMissing({DeveloperTool{"x", {noEntries, folders}, false}}), 0);
    EXPECT_TRUE(inventories.states().empty());
}

TEST(ToolInventories, EachRuleIsAskedOnceUntilAResetAndEachDockerEngineApart) {
    testApplication();
    auto tools = std::make_shared<GatedInventories>();
    ToolInventories inventories(tools);
    int notified = 0;
    QObject::connect(&inventories, &ToolInventories::statesChanged, [&] { ++notified; });

    // Two Docker engines list apart; another tool's rule found twice is asked once, at its first place.
    const std::string desktop = "/Users/ann/.docker/desktop/vms";
    // The items become image at Desktop, volume at Desktop, image at /var/lib/docker. With the two
    // ollama items below that makes five candidates but four loads, since both ollama items share
    // one key.
    DeveloperTool twice = dockerTool();
    twice.items.push_back(twice.items.front());
    twice.items.back().anchor->path = "/var/lib/docker";
    DeveloperTool models{"llm",
                         {anchored(objectRule("llm.ollama-model", ToolObjectKind::ollamaModel), {}),
                          anchored(objectRule("llm.ollama-model", ToolObjectKind::ollamaModel), {})},
                         false};
    models.items[0].anchor->path = "/first";
    models.items[1].anchor->path = "/second";
    EXPECT_EQ(inventories.loadMissing({twice, models}), 4);
    EXPECT_EQ(inventories.loadMissing({twice, models}), 0); // still loading: nothing more
    EXPECT_TRUE(inventories.states().at(inventoryKey("docker.unused-image", desktop)).isLoading());
    // Three listings run side by side: Desktop's pair, the other engine and ollama. Each is held
    // at its first question, so waiting for a fourth before any release would hang the test.
    tools->waitUntilAsked(3); // Desktop's two rules in one listing: the second is asked after the first
    tools->release(4);
    runUntil([&] { return inventories.loadsUnderWay() == 0; });
    // Docker states are keyed by rule and folder, "rule|folder", while the ollama state below is
    // keyed by its rule alone. That is why two engines keep separate answers and /second adds no
    // state of its own.
    EXPECT_TRUE(inventories.states().at("docker.unused-image|" + desktop).listing());
    EXPECT_TRUE(inventories.states().at("docker.unused-image|/var/lib/docker").listing());
    EXPECT_TRUE(inventories.states().at("docker.unused-volume|" + desktop).problem());
    EXPECT_TRUE(inventories.states().at("llm.ollama-model").listing());
    EXPECT_EQ(notified, 7); // three loadings (Desktop's two rules in one), four answers

    // Neither a listed nor an unavailable rule is asked again before a reset.
    EXPECT_EQ(inventories.loadMissing({twice, models}), 0);
    std::vector<std::string> asked = tools->timesAsked();
    // The listings run independently, so the order in which their questions arrive is not fixed;
    // sorting leaves just the set and the number of questions to compare. /second is absent
    // because the first place found wins.
    std::ranges::sort(asked);
    EXPECT_EQ(asked, (std::vector<std::string>{"docker.unused-image@/Users/ann/.docker/desktop/vms",
                                               "docker.unused-image@/var/lib/docker",
                                               "docker.unused-volume@/Users/ann/.docker/desktop/vms",
                                               "llm.ollama-model@/first"}));

    // Each engine's item gets its own engine's objects.
    const DeveloperTool attached = twice.attachingInventories(inventories.states());
    // Item 0 is the Desktop image and item 2 the copy moved to /var/lib/docker. They share a rule
    // ID, so a lookup by rule alone would give both the same objects; the folder at the end of
    // each id shows it did not.
    ASSERT_EQ(attached.items[0].objects.size(), 1u);
    ASSERT_EQ(attached.items[2].objects.size(), 1u);
    EXPECT_TRUE(attached.items[0].objects[0].object.id.ends_with(desktop));
    EXPECT_TRUE(attached.items[2].objects[0].object.id.ends_with("/var/lib/docker"));

    const auto before = inventories.states();
    inventories.setStates(before); // equal: silent
    EXPECT_EQ(notified, 7);
    // Clearing states that held something counts as one change, 7 to 8. The generation rises on
    // each reset, even an empty one, because loads may still be on their way and need to be told
    // apart from newer ones.
    inventories.reset();
    EXPECT_EQ(inventories.generation(), 1);
    EXPECT_TRUE(inventories.states().empty());
    EXPECT_EQ(notified, 8);
    inventories.reset(); // already empty: the generation moves, nothing is told
    EXPECT_EQ(inventories.generation(), 2);
    EXPECT_EQ(notified, 8);
}

// Records which rules were asked together; answers at once.
class GroupedInventories final : public ToolInventorying {
public:
    ToolInventoryState inventory(const std::string& ruleID, const std::string& folder) override {
        // Goes through the group call with a list of one, so a rule asked alone is recorded as a
        // group too. The lock is left to inventories(): std::mutex may not be locked twice by the
        // same thread.
        return inventories({ruleID}, folder).front();
    }
    std::vector<ToolInventoryState> inventories(const std::vector<std::string>& ruleIDs,
                                                const std::string& folder) override {
        std::lock_guard guard(lock);
        std::string group = folder + ":";
        for (const std::string& ruleID : ruleIDs)
            group += " " + ruleID;
        asked.push_back(group);
        // One state per rule, in the order asked, because the caller matches answers to rules by
        // position. An empty listing still counts as a listing, not as a problem.
        return std::vector<ToolInventoryState>(ruleIDs.size(), listedState({}));
    }
    std::vector<std::string> groups() {
        std::lock_guard guard(lock);
        // Sorts a copy taken under the lock; groups may arrive in either order, and the record
        // itself keeps the order of arrival.
        auto sorted = asked;
        std::ranges::sort(sorted);
        return sorted;
    }

private:
    std::mutex lock;
    std::vector<std::string> asked;
};

// One Docker engine answers one disk-usage query at a time: its four rules are asked together,
// once per refresh, and every rule reads that one answer.
TEST(ToolInventories, DockerRulesOfOneEngineAreAskedTogether) {
    testApplication();
    auto tools = std::make_shared<GroupedInventories>();
    ToolInventories inventories(tools);
    DeveloperTool docker = dockerTool();
    docker.items.push_back(anchored(objectRule("docker.build-cache", ToolObjectKind::dockerBuildCache), {}));
    docker.items.push_back(docker.items.front());
    docker.items.back().anchor->path = "/var/lib/docker";
    DeveloperTool models{
        "llm", {anchored(objectRule("llm.ollama-model", ToolObjectKind::ollamaModel), {})}, false};
    models.items[0].anchor->path = "/var/lib/docker"; // another tool's rule at the same folder stays apart
    // Counts rules, not calls: three at Desktop, one image rule at /var/lib/docker and one ollama
    // rule make 5, which reach the fake in the three calls compared below.
    EXPECT_EQ(inventories.loadMissing({docker, models}), 5);
    runUntil([&] { return inventories.loadsUnderWay() == 0; });
    EXPECT_EQ(
        tools->groups(),
        (std::vector<std::string>{
            "/Users/ann/.docker/desktop/vms: docker.unused-image docker.unused-volume docker.build-cache",
            "/var/lib/docker: docker.unused-image", "/var/lib/docker: llm.ollama-model"}));
    EXPECT_EQ(inventories.states().size(), 5u);
    for (const auto& [key, state] : inventories.states())
        EXPECT_TRUE(state.listing()) << key;
}

TEST(ToolInventories, AnAnswerAfterAResetIsDroppedAndTheNewLoadsKept) {
    testApplication();
    auto tools = std::make_shared<GatedInventories>();
    ToolInventories inventories(tools);
    EXPECT_TRUE(inventories.load("docker.unused-image", "/vms"));
    // Makes sure the first load has really reached the fake before the reset. Otherwise the reset
    // could come first and no old answer would be on its way to be dropped.
    tools->waitUntilAsked(1);
    inventories.reset();
    // The reset has removed the loading state, so the same key may be loaded again while the first
    // question is still held. Both are now waiting in the fake, hence the two releases.
    EXPECT_TRUE(inventories.load("docker.unused-image", "/vms")); // asked again under the new generation
    tools->waitUntilAsked(2);
    tools->release(); // one of the two answers: whichever it is, only the second load's may stay
    tools->release();
    runUntil([&] { return inventories.loadsUnderWay() == 0; });
    const auto* listing = inventories.states().at(inventoryKey("docker.unused-image", "/vms")).listing();
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->objects.size(), 1u);
    // The worker answers in the order it was let go; the first load's answer came for an old
    // generation and was dropped, so the state holds one answer, not a replaced one.
    EXPECT_EQ(inventories.revision(), 4); // loading, reset, loading, one answer
}

TEST(ToolInventories, WithoutToolsEveryRuleHasNoCommand) {
    testApplication();
    ToolInventories inventories(nullptr);
    // With no lister at all the load must still finish, with an unavailable state; a state left
    // loading would keep the rule waiting for an answer that nobody gives.
    inventories.load("docker.unused-image", "/vms");
    runUntil([&] { return inventories.loadsUnderWay() == 0; });
    EXPECT_EQ(inventories.states().at(inventoryKey("docker.unused-image", "/vms")),
              ToolInventoryState::unavailable(ToolProblem::noCommand()));
}

// The tray's bridge lists through the object probe, with a fake docker under the locator's root.
class ToolInventoryBridge : public ::testing::Test {
protected:
    // The work area lies inside the temporary tree, and the dereference takes for granted that
    // opening it succeeds.
    ToolInventoryBridge() : area(*ToolWorkArea::open(tree.path("work"))) {}

    // Both probes share one runner, locator, home and work area, so what inventory() lists and
    // what prepare() rechecks go through the same fake, and its calls() covers both. The locator's
    // root is the temporary tree, so a docker installed on the machine is not picked up.
    ToolCommandBridge bridge(std::shared_ptr<CommandRunning> runner) const {
        const ToolLocator locator{.home = tree.path("home").string(), .root = tree.root().string()};
        return ToolCommandBridge(
            ToolProbe{runner, locator, tree.path("home").string(), area, {}},
            ObjectProbe{.runner = runner,
                        .locator = locator,
                        .home = tree.path("home").string(),
                        .workArea = area,
                        .docker = DockerEngines{.desktopFolder = "/vms", .rootlessFolder = "/r/docker"}});
    }
    std::shared_ptr<FakeRunner> docker(CommandRun listing) {
        // The file is there to be found by the locator; what docker says comes from the runner
        // below. NoExecutableIsNotFound leaves the file out and gets notFound.
        fakeTool(tree, "usr/local/bin/docker", "exit 0");
        return std::make_shared<FakeRunner>([listing](auto&, const std::vector<std::string>& args) {
            // Just the bare version question gets the version line; any other command gets the
            // listing, so a test that passes a failed run fails the listing and not the version
            // check.
            return args == std::vector<std::string>{"--version"}
                       ? finished(0, "Docker version 27.3.1, build ce12230")
                       : listing;
        });
    }

    // Must stay before area: members are built in the order they are declared, and the constructor
    // opens area at a path inside tree.
    TempTree tree{toolFolder()};
    ToolWorkArea area;
};

TEST_F(ToolInventoryBridge, ListingsBecomeStates) {
    const std::string stopped(12, 'a');
    const std::string running(12, 'b');
    const std::string report = R"({"Containers": [{"ID": ")" + stopped +
                               R"(", "State": "exited"}, {"ID": ")" + running +
                               R"(", "State": "running"}], "Images": [], "Volumes": []})";
    const ToolInventoryState listed =
        bridge(docker(finished(0, report))).inventory("docker.stopped-container", "/vms");
    const auto* listing = listed.listing();
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->tool.name, "Docker");
    EXPECT_EQ(listing->tool.version, "27.3.1");
    ASSERT_EQ(listing->objects.size(), 2u);
    EXPECT_EQ(listing->objects[0].object.id, stopped);
    // A running container is listed along with the stopped one, but carries a reason that blocks
    // it. The reason has its own field and must not turn up among the object's facts as well.
    EXPECT_FALSE(listing->objects[0].blocked);
    EXPECT_EQ(listing->objects[1].blocked, "running");
    EXPECT_FALSE(listing->objects[1].object.facts.contains("blocked"));

    // A failed run whose error text speaks of the daemon becomes notRunning, not an empty listing.
    // The detail names the engine, desktop-linux, which follows from the folder /vms.
    const ToolInventoryState stoppedEngine =
        bridge(docker(finished(1, "",
                               "Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the "
                               "docker daemon running?")))
            .inventory("docker.stopped-container", "/vms");
    EXPECT_EQ(stoppedEngine, ToolInventoryState::unavailable(
                                 ToolProblem{ToolProblem::Kind::notRunning, "Docker", "desktop-linux"}));
    // Docker would answer with a good report here; the rule is refused because it has no object
    // listing, whatever the tool could say.
    EXPECT_EQ(bridge(docker(finished(0, report))).inventory("node.npm-cache", "/h/.npm"),
              ToolInventoryState::unavailable(ToolProblem::noCommand()));
}

TEST_F(ToolInventoryBridge, ObjectsKeepTheEngineTheyWereListedFrom) {
    const std::string image(12, 'c');
    const std::string report = R"({"Images": [{"ID": "sha256:)" + image + R"(", "Containers": "0"}]})";
    auto runner = docker(finished(0, report));
    auto tools = bridge(runner);
    struct Case {
        const char* folder;
        const char* context;
    };
    // The folder decides the context: the Desktop and rootless folders given in bridge() have
    // their own names, and /var/lib/docker, which matches neither, is the default engine.
    for (const Case& c :
         {Case{"/vms", "desktop-linux"}, Case{"/r/docker", "rootless"}, Case{"/var/lib/docker", "default"}}) {
        SCOPED_TRACE(c.folder);
        const ToolInventoryState listed = tools.inventory("docker.unused-image", c.folder);
        ASSERT_TRUE(listed.listing());
        ASSERT_EQ(listed.listing()->objects.size(), 1u);
        const ToolObject& object = listed.listing()->objects[0].object;
        EXPECT_EQ(object.context, c.context);
        EXPECT_FALSE(tools.prepare("docker.unused-image", c.folder, object).problem());
        // Never against another engine, whatever that engine lists.
        const auto before = runner->calls().size();
        const std::string other = std::string(c.folder) == "/vms" ? "/var/lib/docker" : "/vms";
        EXPECT_EQ(tools.prepare("docker.unused-image", other, object).problem(), ToolProblem::noCommand());
        EXPECT_EQ(runner->calls().size(), before);
    }
    // A daemon that is not running names its engine, so the right start is asked for.
    auto stopped = bridge(docker(finished(1, "", "Is the docker daemon running?")));
    // The same failure from two folders must give two different details, so the engine name comes
    // from the folder asked about and not from docker's message.
    EXPECT_EQ(
        stopped.inventory("docker.unused-image", "/var/lib/docker"),
        ToolInventoryState::unavailable(ToolProblem{ToolProblem::Kind::notRunning, "Docker", "default"}));
    EXPECT_EQ(stopped.inventory("docker.unused-image", "/vms"),
              ToolInventoryState::unavailable(
                  ToolProblem{ToolProblem::Kind::notRunning, "Docker", "desktop-linux"}));
}

TEST_F(ToolInventoryBridge, AnEngineIsAskedOnceForAllItsRules) {
    const std::string report = R"({"Containers": [{"ID": ")" + std::string(12, 'a') +
                               R"(", "State": "exited"}], "Images": [], "Volumes": [{"Name": "web_db",
                               "Links": "0", "Size": "1kB"}], "BuildCache": []})";
    auto runner = docker(finished(0, report));
    // The order differs from that of the report, and one rule is not docker's. States must follow
    // this order, with the npm rule getting its own refusal without spoiling the others.
    const std::vector<std::string> rules{"docker.stopped-container", "docker.unused-volume",
                                         "docker.unused-image", "docker.build-cache", "node.npm-cache"};
    const auto states = bridge(runner).inventories(rules, "/var/lib/docker");
    ASSERT_EQ(states.size(), rules.size());
    EXPECT_EQ(states[0].listing()->objects.size(), 1u);
    EXPECT_EQ(states[1].listing()->objects[0].object.id, "web_db");
    // An empty section of the report is a listing with no objects. A problem here would wrongly
    // say that docker could not be asked.
    EXPECT_TRUE(states[2].listing()->objects.empty());
    EXPECT_TRUE(states[3].listing());
    EXPECT_EQ(states[4], ToolInventoryState::unavailable(ToolProblem::noCommand()));
    const auto calls = runner->calls();
    // Counts just the commands that start with "system", so a version check does not matter: four
    // docker rules are read from one such call.
    EXPECT_EQ(
        std::ranges::count_if(calls, [](const auto& call) { return call.arguments.front() == "system"; }), 1);
}

// The Review list outlives restarts: a volume offered at 1 kB that grew and is unused again, or
// whose labels changed, is not the one the person chose, and the clean is refused.
TEST_F(ToolInventoryBridge, TheRecheckRefusesAnObjectThatChangedSinceItWasOffered) {
    // The runner's lambda and the test share this string, and it is read afresh at each call, so
    // assigning to it changes what docker reports between the listing and the recheck.
    auto answer = std::make_shared<std::string>();
    const auto volumeReport = [](const char* size, const char* labels) {
        return std::string(R"({"Volumes": [{"Name": "web_db", "Links": "0", "Size": ")") + size +
               R"(", "Labels": ")" + labels + R"("}]})";
    };
    *answer = volumeReport("10MB", "b=2,com.docker.compose.project=shop");
    fakeTool(tree, "usr/local/bin/docker", "exit 0");
    auto runner = std::make_shared<FakeRunner>([answer](auto&, const std::vector<std::string>& args) {
        return args == std::vector<std::string>{"--version"} ? finished(0, "Docker version 20.10.24+dfsg1")
                                                             : finished(0, *answer);
    });
    auto tools = bridge(runner);
    const ToolInventoryState listed = tools.inventory("docker.unused-volume", "/var/lib/docker");
    ASSERT_TRUE(listed.listing());
    ASSERT_EQ(listed.listing()->objects.size(), 1u);
    // A copy, as the object would be kept when offered; every case below is compared with it and
    // not with the case before.
    const ToolObject offered = listed.listing()->objects[0].object;
    // Docker's sizes are decimal: 10MB is 10 * 1000 * 1000 bytes, not 10 * 1024 * 1024. The same
    // holds for 5GB, which appears as 5000000000 in the detail below.
    EXPECT_EQ(offered.bytes, 10'000'000);

    struct Case {
        std::string report;
        std::optional<ToolProblem> problem;
    };
    // A change of labels gives no detail, whereas a change of size gives "then -> now" in bytes.
    // Losing one label is enough to refuse, but the same labels in another order are equal.
    const ToolProblem changed{ToolProblem::Kind::objectChanged, "Docker", {}};
    const Case cases[] = {
        {volumeReport("10MB", "com.docker.compose.project=shop,b=2"),
         std::nullopt}, // labels in another order
        // Grown, the same volume: told with its sizes then and now.
        {volumeReport("5GB", "b=2,com.docker.compose.project=shop"),
         ToolProblem{ToolProblem::Kind::objectChanged, "Docker", "10000000 -> 5000000000"}},
        {volumeReport("10MB", "com.docker.compose.project=shop"), changed},
        {volumeReport("10MB", ""), changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        *answer = c.report;
        const ToolReadiness readiness = tools.prepare("docker.unused-volume", "/var/lib/docker", offered);
        EXPECT_EQ(readiness.problem(), c.problem);
    }
    // An item saved before labels were kept is judged by its size alone.
    ToolObject saved = offered;
    // Without stored labels there is nothing to compare, so the new x=1 passes at the old size of
    // 10MB. The size check still holds: 5GB is refused.
    saved.facts.erase("labels");
    *answer = volumeReport("10MB", "x=1");
    EXPECT_FALSE(tools.prepare("docker.unused-volume", "/var/lib/docker", saved).problem());
    *answer = volumeReport("5GB", "x=1");
    EXPECT_TRUE(tools.prepare("docker.unused-volume", "/var/lib/docker", saved).problem());
}

TEST_F(ToolInventoryBridge, NoExecutableIsNotFound) {
    // This runner would report success for any command, so notFound can come just from the failed
    // search for the program, and the empty call list confirms that nothing was run.
    auto runner = std::make_shared<FakeRunner>([](auto&, auto&) { return finished(0, ""); });
    EXPECT_EQ(bridge(runner).inventory("llm.ollama-model", "/m"),
              ToolInventoryState::unavailable(ToolProblem{ToolProblem::Kind::notFound, "Ollama", {}}));
    EXPECT_TRUE(runner->calls().empty());
}

} // namespace
} // namespace kelvarin
