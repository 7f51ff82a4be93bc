#include "Features/Review/HistoryProvider.h"

#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Settings/SettingsModel.h"
#include "tests/Persistence/HistoryTestSupport.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/RefusedRenameFlags.h"
#include "tests/Support/Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>

namespace kelvarin::test {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<HistoryProvider> providerAt(const std::filesystem::path& path) {
    return std::make_shared<HistoryProvider>(
        [path]() -> std::expected<std::filesystem::path, std::string> { return path; });
}

// A history found damaged, at opening or while open, is handed to no caller: each is told it is
// damaged, where it is and what to do, and the file stays as it is, until the user starts afresh,
// after which the new history is handed out.
TEST(HistoryProvider, ADamagedHistoryIsSaidToEveryCallerUntilItIsStartedAfresh) {
    TempTree tree(databaseParent());
    const auto path = tree.text("history.sqlite", "");
    const auto provider = providerAt(path);
    const auto refused = provider->store();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              "The history file is damaged (the file is empty). Nothing more is written to it "
              "until you clear the history in Settings, which keeps the file aside and starts a "
              "new history. The history is kept in " +
                  path.string() + ".");
    EXPECT_TRUE(provider->isDamaged());
    EXPECT_EQ(std::filesystem::file_size(path), 0u);

    ASSERT_TRUE(provider->startAfresh().has_value());
    EXPECT_FALSE(provider->isDamaged());
    const auto store = provider->store();
    ASSERT_TRUE(store.has_value());
    const auto session = (*store)->beginSession("review", 10);
    ASSERT_TRUE(session.has_value());

    // Found malformed while open: from then on it is said damaged too.
    damagePageOf(path, "sessions");
    EXPECT_FALSE((*store)->sessions().has_value());
    const auto later = provider->store();
    ASSERT_FALSE(later.has_value());
    EXPECT_TRUE(later.error().starts_with("The history file is damaged (database disk image is malformed)"))
        << later.error();
    EXPECT_TRUE(provider->isDamaged());
}

// What stands at the history's name and is no file (a folder, a pipe, a link) is said, with where
// the history lies and what to do, and starting afresh keeps it aside for a new history.
TEST(HistoryProvider, AnEntryThatIsNoFileIsSaidUntilItIsKeptAside) {
    const Watchdog watchdog("opening a history that is no file", std::chrono::seconds(60));
    struct Case {
        const char* name;
        std::function<void(TempTree&)> make;
        const char* problem;
    };
    const Case cases[] = {
        {"a folder", [](TempTree& tree) { tree.folder("history.sqlite"); }, "it is a folder, not a file"},
        {"a named pipe", [](TempTree& tree) { tree.fifo("history.sqlite"); },
         "it is a named pipe, not a file"},
        {"a link to a pipe",
         [](TempTree& tree) { tree.symlink(tree.fifo("elsewhere/pipe").string(), "history.sqlite"); },
         "it is a symbolic link, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree(databaseParent());
        c.make(tree);
        const auto path = tree.path("history.sqlite");
        const auto provider = providerAt(path);
        const auto refused = provider->store();
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), "The history cannot be opened (" + std::string(c.problem) +
                                       "). Nothing is read from it or written to it until you clear the "
                                       "history in Settings, which keeps it aside and starts a new history. "
                                       "The history is kept in " +
                                       path.string() + ".");
        EXPECT_TRUE(provider->isDamaged());

        ASSERT_TRUE(provider->startAfresh().has_value());
        EXPECT_FALSE(provider->isDamaged());
        const auto store = provider->store();
        ASSERT_TRUE(store.has_value()) << store.error();
        EXPECT_TRUE((*store)->beginSession("review", 10).has_value());
    }
}

// At the program's end the history is let go: no caller gets it again, nor opens it anew, and an
// operation still holding it does its work before the history closes sound as the holder lets go.
TEST(HistoryProvider, AClosedHistoryClosesSoundOnceItsLastHolderLetsGo) {
    TempTree tree(databaseParent());
    const auto path = tree.path("history.sqlite");
    const fs::path note = path.string() + ".sound";
    const auto provider = providerAt(path);
    auto held = provider->store();
    ASSERT_TRUE(held.has_value()) << held.error();

    provider->close();
    EXPECT_FALSE(fs::exists(note)) << "closed under an operation still holding it";
    const auto refused = provider->store();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "The history is closed.");
    EXPECT_TRUE((*held)->beginSession("review", 10).has_value());

    held = std::unexpected(std::string());
    EXPECT_TRUE(fs::is_regular_file(note));
    auto reopened = HistoryStore::open(path);
    ASSERT_TRUE(reopened.has_value());
    EXPECT_FALSE((*reopened)->checkedWholeAtOpening());
    EXPECT_EQ((*reopened)->sessions()->size(), 1u);
}

