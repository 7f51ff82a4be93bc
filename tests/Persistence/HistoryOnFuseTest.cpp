#include "tests/Persistence/HistoryTestSupport.h"
#include "tests/Support/PassThroughFuse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvarin::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> historyFolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// On a FUSE disk that numbers each name of a file on its own and refuses rename flags (libfuse's
// high-level default), the first start makes the history and puts it in place under its one name,
// and later starts open it with what was recorded.
TEST(HistoryOnFuse, TheFirstStartMakesTheHistoryUnderItsOneName) {
    TempTree tree(databaseParent());
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    const int status = runOnPassThroughFuse(backing, mount, [&] {
        const fs::path path = mount / "kelvarin/history.sqlite";
        Uuid session;
        {
            auto store = HistoryStore::open(path);
            if (!store) {
                ADD_FAILURE() << "the history was not made: " << std::strerror(store.error().error);
                return 1;
            }
            const auto begun = (*store)->beginSession("review", 10);
            EXPECT_TRUE(begun.has_value());
            if (begun) {
                session = begun->id;
                EXPECT_TRUE((*store)->addItem(newItem("/a"), session, 11).has_value());
            }
        }
        const auto names = historyFolderNames(backing / "kelvarin");
        EXPECT_NE(std::ranges::find(names, "history.sqlite"), names.end());
        for (const std::string& name : names)
            EXPECT_TRUE(name.starts_with("history.sqlite"))
                << name << ": nothing but the history and its own files";
        EXPECT_EQ(std::ranges::find(names, "history.sqlite.new"), names.end());
        auto again = HistoryStore::open(path);
        if (!again) {
            ADD_FAILURE() << "the history did not open again: " << std::strerror(again.error().error);
            return 1;
        }
        const auto items = (*again)->items(session);
        EXPECT_TRUE(items.has_value() && items->size() == 1u);
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << passThroughFuseUnavailable()
                     << " (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace kelvarin::test
