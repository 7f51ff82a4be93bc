#include "Features/Explorer/ExplorerScopeModel.h"

#include "Features/Explorer/ExplorerHeaderValues.h"
#include "Features/Explorer/ExplorerModel.h"
#include "Features/Resources/ChosenFolder.h"
#include "Features/Resources/FileTexts.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::runUntil;
using test::settled;

// Two disks stand in as folders of a temporary tree with an injected mount table, as the sessions'
// own tests do; the startup disk is "/".
struct Scope : ::testing::Test {
    test::TempTree tree;
    std::string diskA = canonicalPath(tree.folder("media/A").string());
    std::string diskB = canonicalPath(tree.folder("media/B").string());
    std::string home = canonicalPath(tree.folder("home/al").string());
    std::string resultRoot; // when set, other sessions' scans report this root
    std::vector<MountedVolume> mounted;
    std::unique_ptr<ScanSessions> sessions;
    std::unique_ptr<ExplorerScopeModel> model;
    int resolved = 0; // paths resolved on the disk

    void SetUp() override {
        test::testApplication();
        tree.folder("media/A/sub/deeper");
        mounted = {volume("R", "Disk", "/"), volume("UA", "Alpha", diskA), volume("UB", "Beta", diskB)};
        mounted[2].isInternal = true;
        mounted[2].isRemovable = true;
        auto monitor = std::make_unique<VolumeMonitor>([this] { return mounted; }, false);
        ScopeCoverage coverage;
        coverage.mountPoints = [this] {
            std::vector<std::string> points;
            for (const auto& v : mounted)
                points.push_back(v.path);
            return points;
        };
        // The folders of a disk no longer mounted cannot be resolved, as on a real disk.
        coverage.resolve = [this](std::string_view path) -> std::optional<std::string> {
            ++resolved;
            for (const std::string& disk : {diskA, diskB}) {
                const bool isMounted =
                    std::ranges::any_of(mounted, [&](const auto& v) { return v.path == disk; });
                if (!isMounted && pathLiesWithin(path, disk))
                    return std::nullopt;
            }
            return realPathResolver(path);
        };
        std::shared_ptr<ScanSession> startup = test::makeSession("/", test::scanEmptyFolders);
        sessions = std::make_unique<ScanSessions>(
            startup, std::move(monitor), coverage, [this](const std::string& root) {
                return std::shared_ptr<ScanSession>(
                    test::makeSession(root, [this](ScanSession::Dependencies& deps) {
                        deps.scan = [this](const ScanConfiguration& c, const auto&, std::stop_token) {
                            return test::emptyFolderScan(resultRoot.empty() ? c.rootPath : resultRoot);
                        };
                    }));
            });
        model = std::make_unique<ExplorerScopeModel>(*sessions, home);
    }
    static MountedVolume volume(std::string id, std::string name, std::string path) {
        return MountedVolume{.id = std::move(id), .name = std::move(name), .path = std::move(path)};
    }
    void settle() {
        for (const auto& session : sessions->allSessions())
            runUntil([&] { return settled(*session); });
    }
    void unmount(const std::string& id) {
        std::erase_if(mounted, [&](const MountedVolume& v) { return v.id == id; });
        sessions->monitor().refresh();
    }
};

TEST_F(Scope, OffersTheStartupDiskHomeAndTheOtherDisks) {
    EXPECT_EQ(model->scope(), ExplorerScope::shared("/"));
    EXPECT_EQ(model->session(), sessions->startup());
    EXPECT_TRUE(model->isWholeDisk());
    const auto choices = model->choices();
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices[1], ExplorerScope::shared(home));
    EXPECT_EQ(choices[2], ExplorerScope::own(diskA, mounted[1]));
    struct Label {
        ExplorerScope scope;
        const char* title;
        const char* symbol;
    };
    const Label labels[] = {
        {choices[0], "Disk", "internaldrive"},
        {choices[1], "Home", "house"},
        {choices[2], "Alpha", "externaldrive"},
        {choices[3], "Beta", "externaldrive"}, // internal but removable
        {ExplorerScope::own(diskA + "/sub", mounted[1]), "sub", "folder"},
    };
    for (const auto& l : labels) {
        SCOPED_TRACE(l.scope.path);
        const auto label = l.scope.label(model->home(), "Disk");
        EXPECT_EQ(label.title.toStdString(), l.title);
        EXPECT_EQ(label.symbol, l.symbol);
    }
    EXPECT_EQ(model->label().title, "Disk");
    // A path resolves to the same entry whichever spelling was given.
    EXPECT_EQ(model->resolve(ExplorerScope::own(home + "//")), ExplorerScope::shared(home));
    EXPECT_EQ(model->resolve(ExplorerScope::shared(diskA + "/sub")),
              ExplorerScope::own(diskA + "/sub", mounted[1]));
}

