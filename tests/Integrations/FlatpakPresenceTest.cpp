/*
 * Checks how an app's presence is worked out from the listed apps, the deployed folders and the
 * sandboxes found under a proc folder. The fixture hands FlatpakPresence a counted list function,
 * two temporary folders and a clock. The list function and the clock read the fixture's fields
 * when called, so a test can change the answer or the time after building the subject and then ask
 * again.
 */
#include "Integrations/FlatpakPresence.h"

#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kelvarin {
namespace {

class FlatpakPresenceTest : public ::testing::Test {
protected:
    FlatpakPresence presence() {
        return FlatpakPresence(
            [this]() -> std::optional<AppCatalog::FlatpakAnswer> {
                ++lists;
                return answer;
            },
            at("user"), at("proc"), [this] { return now; });
    }
    std::string at(const std::string& relative) const { return tree.path(relative).string(); }

    test::TempTree tree;
    std::optional<AppCatalog::FlatpakAnswer> answer;
    int lists = 0;
    std::chrono::steady_clock::time_point now{};
};

TEST_F(FlatpakPresenceTest, ListedDeployedOrRunningIsPresent) {
    tree.folder("user");
    tree.folder("system/app/org.x.Deployed");
    tree.text("proc/123/root/.flatpak-info", "[Application]\nname=org.x.Running\nruntime=r\n");
    tree.text("proc/self-ish/root/.flatpak-info", "[Application]\nname=org.x.Ignored\n");
    answer = AppCatalog::FlatpakAnswer{{{"org.x.User", "x86_64", "stable", "user"}}, {at("system")}};
    auto subject = presence();
    // Each true has its own source: the list, a folder below the system installation, and a
    // sandbox file under a numeric process folder. "self-ish" is no pid, so its app is not seen.
    EXPECT_EQ(subject.isPresent("org.x.User"), true);
    EXPECT_EQ(subject.isPresent("org.x.Deployed"), true);
    EXPECT_EQ(subject.isPresent("org.x.Running"), true);
    EXPECT_EQ(subject.isPresent("org.x.Ignored"), false);
    EXPECT_EQ(subject.isPresent("org.x.Gone"), false);
    EXPECT_EQ(subject.isPresent("../../etc"), false);
    EXPECT_EQ(lists, 1);
}

TEST_F(FlatpakPresenceTest, NoAnswerIsUnknownAndAChangedInstallationIsListedAgain) {
    auto subject = presence();
    // Without a list the answer is unknown rather than false, so a caller can tell a failed query
    // from an absent app.
    EXPECT_EQ(subject.isPresent("org.x.Y"), std::nullopt);

    tree.text("user/.changed", "");
    tree.setModificationTime("user/.changed", 1'000);
    answer = AppCatalog::FlatpakAnswer{{}, {}};
    EXPECT_EQ(subject.isPresent("org.x.Y"), false);
    EXPECT_EQ(subject.isPresent("org.x.Y"), false);
    const int before = lists;
    // An install touches .changed: the next question lists again and sees the app.
    answer->rows.push_back({"org.x.Y", "x86_64", "stable", "user"});
    tree.setModificationTime("user/.changed", 2'000);
    EXPECT_EQ(subject.isPresent("org.x.Y"), true);
    EXPECT_EQ(lists, before + 1);
}

TEST_F(FlatpakPresenceTest, SandboxesAreReadAtMostEveryTwoSeconds) {
    answer = AppCatalog::FlatpakAnswer{{}, {}};
    auto subject = presence();
    EXPECT_TRUE(subject.running().empty());
    tree.text("proc/77/root/.flatpak-info", "[Application]\nname=org.x.Late\n");
    now += std::chrono::seconds(1);
    EXPECT_TRUE(subject.running().empty());
    // One second after the first reading the old result still held; now three have passed, so the
    // proc folder is read again.
    now += std::chrono::seconds(2);
    EXPECT_EQ(subject.running(), std::set<std::string>{"org.x.Late"});
}

TEST(FlatpakPresence, ReadsTheSandboxName) {
    EXPECT_EQ(FlatpakPresence::sandboxName("[Application]\nname=org.x.Y\n"), "org.x.Y");
    EXPECT_EQ(FlatpakPresence::sandboxName("[Runtime]\nname=org.freedesktop.Platform\n"), std::nullopt);
    // A name that could climb out of a folder when used in a path is refused.
    EXPECT_EQ(FlatpakPresence::sandboxName("[Application]\nname=../x\n"), std::nullopt);
    EXPECT_EQ(FlatpakPresence::sandboxName(""), std::nullopt);
}

} // namespace
} // namespace kelvarin
