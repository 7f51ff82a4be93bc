/*
 * Declares screenshot cases for the Explorer, each naming its view, its image size and the QML to
 * draw. Most cases carry a prepare step that fetches a made disk by kind, drives its model into
 * the wanted state, hands that model to the QML root as "value", and in some cases then opens a
 * menu or popover. The banner and row cases have no such step, since their QML spells out every
 * value itself. Made disks are built once per kind and shared for the rest of the process, so
 * searches, filters and checks made for one case are still in the model when another case asks for
 * the same kind.
 */
#include "Features/Explorer/ExplorerModel.h"
#include "StorageEngine/NodeAtPath.h"
#include "tests/Features/Explorer/ExplorerMadeDisk.h"
#include "tests/QtSupport/FakeSectionReview.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Rules/RulesTreeFixture.h"
#include "tests/Screenshots/ScreenshotCase.h"

#include <map>

// The Explorer's header, banners, rows, selection bar and toolbar menus over made disks. A named
// namespace: the harness compiles its files as one unit.
namespace explorerViewShots {

using namespace kelvarin;
using test::ExplorerMadeDisk;

// Decimal megabytes, so 4'200 * MB is 4.2 GB. The 64-bit type matters: 5'800 * MB is
// 5,800,000,000, more than a 32-bit int can hold.
constexpr std::int64_t MB = 1'000'000;

// With `linked`, a second name of the holiday film, hard-linked: checking it makes an estimate.
ScanTree homeTree(bool linked = false) {
    // Paths are given to the fixture without a leading slash because its root is "/";
    // "home/ann/notes.txt" is later looked up as "/home/ann/notes.txt".
    test::RulesTreeFixture tree("/");
    // The second name has the same size and time as the film below and differs by its flag. Only
    // the disk of kind "linked" holds this path, so a lookup of it on another kind finds nothing.
    if (linked)
        tree.file("home/ann/Movies/Holiday 2023 (copy).mov", 4'200 * MB, 1'690'000'000,
                  NodeFlags::hardLinkDuplicate);
    // The nine sizes add up to 14,831 MB. libbig.so lies outside /home/ann, so its 900 MB belong
    // to the disk but not to the home: the home's files come to 13,931 MB.
    return tree.file("home/ann/Movies/Holiday 2023.mov", 4'200 * MB, 1'690'000'000)
        .file("home/ann/Movies/Interview.mp4", 1'300 * MB, 1'640'000'000)
        .file("home/ann/Downloads/ubuntu-24.04.iso", 5'800 * MB, 1'700'000'000)
        .file("home/ann/Downloads/setup.deb", 96 * MB, 1'700'000'000)
        .file("home/ann/Documents/Thesis.pdf", 120 * MB, 1'300'000'000)
        .file("home/ann/Documents/Receipts/2024.pdf", 12 * MB, 1'300'000'000)
        .file("home/ann/archive/2019/photos.tar", 2'400 * MB, 1'500'000'000)
        .file("home/ann/notes.txt", 3 * MB, 1'700'000'000)
        .file("usr/lib/libbig.so", 900 * MB, 1'600'000'000)
        .build();
}

// "none": every used byte counted; "folders": nothing left over but refused folders; "size": space
// left over and refused folders; "linked": a hard-linked file; "review": a Review store to add to.
ExplorerMadeDisk& disk(const std::string& kind) {
    // Kept to the end of the process: a model must not outlive the application's teardown order.
    static std::map<std::string, ExplorerMadeDisk*> made;
    // A kind asked for the first time gets a null entry here. The variable is a reference into the
    // map, so the assignment at the end of the function is what stores the new disk.
    ExplorerMadeDisk*& shown = made[kind];
    // A disk built earlier comes back with its model as the last caller left it. A caller that
    // depends on a certain search, filter or set of checks has to set it itself.
    if (shown)
        return *shown;
    // A kind that no comparison here names gets the plain tree and the refused folders, so a
    // misspelt kind does not fail but behaves like "folders".
    ExplorerMadeDisk::Options options{.home = "/home/ann", .tree = homeTree(kind == "linked")};
    if (kind == "review")
        options.review = new test::FakeSectionReview<ExplorerReview>();
    // The second volume is what puts a removable disk in the scope menu. The tree has no files
    // under its path.
    options.volumes = {{.id = "R", .name = "System", .path = "/", .isInternal = true},
                       {.id = "U", .name = "USB Stick", .path = "/media/ann/USB", .isRemovable = true}};
    // The count is taken from a fresh tree without the second film name, whatever the kind, so the
    // used space of the "linked" disk holds the film's 4,200 MB once.
    const std::int64_t counted = [] {
        const ScanTree tree = homeTree();
        return tree.allocatedSize(tree.root);
    }();
    // Used space equal to the count leaves nothing unexplained. For "size" it is 3,400 MB higher:
    // with a count of 14,831 MB, used becomes 18,231 MB and the difference is space the scan did
    // not see.
    const std::int64_t used = kind == "size" ? counted + 3'400 * MB : counted;
    // The last two figures are the same, capacity less used. With 14,831 MB used of 500,000 MB,
    // both are 485,169 MB.
    options.capacity = VolumeCapacity("System", 500'000 * MB, 500'000 * MB - used, 500'000 * MB - used);
    if (kind != "none")
        for (const char* path : {"/root", "/var/lib/private", "/etc/ssl/private"})
            options.inaccessible.push_back(
                {.path = path, .reason = InaccessibleItem::Reason::permissionDenied()});
    // The options are moved from here, so nothing may read them afterwards. The disk is never
    // deleted, which keeps the returned reference good for every later caller.
    shown = new ExplorerMadeDisk(std::move(options));
    return *shown;
}

// Sets the property that the QML strings read as host.value. The variant carries a plain pointer,
// so the model must outlive the scene; the disks from disk() do, being kept to the end of the
// process.
void hand(QObject* root, ExplorerModel& model) {
    root->setProperty("value", QVariant::fromValue(&model));
}

// Finds an item by name below the root and triggers it without any mouse event. A name that
// matches nothing returns quietly, so the case goes on with the menu still closed: renaming an
// item in the QML means changing the name passed here too.
void open(QObject* root, const char* name) {
    QObject* found = test::findNamed(root, QString::fromLatin1(name));
    if (!found)
        return;
    // The scope island opens its menu through its own function; the other menus are buttons.
    if (found->metaObject()->indexOfMethod("openMenu()") >= 0)
        QMetaObject::invokeMethod(found, "openMenu");
    else
        QMetaObject::invokeMethod(found, "clicked");
}

// The 44 taken off the width is the 22 on the left plus the same on the right, so a scene 1000
// wide has a header of 956.
#define HEADER_VIEW "ExplorerHeader { x: 22; y: 20; width: parent.width - 44; model: host.value }"

KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "header-none",
                     .size = {1000, 120},
                     .qml = KELVARIN_DARK_HOSTED("Explorer", HEADER_VIEW),
                     .prepare = [](QObject* root) { hand(root, *disk("none").model); }});
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "header-folders",
                     .size = {1000, 120},
                     .qml = KELVARIN_DARK_HOSTED("Explorer", HEADER_VIEW),
                     .prepare = [](QObject* root) { hand(root, *disk("folders").model); }});
// Much taller than the other header cases, 560 against 120, to leave room for the popover below
// the header.
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "header-size-popover",
                     .size = {1000, 560},
                     .qml = KELVARIN_DARK_HOSTED("Explorer", HEADER_VIEW),
                     .prepare = [](QObject* root) {
                         // The model goes in before the popover is opened, because the header
                         // takes its content from host.value.
                         hand(root, *disk("size").model);
                         open(root, "notScannedFact");
                     }});

// The search line over results with their folders, "Top level" among them.
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "search-results",
                     .size = {1100, 420},
                     .qml = KELVARIN_DARK_HOSTED(
                         "Explorer", "Column { x: 22; y: 16; width: parent.width - 44; spacing: 12\n"
                                     " ExplorerHeader { width: parent.width; model: host.value }\n"
                                     " Rectangle { width: parent.width; height: 320; radius: 16; "
                                     "color: Scheme.palette.neutral.step2\n"
                                     "  ExplorerOutlineView { anchors.fill: parent; anchors.topMargin: 6; "
                                     "model: host.value } } }"),
                     .prepare = [](QObject* root) {
                         ExplorerMadeDisk& made = disk("none");
                         made.show("/home/ann");
                         // Names such as notes.txt and setup.deb contain this letter, so the
                         // search has rows to show. The next line needs that: front() on an empty
                         // list is undefined behaviour.
                         made.search("t");
                         made.model->setFocus(made.model->lineRows().front().id);
                         hand(root, *made.model);
                     }});

