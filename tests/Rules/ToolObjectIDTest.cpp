/*
 * Checks the two steps that turn an object's id into part of a tool command. ToolObjectID::make()
 * accepts or refuses a text for a given kind of object, and ToolCommand::arguments() splits a
 * command text into separate arguments, putting a checked id in the place of its placeholder. The
 * last test runs the same splitting over the built-in cleanup rules.
 */
#include "Rules/ToolObjectID.h"
#include "Rules/ToolCommand.h"

#include "Rules/BuiltinCleanupRules.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Error = ToolObjectIDError::Kind;

// Each text is tried with every object kind, so these refusals, and the error they report, must
// not depend on the kind. Reserved words are refused in either letter case.
TEST(ToolObjectID, SelectorsAndOptionsNeverBecomeIds) {
    struct Case {
        const char* text;
        Error error;
    };
    const Case cases[] = {
        {"all", Error::reservedWord},     {"ALL", Error::reservedWord},
        {"booted", Error::reservedWord},  {"Booted", Error::reservedWord},
        {"-rf", Error::startsWithDash},   {"--all", Error::startsWithDash},
        {"-", Error::startsWithDash},     {"", Error::empty},
        {"a b", Error::invalidCharacter}, {"a\nb", Error::invalidCharacter},
        {"a;b", Error::badShape},         {"$(x)", Error::badShape},
    };
    for (const auto kind : enumCases<ToolObjectKind>()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name(kind)) + " '" + c.text + "'");
            const auto id = ToolObjectID::make(kind, c.text);
            // Has to stop the test on failure, because error() may only be read when there is no
            // value.
            ASSERT_FALSE(id.has_value());
            EXPECT_EQ(id.error().kind, c.error);
        }
    }
}

// Valid shapes depend on the kind: slashes and a tag are fine in an image or model name, while a
// ".." part is refused. A simulator device takes its UDID, not its display name.
TEST(ToolObjectID, AcceptsTheShapesToolsPrint) {
    struct Case {
        ToolObjectKind kind;
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {ToolObjectKind::simulatorDevice, "5A3F1C2E-0B4D-4E6F-8A9B-1C2D3E4F5A6B", true},
        {ToolObjectKind::simulatorDevice, "iPhone 16", false},
        {ToolObjectKind::simulatorDevice, "unavailable", false},
        {ToolObjectKind::simulatorRuntime, "com.apple.CoreSimulator.SimRuntime.iOS-18-0", true},
        {ToolObjectKind::dockerContainer, "3f4e5d6c7b8a", true},
        {ToolObjectKind::dockerContainer, "web_1", true},
        {ToolObjectKind::dockerImage,
         "sha256:"
         "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
         true},
        {ToolObjectKind::dockerImage, "library/nginx:1.27", true},
        {ToolObjectKind::dockerImage, "a/../b", false},
        {ToolObjectKind::dockerVolume, "pgdata", true},
        {ToolObjectKind::homebrewFormula, "python@3.12", true},
        {ToolObjectKind::homebrewFormula, "user/tap/tool", true},
        {ToolObjectKind::ollamaModel, "llama3.2:3b", true},
        {ToolObjectKind::ollamaModel, "hf.co/org/model:Q4_K_M", true},
        {ToolObjectKind::ollamaModel, "org/../model", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name(c.kind)) + " '" + c.text + "'");
        EXPECT_EQ(ToolObjectID::make(c.kind, c.text).has_value(), c.valid);
    }
}

TEST(ToolCommand, PlaceholderTakesOnlyACheckedIdAsOneArgument) {
    const auto model = ToolObjectID::make(ToolObjectKind::ollamaModel, "llama3.2:3b");
    ASSERT_TRUE(model);
    // The id replaces the whole placeholder and stays one element of the vector, colon included.
    EXPECT_EQ(ToolCommand::arguments("ollama rm <name>", ToolObjectKind::ollamaModel, *model),
              (std::vector<std::string>{"ollama", "rm", "llama3.2:3b"}));
    // A placeholder without an object is an error, and so, below, is an object without a
    // placeholder.
    EXPECT_EQ(ToolCommand::arguments("ollama rm <name>", std::nullopt).error().kind,
              ToolCommandError::Kind::missingObject);
    EXPECT_EQ(ToolCommand::arguments("npm cache clean --force", *model).error().kind,
              ToolCommandError::Kind::unexpectedObject);
    // The kind named by the caller must agree with the kind the id was made for: a model's id does
    // not fit a simulator device.
    EXPECT_EQ(ToolCommand::arguments("xcrun simctl delete <UDID>", ToolObjectKind::simulatorDevice, *model)
                  .error()
                  .kind,
              ToolCommandError::Kind::wrongObjectKind);
    // "all" is refused as an id but allowed here, since it is written in the command text itself.
    EXPECT_EQ(ToolCommand::arguments("xcrun simctl --set testing delete all", std::nullopt),
              (std::vector<std::string>{"xcrun", "simctl", "--set", "testing", "delete", "all"}));
    EXPECT_EQ(ToolCommand::arguments("", std::nullopt).error().kind, ToolCommandError::Kind::emptyCommand);
}

TEST(ToolCommand, EveryBuiltInCommandSplitsIntoAnArgumentVector) {
    for (const auto& rule : builtinCleanupRules()) {
        if (!rule.command)
            continue;
        SCOPED_TRACE(rule.id);
        // A command needs an object exactly when its text holds a "<", so without one the split
        // must succeed for the other commands and fail for these.
        const bool hasPlaceholder = rule.command->find('<') != std::string::npos;
        const auto withoutObject = ToolCommand::arguments(*rule.command, std::nullopt);
        EXPECT_EQ(withoutObject.has_value(), !hasPlaceholder);
    }
}

} // namespace
} // namespace kelvarin
