/*
 * Checks how stored folder paths become rows, with the last component as title and the home
 * shortened to "~" in the detail.
 */
#include "Features/Settings/FolderRows.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(FolderRows, RowsKeepStoredOrderAndExactPaths) {
    const auto rows = FolderRows::rows({"/home/al/Projects/app", "/", "/data/build/"}, "/home/al");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0],
              (FolderRow{.path = "/home/al/Projects/app", .title = "app", .detail = "~/Projects/app"}));
    EXPECT_EQ(rows[1].title, "/");
    // The trailing slash stays in the path but not in the title.
    EXPECT_EQ(rows[2].path, "/data/build/");
    EXPECT_EQ(rows[2].title, "build");
}

} // namespace
} // namespace kelvarin