// The stopped, partial (its disk being scanned) and disconnected banners.
KELVARIN_SCREENSHOT(
    {.view = "Explorer",
     .name = "banners",
     .size = {900, 260},
     .qml =
         "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Explorer\n"
         "Rectangle { Scheme.forced: Scheme.Dark; color: Scheme.palette.neutral.step1\n"
         " Column { x: 20; y: 20; width: parent.width - 40; spacing: 14\n"
         "  ExplorerBannerView { width: parent.width; banner: 'stopped'; message: 'The scan was stopped, so "
         "some folders are missing or incomplete.' }\n"
         "  ExplorerBannerView { width: parent.width; banner: 'partial'; canScan: false; message: 'Some "
         "folders changed during the scan, so this result is incomplete.' }\n"
         "  ExplorerBannerView { width: parent.width; banner: 'disconnected'; message: ''; disconnected: "
         "({name: 'USB Stick', hasEjectedAt: true, ejectedAt: new Date(2026, 11, 14, 9, 30), showsResult: "
         "true, isPartial: false}) } } }"});

// Rows of every status and kind as lines give them: a focused row, a checked folder and a row
// inside it, a listed file, small files, app data, an unreadable folder, another disk's item and
// one a cleanup rule covers.
// clang-format off
KELVARIN_SCREENSHOT(
    {.view = "Explorer",
     .name = "rows",
     .size = {1100, 440},
     .qml =
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Explorer\n"
    "Rectangle { Scheme.forced: Scheme.Dark; color: Scheme.palette.neutral.step1\n"
    " Rectangle { x: 16; y: 16; width: parent.width - 32; height: parent.height - 32; radius: 16\n"
    "  color: Scheme.palette.neutral.step2\n"
    " Column { y: 4; width: parent.width\n"
    "  ExplorerRowView { width: parent.width; index: 0; pathKey: ''; location: undefined; badgeDetail: ''; isFocused: true;\n"
    "   displayName: 'Downloads'; depth: 0; kind: 'folder'; isExpandable: true; isExpanded: true\n"
    "   share: 0.42; shareText: '42%'; itemCount: 212; sizeText: '6.1 GB'; isUnreadable: false; isMountedDisk: false\n"
    "   status: 'available'; isChecked: false; category: ''; badgeSymbol: ''; badgeTitle: '' }\n"
    "  ExplorerRowView { width: parent.width; index: 0; pathKey: ''; location: undefined; badgeDetail: '';\n"
    "   displayName: 'ubuntu-24.04.iso'; depth: 1; kind: 'file'; isExpandable: false; isExpanded: false\n"
    "   share: 0.95; shareText: '95%'; itemCount: 1; sizeText: '5.8 GB'; isUnreadable: false; isMountedDisk: false\n"
    "   status: 'inReview'; isChecked: false; category: 'media'; badgeSymbol: 'tray.full'; badgeTitle: 'In Review' }\n"
    "  ExplorerRowView { width: parent.width; index: 0; pathKey: ''; location: undefined; badgeDetail: '';\n"
    "   displayName: 'archive'; depth: 0; kind: 'folder'; isExpandable: true; isExpanded: true\n"
    "   share: 0.18; shareText: '18%'; itemCount: 40; sizeText: '2.4 GB'; isUnreadable: false; isMountedDisk: false\n"
    "   status: 'available'; isChecked: true; category: 'documents'; badgeSymbol: ''; badgeTitle: '' }\n"
    "  ExplorerRowView { width: parent.width; index: 0; pathKey: ''; location: undefined; badgeDetail: '';\n"
    "   displayName: 'photos.tar'; depth: 1; kind: 'file'; isExpandable: false; isExpanded: false\n"
    "   share: 1; shareText: '100%'; itemCount: 1; sizeText: '2.4 GB'; isUnreadable: false; isMountedDisk: false\n"
    "   status: 'insideChecked'; isChecked: true; category: 'documents'; badgeSymbol: ''; badgeTitle: '' }\n"
    "  ExplorerRowView { width: parent.width; index: 0; pathKey: ''; location: undefined; badgeDetail: '';\n"
    "   displayName: 'notes.txt'; depth: 1; kind: 'listedFile'; isExpandable: false; isExpanded: false\n"
    "   share: 0.001; shareText: '0%'; itemCount: 1; sizeText: '4 KB'; isUnreadable: false; isMountedDisk: false\n"
    "   status: 'listedFile'; isChecked: false; category: ''; badgeSymbol: ''; badgeTitle: '' }\n"
    "  ExplorerRowView { width: parent.width; index: 0; pathKey: ''; location: undefined; badgeDetail: '';\n"
    "   displayName: '1,204 small files'; depth: 1; kind: 'smallFiles'; isExpandable: true; isExpanded: false\n"
    "   share: 0.02; shareText: '2%'; itemCount: 1204; sizeText: '48 MB'; isUnreadable: false; isMountedDisk: false\n"
    "   status: 'available'; isChecked: false; category: ''; badgeSymbol: ''; badgeTitle: '' }\n"
    "  ExplorerRowView { width: parent.width; index: 0; pathKey: ''; location: undefined; badgeDetail: '';\n"
    "   displayName: '.config'; depth: 0; kind: 'folder'; isExpandable: true; isExpanded: false\n"
    "   share: 0.03; shareText: '3%'; itemCount: 980; sizeText: '310 MB'; isUnreadable: false; isMountedDisk: false\n"
    "   status: 'appData'; isChecked: false; category: 'appData'; badgeSymbol: 'lock.fill'; badgeTitle: 'App data' }\n"
    "  ExplorerRowView { width: parent.width; index: 0; pathKey: ''; location: undefined; badgeDetail: '';\n"
    "   displayName: 'private'; depth: 0; kind: 'unreadable'; isExpandable: false; isExpanded: false\n"
    "   share: 0; shareText: '0%'; itemCount: 0; sizeText: 'Unknown'; isUnreadable: true; isMountedDisk: false\n"
    "   status: 'unreadable'; isChecked: false; category: ''; badgeSymbol: 'lock.fill'; badgeTitle: 'Can\\'t read' }\n"
    "  ExplorerRowView { width: parent.width; index: 0; pathKey: ''; location: undefined; badgeDetail: '';\n"
    "   displayName: 'Backups'; depth: 0; kind: 'folder'; isExpandable: true; isExpanded: false\n"
    "   share: 0.3; shareText: '30%'; itemCount: 12; sizeText: '3.1 GB+'; isUnreadable: false; isMountedDisk: false\n"
    "   status: 'otherDisk'; isChecked: false; category: 'documents'; badgeSymbol: 'eye'; badgeTitle: 'On USB Stick' }\n"
    "  ExplorerRowView { width: parent.width; index: 0; pathKey: ''; location: undefined; badgeDetail: '';\n"
    "   displayName: 'build'; depth: 0; kind: 'folder'; isExpandable: true; isExpanded: false\n"
    "   share: 0.05; shareText: '5%'; itemCount: 300; sizeText: '310 MB'; isUnreadable: false; isMountedDisk: false\n"
    "   status: 'covered'; isChecked: false; category: 'developer'; badgeSymbol: 'checkmark.shield'; badgeTitle: 'Cleanup rule' }\n"
    "  ExplorerRowView { width: parent.width; index: 0; pathKey: ''; location: undefined; badgeDetail: '';\n"
    "   displayName: 'usb'; depth: 1; kind: 'folder'; isExpandable: false; isExpanded: false\n"
    "   share: 0; shareText: ''; itemCount: 0; sizeText: 'A disk is mounted here'; isUnreadable: false; isMountedDisk: true\n"
    "   status: 'otherDisk'; isChecked: false; category: ''; badgeSymbol: 'eye'; badgeTitle: 'On usb' }\n"
    " } } }"});
