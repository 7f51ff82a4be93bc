/*
 * Follows crash reports from arrival to delivery: they wait in a queue kept in the settings, the
 * user's choice decides whether they are posted or dropped, and the response status decides
 * whether a posted one leaves the queue. In most tests the transport holds each request until the
 * test answers it, and the clock stands still, so a run can be stepped through one post at a time.
 * A second reporter built on the same settings plays the part of a later launch. The last tests
 * use real parts instead: a local HTTP server for redirects, and a forked child that crashes.
 */
#include "Features/Updates/CrashReporter.h"
#include "CrashReports/CrashRecorder.h"
#include "LocalHttpServer.h"
#include "tests/CrashReports/CrashReportFixtures.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;
using Clock = CrashReport::Clock;

// Holds each request until the test answers it.
struct HeldTransport final : CrashTransport {
    struct Held {
        QNetworkRequest request;
        QByteArray body;
        Done done;
        // Set before done is called, both in answer() and in abort(), so a request is completed
        // once at most.
        bool answered = false;
    };
    std::vector<Held> posts;
    // Counts calls, not requests, so it goes up even when nothing is open.
    int aborts = 0;

    // Returns without completing the request, which keeps the reporter's run open until answer()
    // or abort() is called.
    void post(const QNetworkRequest& request, const QByteArray& body, Done done) override {
        posts.push_back({request, body, std::move(done)});
    }
    // Requests still open end with an error in place of a status; answered ones are left alone.
    void abort() override {
        ++aborts;
        for (auto& held : posts) {
            if (!held.answered) {
                held.answered = true;
                held.done(std::unexpected(QStringLiteral("aborted")));
            }
        }
    }
    // The index follows posting order over the whole test, across runs and reporters of one
    // fixture. A failed ASSERT leaves only this method, not the test.
    void answer(std::size_t index, int status) {
        ASSERT_LT(index, posts.size());
        ASSERT_FALSE(posts[index].answered);
        posts[index].answered = true;
        posts[index].done(status);
    }
    // Ids are read back from the bodies in posting order, repeats included, so a report sent twice
    // appears twice.
    std::vector<std::string> postedIds() const {
        std::vector<std::string> ids;
        for (const auto& held : posts)
            ids.push_back(QJsonDocument::fromJson(held.body).object().value("id").toString().toStdString());
        return ids;
    }
};

