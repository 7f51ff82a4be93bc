/*
 * Draws pictures of the Large Files section, from single badges and chips to the whole screen.
 * Most cases take a model from modelOf, which builds a fixture from a Setup on first use and keeps
 * it under the setup's name. makeFixture scans a made file tree through a fake and waits until the
 * model has settled, where the state allows it. Pictures of the standard fixture share one model,
 * so they go through shownModel, which puts back what an earlier picture may have changed. The
 * model is set on the QML root last, and a Loader then builds the content.
 */
#include "Features/LargeFiles/LargeFilesModel.h"
#include "Features/LargeFiles/LargeFilesSection.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/UserDefaults.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Rules/RulesTreeFixture.h"
#include "tests/Screenshots/ScreenshotCase.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <map>
#include <thread>

namespace {

// The Large Files content is always dark, on neutral step 1.
#define LARGE_FILES_HOST(content)                                                                            \
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.LargeFiles\n"                                      \
    "Rectangle { Scheme.forced: Scheme.Dark; color: Scheme.palette.neutral.step1\n" content "\n}\n"

// Ten badges for nine statuses: "managed" comes twice, with and without a detail, since the detail
// is optional.
KELVARIN_SCREENSHOT(
    {.view = "LargeFiles",
     .name = "badges",
     .size = {360, 300},
     .qml = LARGE_FILES_HOST("Column { x: 20; y: 20; spacing: 8\n"
                             " LargeFileStatusBadge { status: \"managed\"; detail: \"Photos\" }\n"
                             " LargeFileStatusBadge { status: \"managed\" }\n"
                             " LargeFileStatusBadge { status: \"covered\"; detail: \"node.npm-cache\" }\n"
                             " LargeFileStatusBadge { status: \"outsideHome\" }\n"
                             " LargeFileStatusBadge { status: \"otherDisk\"; detail: \"Backup\" }\n"
                             " LargeFileStatusBadge { status: \"cloud\" }\n"
                             " LargeFileStatusBadge { status: \"appData\" }\n"
                             " LargeFileStatusBadge { status: \"checking\" }\n"
                             " LargeFileStatusBadge { status: \"inReview\" }\n"
                             " LargeFileStatusBadge { status: \"available\" } }")});

KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "chips-all-off",
                     .size = {1000, 70},
                     .qml = LARGE_FILES_HOST("LargeFilesChips { x: 20; y: 20 }")});
// The chips are given by key, "videos" and "downloads", with no model behind them. shownModel
// takes keys of the same kind for the pictures that filter real rows.
KELVARIN_SCREENSHOT(
    {.view = "LargeFiles",
     .name = "chips-two-on",
     .size = {1000, 70},
     .qml = LARGE_FILES_HOST("LargeFilesChips { x: 20; y: 20; chips: [\"videos\", \"downloads\"] }")});

// A startup disk of hand-made files and its Large Files model with every status: scanned once,
// stopped part way, still scanning or never scanned (for the gate).
enum class ScanState { never, done, stopped, running };

// The recipe for one fixture. The name is also the key under which modelOf keeps it, so two setups
// that differ in a field must differ in name, or the second gets the first one's model. Of the
// file choices one wins, in the order realImage, deepFolders, smallFiles; with none set, the
// standard files are used.
struct Setup {
    const char* name; // of the fixture's settings file
    ScanState scan = ScanState::done;
    // Handed on as the scan's inaccessible items. It has no effect with ScanState::never, where no
    // scan delivers a result.
    std::vector<kelvarin::InaccessibleItem> unreadable;
    // Only files below 100 MB, so the standard threshold lists nothing.
    bool smallFiles = false;
    // Last-opened dates for all but two files, and the filter by last opened over a year ago.
    bool byLastOpened = false;
    // A real image at "Pictures/Harbour.png" under a folder of its own, the disk's only file.
    bool realImage = false;
    // Long names in deep folders, as a project's renders and a camera's card copied whole give them.
    bool deepFolders = false;
};

// Members are destroyed from last to first: the model goes before the settings and sessions it was
// built with, and the folder that holds the settings file goes at the end. A new member that uses
// another belongs after it.
struct LargeFilesFixture {
    QTemporaryDir folder;
    std::unique_ptr<kelvarin::ScanSessions> sessions;
    std::unique_ptr<QSettings> defaults;
    std::unique_ptr<kelvarin::LargeFilesModel> model;
};

