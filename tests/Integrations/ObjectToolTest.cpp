/*
 * Checks the layer that picks, probes and judges external tools: their names, the Docker engine
 * behind a data folder, the version in a probe's text, the supported range, a stopped service told
 * from other failures, and the Xcode that a simctl path belongs to. The inputs are made up here as
 * text, a lookup function or a temporary tree, so the checks do not depend on what is installed.
 * The Docker checks hang together: a folder leads to an engine, and the engine leads to the
 * variables that make the client talk to it and to no other. The larger tests walk tables, with a
 * trace naming the failing row.
 */
#include "Integrations/ObjectTool.h"

#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(ObjectTool, BuildsOnlyFromItsOwnNames) {
    EXPECT_EQ(parse<ObjectTool>("homebrew"), ObjectTool::homebrew);
    // Near misses must give nothing: another spelling, the names of programs such as brew and
    // xcrun, and the empty string.
    for (const char* other : {"Docker", "brew", "xcrun", ""})
        EXPECT_EQ(parse<ObjectTool>(other), std::nullopt);
    // The round trip runs over whatever enumCases yields, so a newly added tool is covered without
    // a change here.
    for (const auto tool : enumCases<ObjectTool>())
        EXPECT_EQ(parse<ObjectTool>(name(tool)), tool);
}

