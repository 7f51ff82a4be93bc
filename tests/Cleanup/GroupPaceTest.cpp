#include "Cleanup/GroupPace.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarin {
namespace {

// What a group's moves reach decides whether a later item's checks wait for the next group.
TEST(PathFootprint, TouchesAndCoversByWholeComponents) {
    PathFootprint moved;
    EXPECT_FALSE(moved.touches("/a"));
    moved.add("/home/u/.cache/firefox");
    moved.add("/trash/files/x.2");
    struct Case {
        std::string path;
        bool touches;
        bool covers;
    };
    const Case cases[] = {
        {"/home/u/.cache/firefox", true, true},         // the moved path
        {"/home/u/.cache/firefox/profile", true, true}, // inside it
        {"/home/u/.cache", true, false},                // holds it
        {"/home/u/.cache/firefox2", false, false},      // begins alike, another name
        {"/home/u/.cache/fire", false, false},
        {"/trash/files/x", false, false},
        {"/trash/files/x.2/a/b", true, true},
        {"/", true, false},
        {"", true, false},
        {"/elsewhere", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(moved.touches(c.path), c.touches);
        EXPECT_EQ(moved.covers(c.path), c.covers);
    }
    // A moved root holds everything.
    moved.add("/");
    EXPECT_TRUE(moved.covers("/elsewhere"));
    EXPECT_TRUE(moved.touches("/elsewhere"));
}

} // namespace
} // namespace kelvarin
