/*
 * Turns the listing text into inventory objects, using the manifest files on disk to work out
 * sizes. models() first loads the manifests through a walk four folders deep, then counts how many
 * of them use each blob, and only then goes through the listed lines. A line finds its manifest by
 * qualified name and by digest prefix, so both sides must spell names the same way. Unreadable
 * folders and manifests are left out without an error, and a listed model with no match is still
 * returned, marked as blocked.
 */
#include "Integrations/OllamaInventory.h"

#include "FileSystemPrimitives/ContentDigest.h"
#include "FileSystemPrimitives/JsonFields.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "Integrations/ToolText.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

namespace kelvarin::OllamaInventory {

namespace {

// The constructor and each increment report through the same error code, so a failure midway drops
// the names already gathered instead of returning part of a folder. Sorting is needed because
// directory iteration has no set order.
std::vector<std::string> allNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    if (error)
        return {};
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> sha256Hex(std::string_view bytes) {
    ContentDigest digest;
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.bytes.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.bytes.size())
        return std::nullopt;
    return digest.hex();
}

// An entry lacking a digest or a size is skipped. The map is keyed by digest, so a blob named
// twice in one manifest is held, and later summed, once.
void addBlob(Manifest& manifest, const nlohmann::json& entry) {
    const auto digest = json::text(entry, "digest");
    const auto bytes = json::wholeNumber(entry, "size");
    if (digest && bytes)
        manifest.blobs[*digest] = *bytes;
}

std::string sizeText(std::optional<std::int64_t> bytes) {
    return bytes ? std::to_string(*bytes) : std::string();
}

} // namespace

std::vector<std::string> entries(const std::string& folder) {
    auto names = allNames(folder);
    std::erase_if(names, [](const std::string& name) { return name.starts_with('.'); });
    return names;
}

std::optional<Manifest> manifest(const std::string& path, std::string name) {
    // lstat does not follow links, so a symbolic link gives no manifest, just as a folder gives
    // none.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const auto bytes = WholeFile::read(AT_FDCWD, path.c_str());
    if (!bytes)
        return std::nullopt;
    // With exceptions turned off, malformed JSON comes back as a discarded value, tested next.
    const auto json = nlohmann::json::parse(*bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    // The hash covers the raw file bytes, not the parsed JSON, since models() compares it with the
    // listed ID.
    const auto digest = sha256Hex(*bytes);
    if (!digest)
        return std::nullopt;
    Manifest result{.name = std::move(name), .digest = *digest, .blobs = {}};
    if (const auto config = json.find("config"); config != json.end())
        addBlob(result, *config);
    if (const auto layers = json.find("layers"); layers != json.end() && layers->is_array()) {
        for (const auto& layer : *layers)
            addBlob(result, layer);
    }
    return result;
}

std::vector<Manifest> manifests(const std::string& manifestsFolder) {
    std::vector<Manifest> result;
    for (const auto& host : allNames(manifestsFolder)) {
        const auto hostFolder = joinPath(manifestsFolder, host);
        for (const auto& space : entries(hostFolder)) {
            const auto spaceFolder = joinPath(hostFolder, space);
            for (const auto& model : entries(spaceFolder)) {
                const auto modelFolder = joinPath(spaceFolder, model);
                for (const auto& tag : entries(modelFolder)) {
                    if (auto found = manifest(joinPath(modelFolder, tag),
                                              host + "/" + space + "/" + model + ":" + tag))
                        result.push_back(std::move(*found));
                }
            }
        }
    }
    return result;
}

// Only the last piece is searched for a colon, so a port in the host is not taken for a tag.
// "phi3" becomes "registry.ollama.ai/library/phi3:latest", "me/phi3:a" becomes
// "registry.ollama.ai/me/phi3:a", and a name of three pieces gains at most the tag.
std::string qualifiedName(std::string_view listedName) {
    std::string name(listedName);
    const auto pieces = ToolText::split(name, '/');
    if (pieces.empty() || pieces.back().find(':') == std::string_view::npos)
        name += ":latest";
    const auto count = ToolText::split(name, '/').size();
    const std::string host(defaultRegistryHost);
    if (count == 1)
        return host + "/library/" + name;
    if (count == 2)
        return host + "/" + name;
    return name;
}

std::vector<InventoryObject> models(std::string_view output, const std::string& modelsFolder) {
    const auto found =
        modelsFolder.empty() ? std::vector<Manifest>{} : manifests(joinPath(modelsFolder, "manifests"));
    // Counts manifests per blob, including those of models the output does not list, so a blob
    // they share is not reported as freed.
    std::map<std::string, int> uses;
    for (const auto& m : found) {
        for (const auto& [digest, size] : m.blobs)
            ++uses[digest];
    }
    std::vector<InventoryObject> result;
    for (const auto line : ToolText::lines(output)) {
        const auto fields = ToolText::fields(line);
        if (fields.size() < 2 || fields[0] == "NAME")
            continue;
        const std::string name(fields[0]);
        const std::string shortID(fields[1]);
        if (!isValidID(ObjectKind::ollamaModel, name) || !ToolText::isLowerHex(shortID, 12, 64))
            continue;
        InventoryObject object{.kind = ObjectKind::ollamaModel, .id = name, .name = name};
        object.facts[ObjectFact::digest] = shortID;
        // Fields 2 and 3 are the size and its unit; the rest is the modified text, split at spaces
        // and joined again: "2", "days", "ago" gives "2 days ago".
        if (fields.size() > 4) {
            std::string modified;
            for (std::size_t i = 4; i < fields.size(); ++i)
                modified += (i > 4 ? " " : "") + std::string(fields[i]);
            object.facts[ObjectFact::modified] = modified;
        }
        const auto qualified = qualifiedName(name);
        const auto match =
            std::find_if(found.begin(), found.end(), [&](const Manifest& m) { return m.name == qualified; });
        // The name alone is not enough: the manifest's digest must also begin with the listed ID.
        if (match != found.end() && match->digest.starts_with(shortID)) {
            std::optional<std::int64_t> total = 0;
            std::optional<std::int64_t> freed = 0;
            // With blobs of 100 and 20 bytes, the second also used by another manifest, total is
            // 120 and freed is 100.
            for (const auto& [digest, size] : match->blobs) {
                total = checkedAdd(total, size);
                if (uses[digest] == 1)
                    freed = checkedAdd(freed, size);
            }
            if (total)
                object.facts[ObjectFact::totalBytes] = sizeText(total);
            object.bytes = freed;
        } else {
            // Here the size comes from the listing and is stored only as the total; bytes is not
            // set, as no blobs are known.
            object.facts[ObjectFact::blocked] = "otherFolder";
            if (fields.size() >= 4) {
                if (const auto size = parseByteSize(std::string(fields[2]) + " " + std::string(fields[3])))
                    object.facts[ObjectFact::totalBytes] = sizeText(size);
            }
        }
        result.push_back(std::move(object));
    }
    return result;
}

} // namespace kelvarin::OllamaInventory