// Builds the file tree that the fake scan returns. Except for the image, these files exist in the
// tree alone and nothing is written to disk, so sizes of several gigabytes cost nothing. Sizes are
// decimal: 4'200 * MB is 4.2 GB.
kelvarin::test::RulesTreeFixture fixtureFiles(const Setup& setup, const QTemporaryDir& folder) {
    constexpr std::int64_t MB = 1'000'000;
    if (setup.realImage) {
        // Rooted at the temporary folder instead of "/", so that the entry's path leads to the
        // picture that is really written there.
        kelvarin::test::RulesTreeFixture fixture(folder.path().toStdString());
        // QImage::save does not create folders, so this one has to exist before the picture is
        // written.
        QDir(folder.path()).mkpath(QStringLiteral("Pictures"));
        QImage picture(960, 640, QImage::Format_RGB32);
        QPainter painter(&picture);
        // A new QImage holds undefined pixels. The gradient fills the whole rectangle, so none of
        // them is left in the file.
        QLinearGradient sky(0, 0, 0, 640);
        sky.setColorAt(0, QColor(0x2b, 0x5d, 0x8c));
        sky.setColorAt(1, QColor(0xf2, 0xb2, 0x6b));
        painter.fillRect(picture.rect(), sky);
        painter.setBrush(QColor(0x1d, 0x2b, 0x38));
        painter.setPen(Qt::NoPen);
        // The dark band starts at 470 and is 170 high, so it ends at the picture's lower edge,
        // 640. The disc drawn next spans 260 to 400 and stays clear of it.
        painter.drawRect(0, 470, 960, 170);
        painter.setBrush(QColor(0xfb, 0xe3, 0xa8));
        painter.drawEllipse(QPoint(640, 330), 70, 70);
        // Painting is finished before the image is saved, so the file holds all the shapes drawn
        // above.
        painter.end();
        picture.save(folder.filePath(QStringLiteral("Pictures/Harbour.png")));
        // The tree gives 240 MB whatever the PNG really weighs. With its true size the file could
        // fall below the 100 MB threshold and would have no row to preview.
        fixture.file("Pictures/Harbour.png", 240 * MB, 1'690'000'000);
        return fixture;
    }
    kelvarin::test::RulesTreeFixture fixture("/");
    // The sizes are all well over 100 MB, so these files pass the standard threshold. Two have
    // long names in deep folders and two have short ones, which puts cut and uncut text in the
    // same list.
    if (setup.deepFolders) {
        fixture
            .file("home/ann/Projects/Customer work/2023/Northern lights documentary/Footage/Day 4/Camera B/"
                  "Proxies/A004_C012_0412XY_001 northern lights over the fjord, long exposure.mov",
                  6'400 * MB, 1'650'000'000)
            .file("home/ann/Pictures/Imported from the camera card on the evening of the second trip/DCIM/"
                  "100CANON/Full resolution exports for the printed album/panorama-stitched-final.tiff",
                  2'100 * MB, 1'690'000'000)
            .file("home/ann/Downloads/debian-12.5.0-amd64-DVD-1.iso", 3'900 * MB, 1'700'000'000)
            .file("home/ann/Music/Live set.flac", 610 * MB, 1'580'000'000);
        return fixture;
    }
    // The largest is 80 MB, below the standard 100 MB, so the disk has files and the list is still
    // empty.
    if (setup.smallFiles) {
        fixture.file("home/ann/Movies/Clip.mkv", 80 * MB, 1'400'000'000)
            .file("home/ann/Pictures/Scan.png", 40 * MB, 1'690'000'000)
            .file("home/ann/Documents/Thesis.docx", 12 * MB, 1'300'000'000);
        return fixture;
    }
    // Fourteen files, the smallest 120 MB, so all of them pass the standard threshold;
    // "strip-14-rows" counts on that number. Three are videos, which "strip-3-rows" counts on.
    // Names matter too: the inspector and preview pictures look rows up by them, and the metadata
    // reader goes by their endings.
    fixture.file("home/ann/Movies/Trips/Iceland 2023.mov", 4'200 * MB, 1'650'000'000)
        .file("home/ann/Downloads/debian-12.5.0-amd64-DVD-1.iso", 3'900 * MB, 1'700'000'000)
        .file("home/ann/VMs/Windows.utm/disk.img", 3'100 * MB, 1'690'000'000)
        .file("home/ann/Movies/Wedding.mp4", 2'300 * MB, 1'500'000'000)
        .file("home/ann/Pictures/Panorama.tiff", 1'200 * MB, 1'610'000'000)
        .file("home/ann/Documents/Scans/archive-2019.pdf", 820 * MB, 1'560'000'000)
        .file("home/ann/.local/share/Steam/game.pak", 760 * MB, 1'720'000'000)
        .file("home/ann/Music/Live set.flac", 610 * MB, 1'580'000'000)
        .file("home/ann/Backups/photos-backup.zip", 540 * MB, 1'600'000'000)
        .file("home/ann/Downloads/firmware.dmg", 480 * MB, 1'690'000'000)
        .file("opt/toolchain/sdk.tar", 410 * MB, 1'600'000'000)
        .file("home/ann/Movies/Family holidays in the north of Iceland, summer of 2023, the whole trip "
              "in one take, uncut.mov",
              300 * MB, 1'400'000'000)
        .file("home/ann/Pictures/Scan.png", 180 * MB, 1'690'000'000)
        .file("home/ann/Documents/Thesis.docx", 120 * MB, 1'300'000'000);
    return fixture;
}

// Builds sessions and model, starts the scan and brings it to the state the setup asks for. On
// return a done or stopped scan has reached the model, a running one is still held in the fake,
// and with never no scan was begun.
std::unique_ptr<LargeFilesFixture> makeFixture(const Setup& setup) {
    using namespace kelvarin;
    auto made = std::make_unique<LargeFilesFixture>();
    const ScanTree tree = fixtureFiles(setup, made->folder).build();
    RuleSet rules;
    // Matches the "home/ann" paths of the made files, so they lie inside the home folder while
    // opt/toolchain/sdk.tar lies outside it.
    rules.home = "/home/ann";
    // Starts from the production dependencies and replaces some: quick is emptied, the capacity is
    // unknown, and scan returns the made tree.
    auto deps = ScanSession::Dependencies::production("/", rules);
    deps.quick.reset();
    deps.readCapacity = [](const std::string&) { return std::optional<VolumeCapacity>(); };
    const ScanState state = setup.scan;
    // Tree, state and unreadable items are captured by value. The setup is often a temporary that
    // ends with the caller's statement, while the session may still run this function later.
    deps.scan = [tree, state, unreadable = setup.unreadable](const ScanConfiguration&, const auto& progress,
                                                             std::stop_token stop) {
        // A stopped or running scan holds until it is asked to stop.
        if (state == ScanState::stopped || state == ScanState::running) {
            progress(ScanProgress{.files = 412'377, .directories = 38'104, .allocatedBytes = 96'400'000'000});
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Reached at once for a done scan, and after a stop request for a stopped or running one.
        // The same tree comes back either way; a stopped scan differs in being marked partial,
        // which tells the section that the result does not cover the whole disk.
        ScanResult result;
        result.tree = tree;
        result.inaccessible = unreadable;
        result.isPartial = state == ScanState::stopped;
        return result;
    };
    // The local pointer is kept beside the one given to the sessions, because the code below
    // drives this session itself.
    auto startup =
        std::make_shared<ScanSession>("/", rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
    ScopeCoverage coverage;
    coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
    made->sessions = std::make_unique<ScanSessions>(
        startup, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
        coverage,
        [](const std::string& root) { return std::shared_ptr<ScanSession>(test::makeSession(root)); });
    // In the fixture's own folder: two runs at once never share a settings file.
    made->defaults = UserDefaults::open(made->folder.filePath(QString::fromLatin1(setup.name)));
    LargeFilesModel::Dependencies modelDeps;
    // Decimal units are fixed here, so the starting filter does not depend on the units a user or
    // system would choose.
    modelDeps.standard = [] { return LargeFilesFilter::standard(ByteUnits::decimal); };
    // A fixed present, so that the ages of the files do not grow from one run to the next.
    modelDeps.now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'735'000'000)); };
    // Facts come from the ending of the path, not from a file on disk: .zip has hard links and
    // .pdf is in the cloud. When dates are asked for, .flac and .docx go without one. The standard
    // tree has one of each, which leaves 12 dated files of 14.
    modelDeps.reader = [dated = setup.byLastOpened](const std::string& path) {
        LargeFileMetadata facts;
        facts.hasHardLinks = path.ends_with(".zip");
        facts.isCloud = path.ends_with(".pdf");
        // Against the fixed present, this date lies 135,000,000 seconds back, about 1,562 days, so
        // a dated file clearly passes the filter of one year.
        if (dated && !path.ends_with(".flac") && !path.ends_with(".docx"))
            facts.lastOpened = std::chrono::system_clock::time_point(std::chrono::seconds(1'600'000'000));
        return facts;
    };
    made->model =
        std::make_unique<LargeFilesModel>(*made->sessions, nullptr, *made->defaults, std::move(modelDeps));
    // Changes a copy of the model's own filter, so settings not named here keep the model's
    // values. The scope is the whole disk; with the home folder alone, sdk.tar under opt would
    // drop out of the list.
    LargeFilesFilter filter = made->model->filter();
    filter.scope = LargeFilesFilter::Scope::disk();
    if (setup.byLastOpened) {
        filter.basis = LargeFilesFilter::AgeBasis::lastOpened;
        filter.age = LargeFilesFilter::Age::year;
    }
    // Filter first, then the model is set running, then the scan starts. The first result is thus
    // handled with the filter the picture needs.
    made->model->setFilter(filter);
    made->model->setRunning(true);
    if (state != ScanState::never)
        startup->startFullScan();
    // The stop has to wait for the scanning phase, or it could come before there is a scan to
    // stop. The fake holds until that request, so the scan cannot finish by itself in between.
    if (state == ScanState::stopped) {
        test::runUntil([&] { return startup->phase() == ScanSession::Phase::scanning; });
        startup->stop();
    }
    // Waits for the model and not just the scan, because the rows must belong to the latest result
    // before a picture is taken. A running scan is left out: it holds until it is stopped, so a
    // wait for its result would not end.
    if (state == ScanState::done || state == ScanState::stopped)
        test::runUntil([&] { return made->model->isCurrent() && !made->model->isBusy(); });
    return made;
}

// The fixture of one setup, made on first use and kept for the harness's run.
kelvarin::LargeFilesModel& modelOf(const Setup& setup) {
    // The keys are strings, so equal names meet in one entry even when the literals are different
    // objects in memory.
    static std::map<std::string, std::unique_ptr<LargeFilesFixture>> made;
    // The lookup adds an empty entry for a new name, and the check below fills it. Later calls
    // skip makeFixture and do not look at the setup's other fields, so they get the model as the
    // last picture left it.
    auto& fixture = made[setup.name];
    if (!fixture)
        fixture = makeFixture(setup);
    return *fixture->model;
}

kelvarin::LargeFilesModel& largeFilesModel() {
    return modelOf({.name = "kelvarin-shots-large-files.json"});
}

// Has its own name, so the standard model's finished scan does not reach it and the gate is what
// shows.
kelvarin::LargeFilesModel& idleModel() {
    return modelOf({.name = "kelvarin-shots-large-files-idle.json", .scan = ScanState::never});
}

// The fixture model in its standard state, with the given kind chips and maximum.
kelvarin::LargeFilesModel& shownModel(const QStringList& chips = {},
                                      std::optional<std::int64_t> maximum = std::nullopt) {
    // Checked files, refused folder, maximum, units, threshold and chips are set anew, because
    // other pictures change them on this same model. The selected row is not among them: a picture
    // that depends on a selection makes it after this call. The order in which pictures are made
    // then does not matter for the values set here.
    auto& model = largeFilesModel();
    model.setChecked({});
    model.setRefusedFolder(std::nullopt);
    // Taken from the model, so the scope of the whole disk chosen in makeFixture stays in place.
    kelvarin::LargeFilesFilter filter = model.filter();
    filter.maximum = maximum;
    filter.units = kelvarin::ByteUnits::decimal;
    filter.threshold = kelvarin::LargeFilesFilter::standardThreshold;
    model.setFilter(filter);
    model.setChipKeys(chips);
    return model;
}

void listWith(QObject* root, bool checked) {
    auto& model = shownModel();
    if (checked) {
        model.setRowChecked(0, true);
        model.setRowChecked(1, true);
    }
    // Row 1 is selected in both pictures. In "list-picked" it is also checked, while row 0 is
    // checked without being selected, so the two marks can be told apart.
    model.selectRow(1);
    // Set last: this makes the Loader active, and the list is then built on a model already in its
    // final state.
    root->setProperty("filesModel", QVariant::fromValue(&model));
}

// The property has the type LargeFilesModel, so the variant must hold a pointer of that type. The
// Loader waits for it, which keeps LargeFilesList from being built with a null model.
#define LIST_HOST                                                                                            \
    LARGE_FILES_HOST(                                                                                        \
        "id: host\n property LargeFilesModel filesModel: null\n"                                             \
        "Loader { anchors.fill: parent; anchors.margins: 12; active: host.filesModel !== null; "             \
        "sourceComponent: LargeFilesList { largeFiles: host.filesModel } }")

KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "list-every-status",
                     .size = {1100, 560},
                     .qml = LIST_HOST,
                     .prepare = [](QObject* root) { listWith(root, false); }});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "list-picked",
                     .size = {1100, 560},
                     .qml = LIST_HOST,
                     .prepare = [](QObject* root) { listWith(root, true); }});

// A part of the section over the fixture model: `section` is its LargeFilesSection.
#define SECTION_HOST(content)                                                                                \
    LARGE_FILES_HOST(                                                                                        \
        "id: host\n property LargeFilesModel filesModel: null\n"                                             \
        "LargeFilesSection { id: filesSection; model: host.filesModel }\n"                                   \
        "Loader { anchors.fill: parent; anchors.margins: 16; active: host.filesModel !== null; "             \
        "sourceComponent: " content " }")

// Takes no ownership: the fixture map keeps the model. The root must declare a property called
// filesModel, as the host macros that use this do. Because the assignment makes the Loader build
// its content, changes to the model belong before it, and searches for the built items after it.
void withModel(QObject* root, kelvarin::LargeFilesModel& model) {
    root->setProperty("filesModel", QVariant::fromValue(&model));
}

KELVARIN_SCREENSHOT(
    {.view = "LargeFiles",
     .name = "header-wide",
     .size = {1280, 260},
     .qml = SECTION_HOST("Item { LargeFilesHeader { width: parent.width; section: filesSection } }"),
     .prepare = [](QObject* root) { withModel(root, shownModel()); }});
// The same content and model as "header-wide", with 760 instead of 1280 to lay out in and more
// height for what has to wrap.
KELVARIN_SCREENSHOT(
    {.view = "LargeFiles",
     .name = "header-narrow",
     .size = {760, 320},
     .qml = SECTION_HOST("Item { LargeFilesHeader { width: parent.width; section: filesSection } }"),
     .prepare = [](QObject* root) { withModel(root, shownModel()); }});
// The videos chip leaves three of the fourteen files: "Iceland 2023.mov", "Wedding.mp4" and the
// long "Family holidays" film.
KELVARIN_SCREENSHOT(
    {.view = "LargeFiles",
     .name = "strip-3-rows",
     .size = {1100, 140},
     .qml =
         SECTION_HOST("Item { LargeFilesStrip { width: parent.width; height: 104; section: filesSection } }"),
     .prepare = [](QObject* root) { withModel(root, shownModel({"videos"})); }});
KELVARIN_SCREENSHOT(
    {.view = "LargeFiles",
     .name = "strip-14-rows",
     .size = {1100, 140},
     .qml =
         SECTION_HOST("Item { LargeFilesStrip { width: parent.width; height: 104; section: filesSection } }"),
     .prepare = [](QObject* root) { withModel(root, shownModel()); }});

// The inspector of one fixture row, chosen by its name.
void inspectorOf(QObject* root, const char* name) {
    auto& model = shownModel();
    // Goes through the rows the model shows, so a name that the filter hides is not found, and the
    // selection then stays as it was. The search does not stop at a match; among equal names the
    // last would win.
    for (std::size_t i = 0; i < model.rows().size(); ++i) {
        if (model.rows()[i].file->name == name)
            model.selectRow(static_cast<int>(i));
    }
    withModel(root, model);
}

// Both values are bound to the section, so the inspector follows the row selected in the model
// without being handed it.
#define INSPECTOR_HOST                                                                                       \
    SECTION_HOST("Item { LargeFileInspector { height: parent.height; row: filesSection.selectedRow; "        \
                 "sizeTooltip: filesSection.selectedSizeTooltip } }")

KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "inspector-video",
                     .size = {340, 560},
                     .qml = INSPECTOR_HOST,
                     .prepare = [](QObject* root) { inspectorOf(root, "Iceland 2023.mov"); }});
// The tree's file is disk.img inside the folder Windows.utm. The search is for the folder's name,
// since the package is listed as one row.
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "inspector-package",
                     .size = {340, 560},
                     .qml = INSPECTOR_HOST,
                     .prepare = [](QObject* root) { inspectorOf(root, "Windows.utm"); }});
// Neighbouring literals join into one name. It must equal the name in fixtureFiles character for
// character, although the text is broken at another place there.
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "inspector-long-name",
                     .size = {340, 560},
                     .qml = INSPECTOR_HOST,
                     .prepare = [](QObject* root) {
                         inspectorOf(root, "Family holidays in the north of Iceland, summer of 2023, the "
                                           "whole trip in one take, uncut.mov");
                     }});
// This row is a cloud file because the fixture's reader says so for paths that end in .pdf.
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "inspector-cloud",
                     .size = {340, 560},
                     .qml = INSPECTOR_HOST,
                     .prepare = [](QObject* root) { inspectorOf(root, "archive-2019.pdf"); }});

// The whole section as the window shows it.
#define SCREEN_HOST                                                                                          \
    "import QtQuick\nimport Kelvarin.LargeFiles\n"                                                           \
    "Item { id: host\n property LargeFilesModel filesModel: null\n"                                          \
    "Loader { anchors.fill: parent; active: host.filesModel !== null; "                                      \
    "sourceComponent: LargeFilesScreen { model: host.filesModel } } }"

KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "section-list",
                     .size = {1280, 800},
                     .qml = SCREEN_HOST,
                     .prepare = [](QObject* root) {
                         auto& model = shownModel();
                         // Selecting row 0 and checking row 1 shows the inspector's row and the
                         // picked file as two different rows.
                         model.selectRow(0);
                         model.setRowChecked(1, true);
                         withModel(root, model);
                     }});
// The section's part of the smallest window, 1280 by 800, beside the rail: long names and deep
// places are cut before the share bar.
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "section-smallest-window-deep-folders",
                     .size = {1280 - 88, 800},
                     .qml = SCREEN_HOST,
                     .prepare = [](QObject* root) {
                         // Goes to modelOf directly, because shownModel always works on the
                         // standard fixture. This model is used by this picture alone, so there is
                         // nothing to reset.
                         auto& model =
                             modelOf({.name = "kelvarin-shots-large-files-deep.json", .deepFolders = true});
                         model.selectRow(0);
                         withModel(root, model);
                     }});
// A maximum of 1 MB under a threshold of 100 MB leaves no size that fits both, so a scanned disk
// full of large files lists none. The next call of shownModel clears the maximum again.
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "section-no-match",
                     .size = {1280, 800},
                     .qml = SCREEN_HOST,
                     .prepare = [](QObject* root) { withModel(root, shownModel({}, 1'000'000)); }});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "gate-idle",
                     .size = {1280, 800},
                     .qml = SCREEN_HOST,
                     .prepare = [](QObject* root) { withModel(root, idleModel()); }});
