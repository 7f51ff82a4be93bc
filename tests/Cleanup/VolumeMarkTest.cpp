/*
 * Checks how a disk's identity file is read and created, working in throwaway folders that are
 * opened as descriptors and handed over with the expected owner's user id. The text form is tested
 * by itself first. After that each scene at the mark's name gets a look that may write nothing,
 * then a call that may create the mark, and the folder is compared before and after. The last test
 * starts from the leftovers of interrupted writes and checks exactly which names survive. Ages are
 * set through modification times, so no test has to wait.
 */
#include "Cleanup/VolumeMark.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so callers that
// need to tell the two apart must check for the file themselves.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A set makes the comparison independent of the order in which the directory is listed. Hidden
// names are included, which matters because the temporary names begin with a dot.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(VolumeMark, ReadsBackOnlyTheTextItWrites) {
    const Uuid mark = Uuid::random();
    EXPECT_EQ(VolumeMark::parse(VolumeMark::text(mark)), mark);
    // Each text is one small step from a valid mark: nothing at all, the bare identifier, a line
    // break too many, a leading space, a different line ending, and a line break alone. The parser
    // has to match the whole text exactly instead of trimming it.
    for (const std::string& text : {std::string(), mark.text(), VolumeMark::text(mark) + "\n",
                                    " " + VolumeMark::text(mark), mark.text() + "\r\n", std::string("\n")}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(VolumeMark::parse(text), std::nullopt);
    }
}

