/*
 * Turns hand-built scan trees into a LargeFilesReport and checks which files it lists, in what
 * order and with what status. Sizes are just numbers in the fixture; the last test also makes real
 * folders, because TrashReader looks for them on disk. reportOf runs the path from fixture through
 * tree to report, and pathsOf and find read the result. Rules bring coverage and separate places
 * such as the home Trash, while HomePlaces brings the Linux app data folders, the download folders
 * and the trash folders of other disks.
 */
#include "Features/LargeFiles/LargeFilesReport.h"

#include "Cleanup/TrashReader.h"
#include "Rules/LinuxPlaces.h"
#include "Rules/MatchContext.h"
#include "Rules/RuleSet.h"
#include "tests/Features/LargeFiles/LargeFilesFixtures.h"
#include "tests/Rules/RulesTreeFixture.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;
using Case = LargeFileStatus::Case;

// Decimal, not 1,048,576; the cases that sit exactly on the threshold count in this unit.
constexpr std::int64_t reportMB = 1'000'000;

// The tree is local and gone when the caller gets the report, so the assertions below read paths,
// sizes, kinds and statuses and leave a file's node alone. Tests about Linux folders or other
// disks' trash pass their own places.
LargeFilesReport reportOf(const RulesTreeFixture& fixture, const RuleSet& rules,
                          std::int64_t threshold = 100 * reportMB, const HomePlaces& places = {}) {
    const ScanTree tree = fixture.build();
    return LargeFilesReport::build(tree, rules, MatchContext::standard(), threshold, places,
                                   test::fixtureTypes());
}

// Keeps the report's order, so comparing with a literal list checks the sorting as well as the
// selection.
std::vector<std::string> pathsOf(const LargeFilesReport& report) {
    std::vector<std::string> paths;
    for (const LargeFile& file : report.files)
        paths.push_back(file.path);
    return paths;
}

// The pointer leads into report.files, so the report must outlive it. A path that isn't listed
// gives null, which the trash tests use to check absence.
const LargeFile* find(const LargeFilesReport& report, std::string_view path) {
    for (const LargeFile& file : report.files) {
        if (file.path == path)
            return &file;
    }
    return nullptr;
}

TEST(LargeFilesReport, WalksOnlyQualifyingFilesAndBundles) {
    RulesTreeFixture fixture("/");
    // The limit is inclusive: exact.iso with 100,000,000 bytes is in, short.iso with one byte less
    // is out. VM.utm adds up to 150 + 120 = 270 and hides Inner.app, whose 120 would qualify
    // alone, while Small.app stays out with 50. The aggregate, hard link duplicate and dataless
    // entries are skipped despite 400 each.
    fixture.file("Users/ann/Movies/trip.mov", 300 * reportMB)
        .file("Users/ann/exact.iso", 100 * reportMB)
        .file("Users/ann/short.iso", 100 * reportMB - 1)
        .file("Users/ann/VM.utm/disk.img", 150 * reportMB)
        .file("Users/ann/VM.utm/Inner.app/big", 120 * reportMB)
        .file("Users/ann/Small.app/binary", 50 * reportMB)
        .file("Users/ann/folded", 400 * reportMB, 0, NodeFlags::aggregate)
        .file("Users/ann/second-link", 400 * reportMB, 0, NodeFlags::hardLinkDuplicate)
        .file("Users/ann/dataless", 400 * reportMB, 0, NodeFlags::dataless)
        .file("Users/ann/clone.mkv", 200 * reportMB, 0, NodeFlags::mayShareBlocks);
    const LargeFilesReport report = reportOf(fixture, test::rulesFor("/Users/ann"));
    EXPECT_EQ(report.threshold, 100 * reportMB);
    // Largest first; the bundle counts whole (270 reportMB) and nothing inside it is listed.
    EXPECT_EQ(pathsOf(report), (std::vector<std::string>{"/Users/ann/Movies/trip.mov", "/Users/ann/VM.utm",
                                                         "/Users/ann/clone.mkv", "/Users/ann/exact.iso"}));
    const LargeFile& bundle = *find(report, "/Users/ann/VM.utm");
    EXPECT_EQ(bundle.kind, LargeFileKind::package);
    EXPECT_EQ(bundle.allocated, 270 * reportMB);
    EXPECT_EQ(bundle.status, LargeFileStatus::managed("UTM"));
    EXPECT_EQ(bundle.symbol(), "desktopcomputer");
    // NodeFlags::mayShareBlocks doesn't drop the clone from the report, it sets this flag; the
    // plain exact.iso has it false.
    EXPECT_TRUE(find(report, "/Users/ann/clone.mkv")->mayFreeLess);
    EXPECT_FALSE(find(report, "/Users/ann/exact.iso")->mayFreeLess);
    EXPECT_EQ(find(report, "/Users/ann/Movies/trip.mov")->kind, LargeFileKind::video);
    EXPECT_EQ(find(report, "/Users/ann/Movies/trip.mov")->symbol(), "film");
}