// Sizes in binary units for one picture: the shared units go back to decimal with its view. Its
// own model, which the section brings into the units as it opens.
void idleInBinaryUnits(QObject* root) {
    // The units are shared by the whole program, so they are changed before the model and its
    // section are made, and put back when the root is destroyed. The connected lambda captures
    // nothing and so does not depend on anything that ends with the view.
    kelvarin::ByteUnitsStore::shared().setValue(kelvarin::ByteUnits::binary);
    QObject::connect(root, &QObject::destroyed,
                     [] { kelvarin::ByteUnitsStore::shared().setValue(kelvarin::ByteUnits::decimal); });
    withModel(root,
              modelOf({.name = "kelvarin-shots-large-files-idle-binary.json", .scan = ScanState::never}));
}

KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "gate-idle-binary-smallest-window",
                     .size = {1280 - 88, 800},
                     .qml = SCREEN_HOST,
                     .prepare = idleInBinaryUnits});
// Uses the model that the smaller window's picture uses, since both go through the same setup
// name. Each still sets the units itself, because the end of one view puts them back to decimal.
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "gate-idle-binary-large-window",
                     .size = {1920 - 88, 1080},
                     .qml = SCREEN_HOST,
                     .prepare = idleInBinaryUnits});
// The section is given no model and there is no prepare step, so what shows comes from the locked
// gate itself.
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "gate-locked-card",
                     .size = {1280, 800},
                     .qml = LARGE_FILES_HOST("LargeFilesLockedGate { anchors.fill: parent; "
                                             "section: LargeFilesSection {} }")});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "message-empty",
                     .size = {900, 400},
                     .qml = "import QtQuick\nimport Kelvarin.HUD\n"
                            "Rectangle { Scheme.forced: Scheme.Dark; color: Scheme.palette.neutral.step1\n"
                            "DeveloperMessage { anchors.fill: parent; symbol: \"doc.badge.ellipsis\"; "
                            "title: \"No files over 100 MB\"; "
                            "detail: \"The scan was stopped, so some folders were not looked at.\" } }"});
