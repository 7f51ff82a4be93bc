#include "FileSystemPrimitives/MountInfo.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace kelvarin {

TEST(MountInfo, UnescapesOnlyThreeOctalDigits) {
    struct Case {
        std::string_view field;
        std::string_view expected;
    };
    const Case cases[] = {
        {"/media/My\\040Disk", "/media/My Disk"},
        {"/a\\011b\\012c\\134d", "/a\tb\nc\\d"},
        {"/end\\040", "/end "},
        {"/short\\04", "/short\\04"}, // too few digits at the end
        {"/nine\\949", "/nine\\949"}, // not octal
        {"/sign\\-12", "/sign\\-12"}, // a sign is not a digit
        {"/plain", "/plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MountInfo::unescapeField(c.field), c.expected) << c.field;
}

TEST(MountInfo, ReadsOwnTable) {
    // Every process has a root mount.
    EXPECT_NE(MountInfo::readOwn().find(" / "), std::string::npos);
}

TEST(WholeFile, ReadsWholeContentButNoLinkOrMissingFile) {
    test::TempTree tree;
    const std::string large(40 * 1024, 'q');
    tree.text("large", large);
    tree.symlink("large", "link");
    const UniqueFd folder(::open(tree.root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    EXPECT_EQ(WholeFile::read(folder.get(), "large"), large);
    EXPECT_EQ(WholeFile::read(AT_FDCWD, tree.path("large").c_str()), large);
    EXPECT_EQ(WholeFile::read(folder.get(), "link"), std::nullopt);
    EXPECT_EQ(WholeFile::read(folder.get(), "missing"), std::nullopt);
}

} // namespace kelvarin