TEST(LargeFilesReport, ARootBelowTheThresholdOrNamedLikeABundle) {
    RulesTreeFixture small("/");
    small.file("a", 10 * reportMB);
    EXPECT_TRUE(reportOf(small, test::rulesFor("/Users/ann")).files.empty());

    // A root with a package extension is entered, never listed as a bundle.
    RulesTreeFixture bundleRoot("/Volumes/Disk.app");
    bundleRoot.file("Contents/huge", 200 * reportMB);
    EXPECT_EQ(pathsOf(reportOf(bundleRoot, test::rulesFor("/Users/ann"))),
              (std::vector<std::string>{"/Volumes/Disk.app/Contents/huge"}));
}

TEST(LargeFilesReport, EqualSizesInPathOrder) {
    RulesTreeFixture fixture("/");
    // Added as b, a, c, so a report that kept insertion order on a tie would fail.
    fixture.file("Users/ann/b.iso", 100 * reportMB)
        .file("Users/ann/a.iso", 100 * reportMB)
        .file("Users/ann/c.iso", 100 * reportMB);
    EXPECT_EQ(pathsOf(reportOf(fixture, test::rulesFor("/Users/ann"))),
              (std::vector<std::string>{"/Users/ann/a.iso", "/Users/ann/b.iso", "/Users/ann/c.iso"}));
}

