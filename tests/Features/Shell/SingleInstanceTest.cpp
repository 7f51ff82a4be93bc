#include "Features/Shell/SingleInstance.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Outcome = SingleInstance::Outcome;

TEST(SingleInstance, DecidesFromTheBusAndTheOwner) {
    struct Case {
        const char* name;
        SingleInstance::Facts facts;
        Outcome outcome;
    };
    const Case cases[] = {
        {.name = "no session bus: start without the name", .facts = {}, .outcome = Outcome::alone},
        {.name = "the name was free",
         .facts = {.busConnected = true, .registered = true},
         .outcome = Outcome::first},
        {.name = "the owner raised its window",
         .facts = {.busConnected = true, .ownerAnswered = true},
         .outcome = Outcome::handedOver},
        {.name = "an owner that does not answer is not waited for",
         .facts = {.busConnected = true},
         .outcome = Outcome::alone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SingleInstance::decide(c.facts), c.outcome);
    }
}

// Two launches over a real session bus, each with a connection of its own as two processes would
// have. Runs where a session bus is there (dbus-run-session).
TEST(SingleInstance, ASecondLaunchRaisesTheFirstAndEnds) {
    test::testApplication();
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    const QString name = QStringLiteral("com.vostrel.Bralvik.Test%1").arg(QCoreApplication::applicationPid());
    QDBusConnection firstBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "first launch");
    QDBusConnection secondBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second launch");

    SingleInstance::Claim first = SingleInstance::claim(firstBus, name);
    ASSERT_EQ(first.outcome, Outcome::first);
    ASSERT_TRUE(first.owner);
    QSignalSpy raised(first.owner.get(), &SingleInstance::activationRequested);

    SingleInstance::Claim second = SingleInstance::claim(secondBus, name);
    EXPECT_EQ(second.outcome, Outcome::handedOver);
    EXPECT_FALSE(second.owner);
    EXPECT_EQ(raised.count(), 1);
    EXPECT_EQ(firstBus.interface()->serviceOwner(name).value(), firstBus.baseService());

    // Once the first copy is gone (or relaunches), the next launch is the first again.
    first.owner.reset();
    SingleInstance::Claim third = SingleInstance::claim(secondBus, name);
    EXPECT_EQ(third.outcome, Outcome::first);
    third.owner.reset();
    QDBusConnection::disconnectFromBus("first launch");
    QDBusConnection::disconnectFromBus("second launch");
}

} // namespace
} // namespace kelvarin
