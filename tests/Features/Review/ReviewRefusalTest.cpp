#include "Features/Review/ReviewRefusal.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Kind = RejectedMatch::Reason::Kind;

RejectedMatch rejected(Kind kind) {
    return RejectedMatch{"test.rule", "/v/a", RejectedMatch::Reason::of(kind)};
}

// An add that put nothing in the list says why in one sentence, with the engine's reasons; an add
// that put anything in, or that asked for nothing, says nothing.
TEST(ReviewRefusal, SaysWhyNothingWasAdded) {
    struct Case {
        const char* name;
        std::size_t added;
        std::size_t alreadyListed;
        std::size_t refused;
        std::vector<Kind> kinds;
        const char* text;
    };
    const Case cases[] = {
        {"nothing asked", 0, 0, 0, {}, ""},
        {"something added", 1, 0, 0, {Kind::inUse, Kind::unreadable}, ""},
        {"open", 0, 0, 0, {Kind::inUse}, "Not added to Review: in use."},
        {"unreadable", 0, 0, 0, {Kind::unreadable}, "Not added to Review: could not be read."},
        {"changed", 0, 0, 0, {Kind::requiredFileMissing}, "Not added to Review: changed since the scan."},
        {"tool view only", 0, 0, 0, {Kind::analysisOnly}, "Not added to Review: shown for information only."},
        {"already listed", 0, 1, 0, {}, "Not added to Review: already in Review."},
        {"list refuses", 0, 0, 1, {}, "Not added to Review: shown for information only."},
        {"counted, most first",
         0,
         1,
         0,
         {Kind::unreadable, Kind::inUse, Kind::unreadable},
         "Not added to Review: could not be read (2), already in Review (1), in use (1)."},
    };
    for (const Case& c : cases) {
        ReviewAddOutcome outcome;
        outcome.added = c.added;
        outcome.alreadyListed = c.alreadyListed;
        outcome.refused = c.refused;
        for (Kind kind : c.kinds)
            outcome.built.rejected.push_back(rejected(kind));
        EXPECT_EQ(outcome.refusal().toStdString(), c.text) << c.name;
    }
}

// What the list answered: a duplicate of a listed item counts as already in Review.
TEST(ReviewRefusal, OutcomeOfAListAnswer) {
    ReviewItemBuilder::Result built;
    built.items.resize(3);
    ReviewList::AddResult listed;
    listed.added.resize(1);
    listed.refused.resize(1);
    const ReviewAddOutcome outcome = ReviewAddOutcome::of(built, listed);
    EXPECT_EQ(outcome.added, 1u);
    EXPECT_EQ(outcome.refused, 1u);
    EXPECT_EQ(outcome.alreadyListed, 1u);
}

} // namespace
} // namespace kelvarin