TEST_F(Scope, ChoosingTheCurrentEntryAgainDoesNothing) {
    QSignalSpy changed(model.get(), &ExplorerScopeModel::scopeChanged);
    model->choose(ExplorerScope::shared("/"), true);
    EXPECT_EQ(changed.count(), 0);
    model->choose(model->choices()[1], true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model->rootPath(), home);
    EXPECT_FALSE(model->isWholeDisk());
    EXPECT_EQ(model->deniedCount(), std::nullopt); // not the session's root
    EXPECT_EQ(model->label().symbol, "house");
}

TEST_F(Scope, AFolderNoScanCoversGetsASessionUntilItIsScanned) {
    const std::string folder = diskA + "/sub";
    model->choose(ExplorerScope::own(folder), false);
    ASSERT_TRUE(model->unscanned());
    EXPECT_EQ(model->session(), model->unscanned());
    EXPECT_EQ(model->unscanned()->phase(), ScanSession::Phase::idle);
    EXPECT_EQ(model->rootPath(), folder);
    EXPECT_FALSE(model->isWholeDisk());
    EXPECT_EQ(model->deniedCount(), 0);
    EXPECT_EQ(sessions->other(), nullptr);
    // Choosing it again replaces the unscanned session.
    const auto first = model->unscanned();
    model->choose(ExplorerScope::own(folder), false);
    EXPECT_NE(model->unscanned(), first);

    model->scanAgain();
    ASSERT_TRUE(sessions->other());
    EXPECT_EQ(model->coveringSession(), sessions->other());
    EXPECT_EQ(model->unscanned(), nullptr);
    EXPECT_EQ(model->session(), sessions->other());
    settle();
    EXPECT_EQ(model->session()->phase(), ScanSession::Phase::done);
}

TEST_F(Scope, AResultRootUnlikeTheSessionsIsWhereTheScopeIsShown) {
    resultRoot = "/mnt/alpha";
    model->choose(model->choices()[2], true);
    settle();
    ASSERT_TRUE(model->coveringSession());
    EXPECT_EQ(model->rootPath(), "/mnt/alpha");
    EXPECT_EQ(model->deniedCount(), 0);
    model->choose(ExplorerScope::own(diskA + "/sub/deeper"), true);
    EXPECT_EQ(model->coveringSession(), sessions->other());
    EXPECT_EQ(model->rootPath(), "/mnt/alpha/sub/deeper");
    EXPECT_EQ(model->deniedCount(), std::nullopt);
    // Revealing in the other session's folder shows that session's root.
    EXPECT_EQ(model->scopeForReveal(diskA + "/sub/deeper"), ExplorerScope::own(diskA));
    EXPECT_EQ(model->scopeForReveal(home + "/x"), ExplorerScope::shared("/"));
}

TEST_F(Scope, ADisconnectedDiskKeepsItsFoldersByText) {
    model->choose(model->choices()[2], true);
    settle();
    const auto alpha = sessions->other();
    ASSERT_TRUE(alpha);
    unmount("UA");
    ASSERT_TRUE(alpha->isDisconnected());
    model->choose(ExplorerScope::own(diskA + "/sub"), false);
    EXPECT_EQ(model->session(), alpha);
    EXPECT_TRUE(model->isDisconnected());
    EXPECT_EQ(model->unscanned(), nullptr);
    const int scans = alpha->scanCount();
    model->scanAgain();
    EXPECT_EQ(alpha->scanCount(), scans);
    EXPECT_EQ(model->scopeForReveal(diskA + "/sub"), ExplorerScope::own(diskA));
}

