/*
 * Runs the bulk reader against real folders built in a temporary tree, and the scripted fake
 * against the same interface. Most tests gather a whole read through `listAll` into a `Listing`
 * and then compare entries, the count of continue questions and the result. Others call `read`,
 * `readAt`, or `listNames` followed by `examine` directly, where the callbacks or the open
 * descriptor are themselves under test. The callbacks run in a fixed pattern: one continue
 * question once the folder is open, then entries in batches with a further question after each.
 * Some tests depend on the system: one needs the means to drop privileges, another a mounted
 * /proc.
 */
#include "FileSystemPrimitives/BulkDirectoryReader.h"
#include "tests/Support/FakeDirectoryReader.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

using Kind = DirectoryEntry::Kind;

// What one read produced. Entries are keyed by name in a map, so the order in which the reader
// handed them out is lost and no test using this can depend on it.
struct Listing {
    std::map<std::string, DirectoryEntry> entries;
    int continueAsked = 0;
    std::expected<void, DirectoryReadError> result;
};

// Takes the interface rather than the concrete class, so the real reader and the fake pass through
// the same checks. The continue callback counts each question and, through the comma operator,
// always answers true, so a read ends only at the folder's end or on an error.
Listing listAll(DirectoryReading& reader, std::string_view path) {
    Listing listing;
    listing.result = reader.read(
        path, [&] { return ++listing.continueAsked, true; },
        [&](const DirectoryEntry& entry, std::string_view name) {
            // `emplace` leaves the first entry in place and returns false for a second one of the
            // same name, which turns a repeated name into a test failure instead of a silent
            // overwrite.
            EXPECT_TRUE(listing.entries.emplace(std::string(name), entry).second) << "listed twice: " << name;
        });
    return listing;
}

