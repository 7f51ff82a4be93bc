/*
 * Follows a private settings folder from its making to its removal. A PrivateFolderOwner
 * identifies a process by boot, process namespace, number and start; these four are written into
 * the folder's name and read back from it, and the sweep relies on them to tell folders of ended
 * processes from those that may still be in use. The tests go from parsing these parts, through
 * the folder name, to a sweep over one tree of mixed folders, and end with folders really made and
 * removed. The sweep test sets the program-wide lockRefusal and has to put it back to 0.
 */
#include "Features/Resources/PrivateSettingsFolder.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "tests/Features/Resources/LockRefusal.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

namespace Folders = PrivateSettingsFolders;

// Folder names and the names of the program's files inside them are both built from this name, so
// a folder made for other.json is not taken for one of these.
constexpr char fileName[] = "defaults.json";

// A process of this boot that has ended: a child that ends at once, read before it is reaped.
PrivateFolderOwner endedProcess(const PrivateFolderOwner& self) {
    const pid_t child = ::fork();
    // _exit and not exit: the child is a copy of the test program and must not run its exit
    // handlers or flush its buffered output a second time.
    if (child == 0)
        ::_exit(0);
    // An ended child keeps its /proc entry until its parent waits for it, so this read works
    // whether or not the child has ended yet. After waitpid the entry is gone, and the start with
    // it.
    const auto line = WholeFile::read(AT_FDCWD, ("/proc/" + std::to_string(child) + "/stat").c_str());
    const auto started = line ? PrivateFolderOwner::startIn(*line, std::uint64_t(child)) : std::nullopt;
    ::waitpid(child, nullptr, 0);
    // Not fatal, as ASSERT cannot be used in a function that returns a value. The start then falls
    // back to 0, with the test already marked as failed.
    EXPECT_TRUE(started) << "the child's start could not be read";
    // The child shares this process's boot and namespace; only its number and start are its own.
    return {.boot = self.boot,
            .pidNamespace = self.pidNamespace,
            .pid = std::uint64_t(child),
            .started = started.value_or(0)};
}