// Both the default arrival time and the reporters' clock use this instant, so a report's age in a
// test is exactly what the test subtracts.
const Clock::time_point now = Clock::time_point(std::chrono::seconds(1'800'000'000));

CrashReport report(const std::string& id, Clock::time_point receivedAt = now) {
    return test::crashReport(id, receivedAt);
}

std::vector<std::string> ids(const std::vector<CrashReport>& reports) {
    return test::reportIds(reports);
}

struct ReporterFixture {
    ReporterFixture() { test::testApplication(); }
    test::DefaultsFile file;
    // Shared, so the test can go on inspecting and answering requests after the sender has been
    // given the transport.
    std::shared_ptr<HeldTransport> transport = std::make_shared<HeldTransport>();
    // Declared last because make() uses the settings file and the transport; it is also destroyed
    // before them.
    std::unique_ptr<CrashReporter> reporter = make(QUrl("https://crash.example.org/api/crash"));

    // Each reporter made here works on the same settings and transport, so it finds the queue and
    // answers that an earlier one left. With the default empty folder there are no crash records
    // to read.
    std::unique_ptr<CrashReporter> make(const QUrl& endpoint, std::filesystem::path folder = {}) {
        return std::make_unique<CrashReporter>(*file.defaults, CrashSender(endpoint, transport),
                                               std::move(folder), [] { return now; });
    }
    // Loading takes the time because expired reports are left out; the fixed clock keeps that
    // independent of the day the tests run.
    std::vector<std::string> pending() { return ids(reporter->queue().load(now)); }
    // Reads the settings directly, past the reporter. An invalid QVariant means the key is absent,
    // which differs from a stored false.
    QVariant stored(const QString& key) const { return file.defaults->value(key); }
};

TEST(CrashReporter, FirstCrashAsksAndSendOnceLeavesSendingOff) {
    ReporterFixture f;
    QSignalSpy question(f.reporter.get(), &CrashReporter::questionChanged);
    // With no answer on record the report is queued and the question opens, but nothing is posted
    // before the user decides.
    f.reporter->receive({report("a")});
    EXPECT_TRUE(f.reporter->question());
    EXPECT_EQ(f.pending(), std::vector<std::string>{"a"});
    EXPECT_TRUE(f.transport->posts.empty());

    // Sends what is pending and records that the user was asked, without switching on sending for
    // later crashes.
    f.reporter->answerSend();
    EXPECT_FALSE(f.reporter->question());
    EXPECT_EQ(question.count(), 2);
    EXPECT_EQ(f.stored(CrashReporter::askedKey), QVariant(true));
    ASSERT_EQ(f.transport->posts.size(), 1u);
    const auto& post = f.transport->posts[0];
    EXPECT_EQ(post.request.url(), QUrl("https://crash.example.org/api/crash"));
    EXPECT_EQ(post.request.header(QNetworkRequest::ContentTypeHeader).toString(), "application/json");
    // In milliseconds, so a stalled request gives up after 15 seconds.
    EXPECT_EQ(post.request.transferTimeout(), 15000);
    EXPECT_EQ(post.body.toStdString(), *report("a").encodedBody());
    f.transport->answer(0, 200);
    EXPECT_TRUE(f.pending().empty());
    EXPECT_FALSE(f.reporter->sendsReports());

    // Answered without Always Send: later crashes are dropped.
    f.reporter->receive({report("b")});
    EXPECT_TRUE(f.pending().empty());
    EXPECT_FALSE(f.reporter->question());
    EXPECT_EQ(f.transport->posts.size(), 1u);
}

TEST(CrashReporter, AlwaysSendSendsNowAndLaterCrashesAtOnce) {
    ReporterFixture f;
    f.reporter->receive({report("a")});
    // One call both stores the lasting consent and starts posting "a".
    f.reporter->answerAlwaysSend();
    EXPECT_EQ(f.stored(CrashReporter::sendKey), QVariant(true));
    EXPECT_TRUE(f.reporter->sendsReports());
    // A 204 counts as delivered, and it also ends the run, so "b" is posted on arrival below.
    f.transport->answer(0, 204);
    f.reporter->receive({report("b")});
    EXPECT_FALSE(f.reporter->question());
    EXPECT_EQ(f.transport->postedIds(), (std::vector<std::string>{"a", "b"}));
}

TEST(CrashReporter, DontSendAndClosingDropThePending) {
    ReporterFixture f;
    f.reporter->receive({report("a"), report("b")});
    f.reporter->answerDontSend();
    EXPECT_EQ(f.stored(CrashReporter::askedKey), QVariant(true));
    // The key itself is gone, not left behind with an empty list.
    EXPECT_FALSE(f.stored(CrashReporter::pendingKey).isValid());
    EXPECT_FALSE(f.reporter->question());
    EXPECT_TRUE(f.transport->posts.empty());
}

TEST(CrashReporter, StartRaisesTheQuestionOnlyForFreshReportsAndAnEndpoint) {
    struct Case {
        const char* name;
        // Subtracted from the fixed clock: 1h gives a fresh report, while 8 * 24h is eight days
        // and already past the age limit.
        Clock::duration age;
        bool asked;
        const char* endpoint;
        bool question;
    };
    const Case cases[] = {
        {.name = "fresh, never asked",
         .age = 1h,
         .asked = false,
         .endpoint = "https://c.example.org/api/crash",
         .question = true},
        {.name = "expired",
         .age = 8 * 24h,
         .asked = false,
         .endpoint = "https://c.example.org/api/crash",
         .question = false},
        {.name = "asked before",
         .age = 1h,
         .asked = true,
         .endpoint = "https://c.example.org/api/crash",
         .question = false},
        {.name = "no crash host", .age = 1h, .asked = false, .endpoint = "", .question = false},
        {.name = "plain http counts as none",
         .age = 1h,
         .asked = false,
         .endpoint = "http://c.example.org/api/crash",
         .question = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReporterFixture f;
        // Seeded through the fixture's own reporter, then read by a new one as after a restart.
        // Two reports still raise a single question.
        f.reporter->queue().save({report("a", now - c.age), report("b", now - c.age)});
        // The never-asked rows store an explicit false, which has to count the same as a missing
        // key.
        f.file.defaults->setValue(CrashReporter::askedKey, c.asked);
        auto reporter = f.make(QUrl(c.endpoint));
        reporter->start();
        // A second start() must not alter the outcome of the first.
        reporter->start();
        EXPECT_EQ(reporter->question(), c.question);
        EXPECT_TRUE(f.transport->posts.empty());
    }
}

TEST(CrashReporter, StartSendsWhenAlwaysSendIsOn) {
    ReporterFixture f;
    f.reporter->queue().save({report("a")});
    // Only the consent is stored, with no record of the question having been asked; that alone
    // must be enough for start() to post.
    f.file.defaults->setValue(CrashReporter::sendKey, true);
    auto reporter = f.make(QUrl("https://c.example.org/api/crash"));
    EXPECT_TRUE(reporter->sendsReports());
    reporter->start();
    EXPECT_EQ(f.transport->postedIds(), std::vector<std::string>{"a"});
}

TEST(CrashReporter, DeliveryStatusesRemoveOrKeep) {
    struct Case {
        // Statuses answer "a", "b" and "c" in that order, and kept names those still queued
        // afterwards.
        std::vector<int> statuses;
        std::vector<std::string> kept;
    };
    // In the first row 200 delivers "a", 500 keeps "b" for later, and 429 drops "c". The last row
    // shows that 299 still counts as success while the redirects 302 and 301 keep their reports.
    const Case cases[] = {
        {.statuses = {200, 500, 429}, .kept = {"b"}},
        {.statuses = {413, 422, 400}, .kept = {}},
        {.statuses = {404, 401, 503}, .kept = {"a", "b", "c"}},
        {.statuses = {302, 299, 301}, .kept = {"a", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.statuses));
        ReporterFixture f;
        f.reporter->queue().save({report("a"), report("b"), report("c")});
        // Switching sending on starts the run over the queued reports.
        f.reporter->setSendsReports(true);
        // Report i + 1 is posted only once report i is answered, so answering in order drives the
        // run. A failure does not stop it: after the 500 for "b", "c" is still posted.
        for (std::size_t i = 0; i < c.statuses.size(); ++i)
            f.transport->answer(i, c.statuses[i]);
        EXPECT_EQ(f.transport->postedIds(), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(f.pending(), c.kept);
        EXPECT_FALSE(f.reporter->isDelivering());
    }
}

TEST(CrashReporter, SendsAskedForDuringARunPostEachReportOnce) {
    ReporterFixture f;
    f.reporter->queue().save({report("a"), report("b")});
    f.reporter->answerSend();
    // Both further requests arrive while "a" is open. They are remembered, not started as runs of
    // their own, so neither posts "a" again.
    f.reporter->sendPending();
    f.reporter->answerSend();
    ASSERT_EQ(f.transport->posts.size(), 1u); // one run at a time
    f.transport->answer(0, 200);
    EXPECT_EQ(f.pending(), std::vector<std::string>{"b"}); // left the queue at once
    f.transport->answer(1, 200);
    // The pass those requests asked for finds an empty queue, so no third post appears.
    EXPECT_EQ(f.transport->postedIds(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(f.pending().empty());
    EXPECT_FALSE(f.reporter->isDelivering());
}

TEST(CrashReporter, AFailedReportGetsOneMorePassWhenAskedDuringTheRun) {
    ReporterFixture f;
    f.reporter->queue().save({report("a")});
    f.reporter->answerSend();
    // Asked while "a" is open, this earns one more pass. The first 500 keeps "a" and that pass
    // posts it again; nobody asks during the second, so the next 500 ends the run.
    f.reporter->sendPending();
    f.transport->answer(0, 500);
    ASSERT_EQ(f.transport->posts.size(), 2u);
    f.transport->answer(1, 500);
    EXPECT_EQ(f.transport->posts.size(), 2u); // no third pass, no timer
    EXPECT_EQ(f.pending(), std::vector<std::string>{"a"});
}

TEST(CrashReporter, WithdrawnConsentStopsTheRun) {
    using Withdraw = std::function<void(CrashReporter&)>;
    struct Case {
        const char* name;
        Withdraw withdraw;
        // Switching off stores false, while a reset removes the key and leaves an invalid
        // QVariant.
        QVariant send;
    };
    const Case cases[] = {
        {.name = "switched off",
         .withdraw = [](CrashReporter& r) { r.setSendsReports(false); },
         .send = false},
        {.name = "settings reset", .withdraw = [](CrashReporter& r) { r.reset(); }, .send = QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReporterFixture f;
        f.file.defaults->setValue(CrashReporter::askedKey, true);
        f.reporter->queue().save({report("a"), report("b")});
        // Posts "a" and leaves "b" waiting, so the withdrawal hits a run with one request open and
        // one report still to go.
        f.reporter->setSendsReports(true);
        ASSERT_EQ(f.transport->posts.size(), 1u);
        c.withdraw(*f.reporter);
        // Aborting completes "a" with an error, and that completion must not carry the run on to
        // "b".
        EXPECT_EQ(f.transport->aborts, 1);
        EXPECT_EQ(f.transport->posts.size(), 1u); // no further POST
        // Withdrawal empties the queue, including the report whose request was open.
        EXPECT_TRUE(f.pending().empty());
        EXPECT_FALSE(f.reporter->sendsReports());
        EXPECT_EQ(f.stored(CrashReporter::sendKey), c.send);
        EXPECT_EQ(f.stored(CrashReporter::askedKey), QVariant(true)); // reset keeps it
        EXPECT_FALSE(f.reporter->isDelivering());
    }
}

TEST(CrashReporter, NoEndpointNeverSends) {
    ReporterFixture f;
    auto reporter = f.make(QUrl());
    reporter->queue().save({report("a")});
    // Consent without an endpoint posts nothing, but the report stays queued and is not dropped.
    reporter->setSendsReports(true);
    EXPECT_TRUE(f.transport->posts.empty());
    EXPECT_EQ(ids(reporter->queue().load(now)), std::vector<std::string>{"a"});
}

TEST(CrashSender, OnlyHttpsWithAHostIsAnEndpoint) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"https://crash.example.org/api/crash", true},
        {"http://crash.example.org/api/crash", false},
        {"https:///api/crash", false},
        {"ftp://crash.example.org/api/crash", false},
        {"", false},
        {"crash.example.org/api/crash", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrashSender::endpoint(QUrl(c.url)).has_value(), c.accepted) << c.url;
    // Having no default endpoint is allowed; if there is one, it must use https.
    EXPECT_FALSE(CrashSender::defaultEndpoint().has_value() &&
                 CrashSender::defaultEndpoint()->scheme() != QLatin1String("https"));
}

TEST(NetworkCrashTransport, FollowsNoRedirect) {
    test::testApplication();
    test::LocalHttpServer server;
    // The target would answer 200, so a followed redirect would show up both in the status and as
    // a second request.
    server.redirect("/api/crash", server.url("/elsewhere"));
    server.answer("/elsewhere", {.status = 200, .body = "ok"});
    NetworkCrashTransport transport;
    std::optional<std::expected<int, QString>> result;
    QNetworkRequest request(server.url("/api/crash"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    transport.post(request, "{}", [&](std::expected<int, QString> status) { result = status; });
    // The reply arrives through the event loop, so the test has to keep it running, here for up to
    // ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10'000));
    ASSERT_TRUE(result->has_value()) << result->error().toStdString();
    // The redirect comes back as a plain status, not an error. The first star opens the optional,
    // the second the expected.
    EXPECT_EQ(**result, 302);
    // Classified as retry, a redirected report stays queued, in line with the 302 row of the
    // status table.
    EXPECT_EQ(CrashConsent::classify(**result), CrashDelivery::retry);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.count("/elsewhere"), 0);
}

TEST(CrashReporter, NextStartTurnsACrashedChildsRecordIntoOneReport) {
    ReporterFixture f;
    test::TempTree tree;
    const auto folder = tree.path("state/kelvarin");
    const pid_t child = ::fork();
    if (child == 0) {
        // A core size of zero keeps the deliberate crash from leaving a core file behind.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Installed after the fork, so the handler exists in the child only and the test process
        // keeps its own signal handling.
        CrashRecorder::install({.folder = folder, .build = "7", .shortVersion = "1.2"});
        // The outer volatile keeps the compiler from assuming the pointer is null, the inner one
        // makes the write really happen. Should the write ever return, _exit stops the child from
        // going on with the test.
        volatile int* volatile target = nullptr;
        *target = 1;
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The recorder has to let the signal end the process: the child must die of SIGSEGV, not exit
    // with a code.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGSEGV);

    auto reporter = f.make(QUrl("https://c.example.org/api/crash"), folder);
    QSignalSpy received(reporter.get(), &CrashReporter::recordsReceived);
    reporter->start();
    // wait() counts only signals emitted after it is called, so the records have to arrive from
    // the event loop once start() has returned.
    ASSERT_TRUE(received.wait(10'000));
    EXPECT_TRUE(reporter->question());
    const auto pending = reporter->queue().load(Clock::now());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].signal, SIGSEGV);
    EXPECT_FALSE(pending[0].frames.empty());
    // The record is removed once it has become a report, so another start would not find the same
    // crash again.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

} // namespace
} // namespace kelvarin
