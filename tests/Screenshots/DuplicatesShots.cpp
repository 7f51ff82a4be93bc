/*
 * Registers the screenshot cases of the Duplicates views. A case's `prepare` picks a `State`,
 * which decides both the files written into a temporary home and how far the scan session and the
 * model are driven: left idle, stopped in the scan, scanned, or scanned and searched for copies.
 * The finished model goes into the root object's `value` property, from which the QML of the case
 * reads it. Each call of `modelIn` builds a fixture of its own, so what one case picks or sends to
 * Review does not reach the next. A few cases put progress, a report or an adding state straight
 * on the model.
 */
#include "Features/Duplicates/DuplicatesModel.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewStore.h"
#include "tests/Features/Duplicates/DuplicateTestSupport.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/ReviewCollaborators.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Screenshots/ScreenshotCase.h"
#include "tests/Support/TempTree.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

using namespace kelvarin;
using Progress = DuplicateFinder::Progress;

// Chooses files and progress together. `idle` and `failed` give the same unscanned model, `ready`
// and `noCandidates` stop after the scan, and the `found` ones also run the find. A new state has
// to be placed in `fillHome` and in both conditions of `modelIn`, or it gets the common files and
// a scan without a find.
enum class State {
    idle,
    scanning,
    failed,
    ready,
    noCandidates,
    foundNothing,
    found,
    foundMany,
    foundUndecodable
};

// Declared in order of dependence: the session reads the tree, the review store is built with the
// queue, and the model is built over session and review. Members are destroyed in reverse order,
// so the model goes before the objects it was given by reference.
struct DuplicatesFixture {
    test::TempTree tree;
    HistoryQueue queue;
    std::unique_ptr<ScanSession> session;
    std::unique_ptr<ReviewStore> review;
    std::unique_ptr<DuplicatesModel> model;
};

// A picture with a sky, a horizon a third down and a sun, as PNG bytes; padded after its end to
// `size` bytes so that it counts as a candidate (readers stop at the picture's end).
std::string pictureBytes(unsigned seed, int width, int height, std::size_t size) {
    // A new QImage of this kind starts with undefined pixels. The two `fillRect` calls below cover
    // it completely: for a height of 420 the sky takes rows 0 to 139 and the ground the remaining
    // 280.
    QImage picture(width, height, QImage::Format_RGB32);
    // The seed turns the hue by 37 degrees a step and the ground lies 120 degrees further on. Seed
    // 8 gives a sky of 296 and a ground of 416 % 360 = 56; the remainder keeps both within the hue
    // range.
    const QColor sky = QColor::fromHsv(static_cast<int>(seed * 37 % 360), 120, 200);
    const QColor ground = QColor::fromHsv(static_cast<int>((seed * 37 + 120) % 360), 150, 110);
    QPainter painter(&picture);
    // Ends the fade at the horizon, so the plain sky colour is reached just where the ground
    // begins.
    QLinearGradient fade(0, 0, 0, height / 3.0);
    fade.setColorAt(0, sky.lighter(130));
    fade.setColorAt(1, sky);
    painter.fillRect(0, 0, width, height / 3, fade);
    painter.fillRect(0, height / 3, width, height - height / 3, ground);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 226, 140));
    // The sun's diameter, taken from the shorter side so that it fits tall and wide pictures
    // alike. At 640 by 420 it is 70: the centre lies at (426, 105) with a radius of 35, so the
    // sun's lower edge touches the horizon at 140.
    const int sun = std::min(width, height) / 6;
    painter.drawEllipse(QPoint(width * 2 / 3, height / 3 - sun / 2), sun / 2, sun / 2);
    // Painting has to be finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    std::string out(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The test also keeps the subtraction from wrapping round. A PNG that already has `size` bytes
    // or more is returned whole, so a size of 0 means no padding at all.
    if (out.size() < size)
        out += test::patternedBytes(size - out.size(), seed);
    return out;
}

