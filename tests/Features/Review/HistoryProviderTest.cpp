#include "Features/Review/HistoryProvider.h"

#include "tests/Persistence/HistoryTestSupport.h"

#include <gtest/gtest.h>

namespace kelvarin::test {
namespace {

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

} // namespace
} // namespace kelvarin::test