// A home named through a link is the Home entry where it lies, and the folder dialog opens on the home
// as the user names it.
TEST_F(Scope, AHomeNamedThroughALinkIsHomeWhereItLiesAndOpensAsNamed) {
    tree.symlink("home", "homes");
    const std::string named = canonicalPath(tree.root().string()) + "/homes/al";
    model = std::make_unique<ExplorerScopeModel>(*sessions, named);
    EXPECT_EQ(model->home(), home);
    EXPECT_EQ(model->choices()[1], ExplorerScope::shared(home));
    EXPECT_EQ(model->choices()[1].label(model->home(), "Disk").title, "Home");
    EXPECT_EQ(model->homeURL(), QUrl::fromLocalFile(QString::fromStdString(named)));
}

// The folder dialog's URL is followed by its bytes: of two folders whose names read alike, each
// choice shows its own.
TEST_F(Scope, AChosenFolderIsShownByItsExactBytes) {
    struct Case {
        const char* encoded;
        std::string name;
    };
    const Case cases[] = {
        {.encoded = "bad%FF%FEname.bin", .name = "bad\xff\xfename.bin"},
        {.encoded = "bad%EF%BF%BD%EF%BF%BDname.bin", .name = "bad\xef\xbf\xbd\xef\xbf\xbdname.bin"},
    };
    for (const Case& c : cases)
        tree.folder("media/A/sub/" + c.name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        const QByteArray folder = QByteArray::fromStdString(diskA + "/sub/").toPercentEncoding("/");
        model->chooseFolderURL(QUrl::fromEncoded("file://" + folder + c.encoded));
        runUntil([&] { return !model->isCheckingFolder(); });
        EXPECT_EQ(model->scope().path, diskA + "/sub/" + c.name);
    }
    // The dialog opens on a home whose name is not UTF-8 as that very folder.
    const std::string odd = canonicalPath(tree.folder("home/" + cases[0].name).string());
    EXPECT_EQ(pathOfFileURL(ExplorerScopeModel(*sessions, odd).homeURL()), odd);
}

