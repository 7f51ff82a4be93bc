#include "tests/Integrations/FakeTool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace kelvarin {
namespace {

// Fake tools are made under the temporary folder, never in the working folder: run from a folder
// the test may not write in (a read-only checkout), they are still made.
TEST(FakeTool, ToolsAreMadeUnderTheTemporaryFolderWhateverTheWorkingFolder) {
    test::TempTree outside;
    const auto readOnly = outside.folder("checkout", 0555);
    const auto body = [&] {
        if (::chdir(readOnly.c_str()) != 0)
            return 2;
        test::TempTree tree{test::toolFolder()};
        const auto tool = test::fakeTool(tree, "bin/tool", "exit 0");
        const auto relative = tool.lexically_relative(test::temporaryFolder());
        return relative.empty() || *relative.begin() == ".." ? 3 : 0;
    };
    // As root a folder's rights do not hold: the child drops them first.
    const int status =
        ::geteuid() == 0 ? test::runAsUnprivileged(body) : test::runInChild([] { return 0; }, body);
    EXPECT_EQ(status, 0) << "2: no working folder, 3: made outside the temporary folder, 124: not made";
}

} // namespace
} // namespace kelvarin
