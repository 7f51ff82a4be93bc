#include "Features/Review/ToolChecks.h"

#include "Features/Resources/FileTexts.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin {
namespace {

// Answers every line "ready" once the test lets it go; counts how often it was asked.
class GatedTools final : public ToolCommandPerforming {
public:
    // Forwards without locking, so both overloads share one gate and one count; the mutex is not
    // recursive and is taken in the other overload.
    ToolReadiness prepare(const std::string& ruleID, const std::string& folder) override {
        return prepare(ruleID, folder, std::nullopt);
    }
    ToolReadiness prepare(const std::string& ruleID, const std::string& folder,
                          const std::optional<ToolObject>&) override {
        // The call is recorded before it blocks, so a test can see that a check has begun while
        // its answer is still held back.
        std::unique_lock guard(lock);
        ++asked;
        folders.push_back(folder);
        changed.notify_all();
        // Releases are counted, not signalled once: a release made before the call arrives is
        // kept, and each one lets a single call through. After release(2), two calls pass and a
        // third waits.
        changed.wait(guard, [this] { return released > 0; });
        --released;
        if (ruleID == "no.tool")
            return ToolReadiness::unavailable(ToolProblem{ToolProblem::Kind::notFound, "pip", {}});
        return ToolReadiness::ready(PreparedToolCommand{{"npm", "10.2.0", "/usr/bin/npm"}, {}});
    }
    void release(int count = 1) {
        std::lock_guard guard(lock);
        released += count;
        // Wakes all waiters because calls held at the gate and waitUntilAsked share this condition
        // variable; waking just one could pick a thread whose condition is still false.
        changed.notify_all();
    }
    int timesAsked() {
        std::lock_guard guard(lock);
        return asked;
    }
    // The count runs over the object's whole life, so a test waiting for its second call passes 2,
    // not 1.
    void waitUntilAsked(int times) {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return asked >= times; });
    }
    // Returns a copy made under the lock, in the order the calls came in.
    std::vector<std::string> foldersAsked() {
        std::lock_guard guard(lock);
        return folders;
    }

private:
    std::vector<std::string> folders;
    std::mutex lock;
    std::condition_variable changed;
    int asked = 0;
    int released = 0;
};

TEST(ToolChecks, KeysOfLines) {
    // The object's name, "web", does not appear in the expected key: only its kind and id follow
    // the folder.
    const ToolObject image{ToolObjectKind::dockerImage, "sha256:abc", "web", std::nullopt, {}};
    EXPECT_EQ(ToolChecks::key("docker.unused-image", "/f", image),
              "docker.unused-image|/f|dockerImage:sha256:abc");
    EXPECT_EQ(ToolChecks::key("node.npm-cache", "/h/.npm", std::nullopt), "node.npm-cache|/h/.npm");
}

TEST(ToolChecks, OneCheckPerLineUntilAReset) {
    test::testApplication();
    auto tools = std::make_shared<GatedTools>();
    ToolChecks checks(tools);
    int notified = 0;
    QObject::connect(&checks, &ToolChecks::statesChanged, [&] { ++notified; });

    checks.check("node.npm-cache", "/h/.npm", std::nullopt);
    checks.check("node.npm-cache", "/h/.npm", std::nullopt); // a check is under way: nothing more
    // Certain to hold, since the gate is still closed and no answer can have arrived.
    ASSERT_EQ(checks.state("node.npm-cache", "/h/.npm", std::nullopt), ToolCheckState::checking());
    tools->waitUntilAsked(1);
    tools->release();
    test::runUntil([&] { return checks.checksUnderWay() == 0; });
    EXPECT_EQ(checks.state("node.npm-cache", "/h/.npm", std::nullopt),
              ToolCheckState::ready({"npm", "10.2.0", "/usr/bin/npm"}));
    EXPECT_EQ(notified, 2); // checking, then ready
    EXPECT_EQ(checks.stateOf("node.npm-cache", pathKey("/h/.npm"), {})["name"].toString(), "npm");

    // A tool found unavailable is not asked again either.
    checks.check("no.tool", "/x", std::nullopt);
    tools->release();
    test::runUntil([&] { return checks.checksUnderWay() == 0; });
    checks.check("no.tool", "/x", std::nullopt);
    checks.check("node.npm-cache", "/h/.npm", std::nullopt);
    // No release precedes this: a repeated check that did start would still be counted here. The
    // two calls in total are one for each line.
    EXPECT_EQ(checks.checksUnderWay(), 0);
    EXPECT_EQ(tools->timesAsked(), 2);
    const QVariantMap problem = checks.stateOf("no.tool", pathKey("/x"), {});
    EXPECT_EQ(problem["state"].toString(), "unavailable");
    EXPECT_EQ(problem["problem"].toString(), "notFound");
    EXPECT_EQ(problem["tool"].toString(), "pip");
}

// The views name a line's folder by its exact bytes: of two folders whose names read alike as
// text, each line's tool is asked in its own folder and each answer stays with its line.
TEST(ToolChecks, TheViewsNameALinesFolderByItsExactBytes) {
    test::testApplication();
    auto tools = std::make_shared<GatedTools>();
    ToolChecks checks(tools);
    // The first name ends in the bytes 0xFF 0xFE, which are not valid UTF-8; the second holds two
    // real replacement characters, which is what decoding the first would show.
    const std::vector<std::string> folders = {"/h/bad\xff\xfe", "/h/bad\uFFFD\uFFFD"};
    for (const std::string& folder : folders) {
        checks.check("node.npm-cache", pathKey(folder), {});
        tools->release();
        // Finishing each check before the next one starts keeps the order of the recorded folders
        // fixed.
        test::runUntil([&] { return checks.checksUnderWay() == 0; });
    }
    EXPECT_EQ(tools->foldersAsked(), folders);
    for (const std::string& folder : folders)
        EXPECT_EQ(checks.stateOf("node.npm-cache", pathKey(folder), {})["state"].toString(), "ready");
    // Keys built from decoded text would fall together and leave one state instead of two.
    EXPECT_EQ(checks.states().size(), 2u);
}

