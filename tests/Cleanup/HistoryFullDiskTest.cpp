#include "Cleanup/HistoryErrorText.h"

#include "FileSystemPrimitives/UniqueFd.h"
#include "Persistence/HistoryStore.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// Takes every block of the file system, or every file number.
void fill(const fs::path& folder, bool fileNumbers) {
    if (fileNumbers) {
        for (int i = 0;; ++i)
            if (!UniqueFd(::open((folder / ("n" + std::to_string(i))).c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)))
                return;
    }
    UniqueFd fd(::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    const std::string block(4096, 'f');
    while (fd && ::write(fd.get(), block.data(), block.size()) > 0) {
    }
}

// In the child: a text that is not the one expected ends it with `code`, saying both.
void expectText(const std::string& said, const std::string& expected, int code) {
    if (said == expected)
        return;
    std::fprintf(stderr, "said:     %s\nexpected: %s\n", said.c_str(), expected.c_str());
    ::_exit(code);
}

// A history on a small tmpfs in a private mount namespace whose blocks, or whose file numbers, run
// out: a write says the disk is full in the system's words, with the history's place, and the
// history stays as it was; a history made there says it could not be for the same reason.
TEST(HistoryFullDisk, AFullDiskIsSaidSoWithThePlaceOfTheHistory) {
    struct Case {
        const char* name;
        const char* options;
        bool fileNumbers;
    };
    const Case cases[] = {
        {.name = "no block left", .options = "size=1m", .fileNumbers = false},
        {.name = "no file number left", .options = "size=4m,nr_inodes=64", .fileNumbers = true},
    };
    test::TempTree tree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path volume = tree.folder(c.fileNumbers ? "numbers" : "blocks");
        // The wait for the child is bounded: a history that hangs on the full disk fails the test.
        const int status = test::runInChild(
            [&] {
                return ::unshare(CLONE_NEWNS) != 0 ||
                               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                               ::mount("tmpfs", volume.c_str(), "tmpfs", 0, c.options) != 0
                           ? 77
                           : 0;
            },
            [&]() -> int {
                const fs::path path = volume / "history" / "history.sqlite";
                auto opened = HistoryStore::open(path);
                if (!opened)
                    return 10;
                auto& store = **opened;
                const auto first = store.beginSession("review", 1);
                if (!first)
                    return 11;
                fill(volume, c.fileNumbers);

                const auto refused = store.beginSession("review", 2);
                if (refused)
                    return 12;
                expectText(
                    describe(refused.error()),
                    "The history could not be written because its disk is full: No space left on device. "
                    "The history is kept in " +
                        fs::canonical(path).string() + ".",
                    13);
                // Nothing was written: the history reads as it was.
                const auto sessions = store.sessions();
                if (!sessions || sessions->size() != 1)
                    return 14;

                // A history made on the full disk: whatever step ran out of room, the errno it met.
                const auto made = HistoryStore::open(volume / "other" / "history.sqlite");
                if (made)
                    return 15;
                const int full = made.error().database.isDiskFull() ? made.error().database.systemError
                                                                    : made.error().error;
                if (full != ENOSPC) {
                    std::fprintf(stderr, "kind %d, errno %d, database: %s\n",
                                 static_cast<int>(made.error().kind), full,
                                 made.error().database.message.c_str());
                    return 16;
                }
                return 0;
            });
        if (status == 77)
            GTEST_SKIP() << "no permission to mount a small file system in a private namespace";
        EXPECT_EQ(status, 0);
    }
}

// The texts of a disk found full, in the system's words, for a write, a read and an unknown place.
TEST(HistoryFullDisk, TheTextsSayTheDiskIsFullInTheSystemsWords) {
    const auto full = [](int error, bool writing, std::string file) {
        DatabaseError database{SQLITE_FULL, SQLITE_FULL, "database or disk is full", {}};
        database.whileWriting = writing;
        database.systemError = error;
        database.file = std::move(file);
        return HistoryStoreError(database);
    };
    struct Case {
        const char* name;
        HistoryStoreError error;
        const char* says;
    };
    const Case cases[] = {
        {.name = "no space",
         .error = full(ENOSPC, true, "/h/history.sqlite"),
         .says = "The history could not be written because its disk is full: No space left on device. The "
                 "history is kept in /h/history.sqlite."},
        {.name = "over the quota",
         .error = full(EDQUOT, true, "/h/history.sqlite"),
         .says =
             "The history could not be written because its disk is full: Disk quota exceeded. The history "
             "is kept in /h/history.sqlite."},
        {.name = "a read",
         .error = full(ENOSPC, false, "/h/history.sqlite"),
         .says = "The history could not be read because its disk is full: No space left on device. The "
                 "history is kept in /h/history.sqlite."},
        {.name = "no place known",
         .error = full(ENOSPC, true, ""),
         .says = "The history could not be written because its disk is full: No space left on device."},
        {.name = "a disk not found full",
         .error = full(0, true, ""),
         .says = "The history could not be written: database or disk is full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(c.error), c.says);
    }
}

} // namespace
} // namespace kelvarin