TEST(ObjectTool, EachDockerEngineIsReachedOnlyThroughItsOwnFolder) {
    // The two variables feed different answers: the first places the rootless data folder at
    // /srv/data/docker, the second places its socket at /run/user/1000/docker.sock.
    const std::map<std::string, std::string> variables{{"XDG_DATA_HOME", "/srv/data"},
                                                       {"XDG_RUNTIME_DIR", "/run/user/1000"}};
    // Answers like getenv, with a null pointer for an unset name. The pointer it gives points into
    // the map above, so it is valid only while that map lives unchanged.
    const auto lookup = [&](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
    const auto engines = DockerEngines::of("/home/ann", lookup);
    struct Case {
        const char* folder;
        std::optional<DockerEngine> engine;
        std::map<std::string, std::string> environment;
    };
    // Folders are compared as normalised paths: a trailing slash or a "lib/../lib" detour still
    // matches. A parent such as /var/lib matches nothing, and neither does a relative or empty
    // path, since guessing an engine would send commands to the wrong daemon.
    const Case cases[] = {
        {"/home/ann/.docker/desktop/vms", DockerEngine::desktop, {{"DOCKER_CONTEXT", "desktop-linux"}}},
        {"/home/ann/.docker/desktop/vms/", DockerEngine::desktop, {{"DOCKER_CONTEXT", "desktop-linux"}}},
        {"/srv/data/docker", DockerEngine::rootless, {{"DOCKER_HOST", "unix:///run/user/1000/docker.sock"}}},
        {"/var/lib/docker", DockerEngine::engine, {{"DOCKER_CONTEXT", "default"}}},
        {"/var/lib/../lib/docker", DockerEngine::engine, {{"DOCKER_CONTEXT", "default"}}},
        {"/home/ann/.local/share/docker", std::nullopt, {}}, // XDG_DATA_HOME moved it
        {"/var/lib", std::nullopt, {}},
        {"", std::nullopt, {}},
        {"var/lib/docker", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(engines.at(c.folder), c.engine);
        // A row without an engine has no environment to ask for, so its empty map is only a
        // filler.
        if (c.engine) {
            EXPECT_EQ(engines.environment(*c.engine), c.environment);
        }
    }
    // Without a runtime folder the rootless daemon is reached through the context its setup made.
    const auto plain = DockerEngines::of("/home/ann", [](const char*) -> const char* { return nullptr; });
    // With nothing set, the rootless folder falls back to .local/share/docker under the home
    // folder, the same path that matched nothing while XDG_DATA_HOME pointed elsewhere.
    EXPECT_EQ(plain.at("/home/ann/.local/share/docker"), DockerEngine::rootless);
    EXPECT_EQ(plain.environment(DockerEngine::rootless),
              (std::map<std::string, std::string>{{"DOCKER_CONTEXT", "rootless"}}));
    // The tool's own variables name no engine: the user's DOCKER_HOST is never passed on either.
    const auto own = ObjectTools::environment(ObjectTool::docker);
    EXPECT_FALSE(own.contains("DOCKER_CONTEXT"));
    EXPECT_FALSE(own.contains("DOCKER_HOST"));
}

TEST(ObjectTool, ReadsVersionsFromTheProbe) {
    struct Case {
        ObjectTool tool;
        const char* output;
        std::optional<ToolVersion> expected;
    };
    // Text around the numbers must not disturb them: leading blank lines are passed over,
    // "20.10.24+dfsg1" gives 20, 10, 24, and later lines are ignored. A number alone is not
    // enough, as "Warning: client 0.1" yields no version.
    const Case cases[] = {
        {ObjectTool::docker, "Docker version 27.3.1, build ce12230", ToolVersion{27, 3, 1}},
        {ObjectTool::docker, "Docker version 20.10.24+dfsg1, build 297e128", ToolVersion{20, 10, 24}},
        {ObjectTool::docker, "\n\nDocker version 26.1.4, build 5650f9b\n", ToolVersion{26, 1, 4}},
        {ObjectTool::docker, "", std::nullopt},
        {ObjectTool::homebrew, "Homebrew 4.4.11\nHomebrew/homebrew-core (git revision 1)",
         ToolVersion{4, 4, 11}},
        {ObjectTool::ollama,
         "ollama version is 0.5.7\nWarning: could not connect to a running Ollama instance",
         ToolVersion{0, 5, 7}},
        {ObjectTool::ollama, "Warning: client 0.1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(ObjectTools::version(c.tool, c.output), c.expected);
    }
}

TEST(ObjectTool, SupportedVersionsIncludeBothEnds) {
    struct Case {
        ObjectTool tool;
        ToolVersion version;
        bool supported;
    };
    // The rows hem in each range. Docker's lower bound lies above 20.9.9 and no higher than
    // 20.10.24, its upper bound between 29.4.1 and 30.0.0. Parts compare as numbers: as text,
    // 20.9.9 would sort after 20.10.24. Moving a bound means moving the rows beside it.
    const Case cases[] = {
        // Debian 12's and Ubuntu 22.04's own client is 20.10; 21 and 22 were never released.
        {ObjectTool::docker, {20, 9, 9}, false},  {ObjectTool::docker, {20, 10, 24}, true},
        {ObjectTool::docker, {19, 3, 15}, false}, {ObjectTool::docker, {23, 0, 6}, true},
        {ObjectTool::docker, {24, 0, 0}, true},   {ObjectTool::docker, {29, 4, 1}, true},
        {ObjectTool::docker, {30, 0, 0}, false},  {ObjectTool::homebrew, {3, 6, 0}, false},
        {ObjectTool::homebrew, {8, 0, 0}, false}, {ObjectTool::simctl, {14, 3, 1}, false},
        {ObjectTool::simctl, {28, 0, 0}, false},  {ObjectTool::simctl, {16, 2, 0}, true},
        {ObjectTool::ollama, {0, 1, 48}, false},  {ObjectTool::ollama, {0, 3, 0}, true},
        {ObjectTool::ollama, {0, 12, 5}, true},   {ObjectTool::ollama, {1, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name(c.tool)) + " " + c.version.description());
        EXPECT_EQ(ObjectTools::supports(c.tool, c.version), c.supported);
    }
}

TEST(ObjectTool, RecognisesAServiceThatIsNotRunning) {
    const CommandOutput docker{.exitStatus = 1,
                               .standardError = "Cannot connect to the Docker daemon at "
                                                "unix:///var/run/docker.sock. Is the docker daemon running?"};
    EXPECT_TRUE(ObjectTools::isNotRunning(ObjectTool::docker, docker));
    // The same output means nothing for another tool: the wording is judged per tool.
    EXPECT_FALSE(ObjectTools::isNotRunning(ObjectTool::homebrew, docker));
    // Here the message arrives on standard output, so looking at standard error alone would miss
    // it.
    EXPECT_TRUE(ObjectTools::isNotRunning(
        ObjectTool::ollama, {.exitStatus = 1, .standardOutput = "Error: could not connect to ollama app"}));
    EXPECT_FALSE(ObjectTools::isNotRunning(ObjectTool::docker,
                                           {.exitStatus = 1, .standardError = "permission denied"}));
    // A missing context counts as not running: desktop-linux is the context chosen for the desktop
    // engine, and without it there is no such engine to reach.
    EXPECT_TRUE(ObjectTools::isNotRunning(
        ObjectTool::docker,
        {.exitStatus = 1,
         .standardError = "Failed to initialize: unable to resolve docker endpoint: context "
                          "\"desktop-linux\": context not found: open /root/.docker/"
                          "contexts/meta/fe9c/meta.json: no such file or directory"}));
    // The 20.10 client says the same of a context it does not have in other words.
    EXPECT_TRUE(ObjectTools::isNotRunning(
        ObjectTool::docker, {.exitStatus = 1,
                             .standardError = "unable to resolve docker endpoint: context \"desktop-linux\" "
                                              "does not exist"}));
    // This text also names the Docker daemon and its socket, but a refused connection does not
    // show that the service is down, so those words alone must not decide.
    EXPECT_FALSE(ObjectTools::isNotRunning(
        ObjectTool::docker, {.exitStatus = 1,
                             .standardError = "Got permission denied while trying to connect to the Docker "
                                              "daemon socket at unix:///var/run/docker.sock"}));
}

TEST(ObjectTool, XcodeVersionComesFromTheApplicationsVersionFile) {
    // Only the bundle folder and its version file are created. The simctl path is used as text, so
    // no such program has to exist.
    test::TempTree tree;
    const auto app = tree.folder("Applications/Xcode-beta.app").string();
    tree.text(
        "Applications/Xcode-beta.app/Contents/version.plist",
        R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>CFBundleShortVersionString</key><string>16.2</string></dict></plist>)");
    tree.text("Applications/Broken.app/Contents/version.plist", "not a list");
    // The path ends in a newline, as a command's output would, and "16.2" has no third part, which
    // becomes 0.
    EXPECT_EQ(ObjectTools::xcodeVersion(app + "/Contents/Developer/usr/bin/simctl\n"),
              (ToolVersion{16, 2, 0}));
    EXPECT_EQ(ObjectTools::xcodeVersion(tree.path("Applications/Broken.app").string() +
                                        "/Contents/Developer/usr/bin/simctl"),
              std::nullopt);
    // Without an enclosing application there is no version file to read. The command line tools'
    // folder is such a case too.
    EXPECT_EQ(ObjectTools::xcodeVersion("simctl"), std::nullopt);
    EXPECT_EQ(ObjectTools::xcodeVersion("/Library/Developer/CommandLineTools/usr/bin/simctl"), std::nullopt);
}

} // namespace
} // namespace kelvarin