TEST(ToolChecks, AResetDropsTheLateAnswer) {
    test::testApplication();
    auto tools = std::make_shared<GatedTools>();
    ToolChecks checks(tools);
    checks.check("node.npm-cache", "/h/.npm", std::nullopt);
    // Makes sure the reset comes while the tool is being asked, so that its answer is really a
    // late one.
    tools->waitUntilAsked(1);
    checks.reset();
    EXPECT_TRUE(checks.states().empty());
    int notified = 0;
    // Connected after the reset, so the count covers just what the late answer and the second
    // reset cause.
    QObject::connect(&checks, &ToolChecks::statesChanged, [&] { ++notified; });
    tools->release();
    test::runUntil([&] { return checks.checksUnderWay() == 0; });
    EXPECT_TRUE(checks.states().empty());
    EXPECT_EQ(notified, 0);
    checks.reset(); // already empty: no notification
    EXPECT_EQ(notified, 0);

    checks.check("node.npm-cache", "/h/.npm", std::nullopt); // asks again after the reset
    tools->waitUntilAsked(2);
    tools->release();
    test::runUntil([&] { return checks.checksUnderWay() == 0; });
    EXPECT_NE(checks.state("node.npm-cache", "/h/.npm", std::nullopt)->tool(), nullptr);
}

TEST(ToolChecks, WithoutToolsEveryLineHasNoCommand) {
    test::testApplication();
    // With no tools at all, a check still ends, in an unavailable state that says there is no
    // command.
    ToolChecks checks(nullptr);
    checks.check("docker.unused-image", "/f", std::nullopt);
    test::runUntil([&] { return checks.checksUnderWay() == 0; });
    EXPECT_EQ(checks.state("docker.unused-image", "/f", std::nullopt),
              ToolCheckState::unavailable(ToolProblem::noCommand()));
}

// A ready answer's prepared command holds its tool's work folder, which goes when the command is
// dropped: the line keeps only the tool, and the command is dropped off the main thread.
TEST(ToolChecks, AReadyAnswerDropsItsCommandOffTheMainThread) {
    test::testApplication();
    struct Witness {
        std::mutex* lock;
        std::optional<std::thread::id>* droppedOn;
        // Records the thread that lets go of the last copy of the command.
        ~Witness() {
            std::lock_guard guard(*lock);
            *droppedOn = std::this_thread::get_id();
        }
    };
    class HoldingTools final : public ToolCommandPerforming {
    public:
        std::mutex lock;
        std::optional<std::thread::id> droppedOn;
        ToolReadiness prepare(const std::string&, const std::string&) override {
            // Copies of the command share this one witness, so its destructor runs once, when the
            // last of them goes. It points into the tools object, which the test keeps alive
            // longer than the checks.
            std::shared_ptr<Witness> witness(new Witness{&lock, &droppedOn});
            return ToolReadiness::ready(
                PreparedToolCommand{{"npm", "10.2.0", "/usr/bin/npm"}, [witness](std::stop_token) {
                                        return ToolCleanOutcome{ToolCleanOutcome::Kind::succeeded, {}};
                                    }});
        }
    };
    auto tools = std::make_shared<HoldingTools>();
    ToolChecks checks(tools);
    checks.check("node.npm-cache", "/h/.npm", std::nullopt);
    test::runUntil([&] { return checks.checksUnderWay() == 0; });
    EXPECT_EQ(checks.state("node.npm-cache", "/h/.npm", std::nullopt),
              ToolCheckState::ready({"npm", "10.2.0", "/usr/bin/npm"}));
    // The witness writes under this lock from another thread, so the test reads under it too.
    std::lock_guard guard(tools->lock);
    // By the time no check is under way, the command must already be gone; the next line also
    // relies on there being a value.
    ASSERT_TRUE(tools->droppedOn.has_value());
    EXPECT_NE(*tools->droppedOn, std::this_thread::get_id());
}

TEST(ToolCheckState, Combined) {
    const auto ready = ToolCheckState::ready({"Docker", "27.0.1", "/usr/bin/docker"});
    // The two problems differ in kind, so the last case can tell that the first of several
    // unavailable states is the one kept.
    const auto a = ToolCheckState::unavailable({ToolProblem::Kind::notRunning, "Docker", {}});
    const auto b = ToolCheckState::unavailable({ToolProblem::Kind::notFound, "Docker", {}});
    const auto checking = ToolCheckState::checking();
    struct Case {
        const char* name;
        std::vector<std::optional<ToolCheckState>> states;
        std::optional<ToolCheckState> combined;
    };
    // A state not yet known counts as checking, and checking wins over ready; ready in turn wins
    // over unavailable, so one usable line is enough.
    const Case cases[] = {
        {.name = "empty", .states = {}, .combined = std::nullopt},
        {.name = "unknown and ready", .states = {std::nullopt, ready}, .combined = checking},
        {.name = "checking and ready", .states = {ready, checking}, .combined = checking},
        {.name = "unavailable and ready", .states = {a, ready}, .combined = ready},
        {.name = "all unavailable", .states = {a, b}, .combined = a},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolCheckState::combined(c.states), c.combined) << c.name;
}

} // namespace
} // namespace kelvarin
