#include "Features/Resources/UserDefaults.h"
#include "Features/ScanSessions/ScanSession.h"
#include "tests/Features/ScanSessions/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

extern char** environ;

namespace kelvarin {
namespace {

constexpr char childVariable[] = "KELVARIN_TERMINATION_CHILD";
// The child tells on this descriptor that its scan runs; its standard output stays the test's.
constexpr int readyFd = 3;

// The child side: a running scan that only ends when asked, while the settings are written over
// and over, so the signal can land in the middle of a write.
TEST(Termination, ChildHoldsARunningScan) {
    if (!std::getenv(childVariable))
        GTEST_SKIP() << "runs only as the child of SettingsSurviveSigtermDuringAScan";
    test::testApplication();
    test::TempTree tree;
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
        if (!told && scanning) {
            told = true;
            [[maybe_unused]] const auto written = ::write(readyFd, "r", 1);
        }
    }
}

TEST(Termination, SettingsSurviveSigtermDuringAScan) {
    test::TempTree config;
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], readyFd);
    const std::string filter = "--gtest_filter=Termination.ChildHoldsARunningScan";
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    environment.push_back(std::string(childVariable) + "=1");
    environment.push_back("XDG_CONFIG_HOME=" + config.root().string());
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child never started its scan";
    ::close(ready[0]);
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;

    QFile file(QString::fromStdString((config.root() / "Bralvik/defaults.json").string()));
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
