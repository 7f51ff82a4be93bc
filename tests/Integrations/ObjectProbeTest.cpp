/*
 * Drives the object probe through finding a tool, asking its version, listing objects, rechecking
 * one and deleting it. Mostly a fake runner scripts the answers and records the calls, while stub
 * executables in a temporary tree give the locator something to find; two tests run shell stubs as
 * real processes instead. A delete takes the object and the inventory of a ready check, because
 * that inventory carries the environment and work folder the delete must run in.
 */
#include "Integrations/ObjectProbe.h"
#include "Integrations/ProcessCommandRunner.h"

#include "tests/Integrations/FakeRunner.h"
#include "tests/Integrations/FakeTool.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

namespace kelvarin {
namespace {

using test::finished;
using Args = std::vector<std::string>;

// Twelve hex digits is the shortest container ID the catalog accepts, so both IDs pass the
// identifier check and the outcome depends on the listed state.
const std::string kStopped(12, 'a');
const std::string kRunning(12, 'b');
// Built from the two IDs above at start-up, so it has to stay below them: globals in one source
// file are initialised in the order they are written.
const std::string kReport = R"({"Containers": [{"ID": ")" + kStopped + R"(", "State": "exited"}, {"ID": ")" +
                            kRunning + R"(", "State": "running"}], "Images": [], "Volumes": []})";

class ObjectProbeTest : public ::testing::Test {
protected:
    ObjectProbeTest() : area(*ToolWorkArea::open(tree.path("work"))) {}

    // An empty root means the fixture's own tree, where the stubs are put. A test passes another
    // root to find different stubs, or none. Each call makes a new probe over the same work area.
    ObjectProbe probe(std::shared_ptr<CommandRunning> runner, std::string root = {}) const {
        return ObjectProbe{.runner = std::move(runner),
                           .locator = {.home = tree.path("home").string(),
                                       .root = root.empty() ? tree.root().string() : root},
                           .home = tree.path("home").string(),
                           .workArea = area,
                           .docker = engines()};
    }
    // The variable lookup is replaced so that only XDG_RUNTIME_DIR has a value, and the Docker
    // settings of the machine running the tests cannot leak in. The lambda holds its own copy of
    // the path because it hands out a pointer into that string.
    DockerEngines engines() const {
        const std::string runtime = tree.path("run").string();
        return DockerEngines::of(tree.path("home").string(), [runtime](const char* name) -> const char* {
            return std::string_view(name) == "XDG_RUNTIME_DIR" ? runtime.c_str() : nullptr;
        });
    }
    std::string desktop() const { return engines().desktopFolder; }
    // The stub exists only to be found; the fake runner answers in its place. `--version` gets a
    // supported version and any other command gets the listing, including `container rm`, so a
    // delete succeeds whenever the listing has exit status 0. The listing is captured by value
    // because the runner outlives this call.
    std::shared_ptr<test::FakeRunner> docker(CommandRun listing) {
        test::fakeTool(tree, "usr/local/bin/docker", "exit 0");
        return std::make_shared<test::FakeRunner>([listing](auto&, const Args& args) {
            return args == Args{"--version"} ? finished(0, "Docker version 27.3.1, build ce12230") : listing;
        });
    }
    const ObjectProfile& containers() const { return *ObjectCatalog::profile("docker.stopped-container"); }
    // A fake Xcode with its simulator tool and version file, reached through a fake xcrun.
    std::string xcode() {
        // The returned path is what the scripted runners answer to `--find simctl`.
        const auto simctl =
            test::fakeTool(tree, "Applications/Xcode.app/Contents/Developer/usr/bin/simctl", "exit 0")
                .string();
        // The version comes from this file and not from a command: 16.2 is read as 16.2.0.
        tree.text(
            "Applications/Xcode.app/Contents/version.plist",
            R"(<?xml version="1.0"?><plist version="1.0"><dict><key>CFBundleShortVersionString</key><string>16.2</string></dict></plist>)");
        test::fakeTool(tree, "usr/bin/xcrun", "exit 0");
        return simctl;
    }

    // Must stay declared before the work area, whose initialiser opens a folder inside this tree.
    // Members are destroyed in reverse, so the tree also outlives it.
    test::TempTree tree{test::toolFolder()};
    ToolWorkArea area;
};