// The boot text has to be the id and exactly one newline. Without the newline, with two, or with
// an id one character short there is no boot, so a cut-off read cannot pass for a different one.
TEST(PrivateFolderOwner, ReadsWhatTheKernelWritesAndNothingElse) {
    const std::string boot = "0f3c1e8a-5b7d-4c2e-9a1f-6d8e0b2c4a71";
    EXPECT_EQ(PrivateFolderOwner::bootIn(boot + "\n"), Uuid::parse(boot));
    for (const std::string& text :
         std::vector<std::string>{boot, boot + "\n\n", boot.substr(1) + "\n", "\n", ""})
        EXPECT_FALSE(PrivateFolderOwner::bootIn(text)) << text;

    struct Case {
        const char* line;
        std::uint64_t pid;
        std::optional<std::uint64_t> started;
    };
    // The start is the 20th value after the last closing parenthesis, counting the state letter:
    // in the first line S is 1st, 20 is 16th and 123456 is 20th. The line may end right there, and
    // a start of 0 is a value, not an absence. Another process's number, a line one value short, a
    // leading zero, a minus sign, a number too large for 64 bits, a doubled space or a name that
    // is never closed each give nothing.
    const Case cases[] = {
        {"42 (kelvarin) S 1 42 42 0 -1 4194560 100 0 0 0 7 3 0 0 20 0 4 0 123456 1000 20 0 0\n", 42, 123456},
        // The name is the program's to set: spaces and parentheses in it count for nothing.
        {"42 (a) b) 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9) S 1 42 42 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 77 0 0\n",
         42, 77},
        {"42 (x) S 1 42 42 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 0", 42, 0},
        {"43 (x) S 1 42 42 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 77 0\n", 42, std::nullopt},
        {"42 (x) S 1 42 42 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0\n", 42, std::nullopt},
        {"42 (x) S 1 42 42 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 077 0\n", 42, std::nullopt},
        {"42 (x) S 1 42 42 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 -7 0\n", 42, std::nullopt},
        {"42 (x) S 1 42 42 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 99999999999999999999 0\n", 42, std::nullopt},
        {"42 (x) S  1 42 42 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 77 0\n", 42, std::nullopt},
        {"42 (x S 1 42 42 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 77 0\n", 42, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(PrivateFolderOwner::startIn(c.line, c.pid), c.started);
    }
}

TEST(PrivateSettingsFolders, AnOwnerIsReadBackOnlyFromTheNameTheProgramWrites) {
    // The start of 0 has to survive writing and reading back, and not be taken for a missing one.
    const PrivateFolderOwner owner{.boot = *Uuid::parse("0F3C1E8A-5B7D-4C2E-9A1F-6D8E0B2C4A71"),
                                   .pidNamespace = 4026531836,
                                   .pid = 4242,
                                   .started = 0};
    const std::string written = Folders::prefix(fileName, owner);
    // Boot, namespace, number and start each end with a hyphen; the six characters that tell one
    // process's folders apart come after the last one.
    EXPECT_EQ(written, ".defaults.json.private-0F3C1E8A-5B7D-4C2E-9A1F-6D8E0B2C4A71-4026531836-4242-0-");
    EXPECT_EQ(Folders::ownerOf(written + "AbC123", fileName), owner);
    const std::string lowerBoot =
        ".defaults.json.private-0f3c1e8a-5b7d-4c2e-9a1f-6d8e0b2c4a71-4026531836-4242-0-";
    // Each name differs from a written one in a single way: an ending of five, seven or no
    // characters or with a hyphen in it, a boot in lower case, a number with a leading zero, a
    // start left out, an empty namespace, the older form, another file's name. No owner is read
    // from them, so a near miss cannot lead the sweep to a folder the program did not name.
    for (const std::string& name : std::vector<std::string>{
             written + "AbC12",
             written + "AbC1234",
             written + "AbC-23",
             written,
             lowerBoot + "AbC123",
             ".defaults.json.private-0F3C1E8A-5B7D-4C2E-9A1F-6D8E0B2C4A71-4026531836-04242-0-AbC123",
             ".defaults.json.private-0F3C1E8A-5B7D-4C2E-9A1F-6D8E0B2C4A71-4026531836-4242-AbC123",
             ".defaults.json.private-0F3C1E8A-5B7D-4C2E-9A1F-6D8E0B2C4A71--4242-0-AbC123",
             ".defaults.json.copy-host-AbC123",
             ".other.json.private-0F3C1E8A-5B7D-4C2E-9A1F-6D8E0B2C4A71-4026531836-4242-0-AbC123",
         }) {
        EXPECT_FALSE(Folders::ownerOf(name, fileName)) << name;
    }
}

// The sweep before a new private folder is made: only a folder of the user's whose process is
// proven to have ended goes, and of what it holds only the files the program writes there; with
// file locks or without, since no lock is asked.
TEST(PrivateSettingsFolders, OnlyAFolderWhoseProcessHasProvablyEndedGoesAndOnlyWithTheProgramsFiles) {
    const auto self = PrivateFolderOwner::thisProcess();
    ASSERT_TRUE(self) << "this process's boot and start cannot be read";
    const PrivateFolderOwner ended = endedProcess(*self);
    // The number belongs to a running process, this one, but the start does not match, so the
    // process that made the folder must have ended and its number been given out again.
    PrivateFolderOwner reused = *self;
    reused.started += 1;
    // Differs from the ended owner only in its boot. The number cannot be looked up on another
    // boot, so nothing proves that the process is gone and the folder has to stay.
    PrivateFolderOwner otherBoot = ended;
    otherBoot.boot = Uuid::random();
    // A process number counts only within its own namespace, so finding it free in this one proves
    // nothing about the owner.
    PrivateFolderOwner otherNamespace = ended;
    otherNamespace.pidNamespace += 1;
    const auto named = [](const PrivateFolderOwner& owner) {
        return Folders::prefix(fileName, owner) + "AbC123";
    };
    // The last name stands for the file name followed by a dot and six characters;
    // defaults.json.lock.old further down has neither that form nor one of the fixed lock names.
    const std::vector<std::string> programs = {"defaults.json", "defaults.json.lock",
                                               "defaults.json.lock.rmlock", "defaults.json.Xy12Zq"};
    const auto withProgramsFiles = [&](test::TempTree& t, const std::string& folder) {
        for (const std::string& file : programs)
            t.text(folder + "/" + file, "{}");
    };
    struct Case {
        const char* name;
        std::string folder;
        std::function<void(test::TempTree&, const std::string&)> make;
        // What is left in the folder's place; none when it went.
        std::optional<std::vector<std::string>> left;
        // False for an entry the sweep passes over without adding it to removed or kept.
        bool counted = true;
        bool needsRoot = false;
    };
    const std::vector<Case> cases = {
        {.name = "a process of this boot that ended", .folder = named(ended), .make = withProgramsFiles},
        {.name = "an earlier process with this process's number",
         .folder = named(reused),
         .make = withProgramsFiles},
        {.name = "this process", .folder = named(*self), .make = withProgramsFiles, .left = programs},
        {.name = "another computer, or this one before it last started",
         .folder = named(otherBoot),
         .make = withProgramsFiles,
         .left = programs},
        {.name = "another process namespace",
         .folder = named(otherNamespace),
         .make = withProgramsFiles,
         .left = programs},
        {.name = "an earlier build's, named by a host name",
         .folder = ".defaults.json.copy-" + std::string(64, 'h') + "-AbC123",
         .make = withProgramsFiles,
         .left = programs},
        {.name = "an ended one that holds the user's own files",
         .folder = Folders::prefix(fileName, ended) + "User01",
         .make =
             [&](test::TempTree& t, const std::string& folder) {
                 // The program's four files go and the user's four entries stay, so the folder
                 // stays too and counts as kept. Two of the entries have the form of the program's
                 // own names, but AbCdEf is a folder and Lk01Ab a link: the name alone is not
                 // enough for removal.
                 withProgramsFiles(t, folder);
                 t.text(folder + "/notes.txt", "mine");
                 t.text(folder + "/defaults.json.lock.old", "mine");
                 t.text(folder + "/defaults.json.AbCdEf/inside", "mine");
                 t.symlink(t.path("elsewhere.json").string(), folder + "/defaults.json.Lk01Ab");
             },
         .left = std::vector<std::string>{"defaults.json.AbCdEf", "defaults.json.Lk01Ab",
                                          "defaults.json.lock.old", "notes.txt"}},
        {.name = "a link named as an ended one",
         .folder = Folders::prefix(fileName, ended) + "Link01",
         .make =
             [&](test::TempTree& t, const std::string& folder) {
                 // The files lie in the link's target. If the sweep followed the link they would
                 // go, since the link's name belongs to an ended process.
                 withProgramsFiles(t, "linked");
                 t.symlink(t.path("linked").string(), folder);
             },
         .left = programs,
         .counted = false},
        {.name = "another user's, named as an ended one",
         .folder = Folders::prefix(fileName, ended) + "Other1",
         .make =
             [&](test::TempTree& t, const std::string& folder) {
                 // The name claims an ended process, but the folder's owner on disk is someone
                 // else, and that outweighs the name.
                 withProgramsFiles(t, folder);
                 ASSERT_EQ(::chown(t.path(folder).c_str(), test::unprivilegedUid(), test::unprivilegedGid()),
                           0);
             },
         .left = programs,
         .counted = false,
         .needsRoot = true},
    };
    // Both rounds expect the same result, each in a new tree, because the sweep uses up what the
    // cases made.
    for (const int refusal : {0, ENOLCK}) {
        SCOPED_TRACE(refusal == 0 ? "a folder that takes file locks" : "a folder that refuses file locks");
        test::TempTree tree;
        tree.text("elsewhere.json", "{}");
        Folders::Sweep expected;
        for (const Case& c : cases) {
            // Only root can give a folder away; CI runs as root.
            if (c.needsRoot && ::geteuid() != 0)
                continue;
            c.make(tree, c.folder);
            // Adds up the tallies from the cases themselves: 2 removed and 5 kept, whether or not
            // the test runs as root, since the case that needs root is not counted.
            if (c.counted)
                ++(c.left ? expected.kept : expected.removed);
        }
        // Set only around the sweep, so that making and checking the folders runs with ordinary
        // locks. The variable is shared by the whole test program, and later tests would fail to
        // lock if it were left set.
        test::lockRefusal = refusal;
        const Folders::Sweep sweep = Folders::removeEnded(tree.root(), fileName);
        test::lockRefusal = 0;
        EXPECT_EQ(sweep.removed, expected.removed);
        EXPECT_EQ(sweep.kept, expected.kept);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.needsRoot && ::geteuid() != 0)
                continue;
            if (!c.left) {
                // symlink_status does not follow links, so a link left in the folder's place would
                // count as still there.
                EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(tree.path(c.folder))));
                continue;
            }
            // For the link case this lists the target through the link, which is how its files are
            // shown to be untouched.
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(tree.path(c.folder)))
                left.push_back(entry.path().filename().string());
            // A directory is listed in no fixed order, so both sides are sorted before they are
            // compared.
            std::ranges::sort(left);
            std::vector<std::string> expectedLeft = *c.left;
            std::ranges::sort(expectedLeft);
            EXPECT_EQ(left, expectedLeft);
        }
        // The listing above looked through the link; this checks that the link itself was left in
        // place.
        EXPECT_TRUE(std::filesystem::is_symlink(tree.path(Folders::prefix(fileName, ended) + "Link01")));
    }
}

