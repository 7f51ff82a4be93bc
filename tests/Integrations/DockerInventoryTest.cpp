/*
 * Feeds literal tool output to the parsers for Docker disk usage and Homebrew cleanup and compares
 * the inventory objects they return. Docker JSON first goes through report(), which yields nothing
 * for text it cannot read; containers(), images(), volumes() and buildCache() then take their
 * objects from that report. Doubtful records either stay in the list with a blocked fact or are
 * left out. Homebrew output is parsed in one call against a real folder, since its paths are
 * matched to the cellar.
 */
#include "Integrations/DockerInventory.h"
#include "Integrations/HomebrewInventory.h"

#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Facts = std::map<ObjectFact, std::string>;

const std::string kID1(12, 'a');
const std::string kID2(64, 'b');

// A refused report turns into an empty list, so a caller has to assert the size before it indexes
// the result.
std::vector<InventoryObject> containersOf(const std::string& json) {
    const auto report = DockerInventory::report(json);
    return report ? DockerInventory::containers(*report) : std::vector<InventoryObject>{};
}

TEST(DockerInventory, ReadsOnlyOneObjectWithAKnownSection) {
    struct Case {
        const char* what;
        std::string output;
        bool readable;
    };
    // A report needs exactly one JSON object with a section other than the build cache: "Volumes"
    // alone is enough, while "BuildCache" alone is refused like an empty object. That is why the
    // build cache tests below add an empty "Images" list to their input.
    const Case cases[] = {
        {"blank lines around", "\n\n {\"Volumes\": []} \n\n", true},
        {"two objects", "{\"Volumes\": []}\n{\"Volumes\": []}", false},
        {"top-level array", "[{\"Volumes\": []}]", false},
        {"empty object", "{}", false},
        {"build cache only", "{\"BuildCache\": []}", false},
        {"truncated", "{\"Volumes\": [{\"Name\": \"x", false},
        {"not JSON", "Error: something", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DockerInventory::report(c.output).has_value(), c.readable);
    }
    // Sections missing from a readable report give empty lists, but a missing build cache gives no
    // value at all, which differs from a cache with 0 bytes to free.
    const auto report = DockerInventory::report("{\"Volumes\": []}");
    EXPECT_TRUE(DockerInventory::containers(*report).empty());
    EXPECT_TRUE(DockerInventory::images(*report).empty());
    EXPECT_TRUE(DockerInventory::volumes(*report).empty());
    EXPECT_EQ(DockerInventory::buildCache(*report), std::nullopt);
}

TEST(DockerInventory, ContainersAreOfferedOnlyWhenPlainlyStopped) {
    const auto objects = containersOf(
        R"({"Containers": [
        {"ID": ")" +
        kID1 +
        R"(", "State": "Exited", "Names": "web,db", "Image": "nginx", "Size": "12kB", "Status": "Exited 0"},
        {"ID": ")" +
        kID2 + R"(", "State": "running"},
        {"ID": "cccccccccccc", "State": "paused"},
        {"ID": "dddddddddddd"},
        {"ID": "--all", "State": "exited"},
        {"State": "exited"}
    ]})");
    // Six records go in and four come out: the one without an ID and the one whose ID "--all" has
    // the shape of a command option are dropped, not blocked.
    ASSERT_EQ(objects.size(), 4u);
    // "Exited" matches in spite of its capital, so no blocked fact is expected. The first of the
    // names "web,db" becomes the name, and 12kB is 12 x 1000 bytes.
    EXPECT_EQ(objects[0], (InventoryObject{.kind = ObjectKind::dockerContainer,
                                           .id = kID1,
                                           .name = "web",
                                           .bytes = 12'000,
                                           .facts = Facts{{ObjectFact::image, "nginx"},
                                                          {ObjectFact::status, "Exited 0"}}}));
    // Without "Names", the first 12 characters of the 64-character ID serve as the name.
    EXPECT_EQ(objects[1].name, kID2.substr(0, 12));
    // Running, paused and stateless containers get the same reason, so a missing or unexpected
    // state is blocked just as a running one is.
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(objects[i].facts.at(ObjectFact::blocked), "running");
}