// clang-format on

// Checks files of the home, their folders opened.
void checkFiles(ExplorerMadeDisk& made, std::initializer_list<const char*> paths) {
    // The home is shown first, and each file's folder is expanded before the file is checked. The
    // lookups are dereferenced without a test, so every path must exist in this disk's tree and
    // must not be the root, which has no parent. For "/home/ann/Movies/Interview.mp4" the folder
    // opened is Movies.
    made.show("/home/ann");
    for (const char* path : paths) {
        const NodeID node = *nodeAtPath(made.model->tree()->tree, path);
        made.model->setExpanded(true, *made.model->tree()->tree.parent(node));
        made.model->setChecked(true, ExplorerRow::ID::ofNode(node));
    }
}

// The selection bar with two items checked; its estimate over a hard-linked file; and what an add
// left out once nothing is checked (the made disk's files are not there to be checked again).
KELVARIN_SCREENSHOT(
    {.view = "Explorer",
     .name = "selection-bar",
     .size = {700, 120},
     .qml = KELVARIN_DARK_HOSTED("Explorer", "ExplorerSelectionBar { x: 20; y: 30; model: host.value }"),
     .prepare = [](QObject* root) {
         ExplorerMadeDisk& made = disk("folders");
         // The two files are 5,800 MB and 1,300 MB, 7,100 MB together, and neither has a second
         // name.
         checkFiles(made, {"/home/ann/Downloads/ubuntu-24.04.iso", "/home/ann/Movies/Interview.mp4"});
         hand(root, *made.model);
     }});
