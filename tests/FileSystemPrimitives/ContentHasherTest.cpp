/*
 * Runs ContentHasher on real files in a temporary tree and compares its answers with digests that
 * OpenSSL computes in one call from the same bytes. The sampled digest covers the size, the first
 * 65,536 bytes and a tail of at most 65,536 more; the full digest goes chunk by chunk, asks one
 * callback whether to go on and reports bytes to another. Refusal, cancellation and a change
 * during the read come back as a ContentRead without a digest. Later tests measure side effects
 * instead: cached pages and the access time before and after.
 */
#include "FileSystemPrimitives/ContentHasher.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace kelvarin {
namespace {

// Hashes in one call, apart from the chunked code under test, so a chunking mistake cannot appear
// on both sides of a comparison. digest.bytes must hold the 32 bytes SHA-256 writes.
ContentDigest sha256(std::string_view bytes) {
    ContentDigest digest;
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.bytes.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

// Content whose every position differs from its neighbours, so a read at a wrong offset shows.
std::string patterned(std::size_t size, unsigned seed = 0) {
    // Position 0 gives 0, position 1 gives 131 and position 256 gives 1, because i / 256 shifts
    // each new row of 256. Seeds 1 and 2 give contents that differ at every position.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 256 + seed) & 0xff);
    return bytes;
}

// The result does not depend on the machine's byte order: 65'537 is 0x10001 and becomes 01 00 01
// followed by five zero bytes.
std::string littleEndian(std::int64_t value) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i));
    return bytes;
}

ContentRead fullDigest(const std::filesystem::path& path) {
    return ContentHasher::digest(
        path.string(), [] { return true; }, [](std::int64_t) {});
}

// Rebuilds the sampled input by hand: eight size bytes, head, tail. The sizes straddle 65,536,
// where a tail first appears, and 131,072, after which a gap opens. At 65,537 the tail is the
// single byte past the head; at 131,073 it starts at 65,537 and one byte is left out; at 200,000
// it starts at 200,000 - 65,536 = 134,464.
TEST(ContentHasher, SampleDigestCoversSizeHeadAndTail) {
    struct Case {
        std::size_t size;
        std::size_t tailStart; // where the sampled tail begins; size when there is none
    };
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {65'536, 65'536},
        {65'537, 65'536},
        {131'072, 65'536},
        {131'073, 65'537},
        {200'000, 134'464},
    };
    test::TempTree tree;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string content = patterned(c.size);
        const auto path = tree.text(std::string("f").append(std::to_string(c.size)), content);
        const std::size_t head = std::min<std::size_t>(c.size, 65'536);
        std::string sampled = littleEndian(static_cast<std::int64_t>(c.size));
        sampled.append(content, 0, head);
        // With tailStart equal to the size this appends nothing; a larger tailStart would throw
        // std::out_of_range.
        sampled.append(content, c.tailStart);
        EXPECT_EQ(ContentHasher::sampleDigest(path.string()), ContentRead::of(sha256(sampled)));
    }
}