TEST(DockerInventory, ImagesGatherTheirTagsAndRefuseOnDoubt) {
    const auto report = DockerInventory::report(
        R"({"Images": [
        {"ID": "sha256:)" +
        kID2 +
        R"(", "Repository": "app", "Tag": "1.2", "Containers": "0", "UniqueSize": "0B", "Size": "1GB", "CreatedSince": "2 days ago"},
        {"ID": "sha256:)" +
        kID2 + R"(", "Repository": "app", "Tag": "<none>", "Containers": "5", "Size": "9GB"},
        {"ID": "sha256:)" +
        kID2 + R"(", "Repository": "<none>", "Tag": "<none>"},
        {"ID": ")" +
        kID1 +
        R"(", "Repository": "solo", "Tag": "latest", "Containers": "0", "UniqueSize": "N/A", "Size": "2MB", "CreatedAt": "2024-01-01"},
        {"ID": "cccccccccccc", "Containers": "1"},
        {"ID": "dddddddddddd"},
        {"ID": "eeeeeeeeeeee", "Containers": 0}
    ]})");
    ASSERT_TRUE(report);
    const auto images = DockerInventory::images(*report);
    // Seven rows make five images, because the three rows with the same 64-character ID are merged
    // into one. Images keep the order of their first rows, which the indexes below rely on.
    ASSERT_EQ(images.size(), 5u);
    EXPECT_EQ(images[0], (InventoryObject{.kind = ObjectKind::dockerImage,
                                          .id = kID2,
                                          .name = "app:1.2",
                                          .bytes = 0,
                                          .facts = Facts{{ObjectFact::tags, "app:1.2, app"},
                                                         {ObjectFact::created, "2 days ago"},
                                                         {ObjectFact::blocked, "severalTags"}}}));
    // "N/A" as "UniqueSize" is no number, so "Size" is the fallback: 2MB gives 2,000,000.
    EXPECT_EQ(images[1].bytes, 2'000'000);
    EXPECT_EQ(images[1].facts.count(ObjectFact::blocked), 0u);
    EXPECT_EQ(images[1].facts.at(ObjectFact::created), "2024-01-01");
    EXPECT_EQ(images[2].facts.at(ObjectFact::blocked), "inUse");
    // A row without a "Containers" count is treated as used, so the missing value does not read as
    // zero.
    EXPECT_EQ(images[3].facts.at(ObjectFact::blocked), "inUse");
    EXPECT_EQ(images[3].name, "dddddddddddd");
    // The JSON number 0 counts the same as the text "0", and having no tag does not block the
    // image.
    EXPECT_EQ(images[4].facts.count(ObjectFact::blocked), 0u);
}