// Qt.callLater puts open off until control is back in the event loop, so the sheet opens after its
// creation has finished rather than in the middle of it.
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "sheet-decimal",
                     .size = {600, 360},
                     .qml = SECTION_HOST("Item { LargeFilesThresholdSheet { section: filesSection; "
                                         "Component.onCompleted: Qt.callLater(open) } }"),
                     .prepare = [](QObject* root) { withModel(root, shownModel()); }});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "folder-alert",
                     .size = {600, 360},
                     .qml = SECTION_HOST("Item { LargeFilesRefusedAlert { section: filesSection } }"),
                     .prepare = [](QObject* root) {
                         auto& model = shownModel();
                         // Set after shownModel, which clears a refused folder; the other way
                         // round the alert would have nothing to tell.
                         model.setRefusedFolder(std::string("/media/ann/Backup/Photos"));
                         withModel(root, model);
                     }});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "toolbar",
                     .size = {400, 80},
                     .qml = SECTION_HOST("Item { LargeFilesToolbar { section: filesSection } }"),
                     .prepare = [](QObject* root) { withModel(root, shownModel()); }});

// The toolbar with one of its menus open.
void menuOpen(QObject* root, const char* menu) {
    // The toolbar does not exist until the model is set, so the search for the menu has to come
    // afterwards. The Loader is not asynchronous, which is why the menu can be found on the very
    // next line.
    withModel(root, shownModel());
    // When no item has this name nothing is clicked, and the picture shows the toolbar with its
    // menus closed.
    if (QObject* found = kelvarin::test::findNamed(root, QString::fromLatin1(menu)))
        QMetaObject::invokeMethod(found, "clicked");
}

