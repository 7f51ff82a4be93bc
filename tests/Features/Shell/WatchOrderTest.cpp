#include "Features/Shell/WatchOrder.h"

#include "Rules/RuleSet.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(WatchOrder, UserFoldersThenDuplicateFoldersThenRulePlacesThenTheHome) {
    const std::string home = "/home/u";
    const std::map<std::string, std::string> userFolders{
        {"MUSIC", "/home/u/Musik/"}, {"VIDEOS", "/home/u/Videos"}, {"PUBLICSHARE", "/srv/public"}};
    RuleSet rules = RuleSet::builtIn(home, std::nullopt);
    const std::vector<std::string> first = WatchOrder::firstFolders(home, userFolders, rules);
    ASSERT_FALSE(first.empty());
    // The desktop's folders as written, without their last "/", and only inside the home.
    EXPECT_EQ(first[0], "/home/u/Musik");
    EXPECT_EQ(first[1], "/home/u/Videos");
    EXPECT_EQ(std::ranges::count(first, "/srv/public"), 0);
    // The duplicate search covers the folders the desktop names, so no default name comes first.
    EXPECT_EQ(std::ranges::count(first, "/home/u/Music"), 0);
    const auto at = [](const std::vector<std::string>& folders, const std::string& folder) {
        return std::ranges::find(folders, folder) - folders.begin();
    };
    // Without the desktop's names, the six search folders come first, each once.
    const std::vector<std::string> plain = WatchOrder::firstFolders(home, {}, rules);
    for (const char* name : {"Documents", "Desktop", "Downloads", "Pictures", "Videos", "Music"}) {
        EXPECT_LT(at(plain, home + "/" + name), 6) << name;
        EXPECT_EQ(std::ranges::count(plain, home + "/" + name), 1) << name;
    }
    // A rule's place, up to its first wildcard, after the search folders.
    for (const char* place : {"/home/u/.ollama/models", "/home/u/.lmstudio/models"}) {
        EXPECT_LT(at(plain, place), std::ptrdiff_t(plain.size())) << place;
        EXPECT_GT(at(plain, place), at(plain, home + "/Music")) << place;
        EXPECT_LT(at(first, place), std::ptrdiff_t(first.size())) << place;
    }
    // The home last, and nothing outside it.
    EXPECT_EQ(first.back(), home);
    for (const std::string& folder : first)
        EXPECT_TRUE(folder == home || folder.starts_with(home + "/")) << folder;
    // No home, nothing first.
    EXPECT_TRUE(WatchOrder::firstFolders("/", userFolders, rules).empty());
}

} // namespace
} // namespace kelvarin