KELVARIN_SCREENSHOT(
    {.view = "Explorer",
     .name = "selection-bar-estimated",
     .size = {700, 120},
     .qml = KELVARIN_DARK_HOSTED("Explorer", "ExplorerSelectionBar { x: 20; y: 30; model: host.value }"),
     .prepare = [](QObject* root) {
         // This has to be the "linked" disk, as the copy's path exists in no other tree.
         ExplorerMadeDisk& made = disk("linked");
         checkFiles(made, {"/home/ann/Movies/Holiday 2023 (copy).mov", "/home/ann/Movies/Interview.mp4"});
         hand(root, *made.model);
     }});
KELVARIN_SCREENSHOT(
    {.view = "Explorer",
     .name = "selection-bar-left-out",
     .size = {700, 120},
     .qml = KELVARIN_DARK_HOSTED("Explorer", "ExplorerSelectionBar { x: 20; y: 30; model: host.value }"),
     .prepare = [](QObject* root) {
         ExplorerMadeDisk& made = disk("review");
         checkFiles(made, {"/home/ann/Downloads/ubuntu-24.04.iso", "/home/ann/Movies/Interview.mp4"});
         made.model->addChecked();
         // The add finishes later, so events are run until both conditions hold. Not adding says
         // only that no work is under way; the count above zero shows that the result has arrived.
         // The model is handed over after that, so the bar is drawn from the finished state.
         test::runUntil([&] { return !made.model->isAdding() && made.model->leftOutCount() > 0; });
         hand(root, *made.model);
     }});

