/*
 * Pins down the catalog that ties a rule ID to a kind of tool object and to the command that
 * deletes it. An identifier has to pass the check for its kind before a profile will build delete
 * arguments; a refused one gives nullopt, so there is no command to run. Rule lookup is exact, and
 * the size texts tools print are turned into byte counts or refused.
 */
#include "Integrations/ObjectCatalog.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(ObjectCatalog, IdentifierCheckRefusesWhatCouldSteerTheTool) {
    struct Case {
        ObjectKind kind;
        std::string id;
        bool valid;
    };
    const std::string hex12(12, 'a');
    const std::string hex64(64, 'f');
    // The rows sit on the edges of each rule. Container IDs are 12 to 64 lower-case hex digits, so
    // 11 and 65 fail. A volume name may have 200 characters: "v" plus 199 passes, "v" plus 200
    // does not. Simulator IDs must be upper case, and an image ID comes without its "sha256:"
    // prefix. Words such as "all" and "booted" look harmless but are refused.
    const Case cases[] = {
        {ObjectKind::dockerContainer, hex12, true},
        {ObjectKind::dockerContainer, hex64, true},
        {ObjectKind::dockerContainer, std::string(11, 'a'), false},
        {ObjectKind::dockerContainer, std::string(65, 'a'), false},
        {ObjectKind::dockerContainer, "Aaaaaaaaaaaa", false},
        {ObjectKind::dockerContainer, "--all", false},
        {ObjectKind::dockerVolume, "web_data", true},
        {ObjectKind::dockerVolume, "--all", false},
        {ObjectKind::dockerVolume, "../x", false},
        {ObjectKind::dockerVolume, "a b", false},
        {ObjectKind::dockerVolume, "$(x)", false},
        {ObjectKind::dockerVolume, "x\ny", false},
        {ObjectKind::dockerVolume, "all", false},
        {ObjectKind::dockerVolume, "d\xC3\xA9j\xC3\xA0", false},
        {ObjectKind::dockerVolume, "v" + std::string(199, 'a'), true},
        {ObjectKind::dockerVolume, "v" + std::string(200, 'a'), false},
        {ObjectKind::dockerImage, hex64, true},
        {ObjectKind::dockerImage, "sha256:" + hex64, false},
        {ObjectKind::simulatorDevice, "0A1B2C3D-0A1B-0A1B-0A1B-0A1B2C3D4E5F", true},
        {ObjectKind::simulatorDevice, "0a1b2c3d-0a1b-0a1b-0a1b-0a1b2c3d4e5f", false},
        {ObjectKind::simulatorDevice, "booted", false},
        {ObjectKind::simulatorRuntime, "0A1B2C3D-0A1B-0A1B-0A1B-0A1B2C3D4E5F", true},
        {ObjectKind::homebrewFormula, "openssl@3.1", true},
        {ObjectKind::homebrewFormula, "python@3..12", false},
        {ObjectKind::homebrewFormula, "-x", false},
        {ObjectKind::homebrewFormula, "Openssl", false},
        {ObjectKind::ollamaModel, "someone/model:tag", true},
        {ObjectKind::ollamaModel, "llama3:latest", true},
        {ObjectKind::ollamaModel, "a/b/c/d", false},
        {ObjectKind::ollamaModel, "a:b:c", false},
        {ObjectKind::ollamaModel, "a..b", false},
        {ObjectKind::ollamaModel, "../x", false},
        {ObjectKind::dockerBuildCache, "build-cache", true},
        {ObjectKind::dockerBuildCache, "all", false},
        {ObjectKind::simulatorTestSet, "testing", true},
        {ObjectKind::simulatorTestSet, "all", false},
        {ObjectKind::flatpakApp, "app/org.gnome.TextEditor/x86_64/stable", true},
        {ObjectKind::flatpakApp, "app/io.github.a-b.Tool_x/aarch64/24.08", true},
        {ObjectKind::flatpakApp, "org.gnome.TextEditor", false},            // a bare ID may prompt
        {ObjectKind::flatpakApp, "app/org.gnome.TextEditor/x86_64", false}, // no branch
        {ObjectKind::flatpakApp, "runtime/org.gnome.Platform/x86_64/47", false},
        {ObjectKind::flatpakApp, "app/org.gnome/x86_64/stable", false}, // two parts
        {ObjectKind::flatpakApp, "app/org.gnome.X/../stable", false},
        {ObjectKind::flatpakApp, "app/org.gnome.X/x86_64/-y", false},
        {ObjectKind::flatpakApp, "app/org.gnome.X/x86_64/stable/extra", false},
        {ObjectKind::flatpakApp, "app/org.gnome.X/x86_64/st able", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name(c.kind)) + " " + c.id);
        EXPECT_EQ(isValidID(c.kind, c.id), c.valid);
    }
}

