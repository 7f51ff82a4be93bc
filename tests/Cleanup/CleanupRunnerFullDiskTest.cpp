#include "tests/Cleanup/CleanupFixture.h"

#include "Cleanup/PendingResolver.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace kelvarin {

namespace fs = std::filesystem;
using test::CleanupFixture;

namespace {

// Writes until the file system is full, then frees `room` bytes again.
bool fillLeaving(const fs::path& filler, std::size_t room) {
    UniqueFd fd(::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd)
        return false;
    const std::string block(4096, 'f');
    off_t written = 0;
    for (;;) {
        const ssize_t n = ::write(fd.get(), block.data(), block.size());
        if (n <= 0)
            break;
        written += n;
    }
    return ::ftruncate(fd.get(),
                       written > static_cast<off_t>(room) ? written - static_cast<off_t>(room) : 0) == 0;
}

} // namespace

class CleanupRunnerFullDiskTest : public CleanupFixture {};

// The whole run happens on a small tmpfs in a private mount namespace: Trash, trash info and
// history all run out of room part way.
TEST_F(CleanupRunnerFullDiskTest, AFullDiskDuringARunLosesNothing) {
    const fs::path volume = tree.folder("volume");
    store.reset();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", volume.c_str(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(77);
        test::TempTree disk(volume);
        auto opened = HistoryStore::open(disk.path("history/history.sqlite"));
        if (!opened)
            ::_exit(10);
        store = std::move(*opened);
        std::vector<ReviewItem> items;
        for (int i = 0; i < 40; ++i)
            items.push_back(itemAt(disk.text("items/file" + std::to_string(i), std::string(2000, 'x'))));
        const TrashEnvironment environment{disk.path("data"), {"/"}, ::getuid()};
        SystemTrashMover mover(environment);
        CleanupRunner run = runner(mover);
        run.locator.environment = environment;
        if (!fillLeaving(disk.path("filler"), 48 * 1024))
            ::_exit(11);

        const auto result = run.run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
        const auto* finished = result.as<CleanupRunResult::Finished>();
        if (finished == nullptr)
            ::_exit(12);
        // The disk filled up part way: something moved, something did not. The results may not say
        // so, when the history could not commit the outcomes of the group that filled it.
        std::size_t moved = 0;
        for (const auto& item : items)
            moved += isPresent(item.url.path) ? 0 : 1;
        if (moved == 0 || moved == items.size())
            ::_exit(13);

        // Room again, then the next load settles whatever the run left.
        fs::remove(disk.path("filler"));
        PendingResolver resolver{*store, FileIdentityReader{}, run.locator};
        if (!resolver.resolve(tick()))
            ::_exit(14);
        const auto pending = store->pendingItems();
        if (!pending || !pending->empty())
            ::_exit(15);
        const fs::path files = disk.path("data/Trash/files");
        const fs::path info = disk.path("data/Trash/info");
        for (const auto& item : items) {
            const bool inPlace = isPresent(item.url.path);
            int copies = 0;
            std::error_code none;
            for (const auto& entry : fs::directory_iterator(files, none)) {
                struct stat st {};
                if (::lstat(entry.path().c_str(), &st) != 0 || st.st_ino != item.fileIdentity.inode)
                    continue;
                ++copies;
                if (!isPresent(info / (entry.path().filename().string() + ".trashinfo")))
                    ::_exit(16);
            }
            if (copies > 1 || inPlace == (copies == 1))
                ::_exit(17);
        }
        // Every row that says "in the Trash" points at a file there.
        const auto inTrash = store->itemsInTrash();
        if (!inTrash)
            ::_exit(18);
        for (const auto& row : *inTrash) {
            if (!row.trashPath || !isPresent(*row.trashPath))
                ::_exit(19);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no permission to mount a small file system in a private namespace";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace kelvarin