// The folder a process makes is named by it and private to the user; it goes with what the program
// wrote there, and stays for anything else.
TEST(PrivateSettingsFolder, IsNamedByItsProcessAndGoesWithWhatTheProgramWroteThere) {
    test::TempTree tree;
    const auto made = PrivateSettingsFolder::make(tree.path("config/defaults.json"));
    ASSERT_TRUE(made) << made.error();
    // Refers to the object that made holds, so it is usable only while made lives.
    PrivateSettingsFolder& folder = **made;
    EXPECT_EQ(Folders::ownerOf(folder.path.filename().string(), fileName), PrivateFolderOwner::thisProcess());
    struct stat facts {};
    // lstat and not stat, so that a link to a folder would not pass as the folder itself.
    ASSERT_EQ(::lstat(folder.path.c_str(), &facts), 0);
    EXPECT_TRUE(S_ISDIR(facts.st_mode));
    // The mask drops the file type and leaves the permission bits; 0700 gives group and others
    // nothing.
    EXPECT_EQ(facts.st_mode & 0777, 0700u);
    tree.text("config/" + folder.path.filename().string() + "/defaults.json", "{}");
    tree.text("config/" + folder.path.filename().string() + "/defaults.json.lock", "1");
    // Both files have names the program writes, so remove can empty the folder and then take it
    // away. The object outlives its folder, which is why its path can still be read below.
    folder.remove();
    EXPECT_FALSE(std::filesystem::exists(folder.path));

    // The user's own file in it keeps it there.
    const auto again = PrivateSettingsFolder::make(tree.path("config/defaults.json"));
    // The same process can make a folder for the same settings file again once the first one is
    // gone.
    ASSERT_TRUE(again);
    tree.text("config/" + (*again)->path.filename().string() + "/notes.txt", "mine");
    (*again)->remove();
    // The file is checked rather than just the folder: remove must leave the user's content alone
    // as well as the folder around it.
    EXPECT_TRUE(std::filesystem::exists((*again)->path / "notes.txt"));
}

} // namespace
} // namespace kelvarin