// The first parameter is called shotName because a parameter called name would also replace the
// word in ".name" and break the initialiser. menu is the object name that menuOpen searches for.
#define MENU_SHOT(shotName, menu)                                                                            \
    KELVARIN_SCREENSHOT({.view = "LargeFiles",                                                               \
                         .name = shotName,                                                                   \
                         .size = {420, 440},                                                                 \
                         .qml = SECTION_HOST("Item { LargeFilesToolbar { section: filesSection } }"),        \
                         .prepare = [](QObject* root) { menuOpen(root, menu); }})

MENU_SHOT("menu-size", "sizeMenu");
MENU_SHOT("menu-age", "ageMenu");
MENU_SHOT("menu-place", "placeMenu");

KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "sheet-binary",
                     .size = {600, 360},
                     .qml = SECTION_HOST("Item { LargeFilesThresholdSheet { section: filesSection; "
                                         "Component.onCompleted: Qt.callLater(open) } }"),
                     .prepare = [](QObject* root) {
                         auto& model = shownModel();
                         kelvarin::LargeFilesFilter filter = model.filter();
                         filter.units = kelvarin::ByteUnits::binary;
                         // This is 100 times 1,048,576 bytes, a round 100 in binary units, where
                         // the decimal standard is 100,000,000. Units and threshold are changed
                         // together so the sheet shows a round number; the next shownModel puts
                         // both back.
                         filter.threshold = 104'857'600;
                         model.setFilter(filter);
                         withModel(root, model);
                     }});

