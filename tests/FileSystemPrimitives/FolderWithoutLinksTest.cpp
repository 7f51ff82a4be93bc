#include "FileSystemPrimitives/FolderWithoutLinks.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace kelvarin {

namespace {

// What the stand-in for utimensat does with an empty path through a descriptor: 0 passes it on,
// anything else fails with that error. Every call's flags are noted.
int emptyPathAnswer = 0;
std::vector<int> flagsSeen;

int setTimesStandIn(int at, const char* path, const timespec* times, int flags) {
    flagsSeen.push_back(flags);
    if ((flags & AT_EMPTY_PATH) != 0 && emptyPathAnswer != 0) {
        errno = emptyPathAnswer;
        return -1;
    }
    return ::utimensat(at, path, times, flags);
}

} // namespace

// A held folder gets its times through its descriptor; a kernel that refuses the empty path
// there (EINVAL) still sets them through the descriptor's /proc link, and any other failure is
// the answer.
TEST(SetFolderTimes, SetsTimesThroughTheDescriptorOrElseItsProcLink) {
    struct Case {
        const char* what;
        int emptyPath;
        bool set;
        std::vector<int> flags;
    };
    const std::vector<Case> cases{
        {"the descriptor takes them", 0, true, {AT_EMPTY_PATH}},
        {"the kernel refuses an empty path", EINVAL, true, {AT_EMPTY_PATH, 0}},
        {"the folder may not be changed", EPERM, false, {AT_EMPTY_PATH}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempTree tree;
        const auto folder = tree.folder("held");
        const UniqueFd held = openFolderWithoutLinks(folder.string());
        ASSERT_TRUE(held);
        emptyPathAnswer = c.emptyPath;
        flagsSeen.clear();
        const timespec times[2] = {{1'500'000'000, 250}, {1'500'000'100, 500}};
        EXPECT_EQ(setFolderTimes(held.get(), times, setTimesStandIn), c.set);
        EXPECT_EQ(flagsSeen, c.flags);
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_atim.tv_sec == 1'500'000'000 && st.st_atim.tv_nsec == 250 &&
                      st.st_mtim.tv_sec == 1'500'000'100 && st.st_mtim.tv_nsec == 500,
                  c.set);
    }
}

} // namespace kelvarin