// A home with copies in four folders, or with files of one size but other content.
void fillHome(test::TempTree& tree, State state) {
    // Nothing is written, not even a folder, so the scan that follows finds no files of this home.
    if (state == State::noCandidates)
        return;
    // Takes seed before size, the reverse of `patternedBytes`. Files meant as copies are given the
    // same seed and the same size; a different seed stands for different content.
    const auto content = [&](unsigned seed, std::size_t size) { return test::patternedBytes(size, seed); };
    // Copies named as pictures whose bytes no reader can decode: their covers fall back to icons.
    if (state == State::foundUndecodable) {
        // Makes three pairs, one per seed from 40 to 42, with sizes of 1'000'000, 1'090'000 and
        // 1'180'000 bytes. The sizes differ between pairs, so a file shares its size only with its
        // own copy.
        for (unsigned i = 0; i < 3; ++i) {
            const std::string name = "broken-" + std::to_string(i) + ".png";
            for (const char* folder : {"Pictures/", "Downloads/"})
                test::writeBytes(tree.path("home/" + std::string(folder) + name),
                                 content(40 + i, 1'000'000 + i * 90'000));
        }
        return;
    }
    // Equal sizes with different seeds: the two files are alike by size, and only their content
    // tells them apart, so the find has something to read and no group to report.
    if (state == State::foundNothing) {
        test::writeBytes(tree.path("home/Documents/a.pdf"), content(1, 1'100'000));
        test::writeBytes(tree.path("home/Downloads/b.pdf"), content(2, 1'100'000));
        return;
    }
    // Five files with the same bytes. The names with "-cloud" and "-clone" matter, because
    // `markedReader` recognises those two copies by their path.
    for (const char* file : {"Documents/report.pdf", "Downloads/report.pdf", "Desktop/report.pdf",
                             "Downloads/report-cloud.pdf", "Desktop/report-clone.pdf"})
        test::writeBytes(tree.path(std::string("home/") + file), content(1, 1'100'000));
    // A second name for the file just written, so it has to come after the loop: the call throws
    // if its target does not exist. With it the report has six names, which the cases looking for
    // a group of more than four members rely on.
    std::filesystem::create_hard_link(tree.path("home/Downloads/report.pdf"),
                                      tree.path("home/Downloads/report-link.pdf"));
    // The clip and the scan below have their own seeds and sizes, so they form two further groups,
    // of three and two copies. Later steps address Desktop/report.pdf and Downloads/clip.mkv by
    // name; renaming either breaks `results`.
    for (const char* file : {"Videos/clip.mkv", "Downloads/clip.mkv", "Pictures/clip.mkv"})
        test::writeBytes(tree.path(std::string("home/") + file), content(2, 1'300'000));
    for (const char* file : {"Documents/scan.tiff", "Documents/Old/scan.tiff"})
        test::writeBytes(tree.path(std::string("home/") + file), content(3, 1'200'000));
    // The states without a branch of their own, from `idle` to `found`, share the three groups
    // written so far.
    if (state != State::foundMany)
        return;
    // Adds nine pairs to the three groups above, which makes the twelve of the "strip-12" case.
    // Sizes run from 1'000'000 to 1'720'000 in steps of 90'000 and do not meet the 1'100'000,
    // 1'200'000 or 1'300'000 of the other files.
    for (unsigned i = 0; i < 9; ++i) {
        const std::string name = "photo-" + std::to_string(i) + ".png";
        // Encoded once and written twice, so both copies are equal byte for byte.
        const std::string bytes = pictureBytes(i, 640, 420, 1'000'000 + i * 90'000);
        for (const char* folder : {"Pictures/", "Downloads/"})
            test::writeBytes(tree.path("home/" + std::string(folder) + name), bytes);
    }
}

// The live reader, except that copies named "-cloud" cannot be examined and "-clone" ones share
// every block, as the section shows them.
DuplicateReader markedReader() {
    // Only `facts` is replaced; the other functions of the live reader stay, so file contents are
    // still read from the tree.
    DuplicateReader reader = DuplicateReader::live();
    reader.facts = [](const std::string& path) {
        auto facts = DuplicateReader::readFacts(path);
        // The whole path is searched, not just the file name, so a folder with such a marker in
        // its name would mark every file below it.
        if (path.find("-cloud") != std::string::npos)
            facts.isCloud = true;
        if (path.find("-clone") != std::string::npos)
            facts.clone = CloneInfo{.privateSize = 0};
        return facts;
    };
    return reader;
}

// Kept for the life of the program: the window draws from them after `prepare` returns.
DuplicatesModel& modelIn(State state) {
    // Holds pointers, so a fixture keeps its address when the vector grows and the references
    // handed out earlier stay valid.
    static std::vector<std::unique_ptr<DuplicatesFixture>> kept;
    auto fixture = std::make_unique<DuplicatesFixture>();
    fillHome(fixture->tree, state);
    // The session scans the whole temporary tree, while the rules take its "home" folder as the
    // user's home.
    const std::string root = fixture->tree.root().string();
    const RuleSet rules = RuleSet::builtIn(fixture->tree.path("home").string(), std::nullopt);
    auto deps = ScanSession::Dependencies::production(root, rules);
    // The dependencies must be in their final form before they are moved into the session below.
    deps.quick.reset();
    if (state == State::scanning) {
        test::scanCountedUntilStopped(deps);
    }
    fixture->session =
        std::make_unique<ScanSession>(root, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
    // The history lies in the fixture's own tree, beside "home", so a copy sent to Review in one
    // case leaves no trace in another.
    fixture->review = std::make_unique<ReviewStore>(
        test::reviewCollaborators(test::historyAt(fixture->tree.path("history.sqlite")), fixture->queue));
    DuplicatesModel::Dependencies modelDeps;
    modelDeps.reader = markedReader();
    fixture->model =
        std::make_unique<DuplicatesModel>(*fixture->session, *fixture->review, std::move(modelDeps));
    DuplicatesModel& model = *fixture->model;
    ScanSession& session = *fixture->session;
    // Comes before the scan, so the model is already running when the session starts to change and
    // when the wait below asks whether it is walking.
    model.setRunning(true);
    // The failure card draws whatever the session did; here over an idle one.
    if (state != State::idle && state != State::failed) {
        // The waits differ because a scan held in progress does not settle: `scanning` is content
        // with the phase, the other states wait for both the session and the model's own walk to
        // finish.
        session.startFullScan();
        if (state == State::scanning)
            test::runUntil([&] { return session.phase() == ScanSession::Phase::scanning; });
        else
            test::runUntil([&] { return test::settled(session) && !model.isWalking(); });
    }
    // `ready` and `noCandidates` are left out, so their model has a finished scan but no results,
    // as the gate before a find needs it.
    if (state == State::foundNothing || state == State::found || state == State::foundMany ||
        state == State::foundUndecodable) {
        // Started only after the walk has ended, and waited for here, so callers can read the
        // report and the groups at once.
        model.find();
        test::runUntil([&] { return !model.isFinding(); });
    }
    // Moves only the pointer: `fixture` is empty from here on, but the object stays where it is
    // and `model` still refers to it.
    kept.push_back(std::move(fixture));
    return model;
}

// Views given here read the model as `host.value`, the property that `duplicatesHand` sets, so the
// two names have to change together.
#define HOSTED(view) KELVARIN_DARK_HOSTED("Duplicates", view)

// Passes a bare pointer without ownership; the model stays alive through `kept`. The cases set the
// model up first and call this last, so the view meets it in its final state.
void duplicatesHand(QObject* root, DuplicatesModel& model) {
    root->setProperty("value", QVariant::fromValue(&model));
}

KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "gate-idle",
                     .qml = HOSTED("DuplicatesGate { anchors.fill: parent; model: host.value }"),
                     .prepare = [](QObject* root) { duplicatesHand(root, modelIn(State::idle)); }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "gate-scanning",
                     .qml = HOSTED("DuplicatesGate { anchors.fill: parent; model: host.value }"),
                     .prepare = [](QObject* root) { duplicatesHand(root, modelIn(State::scanning)); }});
// `isFinishing` is set in the QML, over a model whose scan has already ended, so the picture does
// not depend on catching a short moment.
KELVARIN_SCREENSHOT(
    {.view = "Duplicates",
     .name = "gate-finishing",
     .qml = HOSTED("DuplicatesGate { anchors.fill: parent; model: host.value; isFinishing: true }"),
     .prepare = [](QObject* root) { duplicatesHand(root, modelIn(State::ready)); }});
// Uses a model that was not scanned; the locked look comes from the gate chosen in the QML.
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "locked",
                     .qml = HOSTED("DuplicatesLockedGate { anchors.fill: parent; model: host.value }"),
                     .prepare = [](QObject* root) { duplicatesHand(root, modelIn(State::failed)); }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "find-ready",
                     .qml = HOSTED("DuplicatesFindGate { anchors.fill: parent; model: host.value }"),
                     .prepare = [](QObject* root) { duplicatesHand(root, modelIn(State::ready)); }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "find-no-candidates",
                     .qml = HOSTED("DuplicatesFindGate { anchors.fill: parent; model: host.value }"),
                     .prepare = [](QObject* root) { duplicatesHand(root, modelIn(State::noCandidates)); }});