TEST_F(ObjectProbeTest, ListingOutcomes) {
    struct Case {
        const char* what;
        CommandRun listing;
        InventoryCheck::Kind kind;
        std::string text = {};
    };
    // For a failed command the text is the last line of its error output, so "permission denied"
    // gives way to "while listing". The cut-short case has exit status 0 and complete, valid JSON:
    // the truncated flag alone makes it unreadable, since a partial list could hide objects.
    const Case cases[] = {
        {"not running",
         finished(1, "",
                  "Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker daemon "
                  "running?"),
         InventoryCheck::Kind::notRunning},
        {"other error", finished(1, "", "permission denied\nwhile listing\n"), InventoryCheck::Kind::failed,
         "while listing"},
        {"timed out", CommandRun::timedOut(), InventoryCheck::Kind::failed, "It did not answer in time."},
        {"unreadable", finished(0, "{\"Containers\": ["), InventoryCheck::Kind::failed,
         "The tool's answer could not be read."},
        {"cut short", CommandRun::finished({.exitStatus = 0, .standardOutput = kReport, .truncated = true}),
         InventoryCheck::Kind::failed, "The tool's answer could not be read."},
        {"listed", finished(0, kReport), InventoryCheck::Kind::listed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = probe(docker(c.listing)).inventory(containers(), desktop());
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.text, c.text);
    }
}