// The gate before a scan without Full Disk Access (an injected probe): the alert, the locked
// chip and the locked zone of the blocks.
// What the scan missed, in the header: a stopped scan, folders it could not read (the access link
// only when one of them refused permission) and files without a last-opened date.
kelvarin::LargeFilesModel& missedModel(bool permissionDenied) {
    using Reason = kelvarin::InaccessibleItem::Reason;
    // The two fixtures need two names, as they differ in state, unreadable folders and dates. The
    // first brings the three notes together: the stop, two unreadable folders, one of them for
    // lack of permission, and the .flac and .docx files without a date. The second is a whole scan
    // with a single unreadable folder, whose reason is not a refused permission.
    if (permissionDenied)
        return modelOf({.name = "kelvarin-shots-large-files-missed.json",
                        .scan = ScanState::stopped,
                        .unreadable = {{"/home/ann/.cache/private", Reason::permissionDenied()},
                                       {"/srv/backup", Reason::system(5)}},
                        .byLastOpened = true});
    return modelOf({.name = "kelvarin-shots-large-files-unreadable.json",
                    .unreadable = {{"/srv/backup", Reason::system(5)}}});
}

KELVARIN_SCREENSHOT(
    {.view = "LargeFiles",
     .name = "header-stopped-unreadable-undated",
     .size = {1280, 300},
     .qml = SECTION_HOST("Item { LargeFilesHeader { width: parent.width; section: filesSection } }"),
     .prepare = [](QObject* root) { withModel(root, missedModel(true)); }});
