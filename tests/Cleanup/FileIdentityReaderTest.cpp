/*
 * Checks what a measurement reports for files, folders and links, and how cheaply and in what way
 * it reaches them, on real temporary trees. The program's own openat counts each call before
 * handing it to the kernel, and the deep-chain test compares that count before and after a walk.
 * The other tests check the volume, size, date and inode, the error for a folder that cannot be
 * listed, and the JSON form.
 */
#include "Cleanup/FileIdentityReader.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/ProjectActivityReader.h"
#include "Cleanup/UsageGuard.h"
#include "Cleanup/VolumeIdentity.h"
#include "tests/Support/Sanitizer.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <functional>

// Every openat of this test program is counted on its way to the kernel, so a test can tell how a
// walk opens its folders.
namespace {
std::atomic<std::int64_t> openatCalls{0};
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    // The mode argument exists only when the flags can create a file, so it is read only then.
    // O_TMPFILE is made of several bits, one of them shared with O_DIRECTORY, so the whole mask is
    // compared; testing for any bit would take a plain folder open for a creating one.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    openatCalls.fetch_add(1, std::memory_order_relaxed);
    return static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode));
}

namespace kelvarin {
namespace {

TEST(FileIdentityReader, AFolderOfAnyDepthIsWalkedWithOneOpenPerFolder) {
    // Far deeper than PATH_MAX: reopening each folder by its path would walk every folder above it.
    // A tenth of that under a sanitizer is still twenty times PATH_MAX.
    constexpr int levels = test::underSanitizer ? 400 : 4000;
    test::TempTree tree;
    test::DeepChain chain(tree.folder("deep"), levels, std::string(200, 'd'));
    const std::string deep = tree.path("deep").string();
    struct Walker {
        const char* name;
        std::function<bool()> walk; // whether it read the whole chain
    };
    const Walker walkers[] = {
        {"the identity of a folder",
         [&] {
             const auto measured = FileIdentityReader{}.measure(deep);
             // The outer layer tells whether the measurement succeeded, the inner one whether
             // anything was there; both must hold before the folder flag is read.
             return measured && *measured && (*measured)->isDirectory;
         }},
        {"a project's newest change",
         [&] { return ProjectActivityReader{}.newestChange(deep, {}, ItemDate::distantFuture).has_value(); }},
        {"the recent-change guard",
         [&] { return UsageReader{}.check(deep, ItemDate::distantFuture).has_value(); }},
    };
    for (const auto& walker : walkers) {
        SCOPED_TRACE(walker.name);
        // The count is never reset, so each walker is judged by the difference.
        const std::int64_t before = openatCalls.load();
        EXPECT_TRUE(walker.walk());
        // With 4000 levels this allows 8000 opens. A walk that opened every folder from the top
        // again at each level would need about 8 million.
        EXPECT_LE(openatCalls.load() - before, 2 * levels);
    }
}

// Inside a scope the volume comes from the device the measurement read, with no second look at
// the path: it must name the same volume as a measurement on its own.
TEST(FileIdentityReader, AMeasureInsideAVolumeScopeNamesTheSameVolume) {
    test::TempTree disk;
    disk.file("a", 3);
    disk.file("sub/b", 4);
    disk.symlink(disk.path("a").string(), "link");
    const FileIdentityReader reader;
    for (const char* name : {"a", "sub/b", "sub", "link"}) {
        SCOPED_TRACE(name);
        // Measured before the scope below exists, so this result cannot draw on it. The scope ends
        // with each pass of the loop, and the next name starts without it.
        const auto alone = reader.measure(disk.path(name).string());
        ASSERT_TRUE(alone && *alone);
        const auto expected = VolumeIdentity::uuidOfPath(disk.path(name).string());
        ASSERT_TRUE(expected);
        EXPECT_EQ((*alone)->identity.volumeUUID, *expected);
        const VolumeIdentity::Scope scope;
        (void)reader.measure(disk.path("a").string()); // the scope learns the device first
        const auto scoped = reader.measure(disk.path(name).string());
        ASSERT_TRUE(scoped && *scoped);
        EXPECT_EQ((*scoped)->identity.volumeUUID, *expected);
    }
}

TEST(FileIdentityReader, MeasuresFilesFoldersAndLinksWithoutFollowingThem) {
    test::TempTree disk;
    disk.file("f/a", 10);
    disk.file("f/sub/b", 5);
    disk.folder("f/empty");
    // Times are set once everything in "f" exists, because adding an entry changes its folder's
    // own time. The newest belongs to the nested file and the oldest to "f" itself, so reading
    // only the top folder would give the wrong date.
    disk.setModificationTime("f/a", 1'000'000'000);
    disk.setModificationTime("f/sub/b", 1'500'000'000);
    disk.setModificationTime("f/sub", 1'100'000'000);
    disk.setModificationTime("f/empty", 1'200'000'000);
    disk.setModificationTime("f", 900'000'000);
    disk.file("big", 1000);
    disk.hardLink("big", "big2");
    disk.symlink(disk.path("f").string(), "toFolder");

    const FileIdentityReader reader;
    const auto folder = reader.measure(disk.path("f").string());
    ASSERT_TRUE(folder.has_value() && folder->has_value());
    // The two files give 10 + 5 = 15; the folders add nothing of their own.
    EXPECT_EQ((*folder)->identity.size, 15);
    EXPECT_EQ((*folder)->identity.modificationDate, ItemDate::fromTimespec(1'500'000'000, 0));
    EXPECT_TRUE((*folder)->isDirectory);
    EXPECT_FALSE((*folder)->hasHardLinks);
    EXPECT_FALSE((*folder)->cloudState.hasDatalessContent);

    const auto file = reader.measure(disk.path("big").string());
    EXPECT_EQ((*file)->identity.size, 1000);
    EXPECT_TRUE((*file)->hasHardLinks);
    struct stat info {};
    ::lstat(disk.path("big").c_str(), &info);
    EXPECT_EQ((*file)->identity.inode, info.st_ino);

    // The target is a folder holding 15 bytes, so following the link would show in both checks.
    const auto link = reader.measure(disk.path("toFolder").string());
    EXPECT_FALSE((*link)->isDirectory);
    EXPECT_EQ((*link)->identity.size, 0);

    // Unlike measure, identity does not take in the contents: size 0 and the folder's own date.
    // The two still count as the same file although size and date differ.
    const auto own = reader.identity(disk.path("f").string());
    EXPECT_EQ((*own)->size, 0);
    EXPECT_EQ((*own)->modificationDate, ItemDate::fromTimespec(900'000'000, 0));
    EXPECT_TRUE((*own)->isSameFile((*folder)->identity));

    // A missing path is a success holding nothing, not an error, and so is a path that runs
    // through a regular file, as "big/below" does.
    EXPECT_TRUE(reader.measure(disk.path("nothing").string()).value() == std::nullopt) << "nothing";
    EXPECT_TRUE(reader.measure(disk.path("nothing/below").string()).value() == std::nullopt)
        << "nothing/below";
    EXPECT_TRUE(reader.measure(disk.path("big/below").string()).value() == std::nullopt) << "big/below";
}

TEST(FileIdentityReader, AFolderThatCannotBeListedFailsWithItsPath) {
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    test::TempTree disk;
    disk.file("f/ok", 1);
    // Mode 0700 shuts out everyone but the owner, so the switch to another user below is what
    // makes the folder unlistable.
    disk.folder("f/locked", 0700);
    disk.file("f/locked/inside", 1);
    const std::string locked = disk.path("f/locked").string();
    const std::string top = disk.path("f").string();
    // Status 1 means the measurement succeeded after all, 2 that the error did not begin with the
    // locked folder's path, which must be named instead of the top folder.
    const int status = test::runAsUnprivileged([&] {
        const auto measured = FileIdentityReader().measure(top);
        if (measured.has_value())
            return 1;
        return measured.error().unreadable.starts_with(locked + ": ") ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
}

TEST(ItemMeasurement, JsonKeysAreRequiredAndTheDownloadStatusOnlyWhenPresent) {
    // A default state has no download status, and its key is left out instead of being written as
    // null.
    EXPECT_EQ(CloudState{}.toJson(), nlohmann::json::parse(R"({"hasDatalessContent":false})"));
    // 2^63 + 5 is too large for a signed 64-bit integer and would be rounded in a double, so the
    // round trip through text holds only if the number stays unsigned all the way.
    const ItemMeasurement measured{FileIdentity{"V", (1ULL << 63) + 5, 7, 1.5}, true, true,
                                   CloudState{false, "current"}};
    EXPECT_EQ(ItemMeasurement::fromJson(nlohmann::json::parse(measured.toJson().dump())), measured);
    auto json = measured.toJson();
    // A missing key must make the parse fail, not quietly read as false.
    json.erase("hasHardLinks");
    EXPECT_FALSE(ItemMeasurement::fromJson(json).has_value());
}

} // namespace
} // namespace kelvarin
