#include "Features/Settings/FolderRows.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(FolderRows, HomeBecomesTildeOnlyAtAComponentBoundary) {
    struct Case {
        std::string path, home, detail;
    };
    const Case cases[] = {
        {.path = "/home/al/Projects/app", .home = "/home/al", .detail = "~/Projects/app"},
        {.path = "/home/al", .home = "/home/al", .detail = "~"},
        {.path = "/home/alice2/x", .home = "/home/al", .detail = "/home/alice2/x"},
        {.path = "/home/al/x", .home = "/home/al/", .detail = "~/x"},
        {.path = "/srv/data", .home = "/home/al", .detail = "/srv/data"},
        {.path = "/etc", .home = "/", .detail = "/etc"},
        {.path = "/etc", .home = "", .detail = "/etc"},
        // Bytes that are not UTF-8 pass through exactly.
        {.path = "/home/al/caf\xe9", .home = "/home/al", .detail = "~/caf\xe9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " / " + c.home);
        EXPECT_EQ(FolderRows::abbreviateHome(c.path, c.home), c.detail);
    }
}

TEST(FolderRows, RowsKeepStoredOrderAndExactPaths) {
    const auto rows = FolderRows::rows({"/home/al/Projects/app", "/", "/data/build/"}, "/home/al");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0],
              (FolderRow{.path = "/home/al/Projects/app", .title = "app", .detail = "~/Projects/app"}));
    EXPECT_EQ(rows[1].title, "/");
    EXPECT_EQ(rows[2].path, "/data/build/");
    EXPECT_EQ(rows[2].title, "build");
}

} // namespace
} // namespace kelvarin