TEST(LargeFilesReport, StatusesFromCoverageAndPlace) {
    RulesTreeFixture fixture("/");
    fixture.file("Users/ann/Library/Mobile Documents/covered/x.bin", 200 * reportMB)
        .file("Users/ann/Library/Mobile Documents/synced.bin", 200 * reportMB)
        .file("Users/ann/Library/CloudStorage/Drive/y.bin", 200 * reportMB)
        .file("Users/ann/Library/Caches/x.bin", 200 * reportMB)
        .file("Users/ann/Downloads/x.dmg", 200 * reportMB)
        .file("Users/ann/Downloads/Covered.app/a", 200 * reportMB)
        .file("Users/ann/Downloads/Disk.sparsebundle/band", 200 * reportMB)
        .file("Users/ann/Backups/report.pdf", 200 * reportMB)
        .file("Users/ann/outer/inner/z.bin", 200 * reportMB)
        .file("opt/x.iso", 200 * reportMB);
    // The ~ patterns resolve against the home given first. Both outer and inner cover z.bin, and
    // test.apps names the bundle itself, not the file inside it.
    RuleSet rules = test::rulesFor(
        "/Users/ann", {test::actionableRule("test.cloud-cache", {"~/Library/Mobile Documents/covered"}),
                       test::actionableRule("test.outer", {"~/outer"}),
                       test::actionableRule("test.inner", {"~/outer/inner"}),
                       test::actionableRule("test.apps", {"~/Downloads/Covered.app"})});
    const LargeFilesReport report = reportOf(fixture, rules);
    struct Expected {
        const char* path;
        LargeFileStatus status;
        bool inDownloads = false;
        LargeFileKind kind = LargeFileKind::other;
    };
    // The rows fix the order of decisions: a covering rule beats both the cloud folder and the
    // bundle, and a bundle beats the download folder. So covered/x.bin names its rule while
    // synced.bin, one folder up, is plain cloud. Bundles appear under their own path, and the
    // .sparsebundle is managed without a named owner.
    const Expected expected[] = {
        // Coverage is decided before the cloud folders.
        {"/Users/ann/Library/Mobile Documents/covered/x.bin", LargeFileStatus::covered("test.cloud-cache")},
        {"/Users/ann/Library/Mobile Documents/synced.bin", LargeFileStatus::of(Case::cloud)},
        {"/Users/ann/Library/CloudStorage/Drive/y.bin", LargeFileStatus::of(Case::cloud)},
        {"/Users/ann/Library/Caches/x.bin", LargeFileStatus::of(Case::appData)},
        {"/Users/ann/Downloads/x.dmg", LargeFileStatus::of(Case::available), true, LargeFileKind::installer},
        // A bundle is managed even in Downloads, unless a rule covers it.
        {"/Users/ann/Downloads/Covered.app", LargeFileStatus::covered("test.apps"), true,
         LargeFileKind::package},
        {"/Users/ann/Downloads/Disk.sparsebundle", LargeFileStatus::managed(std::nullopt), true,
         LargeFileKind::package},
        // The kind comes from the file's own name: a folder "Backups" above it says nothing.
        {"/Users/ann/Backups/report.pdf", LargeFileStatus::of(Case::available), false,
         LargeFileKind::document},
        // The nearer of two covering folders wins.
        {"/Users/ann/outer/inner/z.bin", LargeFileStatus::covered("test.inner")},
        {"/opt/x.iso", LargeFileStatus::of(Case::outsideHome), false, LargeFileKind::installer},
    };
    // Equal counts plus a lookup of each row mean that nothing unexpected is listed.
    ASSERT_EQ(report.files.size(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.path);
        const LargeFile* file = find(report, e.path);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->status, e.status);
        EXPECT_EQ(file->inDownloads, e.inDownloads);
        EXPECT_EQ(file->kind, e.kind);
    }
}

TEST(LargeFilesReport, TheHomeOfAnotherRoot) {
    RulesTreeFixture fixture("/Volumes/Data");
    fixture.file("Users/ann/film.mov", 200 * reportMB).file("Users/bob/film.mov", 200 * reportMB);
    // The third argument is the root being scanned, so the home /Users/ann is looked for at
    // /Volumes/Data/Users/ann. The folder of bob on the same disk counts as outside it.
    const LargeFilesReport report = reportOf(fixture, test::rulesFor("/Users/ann", {}, "/Volumes/Data"));
    EXPECT_EQ(find(report, "/Volumes/Data/Users/ann/film.mov")->status, LargeFileStatus::of(Case::available));
    EXPECT_EQ(find(report, "/Volumes/Data/Users/bob/film.mov")->status,
              LargeFileStatus::of(Case::outsideHome));
    // Root / leaves the home unchanged, without a doubled slash; another root is put in front of
    // it.
    EXPECT_EQ(LargeFilesReport::homeInScan(test::rulesFor("/Users/ann")), "/Users/ann");
    EXPECT_EQ(LargeFilesReport::homeInScan(test::rulesFor("/Users/ann", {}, "/Volumes/Data")),
              "/Volumes/Data/Users/ann");
}

