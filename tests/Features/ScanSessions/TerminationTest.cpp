#include "Features/Resources/UserDefaults.h"
#include "Features/ScanSessions/ScanSession.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/ChildTest.h"
#include "tests/Support/TempTree.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace kelvarin {
namespace {

constexpr char childVariable[] = "KELVARIN_TERMINATION_CHILD";

// The child side: a running scan that only ends when asked, while the settings are written over
// and over, so the signal can land in the middle of a write.
TEST(Termination, ChildHoldsARunningScan) {
    if (!std::getenv(childVariable))
        GTEST_SKIP() << "runs only as the child of SettingsSurviveSigtermDuringAScan";
    test::testApplication();
    // Inside the parent's folder: the signal ends this process before the tree could go.
    test::TempTree tree(std::getenv("XDG_CONFIG_HOME"));
    std::atomic<bool> scanning = false;
    auto session = test::makeSession(tree.root().string(), [&](ScanSession::Dependencies& deps) {
        deps.scan = [&](const ScanConfiguration&, const auto&, std::stop_token stop) {
            scanning = true;
            std::mutex lock;
            std::condition_variable_any wake;
            std::unique_lock hold(lock);
            wake.wait(hold, stop, [] { return false; });
            return ScanResult{};
        };
    });
    QSettings& defaults = UserDefaults::standard();
    session->scan();
    bool told = false;
    for (qint64 round = 0;; ++round) {
        defaults.setValue(QStringLiteral("scanning.ignoredFolders"), QStringList{QStringLiteral("/kept")});
        defaults.setValue(QStringLiteral("history.retentionDays"), 30 + round % 2 * 335);
        defaults.sync();
        QCoreApplication::processEvents();
        // Told once a write has reached the file: the writes go on while the signal comes.
        if (!told && scanning && UserDefaults::waitForWrites(std::chrono::seconds(10))) {
            told = true;
            test::ChildTest::tellReady();
        }
    }
}

TEST(Termination, SettingsSurviveSigtermDuringAScan) {
    test::TempTree config;
    test::ChildTest child("Termination.ChildHoldsARunningScan",
                          {std::string(childVariable) + "=1", "XDG_CONFIG_HOME=" + config.root().string(),
                           // The settings' private copy, which the signal leaves behind, stays here.
                           "TMPDIR=" + config.root().string(), "QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitReady()) << "the child never started its scan";
    const int status = child.signalAndWait(SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;

    QFile file(QString::fromStdString((config.root() / "kelvarin/defaults.json").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    const QJsonObject values = document.object();
    EXPECT_EQ(values.value("scanning.ignoredFolders").toArray().first().toString(), QStringLiteral("/kept"));
    const int days = values.value("history.retentionDays").toInt();
    EXPECT_TRUE(days == 30 || days == 365) << days;
}

} // namespace
} // namespace kelvarin