TEST(ObjectCatalog, DeleteArgumentsPlaceTheCheckedIdOnly) {
    const auto* container = ObjectCatalog::profile("docker.stopped-container");
    const auto* device = ObjectCatalog::profile("xcode.simulators");
    const auto* cache = ObjectCatalog::profile("docker.build-cache");
    const auto* testSet = ObjectCatalog::profile("xcode.test-devices");
    ASSERT_TRUE(container && device && cache && testSet);
    const std::string id(12, 'b');
    // The arguments are separate strings, so the ID stays one argument and no shell splits it.
    EXPECT_EQ(container->deleteArguments(id), (std::vector<std::string>{"container", "rm", id}));
    EXPECT_EQ(device->deleteArguments("0A1B2C3D-0A1B-0A1B-0A1B-0A1B2C3D4E5F"),
              (std::vector<std::string>{"simctl", "delete", "0A1B2C3D-0A1B-0A1B-0A1B-0A1B2C3D4E5F"}));
    // "build-cache" has to pass the identifier check but does not appear in the command. The
    // `--all` here is a constant of the profile, not something taken from the ID.
    EXPECT_EQ(cache->deleteArguments("build-cache"),
              (std::vector<std::string>{"builder", "prune", "--all", "--force"}));
    // Here the ID does appear, as the value of `--set`, while the closing "all" is fixed.
    EXPECT_EQ(testSet->deleteArguments("testing"),
              (std::vector<std::string>{"simctl", "--set", "testing", "delete", "all"}));
    // Going through the whole catalog covers a newly added profile too. The empty ID and the one
    // with a trailing newline must fail for each kind.
    for (const auto& profile : ObjectCatalog::all()) {
        SCOPED_TRACE(profile.ruleID);
        for (const char* bad : {"", "--all", "all", "a b", "$(x)", "x\n"})
            EXPECT_EQ(profile.deleteArguments(bad), std::nullopt);
    }
    EXPECT_EQ(device->displayCommand(), "xcrun simctl delete <UDID>");
    EXPECT_EQ(cache->displayCommand(), "docker builder prune --all --force");
}

TEST(ObjectCatalog, LooksUpRowsByExactRuleID) {
    // Adding or removing a catalog row means changing this count as well.
    ASSERT_EQ(ObjectCatalog::all().size(), 10u);
    ASSERT_NE(ObjectCatalog::profile("docker.build-cache"), nullptr);
    EXPECT_EQ(ObjectCatalog::profile("docker.build-cache")->kind, ObjectKind::dockerBuildCache);
    // One wrong capital, one trailing space and one missing letter: lookup neither folds case,
    // trims nor matches prefixes.
    for (const char* miss : {"Docker.build-cache", "docker.build-cache ", "docker.build-cach"})
        EXPECT_EQ(ObjectCatalog::profile(miss), nullptr);
    // The round trip fails if two kinds share one tool kind, or if a new kind is missing from
    // either mapping.
    for (const auto kind : enumCases<ObjectKind>())
        EXPECT_EQ(objectKind(toolObjectKind(kind)), kind);
    EXPECT_EQ(parse<ObjectFact>("blocked"), ObjectFact::blocked);
    EXPECT_EQ(parse<ObjectFact>("Blocked"), std::nullopt);
}

TEST(ObjectCatalog, SizeTextsReadAsByteCounts) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> bytes;
    };
    // Decimal units count in thousands and MiB in 1024s, so 512 MiB is 512 × 1024 × 1024 =
    // 536,870,912. One space may stand before the unit, two may not, and text after the unit needs
    // a space first. Fractions of a byte round, so 2.5B gives 3. "0B" is a known size of zero,
    // unlike nullopt, which also stands for a number too large for 64 bits.
    const Case cases[] = {
        {"1.5GB", 1'500'000'000},
        {"512 MiB", 536'870'912},
        {"12kB", 12'000},
        {"0B", 0},
        {"3.2 GB and more", 3'200'000'000},
        {" 28.5MB", 28'500'000},
        {"1.5 gB", std::nullopt},
        {"5  MB", std::nullopt},
        {"about 5MB", std::nullopt},
        {"5MBs", std::nullopt},
        {"N/A", std::nullopt},
        {"99999999999999999999999PB", std::nullopt},
        {"2.5B", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseByteSize(c.text), c.bytes);
    }
}

} // namespace
} // namespace kelvarin