// No find is running here, so nothing replaces the progress that is put on the model and the
// picture holds still.
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "find-reading-15",
                     .qml = HOSTED("DuplicatesFindGate { anchors.fill: parent; model: host.value }"),
                     .prepare = [](QObject* root) {
                         DuplicatesModel& model = modelIn(State::ready);
                         // Halfway through the sampling step, 4 of 8. The next case is halfway
                         // through the reading step, 5'000'000 of 10'000'000, so it is the step
                         // that takes the case names from 15 to 65.
                         model.showProgress(Progress{Progress::Step::sampling, 4, 8});
                         duplicatesHand(root, model);
                     }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "find-reading-65",
                     .qml = HOSTED("DuplicatesFindGate { anchors.fill: parent; model: host.value }"),
                     .prepare = [](QObject* root) {
                         DuplicatesModel& model = modelIn(State::ready);
                         model.showProgress(Progress{Progress::Step::reading, 5'000'000, 10'000'000});
                         duplicatesHand(root, model);
                     }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "find-nothing",
                     .qml = HOSTED("DuplicatesFindGate { anchors.fill: parent; model: host.value }"),
                     .prepare = [](QObject* root) { duplicatesHand(root, modelIn(State::foundNothing)); }});

// The results of a find over the copies above: one Desktop copy sent to Review, one picked.
DuplicatesModel& results(State state = State::found) {
    // Needs a state that has the report and clip files and runs a find, which holds for `found`
    // and `foundMany`.
    DuplicatesModel& model = modelIn(state);
    // Paths are built from the model's own home, so that they match the paths of the copies it
    // found.
    const std::string home = model.home();
    model.setChecked({home + "/Desktop/report.pdf"});
    model.addPicksToReview();
    // The second pick must wait for the first to be taken into Review; otherwise both steps would
    // work on the selection at the same time.
    test::runUntil([&] { return !model.isAdding(); });
    model.setChecked({home + "/Downloads/clip.mkv"});
    // `front` needs at least one visible group, which the find over these files provides.
    model.setSelectionText(QString::fromStdString(model.visibleGroups().front().id));
    return model;
}