TEST(DockerInventory, VolumesNeedAPlainZeroLinkCount) {
    const auto report = DockerInventory::report(R"({"Volumes": [
        {"Name": "data", "Links": "0", "Size": "1.5GB", "Labels": "com.docker.compose.project=web,owner=me,=x,y="},
        {"Name": "busy", "Links": "1"},
        {"Name": "empty", "Links": ""},
        {"Name": "odd", "Links": "0 "},
        {"Name": "unknown"},
        {"Name": "-x", "Links": "0"}
    ]})");
    ASSERT_TRUE(report);
    const auto volumes = DockerInventory::volumes(*report);
    // Of the six records only "-x", whose name begins like an option, is left out; those with
    // doubtful link counts stay in the list, blocked.
    ASSERT_EQ(volumes.size(), 5u);
    // 1.5GB becomes 1.5 x 1,000,000,000 bytes. Label parts lacking a key ("=x") or a value ("y=")
    // are dropped, and the compose project label is also copied into its own fact.
    EXPECT_EQ(
        volumes[0],
        (InventoryObject{.kind = ObjectKind::dockerVolume,
                         .id = "data",
                         .name = "data",
                         .bytes = 1'500'000'000,
                         .facts = Facts{{ObjectFact::project, "web"},
                                        {ObjectFact::labels, "com.docker.compose.project=web,owner=me"}}}));
    // The engine prints labels in no fixed order; the fact is the same either way, and empty
    // without labels, so labels added later tell.
    const auto reordered = DockerInventory::report(
        R"({"Volumes": [{"Name": "data", "Links": "0", "Labels": "owner=me,com.docker.compose.project=web"}]})");
    // The fact lists keys in sorted order, as the std::map from labels() does, so the compose
    // label precedes "owner" whichever was printed first.
    EXPECT_EQ(DockerInventory::volumes(*reordered)[0].facts.at(ObjectFact::labels),
              volumes[0].facts.at(ObjectFact::labels));
    EXPECT_EQ(volumes[1].facts.at(ObjectFact::labels), "");
    // Covers the counts "1", empty text, "0 " with its trailing space and no count at all: each
    // differs from the exact text "0" and is taken as in use.
    for (std::size_t i = 1; i < volumes.size(); ++i)
        EXPECT_EQ(volumes[i].facts.at(ObjectFact::blocked), "inUse");
    // A key given twice keeps its last value, and the second "=" in "a=b=c" does not produce a key
    // "a=b".
    EXPECT_EQ(DockerInventory::labels("a=b=c,a=d"), (std::map<std::string, std::string>{{"a", "d"}}));
}

TEST(DockerInventory, BuildCacheCountsOnlyRecordsPlainlyNotInUse) {
    const auto report = DockerInventory::report(R"({"Images": [], "BuildCache": [
        {"InUse": "false", "Size": "10MB"},
        {"InUse": false, "Size": "1MB"},
        {"InUse": "True", "Size": "100MB"},
        {"InUse": true, "Size": "100MB"},
        {"Size": "100MB"},
        {"InUse": "false", "Size": "N/A"}
    ]})");
    ASSERT_TRUE(report);
    // 10MB from the text "false" and 1MB from the JSON false make 11,000,000. "True", true and a
    // missing "InUse" count as in use, and a size of "N/A" adds nothing without spoiling the sum.
    // No facts are expected here, as no record is shared.
    EXPECT_EQ(DockerInventory::buildCache(*report), (InventoryObject{.kind = ObjectKind::dockerBuildCache,
                                                                     .id = "build-cache",
                                                                     .name = "Build cache",
                                                                     .bytes = 11'000'000}));
    const auto allInUse =
        DockerInventory::report(R"({"Images": [], "BuildCache": [{"InUse": "true", "Size": "1GB"}]})");
    EXPECT_EQ(DockerInventory::buildCache(*allInUse)->bytes, 0);
}

TEST(DockerInventory, BuildCacheLeavesOutRecordsAnImageShares) {
    // "docker system df" of one build: the source record is the cache's own, the "regular" record
    // is the layer the built image holds too; pruning frees only the first, as Docker's total says.
    const auto report = DockerInventory::report(R"({"Images": [], "BuildCache": [
        {"CacheType": "source.local", "InUse": "false", "Shared": "false", "Size": "2MB"},
        {"CacheType": "regular", "InUse": "false", "Shared": "true", "Size": "2MB"},
        {"InUse": false, "Shared": true, "Size": "100MB"},
        {"InUse": false, "Shared": false, "Size": "1MB"},
        {"InUse": "false", "Shared": "odd", "Size": "100MB"},
        {"InUse": "false", "Size": "10MB"}
    ]})");
    ASSERT_TRUE(report);
    const auto cache = DockerInventory::buildCache(*report);
    // Counted are 2MB, 1MB and the 10MB record that has no "Shared" field: 13MB. A "Shared" value
    // of "odd" is treated as shared and left out. The total below adds the six unused records
    // whether shared or not: 2 + 2 + 100 + 1 + 100 + 10 = 215MB.
    EXPECT_EQ(cache->bytes, 13'000'000);
    // What the prune takes, shared records too, for the re-check.
    EXPECT_EQ(cache->facts.at(ObjectFact::totalBytes), "215000000");
}