TEST_F(ObjectProbeTest, EachEngineIsListedAndDeletedThroughItsOwnContext) {
    auto runner = docker(finished(0, kReport));
    const auto p = probe(runner);
    // Lists one folder and returns the result with the engine-choosing variables of the last
    // command. The call count is compared first because a folder without an engine runs nothing,
    // and the last recorded call would then belong to the case before.
    const auto engineOf = [&](const std::string& folder) {
        const auto before = runner->calls().size();
        const auto result = p.inventory(containers(), folder);
        std::map<std::string, std::string> seen;
        if (runner->calls().size() > before) {
            const auto environment = *runner->calls().back().context.environment;
            // A variable that is not set stays out of the map, so comparing maps also proves that
            // the other one was left unset. With both set, the engine reached would not be clear
            // from the folder.
            for (const char* key : {"DOCKER_CONTEXT", "DOCKER_HOST"})
                if (environment.contains(key))
                    seen[key] = environment.at(key);
        }
        return std::pair{result, seen};
    };
    using Variables = std::map<std::string, std::string>;
    struct Case {
        std::string folder;
        std::optional<DockerEngine> engine;
        Variables variables;
    };
    // The data folder chooses the engine. Desktop and the system engine are reached by context
    // name; the rootless one by its socket under the runtime folder, here
    // `<tree>/run/docker.sock`.
    const Case cases[] = {
        {desktop(), DockerEngine::desktop, {{"DOCKER_CONTEXT", "desktop-linux"}}},
        {tree.path("home/.local/share/docker").string(),
         DockerEngine::rootless,
         {{"DOCKER_HOST", "unix://" + tree.path("run").string() + "/docker.sock"}}},
        {"/var/lib/docker", DockerEngine::engine, {{"DOCKER_CONTEXT", "default"}}},
        {"/var/lib/containers", std::nullopt, {}}, // Podman's store: nothing is asked
        {"", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const auto [result, variables] = engineOf(c.folder);
        EXPECT_EQ(variables, c.variables);
        // A folder that belongs to no known engine reads as a missing tool. There is no inventory
        // to go on with, so the case ends here.
        if (!c.engine) {
            EXPECT_EQ(result, InventoryCheck::notFound());
            continue;
        }
        ASSERT_EQ(result.kind, InventoryCheck::Kind::listed);
        EXPECT_EQ(result.inventory->engine, c.engine);
        // The delete runs in the listing's context: the same engine.
        const auto ready = p.check(containers(), c.folder, kStopped, std::nullopt, std::nullopt);
        ASSERT_EQ(ready.kind, ObjectCheck::Kind::ready);
        // The fake answers the delete with the listing's JSON and exit status 0; the status is
        // enough for success.
        EXPECT_EQ(p.deleteObject(containers(), *ready.object, *ready.inventory), ToolCleanRun::succeeded());
        EXPECT_EQ(runner->calls().back().arguments, (Args{"container", "rm", kStopped}));
        const auto environment = *runner->calls().back().context.environment;
        for (const auto& [key, value] : c.variables)
            EXPECT_EQ(environment.at(key), value);
    }
}

TEST_F(ObjectProbeTest, AnEngineThatCannotBeReachedIsAnAnswer) {
    struct Case {
        const char* what;
        CommandRun listing;
        InventoryCheck expected;
    };
    // A context that does not exist counts as an engine that is not running. A refused socket does
    // not: a permission problem is reported as a failure with the tool's own words, although its
    // message also names the daemon socket.
    const Case cases[] = {
        {"daemon not running",
         finished(1, "",
                  "Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker daemon "
                  "running?"),
         InventoryCheck::notRunning()},
        {"rootless context missing",
         finished(1, "",
                  "unable to resolve docker endpoint: context \"rootless\": context not found: open x"),
         InventoryCheck::notRunning()},
        {"socket refused",
         finished(1, "",
                  "permission denied while trying to connect to the Docker daemon socket at "
                  "unix:///var/run/docker.sock: connect: permission denied"),
         InventoryCheck::failed("permission denied while trying to connect to the Docker daemon socket at "
                                "unix:///var/run/docker.sock: connect: permission denied")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(probe(docker(c.listing)).inventory(containers(), "/var/lib/docker"), c.expected);
    }
    // No CLI anywhere the locator looks.
    test::TempTree empty{test::toolFolder()};
    // This runner would answer with success, so notFound can only come from the locator, and the
    // empty call list confirms that nothing was started.
    auto none = std::make_shared<test::FakeRunner>([](auto&, auto&) { return finished(0, ""); });
    EXPECT_EQ(probe(none, empty.root().string()).inventory(containers(), "/var/lib/docker"),
              InventoryCheck::notFound());
    EXPECT_TRUE(none->calls().empty());
}

TEST_F(ObjectProbeTest, VersionProblems) {
    test::fakeTool(tree, "usr/local/bin/docker", "exit 0");
    struct Case {
        const char* what;
        CommandRun version;
        InventoryCheck expected;
    };
    // The versions lie just outside what is accepted: 20.10.24 and 27.3.1 pass in other tests,
    // 20.9.0 and 30.0.0 do not. An unsupported result carries the version that was read. Output
    // without a version is a failure that quotes the output, even with exit status 0.
    const Case cases[] = {
        {"too old", finished(0, "Docker version 20.9.0"), InventoryCheck::unsupported({20, 9, 0})},
        {"too new", finished(0, "Docker version 30.0.0"), InventoryCheck::unsupported({30, 0, 0})},
        {"no version", finished(0, "hello"), InventoryCheck::failed("hello")},
        {"stopped", CommandRun::killed(), InventoryCheck::failed("It was stopped.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto runner = std::make_shared<test::FakeRunner>([&](auto&, auto&) { return c.version; });
        EXPECT_EQ(probe(runner).inventory(containers(), desktop()), c.expected);
        // One call means the version query was the last: no listing is asked of a tool whose
        // version is refused or unknown.
        EXPECT_EQ(runner->calls().size(), 1u);
    }
    // The tree holds no xcrun stub here, so the simulator rule stops at the locator, before the
    // runner is used. A check passes on the reason by wrapping the inventory's result as
    // unavailable.
    auto none = std::make_shared<test::FakeRunner>([](auto&, auto&) { return CommandRun::couldNotStart(); });
    EXPECT_EQ(probe(none).inventory(*ObjectCatalog::profile("xcode.simulators"), ""),
              InventoryCheck::notFound());
    EXPECT_EQ(probe(none).check(*ObjectCatalog::profile("xcode.simulators"), "",
                                "0A1B2C3D-0A1B-0A1B-0A1B-0A1B2C3D4E5F", std::nullopt, std::nullopt),
              ObjectCheck::unavailable(InventoryCheck::notFound()));
    EXPECT_TRUE(none->calls().empty());
}

// What an item was made from, against what the engine lists now.
TEST_F(ObjectProbeTest, TheRecheckComparesWhatTheItemWasMadeFrom) {
    // The report below lists this image with a "sha256:" prefix while the check is given the bare
    // digits, so the listing has to drop the prefix for the two to match.
    const std::string image(64, 'd');
    const std::string report =
        R"({"Containers": [{"ID": ")" + kStopped +
        R"(", "State": "exited", "Size": "2kB", "CreatedAt": "2026-12-16 03:49:02 +0000 UTC", "Image": "web:1"}],)"
        R"("Images": [{"ID": "sha256:)" +
        image +
        R"(", "Containers": "0", "UniqueSize": "9MB"}],)"
        R"("Volumes": [{"Name": "web_db", "Links": "0", "Size": "10MB", "Labels": "a=1"}], "BuildCache": []})";
    const auto p = probe(docker(finished(0, report)));
    using Facts = std::map<ObjectFact, std::string>;
    // The record is what was saved when the item was made; the check compares it with the one
    // report that all cases share.
    struct Case {
        const char* what;
        const char* rule;
        std::string id;
        ObjectRecord record;
        ObjectCheck::Kind kind;
        // The size now, when the size is all that changed: the same object, grown or shrunk.
        std::optional<std::int64_t> bytesNow = std::nullopt;
    };
    const Facts created{{ObjectFact::created, "2026-12-16 03:49:02 +0000 UTC"}, {ObjectFact::image, "web:1"}};
    // Facts are compared before sizes matter. The container that wrote since has equal facts and
    // 1,000 bytes saved against 2,000 listed, so it is changed with bytesNow 2,000. The relabelled
    // volume that grew differs in size too, from 10,000 to 10,000,000, but its label no longer
    // matches, so it may be another object and bytesNow stays empty. The image is ready although 1
    // byte was saved and 9MB is listed.
    const Case cases[] = {
        {"container as listed",
         "docker.stopped-container",
         kStopped,
         {2000, created},
         ObjectCheck::Kind::ready},
        {"container made again",
         "docker.stopped-container",
         kStopped,
         {2000, {{ObjectFact::created, "2026-12-17 08:00:00 +0000 UTC"}}},
         ObjectCheck::Kind::changed},
        {"container that wrote since",
         "docker.stopped-container",
         kStopped,
         {1000, created},
         ObjectCheck::Kind::changed,
         2000},
        {"volume as listed",
         "docker.unused-volume",
         "web_db",
         {10'000'000, {{ObjectFact::labels, "a=1"}}},
         ObjectCheck::Kind::ready},
        {"volume that grew",
         "docker.unused-volume",
         "web_db",
         {10'000, {{ObjectFact::labels, "a=1"}}},
         ObjectCheck::Kind::changed,
         10'000'000},
        {"volume relabelled as it grew",
         "docker.unused-volume",
         "web_db",
         {10'000, {{ObjectFact::labels, "b=2"}}},
         ObjectCheck::Kind::changed},
        {"volume relabelled",
         "docker.unused-volume",
         "web_db",
         {10'000'000, {{ObjectFact::labels, ""}}},
         ObjectCheck::Kind::changed},
        // An image is its ID: its unique size moves as other images come and go.
        {"image", "docker.unused-image", image, {1, {}}, ObjectCheck::Kind::ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ObjectCheck check =
            p.check(*ObjectCatalog::profile(c.rule), desktop(), c.id, std::nullopt, std::nullopt, c.record);
        EXPECT_EQ(check.kind, c.kind);
        EXPECT_EQ(check.bytesNow, c.bytesNow);
    }
}

// A build cache offered beside the image that shares one of its records: the image goes first,
// its record is no longer shared, and the cache's bytes grow by it. The prune takes the same records.
TEST_F(ObjectProbeTest, TheBuildCacheRecheckComparesEveryRecordThePruneTakes) {
    const auto cacheOf = [](const std::string& records) {
        return R"({"Containers": [], "Images": [], "Volumes": [], "BuildCache": [)" + records + "]}";
    };
    // This record and the unshared one below have the same text; the names tell apart the record
    // that was unshared from the start and the one that became so when its image went.
    const std::string own = R"({"InUse": "false", "Shared": "false", "Size": "2MB"})";
    const std::string shared = R"({"InUse": "false", "Shared": "true", "Size": "2MB"})";
    const std::string unshared = R"({"InUse": "false", "Shared": "false", "Size": "2MB"})";
    const std::string another = R"({"InUse": "false", "Shared": "false", "Size": "5MB"})";
    // Of two 2MB records one is shared, so the offer shows 2,000,000 bytes, while the total keeps
    // 4,000,000 for both. The recheck goes by the total.
    const ObjectRecord offered{2'000'000, {{ObjectFact::totalBytes, "4000000"}}};
    struct Case {
        const char* what;
        std::string report;
        ObjectRecord record;
        ObjectCheck::Kind kind;
    };
    // Losing the image changes the unshared bytes from 2MB to 4MB, but the total stays 4MB, so the
    // offer still holds. A further build adds 5MB, the total becomes 9MB, and the offer is changed
    // whether or not the other record is shared. A record without a total has its own bytes
    // compared with the sum of all records. "4MB" is not a plain number, so it counts as changed
    // and does not fall back to the bytes.
    const Case cases[] = {
        {"as offered", cacheOf(own + "," + shared), offered, ObjectCheck::Kind::ready},
        {"its image went first", cacheOf(own + "," + unshared), offered, ObjectCheck::Kind::ready},
        {"a build since", cacheOf(own + "," + unshared + "," + another), offered, ObjectCheck::Kind::changed},
        {"shared again after a build", cacheOf(own + "," + shared + "," + another), offered,
         ObjectCheck::Kind::changed},
        // Saved before shared records were told apart: its bytes held every record.
        {"saved with every record", cacheOf(own + "," + shared), {4'000'000, {}}, ObjectCheck::Kind::ready},
        {"an unreadable record of it",
         cacheOf(own + "," + shared),
         {2'000'000, {{ObjectFact::totalBytes, "4MB"}}},
         ObjectCheck::Kind::changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = probe(docker(finished(0, c.report)));
        EXPECT_EQ(p.check(*ObjectCatalog::profile("docker.build-cache"), desktop(), "build-cache",
                          std::nullopt, std::nullopt, c.record)
                      .kind,
                  c.kind);
    }
}

TEST_F(ObjectProbeTest, CheckBeforeDeleting) {
    auto runner = docker(finished(0, kReport));
    const auto p = probe(runner);
    // Eleven digits is one too few. The ID is refused before any command runs, not even the
    // version query.
    EXPECT_EQ(p.check(containers(), desktop(), std::string(11, 'a'), std::nullopt, std::nullopt),
              ObjectCheck::invalidID());
    EXPECT_TRUE(runner->calls().empty());
    // The reason given for a blocked object is the state from the listing. Below, a well-formed ID
    // that is not listed is gone, which differs from an invalid one.
    EXPECT_EQ(p.check(containers(), desktop(), kRunning, std::nullopt, std::nullopt),
              ObjectCheck::blocked("running"));
    EXPECT_EQ(p.check(containers(), desktop(), std::string(12, 'c'), std::nullopt, std::nullopt),
              ObjectCheck::gone());
    // The ID is found and its state allows a delete, but the value passed as the fourth argument
    // does not match the listed object, so the check answers changed.
    EXPECT_EQ(p.check(containers(), desktop(), kStopped, std::string("abc"), std::nullopt),
              ObjectCheck::changed());
    const auto ready = p.check(containers(), desktop(), kStopped, std::nullopt, std::nullopt);
    ASSERT_EQ(ready.kind, ObjectCheck::Kind::ready);
    EXPECT_EQ(ready.object->id, kStopped);

    EXPECT_EQ(p.deleteObject(containers(), *ready.object, *ready.inventory), ToolCleanRun::succeeded());
    const auto calls = runner->calls();
    EXPECT_EQ(calls.back().arguments, (Args{"container", "rm", kStopped}));
    // The whole context has to be equal, not just the engine variables: a delete in another
    // environment could reach a different engine from the one that was checked.
    EXPECT_EQ(calls.back().context, ready.inventory->context);
    EXPECT_EQ(calls.back().context.environment->at("DOCKER_CLI_HINTS"), "false");

    // A delete validates its input again instead of relying on the check before it. An object of
    // another kind than the profile's, or an ID that reads as an option, gives couldNotRun, and
    // the unchanged call count shows that no command was started.
    auto wrongKind = *ready.object;
    wrongKind.kind = ObjectKind::dockerImage;
    const auto before = runner->calls().size();
    EXPECT_EQ(p.deleteObject(containers(), wrongKind, *ready.inventory), ToolCleanRun::couldNotRun());
    auto injected = *ready.object;
    injected.id = "--all";
    EXPECT_EQ(p.deleteObject(containers(), injected, *ready.inventory), ToolCleanRun::couldNotRun());
    EXPECT_EQ(runner->calls().size(), before);
}

TEST_F(ObjectProbeTest, ObjectFolderPicksTheListedCopyInThatPlace) {
    const ObjectProfile devices = *ObjectCatalog::profile("xcode.simulators");
    const std::string udid = "0A1B2C3D-0A1B-0A1B-0A1B-0A1B2C3D4E5F";
    const auto simctl = xcode();
    // Two devices share one UDID and differ only in where their data lies, so the ID alone cannot
    // tell them apart. The check is given a folder as well, and the listed data path is that
    // folder plus "/data".
    const auto first = tree.folder("a/" + udid).string();
    const auto second = tree.folder("b/" + udid).string();
    // The folder is passed as this link, so its name does not match the listed path as text; it
    // has to be resolved before the comparison.
    tree.symlink(second, "link");
    const auto answer = R"({"devices":{"r1":[{"udid":")" + udid + R"(","dataPath":")" + first +
                        R"(/data","state":"Shutdown","name":"first"}],"r2":[{"udid":")" + udid +
                        R"(","dataPath":")" + second + R"(/data","state":"Shutdown","name":"second"}]}})";
    // Commands that are not scripted succeed with empty output, and that includes the delete at
    // the end.
    auto runner = std::make_shared<test::FakeRunner>([&](auto&, const Args& args) {
        if (args == Args{"--find", "simctl"})
            return finished(0, simctl + "\n");
        if (args == Args{"simctl", "list", "devices", "-j"})
            return finished(0, answer);
        return finished(0, "");
    });
    const auto p = probe(runner);
    const auto ready = p.check(devices, "", udid, std::nullopt, tree.path("link").string());
    ASSERT_EQ(ready.kind, ObjectCheck::Kind::ready) << ready.reason;
    EXPECT_EQ(ready.object->name, "second");
    EXPECT_EQ(ready.inventory->version, (ToolVersion{16, 2, 0}));
    // This folder exists and ends in the same UDID, but no listed device has its data there. The
    // check must answer gone and not settle for a device with the right ID in another place.
    EXPECT_EQ(p.check(devices, "", udid, std::nullopt, tree.folder("c/" + udid).string()),
              ObjectCheck::gone());

    EXPECT_EQ(p.deleteObject(devices, *ready.object, *ready.inventory), ToolCleanRun::succeeded());
    EXPECT_EQ(runner->calls().back().arguments, (Args{"simctl", "delete", udid}));
    // The delete goes through xcrun, the tool the locator found, and not through the simctl path
    // that `--find` returned.
    EXPECT_EQ(runner->calls().back().executable, tree.path("usr/bin/xcrun").string());
}

