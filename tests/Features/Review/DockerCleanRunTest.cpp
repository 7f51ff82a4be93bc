/*
 * Runs one clean over eight Docker objects through the bridge and the cleanup runner, with a shell
 * script as `docker`, and counts how often the engine is listed. The fixture writes a JSON report
 * of the containers and volumes. The script prints that report for a `system` command and appends
 * the arguments of each call to a file. The test reads that file back and judges the run by the
 * number and order of its lines.
 */
#include "Features/Review/ToolCommandBridge.h"
#include "Integrations/ProcessCommandRunner.h"

#include "tests/Cleanup/CleanupFixture.h"
#include "tests/Integrations/FakeTool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

// The same ids build the engine's report and the items to clean, so each item is found in the
// report.
const std::vector<std::string> kContainers{"c00000000001", "c00000000002", "c00000000003", "c00000000004"};
const std::vector<std::string> kVolumes{"web_db", "web_cache", "api_db", "api_cache"};

// A clean run of Docker objects through the Review tray's bridge and a stand-in `docker` that
// writes down every command it is given, in order.
class DockerCleanRun : public test::CleanupFixture {
protected:
    DockerCleanRun() : area(*ToolWorkArea::open(tree.path("work"))) {
        std::string report = R"({"Containers": [)";
        // The comma goes before each entry but the first, which is told by its value, so the ids
        // must differ from one another.
        for (const std::string& id : kContainers)
            report += std::string(id == kContainers.front() ? "" : ",") + R"({"ID": ")" + id +
                      R"(", "State": "exited"})";
        report += R"(], "Images": [], "Volumes": [)";
        for (const std::string& name : kVolumes)
            report += std::string(name == kVolumes.front() ? "" : ",") + R"({"Name": ")" + name +
                      R"(", "Links": "0"})";
        report += "]}";
        tools.text("report", report);
        // `$*` joins the arguments with spaces, so one call is one line. The `rm` commands match
        // no branch, and a `case` without a match returns 0: removals succeed while the report
        // stays as it was.
        test::fakeTool(tools, "usr/bin/docker",
                       "echo \"$*\" >> '" + tools.path("calls").string() +
                           "'\n"
                           "case \"$1\" in\n"
                           "--version) echo 'Docker version 27.3.1, build ce12230';;\n"
                           "system) cat '" +
                           tools.path("report").string() + "';;\nesac");
        tree.folder("engine");
    }

    ToolCommandBridge bridge() const {
        const auto runner = std::make_shared<ProcessCommandRunner>();
        const ToolLocator locator{.home = tree.path("home").string(), .root = tools.root().string()};
        return ToolCommandBridge(ToolProbe{runner, locator, tree.path("home").string(), area, {}},
                                 ObjectProbe{.runner = runner,
                                             .locator = locator,
                                             .home = tree.path("home").string(),
                                             .workArea = area,
                                             .docker = {.engineFolder = tree.path("engine").string()}});
    }

    // The items share one path, the engine folder, so only the kind and id in toolObject tell them
    // apart.
    ReviewItem object(ToolObjectKind kind, const std::string& id, const char* ruleID) {
        ReviewItem item = itemAt(tree.path("engine"));
        item.action = RuleAction::toolCommand;
        item.ruleID = ruleID;
        item.toolObject = ToolObject{.kind = kind, .id = id, .name = id, .context = "default"};
        return item;
    }

    // Gives no lines if the script never ran, since reading a missing file fails at once.
    std::vector<std::string> calls() const {
        std::ifstream file(tools.path("calls"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    test::TempTree tools{test::toolFolder()};
    ToolWorkArea area;
};

// A run checks its objects before it acts and again right before each delete. One engine answers
// those checks a bounded number of times, not once per object and check: once for the check before
// acting, then once per kind, after the kinds before it were removed.
TEST_F(DockerCleanRun, OneEngineIsAskedOncePerKindNotPerObject) {
    // The volumes come first here, so containers going first is the run's own ordering and not
    // that of the list.
    std::vector<ReviewItem> items;
    for (const std::string& name : kVolumes)
        items.push_back(object(ToolObjectKind::dockerVolume, name, "docker.unused-volume"));
    for (const std::string& id : kContainers)
        items.push_back(object(ToolObjectKind::dockerContainer, id, "docker.stopped-container"));
    // This local hides the fixture's tree of the same name; calls() still reads the tree.
    ToolCommandBridge tools = bridge();
    SystemTrashMover mover(environment());
    CleanupRunner run = runner(mover);
    // The run keeps a pointer, so the bridge is declared before it and outlives it.
    run.tools = &tools;
    const auto result = run.run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
    const auto* finished = result.as<CleanupRunResult::Finished>();
    ASSERT_NE(finished, nullptr);
    ASSERT_EQ(finished->report.results.size(), items.size());
    for (const ItemResult& r : finished->report.results)
        EXPECT_EQ(r.status, ItemStatus::cleanedByTool) << r.path;

    // Holds line numbers of the calls file, so a larger number means a later call.
    std::vector<std::size_t> listings;
    std::size_t lastContainer = 0;
    int removed = 0;
    const auto lines = calls();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with("system df -v"))
            listings.push_back(i);
        if (lines[i].starts_with("container rm "))
            lastContainer = i;
        removed += lines[i].starts_with("container rm ") || lines[i].starts_with("volume rm ") ? 1 : 0;
    }
    EXPECT_EQ(removed, 8);
    // Three is one listing before acting plus one for each of the two kinds; one per object and
    // check would be 8 + 8 = 16. It is an ASSERT because listings[2] is read next.
    ASSERT_EQ(listings.size(), 3u) << ::testing::PrintToString(lines);
    // The volumes are checked against an answer given after the last container went.
    EXPECT_GT(listings[2], lastContainer);
}

} // namespace
} // namespace kelvarin
