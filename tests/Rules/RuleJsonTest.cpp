#include "Rules/RuleJson.h"

#include "Rules/DataCategory.h"
#include "Rules/Risk.h"
#include "Rules/ToolObjectKind.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(RuleJson, EnumerationsAreTheirCaseNames) {
    EXPECT_EQ(nlohmann::json(Risk::protected_).dump(), "\"protected\"");
    EXPECT_EQ(nlohmann::json("appData").get<DataCategory>(), DataCategory::appData);
    EXPECT_THROW((void)nlohmann::json("AppData").get<DataCategory>(), nlohmann::json::exception);
    EXPECT_THROW((void)nlohmann::json(2).get<ToolObjectKind>(), nlohmann::json::exception);
}

TEST(RuleJson, PoliciesAndFoldersRoundTripWithTheirKeys) {
    InactivityPolicy policy;
    policy.days = 45;
    policy.keepActive = {{"/p/app", std::chrono::system_clock::time_point(std::chrono::seconds(978'307'200 + 60))}};
    policy.ignored = {"/p/old"};
    const nlohmann::json json = policy;
    EXPECT_EQ(json.at("keepActive").at("/p/app").get<double>(), 60.0);
    EXPECT_EQ(json.get<InactivityPolicy>(), policy);

    const IgnoredFolders folders({"/a/", "/b"});
    EXPECT_EQ(nlohmann::json(folders).dump(), R"({"paths":["/a","/b"]})");
    EXPECT_EQ(nlohmann::json(folders).get<IgnoredFolders>(), folders);

    const ProjectRequirement requirement{{"Cargo.toml"}, ProjectRequirement::State::inactive};
    EXPECT_EQ(nlohmann::json(requirement).dump(), R"({"markers":["Cargo.toml"],"state":"inactive"})");
    EXPECT_EQ(nlohmann::json(requirement).get<ProjectRequirement>(), requirement);
}

}  // namespace
}  // namespace kelvarin