TEST(BulkDirectoryReader, ListsEachKindWithoutFollowingLinks) {
    test::TempTree tree;
    tree.file("dir/data", 10'000);
    tree.folder("dir/sub");
    tree.hardLink("dir/data", "dir/data-link");
    tree.symlink("sub", "dir/to-sub");
    tree.symlink("/nowhere", "dir/dangling");
    tree.fifo("dir/pipe");
    // 64 MiB of length with next to no blocks behind it, to keep logical and allocated size apart
    // further down.
    tree.sparseFile("dir/sparse", 64 * 1024 * 1024);

    BulkDirectoryReader reader;
    const auto listing = listAll(reader, tree.path("dir").string());
    ASSERT_TRUE(listing.result.has_value());
    // data, data-link, sub, to-sub, dangling, pipe and sparse make seven. Handing out "." and ".."
    // as well would make nine.
    ASSERT_EQ(listing.entries.size(), 7u);

    struct stat folder {};
    ASSERT_EQ(::stat(tree.path("dir").c_str(), &folder), 0);
    const auto& data = listing.entries.at("data");
    EXPECT_EQ(data.kind, Kind::file);
    EXPECT_EQ(data.logicalSize, 10'000);
    // Allocation goes by whole blocks, so only a lower bound holds: with 4 KiB blocks, 10,000
    // bytes take three blocks, or 12,288 bytes.
    EXPECT_GE(data.allocatedSize, 10'000);
    // The hard link is the second name of the same file. Both names are listed as entries of their
    // own, and the shared fileID is what tells a caller not to count the bytes twice.
    EXPECT_EQ(data.linkCount, 2u);
    EXPECT_EQ(data.device, folder.st_dev);
    EXPECT_EQ(data.errorCode, 0);
    EXPECT_EQ(data.userAccess, DirectoryEntry::fullAccess);
    EXPECT_EQ(listing.entries.at("data-link").fileID, data.fileID);

    const auto& sub = listing.entries.at("sub");
    EXPECT_EQ(sub.kind, Kind::directory);
    // Folders report zero links and zero size here, although `stat` gives nonzero link counts for
    // them on common file systems. Code that finds hard links by a count above one therefore never
    // picks up a folder.
    EXPECT_EQ(sub.linkCount, 0u);
    EXPECT_EQ(sub.logicalSize, 0);
    EXPECT_FALSE(sub.isMountPoint);

    EXPECT_EQ(listing.entries.at("to-sub").kind, Kind::symbolicLink);
    EXPECT_EQ(listing.entries.at("to-sub").logicalSize, 3); // the link's own text, "sub"
    EXPECT_EQ(listing.entries.at("dangling").kind, Kind::symbolicLink);
    EXPECT_EQ(listing.entries.at("dangling").errorCode, 0);
    EXPECT_EQ(listing.entries.at("pipe").kind, Kind::other);

    const auto& sparse = listing.entries.at("sparse");
    EXPECT_EQ(sparse.logicalSize, 64 * 1024 * 1024);
    // Holes lower the allocated size but must not make a file look dataless: its content is all
    // present, even if it is only zeros.
    EXPECT_LT(sparse.allocatedSize, 1024 * 1024);
    EXPECT_FALSE(sparse.isDataless());
}

TEST(BulkDirectoryReader, HandsOutNamesAsRawBytes) {
    test::TempTree tree;
    // File names on Linux are bytes, not text. 0xff and 0xfe never occur in UTF-8, and 0xc3 must
    // be followed by a continuation byte, which 0x28 is not. A reader that decoded or repaired
    // names would change these and the lookups below would miss.
    const std::vector<std::string> names = {
        "plain", "line\nbreak", std::string("bad\xff\xfe utf8"), std::string("\xc3\x28"), "caf\xc3\xa9", " "};
    for (const auto& name : names)
        tree.file(std::string("dir/") + name, 1);

    BulkDirectoryReader reader;
    const auto listing = listAll(reader, tree.path("dir").string());
    ASSERT_TRUE(listing.result.has_value());
    EXPECT_EQ(listing.entries.size(), names.size());
    for (const auto& name : names)
        EXPECT_TRUE(listing.entries.contains(name)) << name;
}

TEST(BulkDirectoryReader, KeepsWholeSecondsOfModificationTime) {
    test::TempTree tree;
    const auto file = tree.file("dir/f", 1);
    // Nine tenths of a second past the whole second: rounding would give 1'700'000'001, so the
    // expected 1'700'000'000 shows that the fraction is dropped.
    const timespec times[2] = {{1'700'000'000, 900'000'000}, {1'700'000'000, 900'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    BulkDirectoryReader reader;
    const auto listing = listAll(reader, tree.path("dir").string());
    EXPECT_EQ(listing.entries.at("f").modificationTime, 1'700'000'000);
}

TEST(BulkDirectoryReader, ReportsWhyAFolderCannotBeRead) {
    test::TempTree tree;
    tree.file("regular", 1);
    tree.folder("real/inner");
    tree.symlink("real", "link");
    struct Case {
        const char* what;
        std::string path;
        DirectoryReadError error;
    };
    // The links show that no component may be one, neither the last nor one on the way. The NUL
    // case would pass for the existing folder "real" if the path were cut at the zero byte as a C
    // string, so it has to be refused before that.
    const Case cases[] = {
        {"a regular file", tree.path("regular").string(), DirectoryReadError::notADirectory()},
        {"a link to a folder", tree.path("link").string(), DirectoryReadError::notADirectory()},
        {"a path through a link", tree.path("link/inner").string(), DirectoryReadError::notADirectory()},
        {"a missing folder", tree.path("missing").string(), DirectoryReadError::notFound()},
        {"an empty path", "", DirectoryReadError::notFound()},
        {"a path with a NUL byte", tree.path("real").string() + std::string(1, '\0') + "x",
         DirectoryReadError::system(EINVAL)},
    };
    BulkDirectoryReader reader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int entries = 0;
        int asked = 0;
        const auto result = reader.read(
            c.path, [&] { return ++asked, true; },
            [&](const DirectoryEntry&, std::string_view) { ++entries; });
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(entries, 0);
        // A folder that fails to open brings no continue question, since the first one comes only
        // after a successful open.
        EXPECT_EQ(asked, 0);
    }
}

TEST(DirectoryReadError, FollowsTheErrnoRule) {
    struct Case {
        int error;
        DirectoryReadError expected;
    };
    // ELOOP stands beside ENOTDIR because Linux gives it when an open that must not follow links
    // meets one. Errors without a kind of their own keep their number.
    const Case cases[] = {
        {EPERM, DirectoryReadError::permissionDenied()},
        {EACCES, DirectoryReadError::permissionDenied()},
        {ENOENT, DirectoryReadError::notFound()},
        {ENOTDIR, DirectoryReadError::notADirectory()},
        {ELOOP, DirectoryReadError::notADirectory()},
        {EIO, DirectoryReadError::system(EIO)},
        {ENAMETOOLONG, DirectoryReadError::system(ENAMETOOLONG)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirectoryReadError::fromErrno(c.error), c.expected) << c.error;
    // The errno takes part in the comparison, so two system errors are equal only when their codes
    // are.
    EXPECT_NE(DirectoryReadError::system(EIO), DirectoryReadError::system(EBUSY));
}

TEST(BulkDirectoryReader, UnprivilegedUserGetsPermissionErrorsPerFolderAndPerEntry) {
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    test::TempTree tree;
    tree.file("locked/secret", 1);
    tree.unreadableFolder("locked");
    // Readable but not searchable: the names list, but no entry can be examined.
    tree.file("listOnly/a", 1);
    // The mode is narrowed only after the file inside has been created.
    tree.folder("listOnly", 0444);
    tree.folder("open/sub", 0755);
    tree.unreadableFolder("open/closed");
    tree.file("open/mine", 1);
    ::chown(tree.path("open/mine").c_str(), test::unprivilegedUid(), test::unprivilegedGid());
    ::chmod(tree.path("open/mine").c_str(), 0600);

    const std::string locked = tree.path("locked").string();
    const std::string listOnly = tree.path("listOnly").string();
    const std::string open = tree.path("open").string();
    struct stat listOnlyFolder {};
    ASSERT_EQ(::stat(listOnly.c_str(), &listOnlyFolder), 0);
    // The lambda returns a different number for each failed check, so `status` names the first one
    // that failed and 0 means that all of them held. Keep the numbers distinct when adding a
    // check.
    const int status = test::runAsUnprivileged([&] {
        BulkDirectoryReader reader(BulkDirectoryReader::scanCapacity, /*requestsUserAccess=*/true);
        const auto lockedListing = listAll(reader, locked);
        if (lockedListing.result != std::unexpected(DirectoryReadError::permissionDenied()))
            return 1;

        const auto listOnlyListing = listAll(reader, listOnly);
        if (!listOnlyListing.result || listOnlyListing.entries.size() != 1)
            return 2;
        // One entry that cannot be examined does not fail the listing: the read succeeds and the
        // entry carries the error. Its kind is still known, because it comes with the name from
        // the folder itself and needs no look at the file.
        if (listOnlyListing.entries.at("a").errorCode != EACCES)
            return 3;
        if (listOnlyListing.entries.at("a").kind != Kind::file)
            return 4;
        // An entry that cannot be examined still carries its folder's device for its identity.
        if (listOnlyListing.entries.at("a").device != listOnlyFolder.st_dev)
            return 10;

        const auto openListing = listAll(reader, open);
        if (!openListing.result || openListing.entries.size() != 3)
            return 5;
        if (!openListing.entries.at("sub").canList())
            return 6;
        if (openListing.entries.at("closed").canList())
            return 7;
        if (openListing.entries.at("closed").userAccess != 0)
            return 8;
        // The file belongs to the unprivileged user with mode 0600, so the owner's bits count:
        // read 4 plus write 2 gives 6, with no execute.
        if (openListing.entries.at("mine").userAccess != 6)
            return 9;
        return 0;
    });
    EXPECT_EQ(status, 0);

    // Root with user access: everything readable, folders searchable.
    BulkDirectoryReader rootReader(BulkDirectoryReader::scanCapacity, true);
    const auto asRoot = listAll(rootReader, open);
    // The same folder gave no access at all above, so the answer depends on who is asking and not
    // on the mode bits alone.
    EXPECT_TRUE(asRoot.entries.at("closed").canList());
}

TEST(BulkDirectoryReader, AsksToContinueOnceAfterOpeningAndAfterEachBatch) {
    test::TempTree tree;
    tree.folder("empty");
    constexpr int fileCount = 600;
    for (int i = 0; i < fileCount; ++i) {
        // Names run from 101 to 103 bytes and add up to 61,690, which a 4096-byte buffer cannot
        // take in fewer than 16 fills. That leaves room above the bound of 10 checked below.
        tree.file("many/" + std::string(100, 'n') + std::to_string(i), 0);
    }

    BulkDirectoryReader reader(4096);
    const auto empty = listAll(reader, tree.path("empty").string());
    EXPECT_TRUE(empty.result.has_value());
    EXPECT_TRUE(empty.entries.empty());
    // The one question after opening. An empty folder yields no batch and so no second question.
    EXPECT_EQ(empty.continueAsked, 1);

    // A small buffer needs many batches; the reused buffer still hands out every name once.
    const auto many = listAll(reader, tree.path("many").string());
    EXPECT_TRUE(many.result.has_value());
    EXPECT_EQ(many.entries.size(), static_cast<std::size_t>(fileCount));
    EXPECT_GT(many.continueAsked, 10);

    int entries = 0;
    // Refusing the first question stops the read before any entry is handed out. Stopping counts
    // as success, so a caller that stops must remember that itself; the result does not tell it
    // from a full listing.
    const auto stopped = reader.read(
        tree.path("many").string(), [] { return false; },
        [&](const DirectoryEntry&, std::string_view) { ++entries; });
    EXPECT_TRUE(stopped.has_value());
    EXPECT_EQ(entries, 0);

    int asked = 0;
    entries = 0;
    // The first question gives 1 < 2 and goes on, the second gives 2 < 2 and stops. Exactly one
    // batch comes through, so some but not all of the 600 entries arrive.
    const auto afterOneBatch = reader.read(
        tree.path("many").string(), [&] { return ++asked < 2; },
        [&](const DirectoryEntry&, std::string_view) { ++entries; });
    EXPECT_TRUE(afterOneBatch.has_value());
    EXPECT_GT(entries, 0);
    EXPECT_LT(entries, fileCount);
}

TEST(BulkDirectoryReader, MarksMountPoints) {
    BulkDirectoryReader reader;
    const auto root = listAll(reader, "/");
    ASSERT_TRUE(root.result.has_value());
    // Relies on /proc being mounted, as it is on an ordinary Linux system.
    ASSERT_TRUE(root.entries.contains("proc"));
    EXPECT_TRUE(root.entries.at("proc").isMountPoint);
}

TEST(BulkDirectoryReader, ListsFoldersDeeperThanThePathLimit) {
    test::TempTree tree;
    tree.folder("deep");
    test::DeepChain chain(tree.path("deep"), 30);
    // Guards the test's own premise: the kernel takes a path of fewer than PATH_MAX bytes in one
    // call, and a shorter chain would not reach the case meant here.
    ASSERT_GT(chain.path().size(), static_cast<std::size_t>(PATH_MAX));

    BulkDirectoryReader reader;
    const auto listing = listAll(reader, chain.path());
    ASSERT_TRUE(listing.result.has_value()) << static_cast<int>(listing.result.error().kind);
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries.begin()->first, "leaf");

    // A link on the way is refused on the long path too.
    tree.symlink("deep", "hop");
    std::string throughLink = chain.path();
    // Swaps only the leading folder for the link to it and keeps the rest. "hop" is one byte
    // shorter than "deep", so the path still has at least PATH_MAX bytes and stays too long for a
    // single open.
    throughLink.replace(0, tree.path("deep").string().size(), tree.path("hop").string());
    EXPECT_EQ(listAll(reader, throughLink).result, std::unexpected(DirectoryReadError::notADirectory()));
    // Doubled slashes do no harm.
    EXPECT_TRUE(listAll(reader, "/" + chain.path() + "//").result.has_value());
}

TEST(BulkDirectoryReader, OpensAFolderByNameInItsOpenParentAndHandsItBack) {
    test::TempTree tree;
    tree.file("top/sub/inner", 1);
    tree.symlink("top/sub", "top/hop");
    tree.file("top/plain", 1);
    BulkDirectoryReader reader;
    auto parent = BulkDirectoryReader::open(tree.path("top").string());
    ASSERT_TRUE(parent.has_value());

    UniqueFd opened;
    std::vector<std::string> listedNames;
    // With a valid parent descriptor the name alone decides, and the path argument is a text that
    // would fail if it were opened. `opened` receives the descriptor of the listed folder, which
    // stays open after the read for use as the next parent.
    const auto listed = reader.readAt(
        parent->get(), "sub", "(not used)", &opened, [] { return true; },
        [&](const DirectoryEntry&, std::string_view name) { listedNames.emplace_back(name); });
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listedNames, std::vector<std::string>{"inner"});
    // The handed-back descriptor is the folder itself.
    struct stat viaFd {};
    struct stat viaPath {};
    ASSERT_TRUE(opened);
    ASSERT_EQ(::fstat(opened.get(), &viaFd), 0);
    ASSERT_EQ(::stat(tree.path("top/sub").c_str(), &viaPath), 0);
    // Equal inode numbers show that the descriptor belongs to "sub" and not to its parent.
    EXPECT_EQ(viaFd.st_ino, viaPath.st_ino);

    // Only one real component is accepted, and a link or a file is no folder; a name past the
    // system's limit is refused as too long.
    const std::string overLimit(NAME_MAX + 1, 's');
    // "sub/.." would lead back to the parent, and "." and ".." also leave the single step
    // downwards. The name with a NUL is given its length of 3, as the view would otherwise end
    // after "s".
    const std::string_view names[] = {"hop",    "plain", "", ".", "..", "sub/..", std::string_view("s\0b", 3),
                                      overLimit};
    for (const std::string_view name : names) {
        SCOPED_TRACE(std::string(name));
        EXPECT_FALSE(reader
                         .readAt(
                             parent->get(), name, "", nullptr, [] { return true; },
                             [](const DirectoryEntry&, std::string_view) {})
                         .has_value());
    }
    // Without a parent the path is used.
    EXPECT_TRUE(reader
                    .readAt(
                        -1, "", tree.path("top/sub").string(), nullptr, [] { return true; },
                        [](const DirectoryEntry&, std::string_view) {})
                    .has_value());
}

// Names alone first, each examined afterwards (as a caller spreading the looks over threads does),
// give what one listing gives; an entry gone between the two gives nothing.
TEST(BulkDirectoryReader, NamesThenEachEntryExaminedGiveTheListing) {
    test::TempTree tree;
    for (int i = 0; i < 300; ++i) // several batches of the smallest buffer
        tree.file("dir/file-" + std::to_string(i), i);
    tree.folder("dir/sub");
    tree.symlink("sub", "dir/link");
    tree.file("dir/leaving", 1);
    BulkDirectoryReader reader(4096);
    const auto listing = listAll(reader, tree.path("dir").string());
    ASSERT_TRUE(listing.result.has_value());

    auto folder = BulkDirectoryReader::open(tree.path("dir").string());
    ASSERT_TRUE(folder.has_value());
    struct Named {
        std::string name;
        std::uint64_t inode;
        unsigned char type;
    };
    std::vector<Named> named;
    int asked = 0;
    const auto listed = reader.listNames(
        folder->get(), [&] { return ++asked, true; },
        [&](std::string_view name, std::uint64_t inode, unsigned char type) {
            // Looks one byte past the view on purpose. `listNames` has to end each name with a
            // NUL, so that a caller can hand `data()` to a C call without copying.
            EXPECT_EQ(name.data()[name.size()], '\0');
            named.push_back({std::string(name), inode, type});
        });
    ASSERT_TRUE(listed.has_value());
    // One question belongs to the opening, so more than two means that at least two batches were
    // read.
    EXPECT_GT(asked, 2);
    ASSERT_EQ(named.size(), listing.entries.size());
    // Removed after its name was read and before it is examined, which is the gap this test is
    // about.
    ASSERT_EQ(::unlink(tree.path("dir/leaving").c_str()), 0);

    // Starts empty and is passed to each call, so a device number found once is kept for the
    // entries that follow.
    std::optional<std::uint64_t> folderDevice;
    std::map<std::string, DirectoryEntry> examined;
    for (const Named& entry : named) {
        const auto found =
            reader.examine(folder->get(), entry.name.c_str(), entry.inode, entry.type, folderDevice);
        // There are three outcomes: an error, a success holding an entry, and a success holding
        // nothing for an entry that has gone. Only the first fails the test.
        ASSERT_TRUE(found.has_value()) << entry.name;
        if (*found)
            examined.emplace(entry.name, **found);
    }
    auto expected = listing.entries;
    expected.erase("leaving");
    // Compares whole entries, so both ways of reading must agree on every field that takes part in
    // equality and not just on the names.
    EXPECT_EQ(examined, expected);
    struct stat facts {};
    ASSERT_EQ(::stat(tree.path("dir").c_str(), &facts), 0);
    EXPECT_EQ(folderDevice, std::optional<std::uint64_t>(facts.st_dev)); // asked for the subfolder
}

TEST(FakeDirectoryReader, ScriptsEntriesBatchesAndFailures) {
    DirectoryEntry dataless{};
    dataless.kind = Kind::directory;
    dataless.flags = DirectoryEntry::datalessFlag;
    DirectoryEntry purgeable{};
    purgeable.extendedFlags = DirectoryEntry::purgeableFlag;
    // One entry per batch, which makes the number of questions below predictable.
    FakeDirectoryReader fake(1);
    fake.addFolder("/v", {{dataless, "cloud"}, {purgeable, "cache"}});
    fake.addFailure("/locked", DirectoryReadError::permissionDenied());
    fake.addFolder("/flaky", {{purgeable, "a"}, {purgeable, "b"}});
    fake.failAfter("/flaky", 1, DirectoryReadError::system(EIO));

    const auto listing = listAll(fake, "/v");
    EXPECT_TRUE(listing.entries.at("cloud").isDataless());
    EXPECT_TRUE(listing.entries.at("cache").isPurgeable());
    // One question after opening and one after each of the two single-entry batches.
    EXPECT_EQ(listing.continueAsked, 3);
    EXPECT_EQ(listAll(fake, "/locked").result, std::unexpected(DirectoryReadError::permissionDenied()));
    EXPECT_EQ(listAll(fake, "/absent").result, std::unexpected(DirectoryReadError::notFound()));
    const auto flaky = listAll(fake, "/flaky");
    EXPECT_EQ(flaky.result, std::unexpected(DirectoryReadError::system(EIO)));
    // The entry handed out before the failure stays with the caller, so a failed read can still
    // have delivered part of a folder.
    EXPECT_EQ(flaky.entries.size(), 1u);
    // Paths are recorded in call order, including those whose read failed or was never scripted.
    EXPECT_EQ(fake.readPaths(), (std::vector<std::string>{"/v", "/locked", "/absent", "/flaky"}));
}

} // namespace
} // namespace kelvarin
