/*
 * Exercises the list of crash reports waiting to be sent, and the rules that decide whether to
 * send them and what a server's answer means. The queue works over a store that keeps one JSON
 * text in memory, so a test can look at that text or damage it between calls. The current time is
 * passed in as a fixed value, which makes expiry exact. The consent rules are plain functions
 * checked against tables.
 */
#include "CrashReports/CrashQueue.h"
#include "CrashReportFixtures.h"
#include "CrashReports/CrashConsent.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;
using Clock = CrashReport::Clock;

// An empty optional stands for a key that is not there, which differs from a key holding an empty
// list. The field is open to the tests so that they can plant damaged text.
struct MemoryStore final : CrashPendingStore {
    std::optional<std::string> text;
    std::optional<std::string> readPending() const override { return text; }
    void writePending(const std::string& json) override { text = json; }
    void removePending() override { text.reset(); }
};

// A fixed instant lets the age cases sit exactly on the limit without depending on how fast the
// test runs.
const Clock::time_point now = Clock::time_point(std::chrono::seconds(1'800'000'000));

CrashReport report(const std::string& id, Clock::time_point receivedAt = now) {
    return test::crashReport(id, receivedAt);
}

std::vector<std::string> ids(const std::vector<CrashReport>& reports) {
    return test::reportIds(reports);
}

TEST(CrashQueue, KeepsTheTenNewestAndOneReportPerId) {
    MemoryStore store;
    CrashQueue queue(store);
    // Eleven reports go in, r0 to r10, and the limit of ten pushes out r0, the earliest added.
    // They share one date, so the order of adding is what decides.
    for (int i = 0; i < 11; ++i)
        queue.add(report("r" + std::to_string(i)), now);
    EXPECT_EQ(ids(queue.load(now)),
              (std::vector<std::string>{"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10"}));

    // Adding an id again moves it to the end instead of storing it twice. The count stays at ten,
    // so r1 is not pushed out.
    queue.add(report("r3"), now);
    EXPECT_EQ(ids(queue.load(now)),
              (std::vector<std::string>{"r1", "r2", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r3"}));
}

TEST(CrashQueue, ExpiresReportsAfterSevenDays) {
    struct Case {
        const char* name;
        Clock::duration age;
        bool kept;
    };
    // Seven days are 7 * 86400 = 604800 seconds, and a report of exactly that age is already
    // expired. A negative age puts the date an hour ahead of now, which still counts as fresh.
    const Case cases[] = {
        {.name = "just received", .age = 0s, .kept = true},
        {.name = "one second short of 7 days", .age = 604799s, .kept = true},
        {.name = "exactly 7 days", .age = 604800s, .kept = false},
        {.name = "dated in the future", .age = -3600s, .kept = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStore store;
        CrashQueue queue(store);
        queue.save({report("a", now - c.age)});
        EXPECT_EQ(queue.load(now).size(), c.kept ? 1u : 0u);
    }
}

TEST(CrashQueue, ABadElementCostsOnlyItself) {
    MemoryStore store;
    CrashQueue queue(store);
    queue.save({report("a"), report("b")});
    auto list = nlohmann::json::parse(*store.text);
    // The bad element goes between the two good ones, so a reader that stopped at the first fault
    // would lose b.
    list.insert(list.begin() + 1, nlohmann::json{{"id", "bad"}});
    store.text = list.dump();
    EXPECT_EQ(ids(queue.load(now)), (std::vector<std::string>{"a", "b"}));

    // The next write keeps the good ones.
    queue.add(report("c"), now);
    EXPECT_EQ(ids(queue.load(now)), (std::vector<std::string>{"a", "b", "c"}));

    store.text = "{not json";
    EXPECT_TRUE(queue.load(now).empty());
    EXPECT_EQ(store.text, "{not json"); // reading never rewrites
}

TEST(CrashQueue, ADateNoClockCanHoldCostsOnlyItsReport) {
    MemoryStore store;
    CrashQueue queue(store);
    queue.save({report("a"), report("b")});
    auto list = nlohmann::json::parse(*store.text);
    // Seconds since 2001: past the clock's range both ways, and within it yet too far from now
    // for the age to be worked out.
    for (const double received : {1e300, -1e300, 8.19e13, 9e9, -9e9}) {
        // Copying a stored report keeps the other fields valid, so only the date can be the reason
        // for leaving it out.
        nlohmann::json element = list.front();
        element["id"] = "far";
        element["receivedAt"] = received;
        list.insert(list.begin() + 1, element);
    }
    store.text = list.dump();
    EXPECT_EQ(ids(queue.load(now)), (std::vector<std::string>{"a", "b"}));
}

TEST(CrashQueue, RemoveReadsAgainAndAnEmptyListRemovesTheKey) {
    MemoryStore store;
    CrashQueue queue(store);
    queue.save({report("a"), report("b")});
    queue.add(report("c"), now); // arrived during a delivery run
    // The removal names ids and works on the list as stored now. Writing back a list loaded before
    // the delivery began would lose c.
    queue.remove({"a", "b"}, now);
    EXPECT_EQ(ids(queue.load(now)), std::vector<std::string>{"c"});
    EXPECT_TRUE(queue.contains("c", now));
    queue.remove({"c"}, now);
    // Taking out the last report removes the stored value altogether; no empty list is left
    // behind.
    EXPECT_FALSE(store.text.has_value());
}

TEST(CrashConsent, ActionFollowsTheStoredChoice) {
    struct Case {
        bool sends, asked;
        CrashAction action;
    };
    // A stored wish to send decides by itself. Whether the user was asked matters only when
    // sending is off: not yet asked leads to the question, already asked drops the report.
    const Case cases[] = {
        {.sends = false, .asked = false, .action = CrashAction::ask},
        {.sends = false, .asked = true, .action = CrashAction::drop},
        {.sends = true, .asked = false, .action = CrashAction::send},
        {.sends = true, .asked = true, .action = CrashAction::send},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrashConsent::action(c.sends, c.asked), c.action) << c.sends << c.asked;
}

TEST(CrashConsent, StatusesThatRemoveAndKeep) {
    // Done covers more than success: after 400, 413, 422 or 429 the report is not tried again.
    // Other refusals, such as 401 and 404, keep it for a later attempt.
    for (const int status : {200, 204, 299, 400, 413, 422, 429})
        EXPECT_EQ(CrashConsent::classify(status), CrashDelivery::done) << status;
    for (const int status : {0, 199, 301, 302, 401, 404, 500, 503})
        EXPECT_EQ(CrashConsent::classify(status), CrashDelivery::retry) << status;
    EXPECT_EQ(parse<CrashAnswer>("dontSend"), CrashAnswer::dontSend);
    // The names match by exact case, so a capital letter makes the answer unknown.
    EXPECT_EQ(parse<CrashAnswer>("Send"), std::nullopt);
}

} // namespace
} // namespace kelvarin