// Edits a copy of the true report and shows that instead, so the groups stay real while the
// header's notices are set. The report can be dereferenced because `results` has waited for the
// find. The paths listed as unreadable are names only; no such files are written, and a count of 0
// leaves the list empty.
DuplicatesModel& withReport(bool isPartial, std::size_t unreadable) {
    DuplicatesModel& model = results();
    DuplicateReport report = *model.report();
    report.isPartial = isPartial;
    report.unreadable.clear();
    for (std::size_t i = 0; i < unreadable; ++i)
        report.unreadable.push_back(model.home() + "/Documents/locked-" + std::to_string(i) + ".pdf");
    model.showReport(report);
    return model;
}

KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "card",
                     .size = {340, 760},
                     .qml = HOSTED("DuplicateCard { x: 20; y: 20; height: 720; model: host.value }"),
                     .prepare = [](QObject* root) {
                         // `results` has already chosen the first visible group; the loop replaces
                         // that choice.
                         DuplicatesModel& model = results();
                         // The group with a kept, an in-Review, a cloud, a hard-linked and a clone copy.
                         for (const auto& group : model.currentGroups()) {
                             // Only the report group passes this test, since the clip has three
                             // copies and the scan two.
                             if (group.members.size() > 4)
                                 model.setSelectionText(QString::fromStdString(group.id));
                         }
                         duplicatesHand(root, model);
                     }});
