#include "Features/ScanSessions/MapPing.h"
#include "StorageEngine/NodeAtPath.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;

const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));

// A folder whose name is not UTF-8 grew by 300 MB: its ping keeps the name's bytes, so the map
// finds the folder again; a repaired name (U+FFFD) would name no folder of the tree.
TEST(MapPing, APingOfAFolderWhoseNameIsNotUtf8FindsThatFolder) {
    const std::string bad = "caf\xe9";
    const ScanTree before = RulesTreeFixture("/r").file(bad + "/old", 1'000).file("small/a", 10).build();
    ScanUpdate update;
    update.result.tree = RulesTreeFixture("/r")
                             .file(bad + "/old", 1'000)
                             .file(bad + "/new", 300'000'000)
                             .file("small/a", 10)
                             .build();
    update.relistedRoots = {RulesTreeFixture::find(update.result.tree, bad)};

    const auto pings = MapPing::make(before, update, at);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0].path, "/r/" + bad);
    EXPECT_EQ(pings[0].delta, 300'000'000);
    EXPECT_EQ(folderAtPath(update.result.tree, pings[0].path), update.relistedRoots[0]);
    EXPECT_EQ(pings[0].identity(), "/r/" + bad + "@" + std::to_string(1'800'000'000 - 978'307'200));
}

} // namespace
} // namespace kelvarin
