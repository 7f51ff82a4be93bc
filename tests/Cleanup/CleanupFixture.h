#pragma once

#include "Cleanup/CleanupRunner.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashMover.h"
#include "Persistence/HistoryStore.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::test {

// A temporary tree with its own data home (home Trash and history) on the same file system, a
// stepping clock and an open-files list the test sets.
class CleanupFixture : public ::testing::Test {
public:
    CleanupFixture() { openStore(); }
    // The tree, its Trash and its history in a folder below `parent`.
    explicit CleanupFixture(const std::filesystem::path& parent) : tree(parent) { openStore(); }

    void openStore() {
        store.reset();
        auto opened = HistoryStore::open(tree.path("history/history.sqlite"));
        if (!opened)
            throw std::runtime_error("history cannot be opened");
        store = std::move(*opened);
    }

    TrashEnvironment environment() const { return {tree.path("data"), {"/"}, ::getuid()}; }
    std::filesystem::path trashFiles() const { return tree.path("data/Trash/files"); }
    std::filesystem::path trashInfo() const { return tree.path("data/Trash/info"); }

    double tick() { return clock += 1; }

    Revalidator revalidator() {
        Revalidator r;
        r.usage.openFiles = [this] { return openFiles; };
        r.isInstalled = [](const AbsentApp&) { return false; };
        r.now = [this] { return clock; };
        r.mounts = [this] { return mountTable ? *mountTable : MountInfo::readOwn(); };
        return r;
    }

    TrashLocator locator() const {
        TrashLocator l;
        l.environment = environment();
        return l;
    }

    CleanupRunner runner(TrashMover& mover) {
        return CleanupRunner{*store,  mover, revalidator(), locator(),
                             nullptr, {},    "review",      [this] { return tick(); }};
    }

    // A selected item to move to the Trash, with the identity it has now.
    ReviewItem itemAt(const std::filesystem::path& path) {
        ReviewItem item;
        item.id = Uuid::random();
        item.url = FileURL::fromPath(path.string());
        const auto measured = FileIdentityReader{}.measure(path.string());
        if (!measured || !*measured)
            throw std::runtime_error("cannot measure " + path.string());
        item.fileIdentity = (*measured)->identity;
        item.changeTime = (*measured)->changeTime;
        item.source = ModuleID::largeFiles;
        item.ruleID = "test.rule";
        item.risk = Risk::low;
        item.confidence = Confidence::high;
        item.action = RuleAction::moveToTrash;
        item.isSelected = true;
        return item;
    }

    static bool isPresent(const std::filesystem::path& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }

    TempTree tree;
    std::unique_ptr<HistoryStore> store;
    OpenFilesAnswer openFiles = std::make_shared<const OpenFileSnapshot>();
    // The mount table the re-check reads; none: this process's own.
    std::optional<std::vector<MountInfo::Mount>> mountTable;
    double clock = 1000;
};

} // namespace kelvarin::test