KELVARIN_SCREENSHOT(
    {.view = "Duplicates",
     .name = "list",
     .size = {900, 420},
     .qml = HOSTED("DuplicateList { anchors.fill: parent; anchors.margins: 20; model: host.value }"),
     .prepare = [](QObject* root) { duplicatesHand(root, results()); }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "header-wide-stopped",
                     .size = {1100, 240},
                     .qml = HOSTED("DuplicatesHeader { x: 22; y: 18; width: 1056; model: host.value }"),
                     .prepare = [](QObject* root) { duplicatesHand(root, withReport(true, 3)); }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "header-narrow-unreadable-1",
                     .size = {520, 300},
                     .qml = HOSTED("DuplicatesHeader { x: 22; y: 18; width: 476; model: host.value }"),
                     .prepare = [](QObject* root) { duplicatesHand(root, withReport(false, 1)); }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "header-wide-unreadable-3",
                     .size = {1100, 240},
                     .qml = HOSTED("DuplicatesHeader { x: 22; y: 18; width: 1056; model: host.value }"),
                     .prepare = [](QObject* root) { duplicatesHand(root, withReport(false, 3)); }});
// The three groups are the report, the clip and the scan.
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "strip-3",
                     .size = {900, 150},
                     .qml = HOSTED("DuplicatesStrip { x: 20; y: 20; width: 860; model: host.value }"),
                     .prepare = [](QObject* root) { duplicatesHand(root, results()); }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "strip-12",
                     .size = {900, 150},
                     .qml = HOSTED("DuplicatesStrip { x: 20; y: 20; width: 860; model: host.value }"),
                     .prepare = [](QObject* root) { duplicatesHand(root, results(State::foundMany)); }});
// Pictures no reader can decode, chosen one group after another: each cover falls back to its
// icon, with the strip, the card and the list all asking for the same failed pictures.
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "section-undecodable",
                     .size = {1280, 800},
                     .qml = HOSTED("DuplicatesScreen { anchors.fill: parent; model: host.value }"),
                     .prepare = [](QObject* root) { duplicatesHand(root, modelIn(State::foundUndecodable)); },
                     .shown =
                         [](QObject* root) {
                             // The property holds the model as a plain object pointer, and the
                             // cast brings back its type. This step works on the model that
                             // `prepare` handed over, so it relies on that having run first.
                             auto* model =
                                 qobject_cast<DuplicatesModel*>(root->property("value").value<QObject*>());
                             for (const auto& group : model->currentGroups()) {
                                 // Each choice gets 300 ms before the next one, so the three
                                 // groups take about 0.9 seconds in all.
                                 model->setSelectionText(QString::fromStdString(group.id));
                                 // The pictures are asked on the provider's threads; their answers come back.
                                 test::runFor(300);
                             }
                         }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "bar-picked",
                     .size = {520, 90},
                     .qml = HOSTED("DuplicatesSelectionBar { x: 20; y: 20; model: host.value }"),
                     .prepare = [](QObject* root) { duplicatesHand(root, results()); }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "bar-refused",
                     .size = {1100, 90},
                     .qml = HOSTED("DuplicatesSelectionBar { x: 20; y: 20; model: host.value }"),
                     .prepare = [](QObject* root) {
                         DuplicatesModel& model = results();
                         // The copy changed after the find: the plan refuses it.
                         const std::string path = model.home() + "/Downloads/clip.mkv";
                         // Seed 99 replaces seed 2 while the length stays at 1'300'000 bytes, so
                         // the size alone does not show that the file has changed.
                         test::writeBytes(path, test::patternedBytes(1'300'000, 99));
                         model.addPicksToReview();
                         // The result of the attempt is known only when the adding has ended, so
                         // the model is handed over after this wait.
                         test::runUntil([&] { return !model.isAdding(); });
                         duplicatesHand(root, model);
                     }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "bar-adding",
                     .size = {520, 90},
                     .qml = HOSTED("DuplicatesSelectionBar { x: 20; y: 20; model: host.value }"),
                     .prepare = [](QObject* root) {
                         DuplicatesModel& model = results();
                         // Sets only the shown state. Nothing is being added, so there is no end
                         // to wait for and the bar stays as it is.
                         model.showAdding(true);
                         duplicatesHand(root, model);
                     }});