KELVARIN_SCREENSHOT(
    {.view = "LargeFiles",
     .name = "header-unreadable-without-link",
     .size = {1280, 260},
     .qml = SECTION_HOST("Item { LargeFilesHeader { width: parent.width; section: filesSection } }"),
     .prepare = [](QObject* root) { withModel(root, missedModel(false)); }});

// The chip row with the pointer over the "Videos" chip.
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "chips-one-hovered",
                     .size = {1000, 70},
                     .qml = LARGE_FILES_HOST("LargeFilesChips { x: 20; y: 20 }"),
                     .prepare = [](QObject* root) {
                         // The chip is found by its object name. Without it there is nothing to
                         // point at, and the row is drawn with no chip hovered.
                         auto* chip = qobject_cast<QQuickItem*>(
                             kelvarin::test::findNamed(root, QStringLiteral("chip.videos")));
                         if (!chip)
                             return;
                         // Once the window shows and the row has placed its chips.
                         QTimer::singleShot(150, chip, [chip] {
                             // The centre is worked out when the timer fires, not before, since
                             // the chip has its final place only after the row is laid out. As the
                             // timer's context object, the chip also cancels the call if it is
                             // destroyed within the 150 ms. mapToScene gives window coordinates,
                             // which the mouse move expects.
                             const QPointF centre =
                                 chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2));
                             QTest::mouseMove(chip->window(), centre.toPoint());
                         });
                     }});

// The selection bar over two picked files while they are being added, and after an add that
// refused two files.
#define BAR_HOST(state)                                                                                      \
    LARGE_FILES_HOST("id: host\n property LargeFilesModel filesModel: null\n"                                \
                     "Loader { x: 20; y: 20; active: host.filesModel !== null; "                             \
                     "sourceComponent: LargeFilesSelectionBar { model: host.filesModel; " state " } }")