TEST(LargeFilesReport, LinuxPlacesOfTheHome) {
    XdgBases bases;
    bases.config = "/home/ann/settings"; // an absolute XDG folder inside the home
    // The download folder given here adds to the standard Downloads instead of replacing it: files
    // in both are expected with inDownloads true.
    const HomePlaces places = HomePlaces::make(bases, "/home/ann", "/home/ann/Incoming");
    RulesTreeFixture fixture("/");
    fixture.file("home/ann/.local/share/app/blob", 200 * reportMB)
        .file("home/ann/.mozilla/profile/cache.db", 200 * reportMB)
        .file("home/ann/.big-dotfile", 200 * reportMB)
        .file("home/ann/settings/app/state.db", 200 * reportMB)
        .file("home/ann/snap/app/data.img", 200 * reportMB)
        .file("home/ann/Incoming/film.mkv", 200 * reportMB)
        .file("home/ann/Downloads/film2.mkv", 200 * reportMB)
        .file("home/ann/Videos/film3.mkv", 200 * reportMB);
    const LargeFilesReport report = reportOf(fixture, test::rulesFor("/home/ann"), 100 * reportMB, places);
    struct Expected {
        const char* path;
        Case status;
        bool inDownloads;
    };
    // Files below .local or .mozilla are app data, but .big-dotfile lies directly in the home and
    // stays available, so a leading dot on the file itself isn't enough. The settings folder has
    // no dot and counts as app data because bases.config points to it.
    const Expected expected[] = {
        {"/home/ann/.local/share/app/blob", Case::appData, false},
        {"/home/ann/.mozilla/profile/cache.db", Case::appData, false},
        {"/home/ann/.big-dotfile", Case::available, false},
        {"/home/ann/settings/app/state.db", Case::appData, false},
        {"/home/ann/snap/app/data.img", Case::appData, false},
        {"/home/ann/Incoming/film.mkv", Case::available, true},
        {"/home/ann/Downloads/film2.mkv", Case::available, true},
        {"/home/ann/Videos/film3.mkv", Case::available, false},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.path);
        const LargeFile* file = find(report, e.path);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->status.kind, e.status);
        EXPECT_EQ(file->inDownloads, e.inDownloads);
    }
    // A download folder outside the home adds nothing.
    EXPECT_EQ(HomePlaces::make(XdgBases{}, "/home/ann", "/srv/downloads").downloads,
              (std::vector<std::string>{"Downloads"}));
}

TEST(LargeFilesReport, TheTrashIsAPlaceOfItsOwn) {
    // The rule sets the application uses: the home Trash in the default data home, and in an
    // XDG data home outside the home folder; and under another root.
    struct Setup {
        const char* name;
        XdgBases bases;
        const char* root;
        const char* trashFile;
        const char* lookalike;
    };
    XdgBases moved;
    moved.data = "/srv/ann-data";
    // Each lookalike tries one way of matching too much: Trash2 begins like the real path, the
    // other two share just the folder name. File paths are relative to root.
    const Setup setups[] = {
        {"default data home", XdgBases{}, "/", "home/ann/.local/share/Trash/files/film.mkv",
         "home/ann/.local/share/Trash2/files/film.mkv"},
        {"data home elsewhere", moved, "/", "srv/ann-data/Trash/files/film.mkv", "home/ann/Trash/film.mkv"},
        {"another root", XdgBases{}, "/media/disk", "home/ann/.local/share/Trash/files/film.mkv",
         "home/ann/Videos/Trash/film.mkv"},
    };
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.name);
        RulesTreeFixture fixture(setup.root);
        // The trashed film is the largest entry, so the threshold can't explain its absence. The
        // .trashinfo entry has 1 byte and stays below the threshold in each setup, even where the
        // Trash lies elsewhere.
        fixture.file(setup.trashFile, 500 * reportMB)
            .file("home/ann/.local/share/Trash/info/film.mkv.trashinfo", 1)
            .file(setup.lookalike, 200 * reportMB)
            .file("home/ann/.local/share/app/blob", 200 * reportMB);
        const RuleSet rules = test::rulesFor("/home/ann", {}, setup.root).withLinuxPlaces(setup.bases);
        ASSERT_FALSE(rules.separatePlaces.empty());
        const LargeFilesReport report = reportOf(fixture, rules, 100 * reportMB);
        // Joins without doubling the slash: / gives /home/ann, /media/disk gives
        // /media/disk/home/ann.
        const std::string prefix = std::string(setup.root) == "/" ? "/" : std::string(setup.root) + "/";
        EXPECT_EQ(find(report, prefix + setup.trashFile), nullptr);
        // A folder that only shares the name, and the data home around the Trash, are still listed.
        EXPECT_NE(find(report, prefix + setup.lookalike), nullptr);
        EXPECT_NE(find(report, prefix + "home/ann/.local/share/app/blob"), nullptr);
        EXPECT_EQ(report.files.size(), 2U);
    }
}

