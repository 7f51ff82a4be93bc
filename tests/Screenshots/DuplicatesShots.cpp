#include "Features/Duplicates/DuplicatesModel.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewStore.h"
#include "tests/Features/Duplicates/DuplicateTestSupport.h"
#include "tests/Features/ScanSessions/SessionTestSupport.h"
#include "tests/Screenshots/ScreenshotCase.h"
#include "tests/Support/TempTree.h"

#include <QVariant>

#include <condition_variable>
#include <mutex>

namespace {

using namespace kelvarin;
using Progress = DuplicateFinder::Progress;

enum class State { idle, scanning, failed, ready, noCandidates, foundNothing };

struct Fixture {
    test::TempTree tree;
    HistoryQueue queue;
    std::unique_ptr<ScanSession> session;
    std::unique_ptr<ReviewStore> review;
    std::unique_ptr<DuplicatesModel> model;
};

// A home with copies in four folders, or with files of one size but other content.
void fillHome(test::TempTree& tree, State state) {
    if (state == State::noCandidates)
        return;
    const auto content = [&](unsigned seed, std::size_t size) { return test::patternedBytes(size, seed); };
    if (state == State::foundNothing) {
        test::writeBytes(tree.path("home/Documents/a.pdf"), content(1, 1'100'000));
        test::writeBytes(tree.path("home/Downloads/b.pdf"), content(2, 1'100'000));
        return;
    }
    for (const char* file : {"Documents/report.pdf", "Downloads/report.pdf", "Desktop/report.pdf"})
        test::writeBytes(tree.path(std::string("home/") + file), content(1, 1'100'000));
    for (const char* file : {"Movies/clip.mkv", "Downloads/clip.mkv", "Pictures/clip.mkv"})
        test::writeBytes(tree.path(std::string("home/") + file), content(2, 1'300'000));
    for (const char* file : {"Documents/scan.tiff", "Documents/Old/scan.tiff"})
        test::writeBytes(tree.path(std::string("home/") + file), content(3, 1'200'000));
}

// Kept for the life of the program: the window draws from them after `prepare` returns.
DuplicatesModel& modelIn(State state) {
    static std::vector<std::unique_ptr<Fixture>> kept;
    auto fixture = std::make_unique<Fixture>();
    fillHome(fixture->tree, state);
    const std::string root = fixture->tree.root().string();
    const RuleSet rules = RuleSet::builtIn(fixture->tree.path("home").string(), std::nullopt);
    auto deps = ScanSession::Dependencies::production(root, rules);
    deps.quick.reset();
    if (state == State::scanning) {
        // A scan that runs until the program ends.
        deps.scan = [](const ScanConfiguration& c, const auto& progress, std::stop_token stop) {
            ScanProgress counted;
            counted.files = 48'213;
            counted.allocatedBytes = 61'000'000'000;
            progress(counted);
            std::mutex lock;
            std::condition_variable_any wake;
            std::unique_lock held(lock);
            wake.wait(held, stop, [] { return false; });
            return test::emptyFolderScan(c.rootPath);
        };
    }
    fixture->session =
        std::make_unique<ScanSession>(root, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
    ReviewStore::Collaborators c;
    c.history = std::make_shared<HistoryProvider>(
        [path = fixture->tree.path("history.sqlite")]() -> std::expected<std::filesystem::path, std::string> {
            return path;
        });
    c.queue = &fixture->queue;
    c.runningApps = [] { return std::vector<RunningApplication>{}; };
    fixture->review = std::make_unique<ReviewStore>(c);
    fixture->model = std::make_unique<DuplicatesModel>(*fixture->session, *fixture->review,
                                                       DuplicatesModel::Dependencies{});
    DuplicatesModel& model = *fixture->model;
    ScanSession& session = *fixture->session;
    model.setRunning(true);
    // The failure card draws whatever the session did; here over an idle one.
    if (state != State::idle && state != State::failed) {
        session.startFullScan();
        if (state == State::scanning)
            test::runUntil([&] { return session.phase() == ScanSession::Phase::scanning; });
        else
            test::runUntil([&] { return test::settled(session) && !model.isWalking(); });
    }
    if (state == State::foundNothing) {
        model.find();
        test::runUntil([&] { return !model.isFinding(); });
    }
    kept.push_back(std::move(fixture));
    return model;
}

#define HOSTED(view)                                                                                         \
    "import QtQuick\nimport Kelvarin.Duplicates\n"                                                           \
    "Item { id: host; property var value: null\n"                                                            \
    "  Loader { anchors.fill: parent; active: host.value !== null\n"                                         \
    "    sourceComponent: " view " } }\n"

void hand(QObject* root, DuplicatesModel& model) {
    root->setProperty("value", QVariant::fromValue(&model));
}

KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "gate-idle",
                     .qml = HOSTED("DuplicatesGate { model: host.value }"),
                     .prepare = [](QObject* root) { hand(root, modelIn(State::idle)); }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "gate-scanning",
                     .qml = HOSTED("DuplicatesGate { model: host.value }"),
                     .prepare = [](QObject* root) { hand(root, modelIn(State::scanning)); }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "gate-finishing",
                     .qml = HOSTED("DuplicatesGate { model: host.value; isFinishing: true }"),
                     .prepare = [](QObject* root) { hand(root, modelIn(State::ready)); }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "locked",
                     .qml = HOSTED("DuplicatesLockedGate { model: host.value }"),
                     .prepare = [](QObject* root) { hand(root, modelIn(State::failed)); }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "find-ready",
                     .qml = HOSTED("DuplicatesFindGate { model: host.value }"),
                     .prepare = [](QObject* root) { hand(root, modelIn(State::ready)); }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "find-no-candidates",
                     .qml = HOSTED("DuplicatesFindGate { model: host.value }"),
                     .prepare = [](QObject* root) { hand(root, modelIn(State::noCandidates)); }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "find-reading-15",
                     .qml = HOSTED("DuplicatesFindGate { model: host.value }"),
                     .prepare = [](QObject* root) {
                         DuplicatesModel& model = modelIn(State::ready);
                         model.showProgress(Progress{Progress::Step::sampling, 4, 8});
                         hand(root, model);
                     }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "find-reading-65",
                     .qml = HOSTED("DuplicatesFindGate { model: host.value }"),
                     .prepare = [](QObject* root) {
                         DuplicatesModel& model = modelIn(State::ready);
                         model.showProgress(Progress{Progress::Step::reading, 5'000'000, 10'000'000});
                         hand(root, model);
                     }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "find-nothing",
                     .qml = HOSTED("DuplicatesFindGate { model: host.value }"),
                     .prepare = [](QObject* root) { hand(root, modelIn(State::foundNothing)); }});

} // namespace
