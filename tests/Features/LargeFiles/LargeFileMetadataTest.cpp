/*
 * Checks how a large file's facts are read from disk, how they are loaded in batches, and how the
 * download folder is found in the text of a user-dirs file. The first test works on real files in
 * a temporary tree. The batch test passes in its own reader, so its paths need not exist and the
 * reading order can be recorded. Batches are handed over through a callback while load runs, and a
 * stop requested in that callback takes effect before the next batch is read.
 */
#include "Features/LargeFiles/LargeFileMetadata.h"

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;

TEST(LargeFileMetadata, ReadsAccessTimeLinksAndMissingFiles) {
    test::TempTree tree;
    const std::string file = tree.file("a.bin", 10).string();
    tree.hardLink("a.bin", "b.bin");
    const std::string single = tree.file("c.bin", 10).string();
    tree.symlink("a.bin", "link.bin");

    // A missing file is no error: it is reported as a cloud file, with no access date and no hard
    // links.
    const LargeFileMetadata missing = LargeFileMetadata::read(tree.path("gone.bin").string());
    EXPECT_TRUE(missing.isCloud);
    EXPECT_FALSE(missing.lastOpened);
    EXPECT_FALSE(missing.hasHardLinks);

    EXPECT_TRUE(LargeFileMetadata::read(file).hasHardLinks);
    EXPECT_FALSE(LargeFileMetadata::read(single).hasHardLinks);
    EXPECT_FALSE(LargeFileMetadata::read(single).isCloud);
    // The link's own facts, never its target's.
    EXPECT_FALSE(LargeFileMetadata::read(tree.path("link.bin").string()).hasHardLinks);

    struct statvfs volume {};
    ASSERT_EQ(::statvfs(single.c_str(), &volume), 0);
    // The first entry sets the access time; UTIME_OMIT as nanoseconds in the second leaves the
    // modification time alone.
    const timespec times[2] = {{1'600'000'000, 0}, {UTIME_OMIT, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, single.c_str(), times, 0), 0);
    const LargeFileMetadata read = LargeFileMetadata::read(single);
    if (volume.f_flag & ST_NOATIME) {
        EXPECT_FALSE(read.lastOpened) << "a noatime mount keeps no access dates";
    } else {
        EXPECT_EQ(read.lastOpened, std::chrono::system_clock::time_point(1'600'000'000s));
    }
    // Reading the facts leaves the access time as it was.
    struct stat after {};
    // stat does not itself change the access time, so this sees what the read above left behind.
    ASSERT_EQ(::stat(single.c_str(), &after), 0);
    EXPECT_EQ(after.st_atim.tv_sec, 1'600'000'000);
}

TEST(LargeFileMetadata, LoadsInBatchesUntilStopped) {
    std::vector<std::string> paths;
    for (int i = 0; i < 130; ++i)
        paths.push_back("/p/" + std::to_string(i));
    std::vector<std::string> readOrder;
    const LargeFileMetadata::Reader reader = [&](const std::string& path) {
        readOrder.push_back(path);
        // Marks paths ending in 7, so "/p/17" can show that each result stays with its own path.
        return LargeFileMetadata{.hasHardLinks = path.ends_with('7')};
    };

    std::vector<std::size_t> sizes;
    LargeFileMetadata::Batch all;
    LargeFileMetadata::load(paths, reader, 64, std::stop_token(), [&](LargeFileMetadata::Batch batch) {
        // Recorded before the merge, which moves the entries out of the batch.
        sizes.push_back(batch.size());
        all.merge(batch);
    });
    // 130 paths in batches of 64 make 64 + 64 + 2; the short remainder is handed over too.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{64, 64, 2}));
    EXPECT_EQ(readOrder, paths);
    EXPECT_EQ(all.size(), 130u);
    EXPECT_TRUE(all.at("/p/17").hasHardLinks);

    // A stop after the first batch hands over nothing more.
    std::stop_source stop;
    sizes.clear();
    readOrder.clear();
    LargeFileMetadata::load(paths, reader, 64, stop.get_token(), [&](LargeFileMetadata::Batch batch) {
        sizes.push_back(batch.size());
        stop.request_stop();
    });
    EXPECT_EQ(sizes, (std::vector<std::size_t>{64}));
    // Exactly 64 reads show that the second batch was not even started, rather than read and
    // dropped.
    EXPECT_EQ(readOrder.size(), 64u);

    // A path twice in a batch keeps its first reading; an empty list hands nothing over.
    int calls = 0;
    LargeFileMetadata::load(
        {"/x", "/x"}, [&](const std::string&) { return LargeFileMetadata{.isCloud = ++calls == 1}; }, 64,
        std::stop_token(),
        [&](LargeFileMetadata::Batch batch) {
            ASSERT_EQ(batch.size(), 1u);
            EXPECT_TRUE(batch.at("/x").isCloud);
        });
    EXPECT_EQ(calls, 1);
    sizes.clear();
    LargeFileMetadata::load({}, reader, 64, std::stop_token(),
                            [&](LargeFileMetadata::Batch batch) { sizes.push_back(batch.size()); });
    EXPECT_TRUE(sizes.empty());
}

TEST(HomePlaces, DownloadFolderOfUserDirs) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> folder;
    };
    // The home is /home/ann throughout. A folder counts only if it lies strictly inside it,
    // compared by whole path parts, so /home/annex is outside although the text begins alike. A
    // trailing slash is dropped and escaped quotes are undone. The last assignment decides even
    // when it disables the folder: "$HOME/a" followed by "$HOME/" gives nothing, not a.
    const Case cases[] = {
        {"a folder under $HOME", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n",
         "/home/ann/Incoming"},
        {"an absolute folder inside the home", "XDG_DOWNLOAD_DIR=\"/home/ann/dl/\"", "/home/ann/dl"},
        {"a disabled folder is the home itself", "XDG_DOWNLOAD_DIR=\"$HOME/\"", std::nullopt},
        {"a folder outside the home", "XDG_DOWNLOAD_DIR=\"/srv/dl\"", std::nullopt},
        {"a comment names nothing", "# XDG_DOWNLOAD_DIR=\"$HOME/x\"", std::nullopt},
        {"a folder named like the home", "XDG_DOWNLOAD_DIR=\"/home/annex/dl\"", std::nullopt},
        {"a quoted name", "XDG_DOWNLOAD_DIR=\"$HOME/My \\\"Files\\\"\"", "/home/ann/My \"Files\""},
        {"the last line wins", "XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"", "/home/ann/b"},
        {"a later disabled line wins", "XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/\"",
         std::nullopt},
        {"a way out of the home", "XDG_DOWNLOAD_DIR=\"$HOME/../bob\"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileSystemEnvironment::downloadFolderIn(c.text, "/home/ann"), c.folder);
    }
}

} // namespace
} // namespace kelvarin
