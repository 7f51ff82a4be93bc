/*
 * Checks how the text of Ollama's model listing is joined with the manifests on disk to make
 * inventory objects. A listed name is completed to a full one, which leads to a manifest, and the
 * listed id must be a prefix of that manifest's digest before its sizes are believed. The bytes of
 * an object count only blobs that no other manifest uses, while the totalBytes fact counts them
 * all. The fixture builds a small models folder, and digests are asked of the class itself, so the
 * listings always agree with the files just written.
 */
#include "Integrations/OllamaInventory.h"

#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Facts = std::map<ObjectFact, std::string>;

// Every manifest built here carries the same 10-byte config blob, so a total is the layers plus
// 10, and two manifests in one folder always share the config. Digests go into the JSON unescaped
// and must not hold quotes.
std::string manifestJson(const std::vector<std::pair<std::string, std::int64_t>>& layers) {
    std::string json = R"({"schemaVersion":2,"config":{"digest":"sha256:config","size":10},"layers":[)";
    for (std::size_t i = 0; i < layers.size(); ++i)
        json += (i ? "," : "") + std::string(R"({"digest":")") + layers[i].first + R"(","size":)" +
                std::to_string(layers[i].second) + "}";
    return json + "]}";
}

class OllamaInventoryTest : public ::testing::Test {
protected:
    std::string models() const { return tree.path("models").string(); }
    std::string manifestPath(const std::string& relative) const {
        return tree.path("models/manifests/registry.ollama.ai/" + relative).string();
    }
    // The result is used unchecked, so the manifest has to be written before this is called.
    std::string digestOf(const std::string& relative) const {
        return OllamaInventory::manifest(manifestPath(relative), "x")->digest;
    }

    // googletest makes a new fixture for each test, so no test sees another's manifests.
    test::TempTree tree;
};

TEST_F(OllamaInventoryTest, ModelInTheFolderFreesItsOwnBlobs) {
    tree.text("models/manifests/registry.ollama.ai/library/llama3/latest",
              manifestJson({{"sha256:big", 4'000'000'000}}));
    // The second model is there to share the config blob. Removing llama3 then frees its layer of
    // 4,000,000,000 bytes but not the config, while the total stays 4,000,000,010.
    tree.text("models/manifests/registry.ollama.ai/library/other/latest",
              manifestJson({{"sha256:small", 5}}));
    const auto id = digestOf("library/llama3/latest").substr(0, 12);
    // The heading line yields no object, and the rounded "4.7 GB" gives way to the exact sizes in
    // the manifest.
    const auto objects = OllamaInventory::models(
        "NAME ID SIZE MODIFIED\nllama3:latest " + id + " 4.7 GB 2 weeks ago\n", models());
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0], (InventoryObject{.kind = ObjectKind::ollamaModel,
                                           .id = "llama3:latest",
                                           .name = "llama3:latest",
                                           .bytes = 4'000'000'000,
                                           .facts = Facts{{ObjectFact::digest, id},
                                                          {ObjectFact::modified, "2 weeks ago"},
                                                          {ObjectFact::totalBytes, "4000000010"}}}));
}

TEST_F(OllamaInventoryTest, ModelWhoseManifestIsElsewhereIsBlocked) {
    const std::string line = "llama3:latest 365c0bd3c000 4.7 GB 2 weeks ago";
    // With no manifest the total falls back on the listing, in decimal units: 4.7 GB is
    // 4,700,000,000. The freed bytes stay unset, since nothing tells which blobs are shared.
    const auto none = OllamaInventory::models(line, models());
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].facts.at(ObjectFact::blocked), "otherFolder");
    EXPECT_EQ(none[0].facts.at(ObjectFact::totalBytes), "4700000000");
    EXPECT_EQ(none[0].bytes, std::nullopt);

    // Now a manifest of the right name exists, but its digest does not begin with the listed id,
    // so it describes another model and the object stays blocked.
    tree.text("models/manifests/registry.ollama.ai/library/llama3/latest", manifestJson({{"sha256:a", 1}}));
    const auto other = OllamaInventory::models(line, models());
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].facts.at(ObjectFact::blocked), "otherFolder");
}