// The check of a damaged history finds dozens of faults: the tray shows only the first.
TEST(HistoryProvider, ADamagedHistoryIsSaidInOneLine) {
    TempTree tree(databaseParent());
    const auto path = tree.path("history.sqlite");
    fillAndClose(path);
    damagePageOf(path, "items_status");
    const auto refused = providerAt(path)->store();
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(
        refused.error().starts_with("The history file is damaged (database disk image is malformed: "))
        << refused.error();
    EXPECT_EQ(refused.error().find('\n'), std::string::npos) << refused.error();
}

// A move aside that fails says so, not that a folder could not be made.
TEST(HistoryProvider, AHistoryThatCannotBeKeptAsideIsSaidSo) {
    TempTree tree(databaseParent());
    const auto path = tree.text("history.sqlite", "");
    tree.text("history.sqlite-shm/inside", "a folder cannot be linked");
    const auto provider = providerAt(path);
    ASSERT_TRUE(provider->isDamaged());
    const RefusedRenameFlags refusal;
    const auto started = provider->startAfresh();
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), "The history could not be kept aside: " + std::string(std::strerror(EINVAL)) +
                                   ". The history is kept in " + path.string() + ".");
    EXPECT_TRUE(provider->isDamaged());
}

// Why a history could not be opened, in the system's words and as sentences: a disk found full says
// so whichever step ran out of room.
TEST(HistoryProvider, AHistoryThatCannotBeOpenedSaysWhyInSentences) {
    const auto opening = [](HistoryOpenError::Kind kind, int error, int databaseError = 0) {
        HistoryOpenError made;
        made.kind = kind;
        made.error = error;
        made.database = DatabaseError{SQLITE_FULL, SQLITE_FULL, "database or disk is full", {}};
        made.database.systemError = databaseError;
        return made;
    };
    using enum HistoryOpenError::Kind;
    struct Case {
        const char* name;
        HistoryOpenError error;
        std::string says;
    };
    const std::string full = "The history could not be opened because its disk is full: ";
    const Case cases[] = {
        {.name = "no lock on this disk",
         .error = opening(lockUnavailable, ENOLCK),
         .says = "The history lock could not be taken: " + std::string(std::strerror(ENOLCK)) + "."},
        {.name = "a folder refused",
         .error = opening(folderUnavailable, EACCES),
         .says = "The history folder could not be made: " + std::string(std::strerror(EACCES)) + "."},
        {.name = "no room for the folder",
         .error = opening(folderUnavailable, ENOSPC),
         .says = full + std::strerror(ENOSPC) + "."},
        {.name = "over the quota for the lock",
         .error = opening(lockUnavailable, EDQUOT),
         .says = full + std::strerror(EDQUOT) + "."},
        {.name = "no room for a new history",
         .error = opening(database, 0, ENOSPC),
         .says = full + std::strerror(ENOSPC) + "."},
        {.name = "another database failure",
         .error = opening(database, 0),
         .says = "The history database could not be opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(c.error, "/h/history.sqlite"),
                  c.says + " The history is kept in /h/history.sqlite.");
    }
}

// Clear History in Settings, over the shared provider, keeps aside what stands at the history's
// name and is no file, and shows the new history's summary.
TEST(HistoryProvider, SettingsClearsAHistoryThatIsNoFile) {
    testApplication();
    TempTree tree(databaseParent());
    const auto path = tree.path("history.sqlite");
    tree.text("history.sqlite/inside", "kept");
    const auto provider = providerAt(path);
    DefaultsFile defaultsFile;
    ByteUnitsStore sizes{ByteUnits::decimal};
    SettingsServices services{
        .enqueue = [](SettingsServices::Operation operation) { operation([] {}); },
        .openHistory = [provider] { return provider->store(); },
        .historyIsDamaged = [provider] { return provider->isDamaged(); },
        .startHistoryAfresh = [provider] { return provider->startAfresh(); },
        .resetCrashReports = [] {},
    };
    SettingsModel model(*defaultsFile.defaults, sizes, services);
    const auto await = [&](const std::function<void(SettingsModel::Done)>& operation) {
        bool finished = false;
        operation([&] { finished = true; });
        ASSERT_TRUE(eventually([&] { return finished; }, 30000)) << "the operation's result never arrived";
    };
    await([&](auto done) { model.refreshSummary(done); });
    EXPECT_TRUE(model.failureText().startsWith("The history cannot be opened (it is a folder, not a file)."))
        << model.failureText().toStdString();
    EXPECT_TRUE(model.canClear());

    await([&](auto done) { model.clearHistory(done); });
    EXPECT_FALSE(model.hasFailure()) << model.failureText().toStdString();
    EXPECT_FALSE(model.isHistoryDamaged());
    ASSERT_TRUE(model.summary().has_value());
    EXPECT_EQ(model.summary()->cleanups, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    bool keptAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(tree.root()))
        keptAside = keptAside || (entry.path().filename().string().starts_with("history.sqlite.damaged-") &&
                                  fileBytes(entry.path() / "inside") == "kept");
    EXPECT_TRUE(keptAside);
}

} // namespace
} // namespace kelvarin::test