// The tall and the wide example of a cover: the picture fills it, centred across, its upper third
// at the middle.
#define COVER(w, h)                                                                                          \
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Duplicates\n"                                      \
    "Rectangle { id: host; property var value: null; property string key\n"                                  \
    "  Scheme.forced: Scheme.Dark; color: Scheme.palette.neutral.step1\n"                                    \
    "  Loader { anchors.fill: parent; active: host.value !== null\n"                                         \
    "    sourceComponent: Item { DuplicateCover { x: 20; y: 20; width: " #w "; height: " #h "\n"             \
    "      model: host.value; kind: \"image\"; symbol: \"photo\"; tint: \"media\"; pathKey: host.key } } } " \
    "}\n"

// The size is part of the file name, so the tall and the wide picture lie side by side in one
// static tree, which outlives the call because the cover reads the file later. The key is the path
// in hexadecimal, where "/" becomes "2f". It is set before the model, since a model that is not
// null makes the Loader build the cover.
void handPicture(QObject* root, int width, int height) {
    static test::TempTree pictures;
    const std::string path =
        pictures.path("picture-" + std::to_string(width) + "x" + std::to_string(height) + ".png").string();
    test::writeBytes(path, pictureBytes(3, width, height, 0));
    root->setProperty("key", QString::fromLatin1(QByteArray::fromStdString(path).toHex()));
    duplicatesHand(root, modelIn(State::noCandidates));
}

// The picture is 100 by 300 for a cover of 100 by 104: it fits the width at full scale and 196 of
// its rows have to be cut. Its horizon, at row 100, shows where the cut was made.
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "cover-tall",
                     .size = {140, 144},
                     .qml = COVER(100, 104),
                     .prepare = [](QObject* root) { handPicture(root, 100, 300); }});
// The picture is 400 by 100 for a cover of 200 by 104. Filling the height takes a scale of 1.04,
// which makes it 416 wide, so 108 are cut from each side.
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "cover-wide",
                     .size = {240, 144},
                     .qml = COVER(200, 104),
                     .prepare = [](QObject* root) { handPicture(root, 400, 100); }});
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "section",
                     .size = {1280, 800},
                     .qml = HOSTED("DuplicatesScreen { anchors.fill: parent; model: host.value }"),
                     .prepare = [](QObject* root) { duplicatesHand(root, results()); }});
// The nine photo pairs hold PNG data that can be decoded, so covers with pictures appear beside
// those of the other files.
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "section-pictures",
                     .size = {1280, 800},
                     .qml = HOSTED("DuplicatesScreen { anchors.fill: parent; model: host.value }"),
                     .prepare = [](QObject* root) { duplicatesHand(root, results(State::foundMany)); }});

// The section as a 1280×800 window shows it, beside the rail and below the toolbar, with the group
// of most copies chosen: the card's last copy is reached by scrolling its body.
KELVARIN_SCREENSHOT({.view = "Duplicates",
                     .name = "section-1280x800",
                     .size = {1192, 738},
                     .qml = HOSTED("DuplicatesScreen { anchors.fill: parent; model: host.value }"),
                     .prepare = [](QObject* root) {
                         // The size of 1192 by 738 leaves 88 of the window's width and 62 of its
                         // height for the parts around the section.
                         DuplicatesModel& model = results();
                         for (const auto& group : model.currentGroups())
                             if (group.members.size() > 4)
                                 model.setSelectionText(QString::fromStdString(group.id));
                         duplicatesHand(root, model);
                     }});

} // namespace

// The next file of a batch may host its views differently.
#undef HOSTED