// Head and tail are the same in both files and the sample skips the middle, so the sizes, 132,072
// and 132,073, are all that can set the digests apart.
TEST(ContentHasher, SampleDigestTellsSizesApartWhenEndsAreEqual) {
    test::TempTree tree;
    const std::string head = patterned(65'536, 1);
    const std::string tail = patterned(65'536, 2);
    const auto shorter = tree.text("shorter", head + std::string(1'000, 'a') + tail);
    const auto longer = tree.text("longer", head + std::string(1'001, 'a') + tail);
    const auto a = ContentHasher::sampleDigest(shorter.string());
    const auto b = ContentHasher::sampleDigest(longer.string());
    ASSERT_EQ(a.kind, ContentRead::Kind::digest);
    ASSERT_EQ(b.kind, ContentRead::Kind::digest);
    EXPECT_NE(a, b);
    // Reads are hashed by case and bytes, so sets of them tell these apart too.
    const std::hash<ContentRead> hash;
    EXPECT_NE(hash(a), hash(b));
    EXPECT_EQ(hash(ContentHasher::sampleDigest(shorter.string())), hash(a));
    EXPECT_NE(hash(ContentRead::wasCancelled()), hash(ContentRead::unreadableFile()));
}

// Two whole chunks and a rest of 12,345 bytes take three reads. The callback is asked once for
// each, with no extra question at the end of the file, and progress gives the length of each
// chunk, not a running total.
TEST(ContentHasher, FullDigestReadsEveryChunkAndReportsProgress) {
    test::TempTree tree;
    const std::string content = patterned(2 * ContentHasher::chunkLength + 12'345);
    const auto path = tree.text("big", content);
    int asked = 0;
    std::vector<std::int64_t> progress;
    const auto read = ContentHasher::digest(
        path.string(), [&] { return ++asked, true; }, [&](std::int64_t bytes) { progress.push_back(bytes); });
    EXPECT_EQ(read, ContentRead::of(sha256(content)));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(progress, (std::vector<std::int64_t>{1'048'576, 1'048'576, 12'345}));

    EXPECT_EQ(fullDigest(tree.text("abc", "abc")).digest.hex(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The go-ahead callback doubles as the hook for the change: its second call falls after the first
// chunk and before the second. The digest must then be given up, since its bytes could come from
// two states of the file.
TEST(ContentHasher, AFileChangedDuringItsReadIsUnreadable) {
    // Each change is made once, between two chunks; the change time alone tells the in-place edit
    // that sets the date back, so that edit is repeated until the kernel's clock has moved.
    const auto editKeepingDate = [](const std::filesystem::path& path) {
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        struct stat after {};
        do {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            // Offset 1,500,000 lies in the second chunk, and overwriting one byte keeps the size.
            // Opening for input and output together keeps the content; output alone would truncate
            // the file.
            file.seekp(1'500'000);
            file.put('!');
            file.close();
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
            ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        } while (after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
                 after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
    };
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
    };
    const Case cases[] = {
        {"appended to", [](const std::filesystem::path& p) { std::ofstream(p, std::ios::app) << "more"; }},
        {"edited in the middle, its date set back", editKeepingDate},
        {"replaced by a rename",
         [](const std::filesystem::path& p) {
             // A descriptor opened before the rename goes on reading the old file, so the bytes
             // alone would not give the replacement away.
             const auto other = p.parent_path() / "other";
             std::ofstream(other) << "another file";
             std::filesystem::rename(other, p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        const auto path = tree.text("big", patterned(2 * ContentHasher::chunkLength + 12'345));
        int asked = 0;
        const auto read = ContentHasher::digest(
            path.string(),
            [&] {
                if (++asked == 2)
                    c.change(path);
                return true;
            },
            [](std::int64_t) {});
        EXPECT_EQ(read, ContentRead::unreadableFile());
    }
    // Unchanged, the read tells the change time it held.
    test::TempTree tree;
    const auto path = tree.text("small", "abc");
    struct stat facts {};
    ASSERT_EQ(::lstat(path.c_str(), &facts), 0);
    EXPECT_EQ(fullDigest(path).changedAt, facts.st_ctim.tv_sec * 1'000'000'000LL + facts.st_ctim.tv_nsec);
}

// The question precedes the read, so a first answer of false leaves progress at 0. An empty file
// has no chunk to ask about and gets its digest even from a callback that refuses.
TEST(ContentHasher, CancelsBeforeAnyChunkButNeverForAnEmptyFile) {
    test::TempTree tree;
    const auto data = tree.file("data", 3 * ContentHasher::chunkLength);
    const auto empty = tree.file("empty", 0);
    const auto never = [] { return false; };
    std::int64_t progressed = 0;
    const auto count = [&](std::int64_t bytes) { progressed += bytes; };

    EXPECT_EQ(ContentHasher::digest(data.string(), never, count), ContentRead::wasCancelled());
    EXPECT_EQ(progressed, 0);
    EXPECT_EQ(ContentHasher::digest(empty.string(), never, count), ContentRead::of(sha256("")));

    // Yes to the first question, no to the second: one chunk is read and reported. The total was
    // still 0 before, so it must now be exactly one chunk.
    int asked = 0;
    EXPECT_EQ(ContentHasher::digest(
                  data.string(), [&] { return ++asked < 2; }, count),
              ContentRead::wasCancelled());
    EXPECT_EQ(progressed, static_cast<std::int64_t>(ContentHasher::chunkLength));
}

// Both digests must refuse these without following the link or waiting on the pipe, where a
// blocking open for reading would hang until a writer came. The link's target is readable, so the
// refusal is due to the link itself.
TEST(ContentHasher, AnythingButAReadableRegularFileIsUnreadable) {
    test::TempTree tree;
    tree.file("target", 100);
    tree.symlink("target", "link");
    tree.fifo("pipe");
    tree.folder("folder");
    struct Case {
        const char* name;
    };
    const Case cases[] = {{"link"}, {"pipe"}, {"folder"}, {"missing"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tree.path(c.name).string();
        EXPECT_EQ(ContentHasher::sampleDigest(path), ContentRead::unreadableFile());
        EXPECT_EQ(fullDigest(path), ContentRead::unreadableFile());
    }
    // Cut at the zero byte, as a C string would be, this path would name the readable target.
    EXPECT_EQ(ContentHasher::sampleDigest(tree.path("target").string() + std::string(1, '\0')),
              ContentRead::unreadableFile());

    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    const auto secret = tree.file("secret", 10);
    ::chmod(secret.c_str(), 0600);
    const int status = test::runAsUnprivileged([&] {
        ContentHasher::prepareThread();
        const bool sampleRefused =
            ContentHasher::sampleDigest(secret.string()) == ContentRead::unreadableFile();
        const bool fullRefused = fullDigest(secret) == ContentRead::unreadableFile();
        return sampleRefused && fullRefused ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

// Pages of the file now in the page cache, by mincore over an untouched mapping.
std::size_t residentPages(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    ::fstat(fd, &status);
    const auto length = static_cast<std::size_t>(status.st_size);
    const long page = ::sysconf(_SC_PAGESIZE);
    // Rounds up to give a partly filled last page its entry: with 4,096-byte pages, 6 * 1'048'576
    // + 4'321 bytes need 1,536 + 2 = 1,538.
    std::vector<unsigned char> pages((length + page - 1) / page);
    // Mapping alone does not read the pages in, so measuring leaves the cache as it was. mmap
    // refuses a length of 0, and the count is then 0.
    void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    std::size_t resident = 0;
    if (map != MAP_FAILED && ::mincore(map, length, pages.data()) == 0) {
        for (const auto flag : pages)
            resident += flag & 1;
    }
    if (map != MAP_FAILED)
        ::munmap(map, length);
    ::close(fd);
    return resident;
}

// Writes the file out and drops it from the cache (our own pages: the test made them).
std::filesystem::path uncachedFile(test::TempTree& tree, std::string_view name, std::size_t size) {
    const auto path = tree.text(name, patterned(size, 5));
    // POSIX_FADV_DONTNEED passes over pages not yet written out, so fsync has to come first.
    // Offset 0 and length 0 mean the whole file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    return path;
}

void readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    // The short last read fails the stream but has a gcount above 0, so the loop turns once more;
    // the next read gets nothing and ends it. The data is dropped, as the aim is to fill the
    // cache.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
}

TEST(ContentHasher, FullDigestCoversTheSampleBoundaries) {
    test::TempTree tree;
    for (const std::size_t size : {0u, 65'536u, 65'537u, 131'072u, 131'073u}) {
        SCOPED_TRACE(size);
        const std::string content = patterned(size, 3);
        EXPECT_EQ(fullDigest(tree.text("f" + std::to_string(size), content)),
                  ContentRead::of(sha256(content)));
    }
}

TEST(ContentHasher, DigestsLeaveThePageCacheAsTheyFoundIt) {
    test::TempTree tree;
    constexpr std::size_t size = 6 * 1'048'576 + 4'321;
    const auto cold = uncachedFile(tree, "cold", size);
    if (residentPages(cold) != 0)
        GTEST_SKIP() << "this file system keeps the file cached after POSIX_FADV_DONTNEED";
    const auto warm = uncachedFile(tree, "warm", size);
    readAll(warm);
    const std::size_t warmPages = residentPages(warm);
    // With no page resident, the last comparison would also hold for a digest that evicts the
    // file.
    ASSERT_GT(warmPages, 0u);

    EXPECT_EQ(fullDigest(cold).kind, ContentRead::Kind::digest);
    EXPECT_EQ(ContentHasher::sampleDigest(cold.string()).kind, ContentRead::Kind::digest);
    EXPECT_EQ(residentPages(cold), 0u);
    EXPECT_EQ(fullDigest(warm).kind, ContentRead::Kind::digest);
    EXPECT_EQ(ContentHasher::sampleDigest(warm.string()).kind, ContentRead::Kind::digest);
    EXPECT_EQ(residentPages(warm), warmPages);
}

// Drives the reader directly over a file whose middle third is cached. The reads at 0 and
// 2,097,152 bring in pages that must go again; the read at 1,048,576 must leave the pages it
// finds.
TEST(ContentHasher, ThePlainReadFallbackDropsOnlyPagesItBroughtIn) {
    test::TempTree tree;
    constexpr std::size_t size = 3 * 1'048'576;
    const auto path = uncachedFile(tree, "half", size);
    if (residentPages(path) != 0)
        GTEST_SKIP() << "this file system keeps the file cached after POSIX_FADV_DONTNEED";
    // Someone else reads the middle megabyte.
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<std::uint8_t> buffer(1'048'576);
        ASSERT_EQ(::pread(fd, buffer.data(), buffer.size(), 1'048'576), 1'048'576);
        ::close(fd);
    }
    const std::size_t before = residentPages(path);
    // One megabyte is 256 pages of 4,096 bytes; the kernel may have read ahead, so the count can
    // be higher.
    ASSERT_GE(before, 256u);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ContentHasher::CacheKeepingReader reader(fd, size, 32 * 1'048'576, false);
    std::vector<std::uint8_t> buffer(1'048'576);
    for (std::int64_t offset = 0; offset < static_cast<std::int64_t>(size); offset += 1'048'576)
        ASSERT_EQ(reader.read(buffer.data(), buffer.size(), offset), 1'048'576);
    ::close(fd);
    EXPECT_EQ(residentPages(path), before);
}

// Sets the access time to a past moment equal to the modification time. On a relatime mount an
// ordinary read would move it forward, so an unchanged value shows that the digests kept it.
TEST(ContentHasher, DigestsKeepTheAccessTime) {
    test::TempTree tree;
    const auto path = tree.text("opened", patterned(200'000, 8));
    const struct timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(ContentHasher::sampleDigest(path.string()).kind, ContentRead::Kind::digest);
    EXPECT_EQ(fullDigest(path).kind, ContentRead::Kind::digest);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_atim.tv_sec, 1'000'000'000);
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    // Someone who does not own the file cannot ask for O_NOATIME and still reads it.
    ::chmod(path.c_str(), 0644);
    const int unprivileged = test::runAsUnprivileged(
        [&] { return ContentHasher::sampleDigest(path.string()).kind == ContentRead::Kind::digest ? 0 : 1; });
    EXPECT_EQ(unprivileged, 0);
}

} // namespace
} // namespace kelvarin