// The adding state is set in the QML, so no add really runs and the bar cannot leave this state
// before the picture is taken. The two rows are checked before the model is set, so the bar is
// built with its count.
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "bar-adding",
                     .size = {520, 90},
                     .qml = BAR_HOST("adding: true"),
                     .prepare = [](QObject* root) {
                         auto& model = shownModel();
                         model.setRowChecked(0, true);
                         model.setRowChecked(1, true);
                         withModel(root, model);
                     }});
// shownModel clears the checked rows, so here the bar has two refused files and no picked ones.
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "bar-refused",
                     .size = {900, 90},
                     .qml = BAR_HOST("rejected: 2"),
                     .prepare = [](QObject* root) { withModel(root, shownModel()); }});

// The gate while the disk is scanned, and while the scan finishes with the report built.
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "gate-scanning",
                     .size = {1280, 800},
                     .qml = SCREEN_HOST,
                     .prepare = [](QObject* root) {
                         // makeFixture returns as soon as this scan is started, and the fake then
                         // holds it until a stop is requested. The scan therefore stays under way
                         // for as long as the picture needs.
                         withModel(root, modelOf({.name = "kelvarin-shots-large-files-scanning.json",
                                                  .scan = ScanState::running}));
                     }});
// The finishing state is set on the section itself, over a model whose scan is long done. The real
// moment is too short to be caught reliably by waiting for it.
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "gate-finishing",
                     .size = {1280, 800},
                     .qml = LARGE_FILES_HOST(
                         "id: host\n property LargeFilesModel filesModel: null\n"
                         "LargeFilesSection { id: filesSection; model: host.filesModel; isFinishing: true }\n"
                         "Loader { anchors.fill: parent; active: host.filesModel !== null; "
                         "sourceComponent: LargeFilesGate { section: filesSection } }"),
                     .prepare = [](QObject* root) { withModel(root, shownModel()); }});

// "No files over 100 MB" after a whole scan and after a stopped one.
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "section-empty",
                     .size = {1280, 800},
                     .qml = SCREEN_HOST,
                     .prepare = [](QObject* root) {
                         // Has files of 80, 40 and 12 MB, so the scan is complete and yet nothing
                         // reaches 100 MB.
                         withModel(root, modelOf({.name = "kelvarin-shots-large-files-empty.json",
                                                  .smallFiles = true}));
                     }});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "section-empty-stopped",
                     .size = {1280, 800},
                     .qml = SCREEN_HOST,
                     .prepare = [](QObject* root) {
                         // Holds the same small files as the picture before, but its result is
                         // marked partial. It needs a name of its own, or it would get the whole
                         // scan's model.
                         withModel(root, modelOf({.name = "kelvarin-shots-large-files-empty-stopped.json",
                                                  .scan = ScanState::stopped,
                                                  .smallFiles = true}));
                     }});

// The preview window's content: another file's symbol, name, size and "Open"; an image's picture.
#define PREVIEW_HOST                                                                                         \
    LARGE_FILES_HOST("id: host\n property LargeFilesModel filesModel: null\n"                                \
                     "LargeFilesSection { id: filesSection; model: host.filesModel }\n"                      \
                     "Loader { anchors.fill: parent; active: host.filesModel !== null; "                     \
                     "sourceComponent: LargeFilePreviewContent { section: filesSection } }")

void previewOf(QObject* root, kelvarin::LargeFilesModel& model, const char* name) {
    // The section in the QML takes its model from this property, so it is set before a preview is
    // asked for by row number.
    withModel(root, model);
    // The null check sits in the loop's condition: without a section no row is looked at and no
    // preview is opened.
    auto* section = root->findChild<kelvarin::LargeFilesSection*>();
    for (std::size_t i = 0; section && i < model.rows().size(); ++i) {
        if (model.rows()[i].file->name == name)
            section->preview(static_cast<int>(i));
    }
}

// There is no such film on disk, only an entry in the made tree, so the preview has to do with
// what the row knows.
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "preview-other-file",
                     .size = {640, 480},
                     .qml = PREVIEW_HOST,
                     .prepare = [](QObject* root) { previewOf(root, shownModel(), "Wedding.mp4"); }});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "preview-image",
                     .size = {640, 480},
                     .qml = PREVIEW_HOST,
                     .prepare = [](QObject* root) {
                         // The one fixture whose file is really on disk, because the preview has
                         // to load the picture itself. The name must stay the one that
                         // fixtureFiles writes and lists.
                         previewOf(
                             root,
                             modelOf({.name = "kelvarin-shots-large-files-image.json", .realImage = true}),
                             "Harbour.png");
                     }});

} // namespace

#undef SECTION_HOST
#undef SCREEN_HOST