TEST(DockerInventory, ReadsWhatDockerEngineTwentyPrints) {
    // "docker system df -v --format '{{json .}}'" of a 28.2 client asking Debian's docker.io
    // 20.10.24 engine, with an imported image one created container uses, an unused image, an
    // unused volume and one build's cache.
    const std::string output =
        R"({"Images":[{"Containers":"0","CreatedAt":"2026-12-15 05:37:13 +0000 UTC","CreatedSince":"1 second ago",)"
        R"("Digest":"","ID":"sha256:95af9f734fe88db203099dc78b3029e7dfb2414cdda767a1d42952ed3db3d65b",)"
        R"("Repository":"kelvarin-built","SharedSize":"35.66kB","Size":"35.7kB","Tag":"1","UniqueSize":"3B",)"
        R"("VirtualSize":"35.67kB"},{"Containers":"1","CreatedAt":"2026-12-15 05:37:02 +0000 UTC",)"
        R"("CreatedSince":"12 seconds ago","Digest":"","ID":"sha256:d1625a3f561cce4fc0c87a0e3d7bd4ed0a1a1541929658646235f5cbe8e5b923",)"
        R"("Repository":"kelvarin-fixture","SharedSize":"35.66kB","Size":"35.7kB","Tag":"1","UniqueSize":"0B",)"
        R"("VirtualSize":"35.66kB"}],"Containers":[{"Command":"\"/bin/true\"","CreatedAt":"2026-12-15 05:37:03 +0000 UTC",)"
        R"("ID":"0161e4e3f20a1704cd6d358044834b7022037dc2d58824b1a8340b6b367a8d9b","Image":"kelvarin-fixture:1",)"
        R"("Labels":"","LocalVolumes":"0","Mounts":"","Names":"stopped1","Networks":"bridge","Platform":null,)"
        R"("Ports":"","RunningFor":"11 seconds ago","Size":"0B","State":"created","Status":"Created"}],)"
        R"("Volumes":[{"Availability":"N/A","Driver":"local","Group":"N/A","Labels":"","Links":"0",)"
        R"("Mountpoint":"/var/lib/docker/volumes/unusedvol/_data","Name":"unusedvol","Scope":"local","Size":"0B",)"
        R"("Status":"N/A"}],"BuildCache":[{"CacheType":"source.local","ID":"k4jwdj7c18zg8ve6un7wo6pju",)"
        R"("InUse":"false","Shared":"false","Size":"3B","UsageCount":"1"},{"CacheType":"regular",)"
        R"("ID":"uys4ew7sn679axxyi3vp7ztlm","InUse":"false","Shared":"true","Size":"3B","UsageCount":"1"}]})";
    const auto report = DockerInventory::report(output);
    ASSERT_TRUE(report);
    const auto images = DockerInventory::images(*report);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].id, "95af9f734fe88db203099dc78b3029e7dfb2414cdda767a1d42952ed3db3d65b");
    EXPECT_EQ(images[0].name, "kelvarin-built:1");
    EXPECT_EQ(images[0].bytes, 3);
    EXPECT_FALSE(images[0].facts.contains(ObjectFact::blocked));
    // "Containers" is "1": a container that was created and is not running still counts as a use.
    EXPECT_EQ(images[1].facts.at(ObjectFact::blocked), "inUse");
    const auto containers = DockerInventory::containers(*report);
    ASSERT_EQ(containers.size(), 1u);
    EXPECT_EQ(containers[0].name, "stopped1");
    // The state "created" passes as stopped, just as "exited" does.
    EXPECT_FALSE(containers[0].facts.contains(ObjectFact::blocked));
    const auto volumes = DockerInventory::volumes(*report);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].id, "unusedvol");
    EXPECT_FALSE(volumes[0].facts.contains(ObjectFact::blocked));
    // Two records of 3B each are unused, but one is shared, so the result is 3 and not 6.
    EXPECT_EQ(DockerInventory::buildCache(*report)->bytes, 3);
}

