#include "FileSystemPrimitives/MountWatch.h"
#include "tests/Support/MountNamespace.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>

namespace kelvarin {

namespace fs = std::filesystem;

namespace {

MountInfo::Mount mountAt(std::string point) {
    return {1, "/", std::move(point), "tmpfs", "tmpfs"};
}

// A table the test changes, counting how often it is read.
struct ScriptedTable final : MountTableSource {
    struct State {
        std::optional<std::vector<MountInfo::Mount>> table;
        bool changed = false;
        int reads = 0;
    };
    explicit ScriptedTable(std::shared_ptr<State> state) : state(std::move(state)) {}
    bool changed() override { return std::exchange(state->changed, false); }
    std::optional<std::vector<MountInfo::Mount>> read() override {
        ++state->reads;
        return state->table;
    }
    std::shared_ptr<State> state;
};

bool lists(const std::vector<MountInfo::Mount>& table, const fs::path& point) {
    return std::ranges::find(table, point.string(), &MountInfo::Mount::mountPoint) != table.end();
}

} // namespace

// The table is read at the first look and again only after the source's word of a change; a table
// that could not be read is no reading, so the next look tries again.
TEST(MountWatch, ReadsTheTableAgainOnlyAfterAChange) {
    auto state = std::make_shared<ScriptedTable::State>();
    state->table = std::vector{mountAt("/")};
    MountWatch watch(std::make_unique<ScriptedTable>(state));
    EXPECT_EQ(watch.mounts().size(), 1u);
    EXPECT_FALSE(watch.refresh());
    EXPECT_EQ(watch.mounts().size(), 1u);
    EXPECT_EQ(state->reads, 1);

    state->table = std::vector{mountAt("/"), mountAt("/media/disk")};
    EXPECT_EQ(watch.mounts().size(), 1u) << "no word of the change yet";
    state->changed = true;
    EXPECT_TRUE(lists(watch.mounts(), "/media/disk"));
    EXPECT_EQ(state->reads, 2);

    state->table.reset();
    state->changed = true;
    EXPECT_TRUE(watch.mounts().empty());
    EXPECT_TRUE(watch.refresh()) << "an unreadable table is read again without a word";
    EXPECT_EQ(state->reads, 4);
    state->table = std::vector{mountAt("/")};
    EXPECT_EQ(watch.mounts().size(), 1u);
}

// The kernel's word on the open table: each mount and unmount is told once, and a table read after
// it shows the change. Mounting needs a namespace of the test's own.
TEST(OwnMountTable, TellsEachMountAndUnmountOnce) {
    test::TempTree tree;
    const fs::path point = fs::canonical(tree.folder("point"));
    const int status = test::runWithOwnMounts([&] {
        OwnMountTable table;
        if (table.changed())
            return 1;
        if (!test::mountTmpfs(point))
            return 2;
        if (!table.changed() || table.changed())
            return 3;
        const auto mounted = table.read();
        if (!mounted || !lists(*mounted, point))
            return 4;
        if (::umount(point.c_str()) != 0)
            return 5;
        if (!table.changed() || table.changed())
            return 6;
        const auto unmounted = table.read();
        return unmounted && !unmounted->empty() && !lists(*unmounted, point) ? 0 : 7;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "this system lets the test make no mount namespace of its own";
    EXPECT_EQ(status, 0);
}

} // namespace kelvarin