// The toolbar with each menu open, a custom range set, and the scope menu with Home and a
// removable disk.
#define TOOLBAR_VIEW                                                                                         \
    "Row { x: 20; y: 12; spacing: 20\n"                                                                      \
    " ExplorerScopeMenu { scope: host.value.scope }\n"                                                       \
    " IslandBackground { width: bar.width + 8; height: 38\n"                                                 \
    "  ExplorerToolbar { id: bar; x: 4; model: host.value } } }"

// Brings the shared "none" disk to a known state, then opens one menu. The filter starts from the
// defaults on each call, so a custom range set for one case does not carry over to the next.
void toolbarWithMenu(QObject* root, const char* menu, bool customDates) {
    ExplorerMadeDisk& made = disk("none");
    ExplorerFilter filter = ExplorerFilter::defaults();
    filter.kinds = {LargeFileKind::video, LargeFileKind::image};
    filter.minimumSize = 100 * MB;
    // Both ends are left open: the range counts as custom without naming a date.
    if (customDates)
        filter.modified = ExplorerFilter::Modified::between(std::nullopt, std::nullopt);
    made.model->applyFilter(filter);
    // The search case types into this same disk's model, so its text is cleared here.
    made.model->setSearchText("");
    hand(root, *made.model);
    // Comes last because the toolbar and scope menu are bound to host.value, which has to be set
    // before a menu shows its content.
    open(root, menu);
}

KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "toolbar-kind",
                     .size = {760, 400},
                     .qml = KELVARIN_DARK_HOSTED("Explorer", TOOLBAR_VIEW),
                     .prepare = [](QObject* root) { toolbarWithMenu(root, "kindMenu", false); }});
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "toolbar-size",
                     .size = {760, 300},
                     .qml = KELVARIN_DARK_HOSTED("Explorer", TOOLBAR_VIEW),
                     .prepare = [](QObject* root) { toolbarWithMenu(root, "sizeMenu", false); }});
// The one toolbar case that asks for custom dates.
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "toolbar-modified-custom",
                     .size = {760, 300},
                     .qml = KELVARIN_DARK_HOSTED("Explorer", TOOLBAR_VIEW),
                     .prepare = [](QObject* root) { toolbarWithMenu(root, "modifiedMenu", true); }});
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "toolbar-sort",
                     .size = {760, 300},
                     .qml = KELVARIN_DARK_HOSTED("Explorer", TOOLBAR_VIEW),
                     .prepare = [](QObject* root) { toolbarWithMenu(root, "sortMenu", false); }});
// This menu goes through the openMenu() branch of open(), while the other toolbar menus are
// clicked.
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "toolbar-scope",
                     .size = {760, 260},
                     .qml = KELVARIN_DARK_HOSTED("Explorer", TOOLBAR_VIEW),
                     .prepare = [](QObject* root) { toolbarWithMenu(root, "explorerScopeMenu", false); }});

#undef HEADER_VIEW
#undef TOOLBAR_VIEW

} // namespace explorerViewShots