TEST_F(ObjectProbeTest, RuntimeQueriesRunInOrderAndStopAtTheFirstFailure) {
    const auto simctl = xcode();
    const ObjectProfile& profile = *ObjectCatalog::profile("xcode.unused-runtime");
    const std::string runtimes =
        R"({"AAAAAAAA-0000-0000-0000-000000000001":{"runtimeIdentifier":"r.x","kind":"Disk Image","deletable":true,"state":"Ready"}})";
    // The runner captures this by reference, so assigning to it later changes what the same runner
    // answers.
    CommandRun deviceAnswer = finished(0, R"({"devices":{}})");
    auto runner = std::make_shared<test::FakeRunner>([&](auto&, const Args& args) {
        if (args == Args{"--find", "simctl"})
            return finished(0, simctl);
        if (args == Args{"simctl", "runtime", "list", "-j"})
            return finished(0, runtimes);
        return deviceAnswer;
    });
    // No test-device folder: its query is not run and reads as an empty device list.
    const auto listed = probe(runner).inventory(profile, "");
    ASSERT_EQ(listed.kind, InventoryCheck::Kind::listed);
    ASSERT_EQ(listed.inventory->objects.size(), 1u);
    // With no devices in the answer nothing uses the runtime, so it is listed without a blocked
    // fact.
    EXPECT_EQ(listed.inventory->objects[0].facts.count(ObjectFact::blocked), 0u);
    // The three calls are `--find`, the runtime list and one device list. The query for test
    // devices would be the fourth.
    EXPECT_EQ(runner->calls().size(), 3u);

    // Creating the folder turns the test-device query on. The fake now times out for any device
    // query, so the first of them fails and the next is not run: again three calls, where going on
    // would make four.
    tree.folder("home/Library/Developer/XCTestDevices");
    deviceAnswer = CommandRun::timedOut();
    const auto before = runner->calls().size();
    // One failed query fails the whole listing. Read as an empty device list, the time-out would
    // make a runtime that is in use look unused.
    EXPECT_EQ(probe(runner).inventory(profile, ""), InventoryCheck::failed("It did not answer in time."));
    EXPECT_EQ(runner->calls().size() - before, 3u); // version, runtimes, then the query that timed out
}

