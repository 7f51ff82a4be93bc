/*
 * Checks that a moved UniqueFd hands its descriptor on and closes it at scope end, and that a
 * child without privileges is refused an unreadable folder.
 */
#include "FileSystemPrimitives/UniqueFd.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace kelvarin {

TEST(UniqueFd, ClosesOnceWhenMovedAndReset) {
    test::TempTree tree;
    const auto path = tree.file("a", 4);
    const int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        UniqueFd first(raw);
        UniqueFd second(std::move(first));
        EXPECT_FALSE(first.valid());
        EXPECT_EQ(second.get(), raw);
        EXPECT_EQ(::fcntl(raw, F_GETFD), FD_CLOEXEC);
    }
    // Asking for the raw number again shows that it was closed. Nothing may open a descriptor in
    // between, as the kernel could hand out the same number.
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(TempTree, UnprivilegedChildCannotListUnreadableFolder) {
    test::TempTree tree;
    const auto locked = tree.unreadableFolder("locked");
    const int status = test::runWithoutPrivileges([&] {
        const int fd = ::open(locked.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd < 0 && errno == EACCES ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

} // namespace kelvarin