// The Trash folders of other disks are the Trash page's, as the home Trash is: whatever the
// Trash reader finds on a mount point (passing its checks or not) is left out, and nothing else.
TEST(LargeFilesReport, LeavesOutEveryDisksTrashFolders) {
    // TrashReader gets real folders with real modes here. Some modes are set again with chmod
    // because it ignores the umask, which can strip bits at creation.
    test::TempTree disks;
    const std::string uid = std::to_string(::getuid());
    const std::string other = std::to_string(::getuid() + 1);
    // One disk with a sticky .Trash holding the user's folder and an older .Trash-$uid beside it.
    disks.folder("usb/.Trash", 01777);
    ::chmod(disks.path("usb/.Trash").c_str(), 01777);
    disks.folder("usb/.Trash/" + uid + "/files", 0700);
    disks.folder("usb/.Trash-" + uid + "/files", 0700);
    // One whose folders fail the mover's checks: shown as denied, still not the disk's data.
    disks.folder("backup/.Trash", 0777);
    ::chmod(disks.path("backup/.Trash").c_str(), 0777);
    disks.folder("backup/.Trash/" + uid + "/files", 0700);
    // Compared with usb, .Trash lacks the sticky bit and this files folder is writable by the
    // group.
    disks.folder("backup/.Trash-" + uid + "/files", 0770);
    ::chmod(disks.path("backup/.Trash-" + uid + "/files").c_str(), 0770);
    TrashEnvironment environment;
    environment.uid = ::getuid();
    environment.mountPoints = {disks.path("usb"), disks.path("backup")};
    const std::vector<TrashFolder> trash = TrashReader::foldersOf(environment);
    // Two mount points with two forms each, .Trash/$uid and .Trash-$uid, make 4, so the denied
    // folders are returned too.
    ASSERT_EQ(trash.size(), 4U);
    // The trash folders of other disks reach the report through places; the rules below bring the
    // home Trash.
    const HomePlaces places = HomePlaces::make(XdgBases{}, "/home/ann", std::nullopt, trash);

    struct Case {
        std::string path; // below the disks' folder
        bool listed;
    };
    // What is left out is the folder the reader returned and no more: .Trash/$uid but not .Trash,
    // so shared.iso stays, and .Trash-$uid at the top of a mount but not the one under usb/Videos.
    const std::vector<Case> cases = {
        {"usb/.Trash/" + uid + "/files/film.mkv", false},
        {"usb/.Trash/" + uid + "/info/film.mkv.trashinfo", false},
        {"usb/.Trash-" + uid + "/files/disk.img", false},
        {"usb/.Trash-" + uid + "/files/folder/inner.iso", false},
        {"backup/.Trash/" + uid + "/files/film.mkv", false},
        {"backup/.Trash-" + uid + "/files/disk.img", false},
        // Another user's Trash, a Trash-like folder below the top, and the disk's own data.
        {"usb/.Trash/" + other + "/files/theirs.mkv", true},
        {"usb/.Trash-" + other + "/files/theirs.img", true},
        {"usb/Videos/.Trash-" + uid + "/files/kept.mkv", true},
        {"usb/Videos/film.mkv", true},
        {"backup/.Trash/shared.iso", true},
    };
    // The listed files exist in this tree alone, not on disk. Its root is the temporary folder, so
    // its paths line up with the real trash folders found above. Each entry is 200 MB, the
    // .trashinfo too, so the threshold hides nothing.
    RulesTreeFixture fixture(disks.root().string());
    for (const Case& c : cases)
        fixture.file(c.path, 200 * reportMB);
    const RuleSet rules = test::rulesFor("/home/ann").withLinuxPlaces(XdgBases{});
    const LargeFilesReport report = reportOf(fixture, rules, 100 * reportMB, places);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(find(report, (disks.root() / c.path).string()) != nullptr, c.listed);
    }
}

} // namespace
} // namespace kelvarin