TEST(DockerInventory, ReadsWhatTheTwentyClientPrints) {
    // The same query through Debian 12's own docker.io 20.10.24 client: no "Platform" for
    // containers, no cluster columns for volumes, one row per image with its first tag only (as
    // later clients print too).
    const std::string output =
        R"({"Images":[{"Containers":"0","CreatedAt":"2026-12-16 03:50:00 +0000 UTC","CreatedSince":"2 minutes ago",)"
        R"("Digest":"","ID":"sha256:8669f25b63c9973c9b75716a8fe4cb2e59a5edb239d30f5058acb067e38ddc76",)"
        R"("Repository":"fixture/built","SharedSize":"0B","Size":"3B","Tag":"1","UniqueSize":"3B","VirtualSize":"3B"},)"
        R"({"Containers":"1","CreatedAt":"2026-12-16 03:49:00 +0000 UTC","CreatedSince":"3 minutes ago","Digest":"",)"
        R"("ID":"sha256:86a6c5aed2c1fe8caae6b4290521d620f8ea92e751a85063e86e804d82d27660","Repository":"fixture/two",)"
        R"("SharedSize":"0B","Size":"3B","Tag":"alias","UniqueSize":"3B","VirtualSize":"3B"}],)"
        R"("Containers":[{"Command":"\"/hello\"","CreatedAt":"2026-12-16 03:49:02 +0000 UTC",)"
        R"("ID":"731bb03b210917a620b9a8d42cc467123c595d85dedf3633677876194ad12199","Image":"fixture/two:latest",)"
        R"("Labels":"","LocalVolumes":"1","Mounts":"web_db","Names":"user1","Networks":"bridge","Ports":"",)"
        R"("RunningFor":"3 minutes ago","Size":"0B","State":"created","Status":"Created"}],)"
        R"("Volumes":[{"Driver":"local","Labels":"","Links":"1","Mountpoint":"/var/lib/docker/volumes/web_db/_data",)"
        R"("Name":"web_db","Scope":"local","Size":"0B"},{"Driver":"local","Labels":"com.docker.compose.project=shop",)"
        R"("Links":"0","Mountpoint":"/var/lib/docker/volumes/shop_data/_data","Name":"shop_data","Scope":"local",)"
        R"("Size":"0B"}],"BuildCache":[{"CacheType":"regular","CreatedAt":"2026-12-16 03:50:00.203606995 +0000 UTC",)"
        R"("CreatedSince":"2 minutes ago","Description":"fileop target","ID":"fr8xfyeiqx0bq4r70mrrnari1","InUse":"false",)"
        R"("LastUsedAt":"2026-12-16 03:50:00.315959247 +0000 UTC","LastUsedSince":"2 minutes ago","Parent":"",)"
        R"("Shared":"true","Size":"3B","UsageCount":"1"},{"CacheType":"source.local","ID":"mfhbe1tc7waa6axbpip5axtvm",)"
        R"("InUse":"false","Shared":"false","Size":"31B","UsageCount":"1"}]})";
    const auto report = DockerInventory::report(output);
    ASSERT_TRUE(report);
    const auto images = DockerInventory::images(*report);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].name, "fixture/built:1");
    EXPECT_FALSE(images[0].facts.contains(ObjectFact::blocked));
    EXPECT_EQ(images[1].facts.at(ObjectFact::blocked), "inUse");
    const auto containers = DockerInventory::containers(*report);
    ASSERT_EQ(containers.size(), 1u);
    EXPECT_EQ(containers[0].name, "user1");
    EXPECT_EQ(containers[0].facts.at(ObjectFact::created), "2026-12-16 03:49:02 +0000 UTC");
    EXPECT_FALSE(containers[0].facts.contains(ObjectFact::blocked));
    const auto volumes = DockerInventory::volumes(*report);
    ASSERT_EQ(volumes.size(), 2u);
    // The one link comes from a container that is not running, and it still blocks the volume.
    EXPECT_EQ(volumes[0].facts.at(ObjectFact::blocked), "inUse");
    EXPECT_EQ(volumes[1].id, "shop_data");
    EXPECT_EQ(volumes[1].facts.at(ObjectFact::project), "shop");
    EXPECT_EQ(volumes[1].bytes, 0);
    EXPECT_FALSE(volumes[1].facts.contains(ObjectFact::blocked));
    // The 31B record is the cache's own; the shared 3B one is left out, so the sum is not 34.
    EXPECT_EQ(DockerInventory::buildCache(*report)->bytes, 31);
}