TEST_F(ObjectProbeTest, ContainerClientWithoutItsServiceIsNotRunning) {
    // Stand-ins for the clients as they answer on a machine without the engine: Debian's 20.10
    // without Docker Desktop's context, and a daemon that is not listening.
    struct Case {
        const char* version;
        const char* error;
    };
    // Both versions are within the accepted range, the first despite its "+dfsg1" suffix, so the
    // result comes from the listing's error. The backslashes are for the stub's shell: the text is
    // placed inside a double-quoted echo, and the quotes around the context name have to survive
    // it.
    const Case cases[] = {
        {"Docker version 20.10.24+dfsg1, build 297e128",
         "unable to resolve docker endpoint: context \\\"desktop-linux\\\" does not exist"},
        {"Docker version 27.3.1, build ce12230",
         "Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker daemon running?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // The stub answers `--version` and fails any other command with the error text. It sits
        // under a root of its own, which the probe below is given, and it is run as a real
        // process.
        test::fakeTool(tree, "fake/usr/bin/docker",
                       std::string("[ \"$1\" = --version ] && { echo '") + c.version + "'; exit 0; }\n" +
                           "echo \"" + c.error + "\" >&2; exit 1");
        const auto result = probe(std::make_shared<ProcessCommandRunner>(), tree.path("fake").string())
                                .inventory(containers(), desktop());
        EXPECT_EQ(result, InventoryCheck::notRunning());
    }
}

// Docker Engine 20.10 refuses a second `system df` while one runs. However many rules and checks ask
// at once, through whichever probe (the tray's, its tool lines' and the Developer section's are
// made apart), the engine sees one at a time, and callers that asked meanwhile share the next answer.
TEST_F(ObjectProbeTest, AnEngineIsAskedOneDiskUsageQueryAtATime) {
    const auto lock = tree.path("df-lock").string();
    const auto count = tree.path("df-count").string();
    tree.text("report", R"({"Containers": [], "Images": [], "Volumes": [{"Name": "web_db", "Links": "0"}]})");
    // `mkdir` either creates the folder or fails, in one step, so it serves as the engine's lock:
    // a second query during the first gets the daemon's error. A query that gets through adds a
    // line to the count file, then sleeps so that the threads overlap, and releases the lock after
    // printing its answer.
    test::fakeTool(
        tree, "fake/usr/bin/docker",
        "[ \"$1\" = --version ] && { echo 'Docker version 20.10.24+dfsg1, build 297e128'; exit 0; }\n"
        "mkdir '" +
            lock +
            "' 2>/dev/null || { echo 'Error response from daemon: a disk usage "
            "operation is already running' >&2; exit 1; }\n"
            "echo x >> '" +
            count + "'\nsleep 0.3\ncat '" + tree.path("report").string() + "'\nrmdir '" + lock + "'");
    // Two probes with separate runners, so queries can only be kept apart by something the probes
    // share, not by a member of one of them.
    const ObjectProbe probes[] = {
        probe(std::make_shared<ProcessCommandRunner>(), tree.path("fake").string()),
        probe(std::make_shared<ProcessCommandRunner>(), tree.path("fake").string())};
    const ObjectProbe& p = probes[0];
    const std::vector<const ObjectProfile*> profiles{
        ObjectCatalog::profile("docker.stopped-container"), ObjectCatalog::profile("docker.unused-volume"),
        ObjectCatalog::profile("docker.unused-image"), ObjectCatalog::profile("docker.build-cache")};
    // Eight askers for four rules, so each rule is asked twice. Each thread writes to its own
    // element, and the vector is not resized while they run, so no lock is needed.
    std::vector<InventoryCheck> results(profiles.size() * 2);
    {
        // The threads join when this block ends, and the results must not be read before that. The
        // index is captured by value because the loop goes on changing it.
        std::vector<std::jthread> askers;
        for (std::size_t i = 0; i < results.size(); ++i)
            askers.emplace_back([&, i] {
                results[i] = probes[i % 2].inventory(*profiles[i % profiles.size()], "/var/lib/docker");
            });
    }
    // An overlapping query would have met the stub's lock and come back as failed, with the
    // daemon's error as its text.
    for (const InventoryCheck& result : results)
        EXPECT_EQ(result.kind, InventoryCheck::Kind::listed) << result.text;
    // All four rules from one answer.
    const auto asked = [&] {
        std::error_code error;
        return std::filesystem::file_size(count, error) / 2; // one "x\n" per query run
    };
    // Taken after the threads are done, because how many queries they needed depends on timing.
    // The difference below does not: four rules asked together cost one query, and that query is a
    // new one, not an earlier answer used again.
    const auto before = asked();
    const auto all = p.inventories(profiles, "/var/lib/docker");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(asked() - before, 1u);
    // Results come in the order of the profiles, so index 1 is the unused-volume rule.
    EXPECT_EQ(all[1].inventory->objects.at(0).id, "web_db");
    for (const InventoryCheck& result : all)
        EXPECT_EQ(result.kind, InventoryCheck::Kind::listed);
}

// Every listing runs its commands in a work folder of its own, which goes once nothing holds it:
// a check leaves none behind, and a ready check keeps its folder until its delete has run in it.
TEST_F(ObjectProbeTest, AListingLeavesNoWorkFolderBehind) {
    auto runner = docker(finished(0, kReport));
    const auto p = probe(runner);
    // Counts the entries directly under the work area, one for each listing whose folder is still
    // held.
    const auto folders = [&] {
        return std::distance(std::filesystem::directory_iterator(area.root()),
                             std::filesystem::directory_iterator{});
    };
    // The result is a temporary that dies with this statement. Its inventory was the last holder
    // of the folder, so the count is back to 0 on the next line.
    EXPECT_EQ(p.inventory(containers(), desktop()).kind, InventoryCheck::Kind::listed);
    EXPECT_EQ(folders(), 0);
    EXPECT_EQ(p.check(containers(), desktop(), kRunning, std::nullopt, std::nullopt).kind,
              ObjectCheck::Kind::blocked);
    EXPECT_EQ(folders(), 0);
    {
        // The block limits how long this check lives. Its inventory holds the work folder, so a
        // check kept in a longer-lived variable would keep the folder on disk as well.
        const ObjectCheck ready = p.check(containers(), desktop(), kStopped, std::nullopt, std::nullopt);
        ASSERT_EQ(ready.kind, ObjectCheck::Kind::ready);
        ASSERT_EQ(folders(), 1);
        const auto folder = ready.inventory->context.currentDirectory;
        ASSERT_TRUE(folder);
        p.deleteObject(containers(), *ready.object, *ready.inventory);
        EXPECT_EQ(runner->calls().back().arguments, (Args{"container", "rm", kStopped}));
        // The delete runs in the folder the listing made, not in a new one.
        EXPECT_EQ(runner->calls().back().context.currentDirectory, folder);
        // The folder outlasts the delete because the check is still in scope; it goes when the
        // block ends, which the last count confirms.
        EXPECT_TRUE(std::filesystem::is_directory(*folder));
    }
    EXPECT_EQ(folders(), 0);
}

} // namespace
} // namespace kelvarin
