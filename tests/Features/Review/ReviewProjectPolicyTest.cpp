#include "Cleanup/ItemDate.h"
#include "Features/Review/ReviewStore.h"
#include "tests/Features/Review/ReviewTrayFixture.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Clock = std::chrono::system_clock;
const Clock::time_point lastScan = Clock::time_point(std::chrono::seconds(1'800'000'000));

Clock::time_point daysBefore(Clock::time_point date, int days) {
    return date - std::chrono::hours(24 * days);
}

// A Review store holding one item per project folder, each left alone since `idleDays` before the
// last scan and guarded with `guardDays`, plus one item without a project.
struct ProjectItem {
    const char* project;
    int idleDays;
    std::int64_t guardDays = 90;
};

ReviewStore& storeWith(const std::vector<ProjectItem>& projects) {
    test::testApplication();
    ReviewStore& store = test::fixtureReviewStore();
    std::vector<Uuid> ids;
    for (const ReviewItem& item : store.list().items)
        if (item.ruleID != "fixture.cache")
            ids.push_back(item.id);
    store.remove(ids);
    store.setPolicyNote(std::nullopt);
    CleanupRule rule;
    rule.id = "fixture.buildOutput";
    rule.risk = Risk::low;
    rule.action = RuleAction::moveToTrash;
    std::vector<ReviewItem> items;
    std::uint64_t inode = 500;
    for (const ProjectItem& p : projects) {
        ReviewItem item;
        item.id = Uuid::random();
        item.url = FileURL::fromPath(std::string(p.project) + "/target/" + std::to_string(inode));
        item.fileIdentity.volumeUUID = "fixture-volume";
        item.fileIdentity.inode = ++inode;
        item.ruleID = rule.id;
        item.allocatedSize = 1'000'000;
        item.risk = rule.risk;
        item.confidence = Confidence::high;
        item.action = rule.action;
        item.project = ProjectGuard{.path = p.project,
                                    .marker = "Cargo.toml",
                                    .lastActivity = ItemDate::fromTimePoint(daysBefore(lastScan, p.idleDays)),
                                    .inactiveAfterDays = p.guardDays,
                                    .excludedNames = {}};
        items.push_back(ReviewItem::make(item, true));
    }
    store.add(items, {rule});
    return store;
}

std::vector<std::string> projectsInReview(const ReviewStore& store) {
    std::vector<std::string> found;
    for (const ReviewItem& item : store.list().items)
        if (item.project)
            found.push_back(item.project->path + ":" + std::to_string(item.project->inactiveAfterDays));
    return found;
}

InactivityPolicy policy(std::int64_t days, std::vector<std::string> ignored = {},
                        std::map<std::string, Clock::time_point> keepActive = {}) {
    return InactivityPolicy{.days = days, .keepActive = std::move(keepActive), .ignored = std::move(ignored)};
}

TEST(ReviewProjectPolicy, ItemsLeaveOrTakeTheNewDaysWithTheNote) {
    const auto always = Clock::time_point::max();
    struct Case {
        const char* name;
        std::vector<ProjectItem> projects;
        InactivityPolicy policy;
        std::vector<std::string> left;
        std::optional<std::string> note;
    };
    const Case cases[] = {
        {.name = "raised past the last activity",
         .projects = {{"/src/app", 120}},
         .policy = policy(180),
         .left = {},
         .note = "app is in use at 180 days, so it left Review."},
        {.name = "lowered: still inactive, renewed without a note",
         .projects = {{"/src/app", 200, 180}},
         .policy = policy(90),
         .left = {"/src/app:90"},
         .note = std::nullopt},
        {.name = "ignored before kept active",
         .projects = {{"/src/app", 200}},
         .policy = policy(90, {"/src"}, {{"/src/app", always}}),
         .left = {},
         .note = "app is ignored, so it left Review."},
        {.name = "kept active for ever",
         .projects = {{"/src/app", 200}},
         .policy = policy(90, {}, {{"/src/app", always}}),
         .left = {},
         .note = "app is kept active, so it left Review."},
        {.name = "two items of one project count as two",
         .projects = {{"/src/app", 120}, {"/src/app", 120}, {"/src/old", 400}},
         .policy = policy(180),
         .left = {"/src/old:180"},
         .note = "2 projects are in use at 180 days, so they left Review."},
        {.name = "several, one of them ignored",
         .projects = {{"/src/app", 120}, {"/src/lib", 200}},
         .policy = policy(180, {"/src/lib"}),
         .left = {},
         .note = "2 projects left Review."},
        {.name = "nothing changes",
         .projects = {{"/src/app", 200}},
         .policy = policy(90),
         .left = {"/src/app:90"},
         .note = std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReviewStore& store = storeWith(c.projects);
        const std::size_t before = store.list().items.size();
        const auto gone = store.applyProjectPolicy(c.policy, lastScan);
        EXPECT_EQ(projectsInReview(store), c.left);
        EXPECT_EQ(store.policyNote(), c.note);
        EXPECT_EQ(store.list().items.size() + gone.size(), before);
        // The item without a project is never touched.
        EXPECT_TRUE(std::ranges::any_of(store.list().items, [](const ReviewItem& i) { return !i.project; }));
    }
}

TEST(ReviewProjectPolicy, ARenewedItemKeepsItsIdAndSelection) {
    ReviewStore& store = storeWith({{"/src/app", 200, 180}});
    const auto item =
        std::ranges::find_if(store.list().items, [](const ReviewItem& i) { return i.project.has_value(); });
    ASSERT_NE(item, store.list().items.end());
    const Uuid id = item->id;
    store.setSelected(false, {id});
    (void)store.applyProjectPolicy(policy(90), lastScan);
    const auto renewed =
        std::ranges::find_if(store.list().items, [&](const ReviewItem& i) { return i.id == id; });
    ASSERT_NE(renewed, store.list().items.end());
    EXPECT_EQ(renewed->project->inactiveAfterDays, 90);
    EXPECT_FALSE(renewed->isSelected);
}

// The run's list stays as it is; the last pass asked for meanwhile runs once the run is over, with
// the policy as it then stands.
TEST(ReviewProjectPolicy, APassRefusedDuringARunRunsOnceAfterIt) {
    ReviewStore& store = storeWith({{"/src/app", 120}, {"/src/old", 300}});
    store.setPhase(ReviewPhase{ReviewPhase::Checking{}});
    EXPECT_TRUE(store.applyProjectPolicy(policy(180), lastScan).empty());
    store.setPhase(ReviewPhase{ReviewPhase::Running{0, 2}});
    EXPECT_TRUE(store.applyProjectPolicy(policy(60), lastScan).empty());
    EXPECT_EQ(projectsInReview(store), (std::vector<std::string>{"/src/app:90", "/src/old:90"}));
    EXPECT_EQ(store.policyNote(), std::nullopt);

    store.setPhase(ReviewPhase{ReviewPhase::Editing{}});
    auto after = projectsInReview(store);
    std::ranges::sort(after);
    EXPECT_EQ(after, (std::vector<std::string>{"/src/app:60", "/src/old:60"}));

    // Once: another run and its end change nothing.
    (void)store.applyProjectPolicy(policy(180), lastScan);
    EXPECT_EQ(projectsInReview(store), std::vector<std::string>{"/src/old:180"});
    store.setPolicyNote(std::nullopt);
    store.setPhase(ReviewPhase{ReviewPhase::Checking{}});
    store.setPhase(ReviewPhase{ReviewPhase::Editing{}});
    EXPECT_EQ(projectsInReview(store), std::vector<std::string>{"/src/old:180"});
    EXPECT_EQ(store.policyNote(), std::nullopt);
}

} // namespace
} // namespace kelvarin