TEST_F(OllamaInventoryTest, SharedBlobsFreeNothing) {
    tree.text("models/manifests/registry.ollama.ai/library/a/latest", manifestJson({{"sha256:s", 100}}));
    tree.text("models/manifests/registry.ollama.ai/someone/b/7b", manifestJson({{"sha256:s", 100}}));
    // Both id lengths, 12 and 20 digits, match as prefixes. The first name has no tag and means
    // latest; the second row has no age, which leaves the modified fact out rather than empty.
    const auto listing = "a " + digestOf("library/a/latest").substr(0, 12) + " 1 GB 1 day ago\n" +
                         "someone/b:7b " + digestOf("someone/b/7b").substr(0, 20) + " 1 GB\n";
    const auto objects = OllamaInventory::models(listing, models());
    ASSERT_EQ(objects.size(), 2u);
    for (const auto& object : objects) {
        // Each total is 100 + 10, yet both blobs are in both manifests. The answer is a known 0,
        // not an unset value.
        EXPECT_EQ(object.bytes, 0);
        EXPECT_EQ(object.facts.at(ObjectFact::totalBytes), "110");
        EXPECT_EQ(object.facts.count(ObjectFact::blocked), 0u);
    }
    EXPECT_EQ(objects[1].facts.count(ObjectFact::modified), 0u);
}

TEST_F(OllamaInventoryTest, SkipsLinesAndEntriesItCannotUse) {
    // Only v1 is usable. The others are a file where a model's folder belongs, a hidden file with
    // valid contents, a folder where a tag's file belongs, and broken JSON. None of them may stop
    // the scan.
    tree.text("models/manifests/registry.ollama.ai/library/.DS_Store", "x");
    tree.text("models/manifests/registry.ollama.ai/library/m/.hidden", manifestJson({}));
    tree.folder("models/manifests/registry.ollama.ai/library/m/folder-tag");
    tree.text("models/manifests/registry.ollama.ai/library/m/broken", "{not json");
    tree.text("models/manifests/registry.ollama.ai/library/m/v1", manifestJson({{"sha256:x", 3}}));
    const auto found = OllamaInventory::manifests(tree.path("models/manifests").string());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "registry.ollama.ai/library/m:v1");
    EXPECT_EQ(found[0].blobs, (std::map<std::string, std::int64_t>{{"sha256:config", 10}, {"sha256:x", 3}}));

    // Each row is dropped whole, not kept as blocked: no id, an id in capitals, an id of 10
    // digits, a name holding "..", and a name that a command would read as an option.
    const auto objects = OllamaInventory::models("onlyname\n"
                                                 "m:v1 365C0BD3C000 1 GB\n"
                                                 "m:v1 365c0bd3c0 1 GB\n"
                                                 "a..b:v1 365c0bd3c000 1 GB\n"
                                                 "--all 365c0bd3c000 1 GB\n",
                                                 models());
    EXPECT_TRUE(objects.empty());
}

TEST(OllamaInventory, QualifiesListedNames) {
    // Missing parts are filled in from the left and the right: the registry, then the library
    // namespace, and the tag latest. A name with three parts already has its registry and is left
    // alone.
    EXPECT_EQ(OllamaInventory::qualifiedName("llama3"), "registry.ollama.ai/library/llama3:latest");
    EXPECT_EQ(OllamaInventory::qualifiedName("llama3:8b"), "registry.ollama.ai/library/llama3:8b");
    EXPECT_EQ(OllamaInventory::qualifiedName("someone/model"), "registry.ollama.ai/someone/model:latest");
    EXPECT_EQ(OllamaInventory::qualifiedName("a/b/c:1"), "a/b/c:1");
}

} // namespace
} // namespace kelvarin