// Qt's own dialog hands "caf\xe9" back as "caf\uFFFD"; that and a folder gone since are refused
// with their names, and nothing is shown or scanned; the folder's own bytes are shown.
TEST_F(Scope, AChosenFolderThatIsNotThereIsRefusedByName) {
    tree.folder("media/A/sub/caf\xe9");
    const QString sub = QString::fromStdString(diskA + "/sub/");
    struct Case {
        QUrl url;
        ChosenFolderRefusal refusal;
    };
    const Case cases[] = {
        {.url = QUrl::fromLocalFile(sub + QStringLiteral("caf\uFFFD")),
         .refusal = {.kind = ChosenFolderRefusal::Kind::lookAlike, .path = diskA + "/sub/caf\xef\xbf\xbd"}},
        {.url = QUrl::fromLocalFile(sub + QStringLiteral("Gone")),
         .refusal = {.kind = ChosenFolderRefusal::Kind::missing, .path = diskA + "/sub/Gone"}},
    };
    QSignalSpy opened(sessions.get(), &ScanSessions::otherChanged);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        model->chooseFolderURL(c.url);
        runUntil([&] { return !model->isCheckingFolder(); });
        EXPECT_EQ(model->chosenFolderRefusal(), c.refusal.text());
        EXPECT_TRUE(model->chosenFolderRefusal().contains(QString::fromStdString(diskA)));
        EXPECT_EQ(model->scope(), ExplorerScope::shared("/"));
        EXPECT_EQ(model->unscanned(), nullptr);
        EXPECT_EQ(opened.count(), 0);
    }

    // The scope island shows the last refusal until it is closed.
    auto loaded = test::loadQmlText("import QtQuick\nimport QtQuick.Controls\nimport Kelvarin.Explorer\n"
                                    "ApplicationWindow { id: window; width: 640; height: 480; visible: true\n"
                                    " property ExplorerScopeModel scope\n"
                                    " ExplorerScopeMenu { scope: window.scope } }",
                                    {{"scope", QVariant::fromValue(model.get())}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    QObject* alert = test::findNamed(loaded.object.get(), QStringLiteral("chosenFolderAlert"));
    QObject* message = test::findNamed(loaded.object.get(), QStringLiteral("chosenFolderMessage"));
    ASSERT_TRUE(alert && message);
    EXPECT_TRUE(alert->property("visible").toBool());
    EXPECT_EQ(message->property("text").toString(), cases[1].refusal.text());
    QMetaObject::invokeMethod(alert, "close");
    loaded.settle();
    EXPECT_EQ(model->chosenFolderRefusal(), QString());
    EXPECT_FALSE(alert->property("visible").toBool());

    model->chooseFolderURL(fileURLOfPath(diskA + "/sub/caf\xe9"));
    runUntil([&] { return !model->isCheckingFolder(); });
    EXPECT_EQ(model->chosenFolderRefusal(), QString());
    EXPECT_EQ(model->scope().path, diskA + "/sub/caf\xe9");
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The notice of a disconnected disk names the disk, whichever of its folders the scope shows.
TEST_F(Scope, TheDisconnectedNoticeNamesTheDisk) {
    model->choose(model->choices()[2], true);
    settle();
    const auto alpha = sessions->other();
    model->choose(ExplorerScope::own(diskA + "/sub"), false);
    ASSERT_EQ(model->session(), alpha);
    unmount("UA");
    ASSERT_TRUE(model->isDisconnected());
    ExplorerModel explorer(*model, *sessions, nullptr, {});
    ExplorerHeaderValues values;
    values.setModel(&explorer);
    EXPECT_EQ(model->titleText(), "sub");
    EXPECT_EQ(values.disconnected()["name"].toString(),
              QString::fromStdString(sessions->displayName(*alpha)));
}

// Every line a view draws asks for the scope's session, the scope menu for its entries each time it
// opens, and every tree shown whether it is a whole disk: what the disk decides is asked of it once
// for what decides it, not again on every ask.
TEST_F(Scope, AskingAgainReadsNothingFromTheDisk) {
    const std::vector<ExplorerScope> choices = model->choices();
    int before = resolved;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(model->choices(), choices); // the scope menu, each time it opens
        EXPECT_TRUE(model->isWholeDisk());
        EXPECT_EQ(model->deniedCount(), 0);
        EXPECT_EQ(model->startupRoot(), "/");
    }
    EXPECT_EQ(resolved, before);

    model->choose(model->choices()[2], true);
    settle();
    const auto alpha = sessions->other();
    model->choose(ExplorerScope::own(diskA + "/sub"), false);
    ASSERT_EQ(model->session(), alpha);
    before = resolved;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(model->session(), alpha);
        EXPECT_EQ(model->rootPath(), diskA + "/sub");
        EXPECT_FALSE(model->isDisconnected());
    }
    EXPECT_EQ(resolved, before);

    // What decides it changes: decided again.
    unmount("UA");
    EXPECT_TRUE(model->isDisconnected());
    EXPECT_EQ(model->session(), alpha);
    model->choose(ExplorerScope::own(diskB), false);
    EXPECT_EQ(model->coveringSession(), nullptr);
    EXPECT_EQ(model->session(), model->unscanned());
}

TEST_F(Scope, AReleasedSessionLeavesAnUnscannedOneAndNothingOnceTheModelIsGone) {
    model->choose(ExplorerScope::own(diskA + "/sub"), true);
    settle();
    ASSERT_TRUE(model->coveringSession());
    QSignalSpy unscanned(model.get(), &ExplorerScopeModel::unscannedChanged);
    // Opening another disk releases the first disk's session.
    sessions->open(diskB);
    settle();
    EXPECT_GE(unscanned.count(), 1);
    ASSERT_TRUE(model->unscanned());
    EXPECT_EQ(model->unscanned()->rootPath(), diskA + "/sub");
    EXPECT_EQ(model->session(), model->unscanned());

    model.reset();
    sessions->open(diskA);
    settle();
    EXPECT_EQ(sessions->other()->rootPath(), diskA);
}

} // namespace
} // namespace kelvarin