// What may stand at the mark's name, and what the program makes of it: its own mark is read, a
// missing one written as the mark proposed, a stopped write of its own written anew once it is old,
// and anything else left as it is, with no identity for the disk. A look alone writes nothing: it
// finds no mark where one would be written.
TEST(VolumeMark, TakesItsOwnMarkAndLeavesAnythingElseAlone) {
    const std::string name(VolumeMark::fileName);
    const Uuid earlier = Uuid::random();
    // One hour back counts as old in these tests, while a file just created counts as a write that
    // may still be running.
    const std::int64_t longAgo = static_cast<std::int64_t>(::time(nullptr)) - 3600;
    struct Case {
        const char* what;
        std::function<void(test::TempTree&)> place;
        // earlier expects the identifier already on disk, anew expects the proposed one to be
        // written, and none expects a refusal that leaves the entry in place.
        enum class Answer { earlier, anew, none } answer;
        bool rootOnly = false;
    };
    const Case cases[] = {
        {.what = "nothing", .place = [](test::TempTree&) {}, .answer = Case::Answer::anew},
        {.what = "its mark",
         .place = [&](test::TempTree& t) { t.text(name, VolumeMark::text(earlier)); },
         .answer = Case::Answer::earlier},
        {.what = "an empty mark left long ago by a stopped write",
         .place =
             [&](test::TempTree& t) {
                 t.text(name, "");
                 // The age is the only difference from the case after this one: the same empty
                 // file is replaced when an hour old and refused when fresh.
                 t.setModificationTime(name, longAgo);
             },
         .answer = Case::Answer::anew},
        {.what = "an empty mark being written now",
         .place = [&](test::TempTree& t) { t.text(name, ""); },
         .answer = Case::Answer::none},
        {.what = "a file of other text",
         .place = [&](test::TempTree& t) { t.text(name, "my notes\n"); },
         .answer = Case::Answer::none},
        {.what = "a link to a mark elsewhere",
         .place =
             [&](test::TempTree& t) {
                 // The link's target holds a valid mark, so following the link would yield
                 // earlier. The expected refusal shows that the link itself is judged.
                 t.text("elsewhere", VolumeMark::text(earlier));
                 t.symlink("elsewhere", name);
             },
         .answer = Case::Answer::none},
        {.what = "a folder",
         .place = [&](test::TempTree& t) { t.folder(name); },
         .answer = Case::Answer::none},
        {.what = "a FIFO", .place = [&](test::TempTree& t) { t.fifo(name); }, .answer = Case::Answer::none},
        {.what = "a mark others may write",
         .place = [&](test::TempTree& t) { ::chmod(t.text(name, VolumeMark::text(earlier)).c_str(), 0622); },
         .answer = Case::Answer::none},
        {.what = "another user's mark",
         .place =
             [&](test::TempTree& t) {
                 const fs::path mark = t.text(name, VolumeMark::text(earlier));
                 // The text and the place are those of a good mark, so only the owner differs from
                 // the user id passed in below.
                 EXPECT_EQ(::chown(mark.c_str(), 1001, 1001), 0);
             },
         .answer = Case::Answer::none,
         .rootOnly = true},
    };
    for (const Case& c : cases) {
        if (c.rootOnly && ::geteuid() != 0)
            continue; // only root can give a file away
        SCOPED_TRACE(c.what);
        test::TempTree trash;
        c.place(trash);
        struct stat before {};
        // lstat describes a link itself, not its target, so the inode compared later belongs to
        // the entry at the mark's name. When nothing stands there, before stays zeroed and only
        // the anew branch follows.
        const bool stood = ::lstat(trash.path(name).c_str(), &before) == 0;
        // Only a regular file is opened here. Opening the FIFO for reading would block, since
        // nobody writes to it.
        const std::string text =
            stood && S_ISREG(before.st_mode) ? contents(trash.path(name)) : std::string();
        const UniqueFd folder(::open(trash.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(folder);
        const std::set<std::string> names = namesIn(trash.root());
        // The result has two levels: an empty outer value means the entry was refused, and a
        // present outer value holding nothing means that a mark could be made here.
        const auto looked = VolumeMark::read(folder.get(), ::geteuid());
        EXPECT_EQ(namesIn(trash.root()), names) << "a look writes nothing";
        const Uuid proposed = Uuid::random();
        // The look must come first, because this call may create the mark and the look would then
        // find it.
        const auto read = VolumeMark::readOrMake(folder.get(), ::geteuid(), proposed);
        switch (c.answer) {
        case Case::Answer::earlier:
            EXPECT_TRUE(looked && *looked == earlier);
            EXPECT_EQ(read, earlier);
            break;
        case Case::Answer::anew:
            EXPECT_TRUE(looked && !*looked) << "no mark there yet";
            ASSERT_TRUE(read);
            EXPECT_EQ(read, proposed);
            EXPECT_EQ(contents(trash.path(name)), VolumeMark::text(*read));
            // A different identifier is proposed this time, so getting the first one back shows
            // that the stored mark wins over the proposal.
            EXPECT_EQ(VolumeMark::readOrMake(folder.get(), ::geteuid(), Uuid::random()), read)
                << "read again, not made again";
            break;
        case Case::Answer::none: {
            EXPECT_FALSE(looked.has_value());
            EXPECT_FALSE(read.has_value());
            struct stat after {};
            ASSERT_EQ(::lstat(trash.path(name).c_str(), &after), 0);
            // An equal inode number shows that the entry was not replaced by a new one under the
            // same name. The text comparison below adds that a regular file was not overwritten in
            // place either.
            EXPECT_EQ(after.st_ino, before.st_ino) << "what stood there stays";
            if (S_ISREG(after.st_mode)) {
                EXPECT_EQ(contents(trash.path(name)), text);
            }
            break;
        }
        }
    }
}

// A write stopped before its link leaves its temporary name, and one stopped after it a second
// name of the mark: both go, and nothing of the user's that only looks like them.
TEST(VolumeMark, ClearsWhatAStoppedWriteLeftAndNothingElse) {
    const std::string name(VolumeMark::fileName);
    const std::int64_t longAgo = static_cast<std::int64_t>(::time(nullptr)) - 3600;
    const Uuid mark = Uuid::random();
    // The names miss the temporary pattern narrowly: one ends in a word, one has upper-case hex
    // digits, and one has 15 digits where the temporary name below has 16. They are given a valid
    // text and an old date, so that only their names can save them.
    const std::set<std::string> users{".kelvarin-volume-notes", ".kelvarin-volume-0123456789ABCDEF",
                                      ".kelvarin-volume-0123456789abcde"};
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "stopped after its link" : "stopped before its link");
        test::TempTree trash;
        for (const auto& user : users) {
            trash.text(user, VolumeMark::text(mark));
            trash.setModificationTime(user, longAgo);
        }
        const std::string temporary = ".kelvarin-volume-00112233445566ff";
        trash.text(temporary, VolumeMark::text(mark));
        trash.setModificationTime(temporary, longAgo);
        // A hard link shares the inode, so the mark has the temporary file's text and old date and
        // a link count of two until the temporary name goes.
        if (linked)
            trash.hardLink(temporary, name);
        const UniqueFd folder(::open(trash.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(folder);
        const auto read = VolumeMark::readOrMake(folder.get(), ::geteuid(), Uuid::random());
        ASSERT_TRUE(read);
        // With the link in place the stored mark is read back. Without it the leftover's text is
        // not adopted, and the fresh proposal gives a different identifier.
        EXPECT_EQ(*read == mark, linked);
        std::set<std::string> expected = users;
        expected.insert(name);
        EXPECT_EQ(namesIn(trash.root()), expected);
    }
}

} // namespace
} // namespace kelvarin