TEST(HomebrewInventory, ReadsOldVersionsInsideTheCellar) {
    test::TempTree tree;
    const auto cellar = tree.folder("brew/Cellar").string();
    tree.symlink(cellar, "cellar-link");
    // The first five lines are wanted. The others must be ignored: a download outside the cellar,
    // a path without a version, one that goes deeper than the version, an indented line, a name
    // beginning with "-" and the closing summary. One line ends in "\r\n" to check that a carriage
    // return does not hide its size.
    const std::string output = "Would remove: " + cellar +
                               "/openssl@3/3.1.0 (6,500 files, 28.5MB)\n"
                               "Would remove: " +
                               cellar +
                               "/foo/1.0 (3 files, 10MB)\r\n"
                               "Would remove: " +
                               cellar +
                               "/foo/1.1 (2 files, 5MB)\n"
                               "Would remove: " +
                               cellar +
                               "/bar/2.0 (1 file)\n"
                               "Would remove: " +
                               cellar +
                               "/bar/2.1 (1 file, 1MB)\n"
                               "Would remove: /home/u/.cache/Homebrew/downloads/x.tar.gz (1MB)\n"
                               "Would remove: " +
                               cellar +
                               "/single (1MB)\n"
                               "Would remove: " +
                               cellar +
                               "/deep/1.0/bin (1MB)\n"
                               "  Would remove: " +
                               cellar +
                               "/spaced/1.0 (1MB)\n"
                               "Would remove: " +
                               cellar +
                               "/-x/1.0 (1MB)\n"
                               "==> This operation would free approximately 44MB of disk space.\n";
    // Versions merge per formula, and formulae keep the order in which they first appear. The size
    // of openssl@3 follows the second comma, as "6,500 files" has one of its own. For foo, 10MB +
    // 5MB make 15,000,000. For bar, version 2.0 states no size, so the sum is unknown rather than
    // the 1MB of 2.1.
    const auto expected = std::vector<InventoryObject>{
        {.kind = ObjectKind::homebrewFormula,
         .id = "openssl@3",
         .name = "openssl@3",
         .bytes = 28'500'000,
         .facts = Facts{{ObjectFact::versions, "3.1.0"}}},
        {.kind = ObjectKind::homebrewFormula,
         .id = "foo",
         .name = "foo",
         .bytes = 15'000'000,
         .facts = Facts{{ObjectFact::versions, "1.0, 1.1"}}},
        {.kind = ObjectKind::homebrewFormula,
         .id = "bar",
         .name = "bar",
         .bytes = std::nullopt,
         .facts = Facts{{ObjectFact::versions, "2.0, 2.1"}}},
    };
    EXPECT_EQ(HomebrewInventory::formulae(output, cellar), expected);
    EXPECT_EQ(HomebrewInventory::formulae(output, cellar + "/"), expected);
    // The output prints the real path while a link is passed in, so the match works only if the
    // cellar argument is resolved first; the folder and link therefore exist on disk.
    EXPECT_EQ(HomebrewInventory::formulae(output, tree.path("cellar-link").string()), expected);
    EXPECT_TRUE(HomebrewInventory::formulae(output, "").empty());
}

} // namespace
} // namespace kelvarin
