#pragma once

#include "Integrations/CommandRunning.h"
#include "Integrations/FlatpakReader.h"
#include "Integrations/ObjectCatalog.h"
#include "Integrations/ObjectTool.h"
#include "Integrations/SharedAnswers.h"
#include "Integrations/ToolEnvironment.h"
#include "Integrations/ToolLocator.h"
#include "Integrations/ToolProbe.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// What a successful listing found; delete commands run with the same executable and context.
struct Inventory {
    std::string ruleID;
    std::string toolName;
    std::string executable;
    ToolVersion version;
    std::vector<InventoryObject> objects;
    CommandContext context;
    std::optional<DockerEngine> engine; // the Docker engine that answered, for Docker's objects

    friend bool operator==(const Inventory&, const Inventory&) = default;
};

struct InventoryCheck {
    enum class Kind { listed, unsupported, failed, notFound, notRunning };
    Kind kind = Kind::notFound;
    std::optional<Inventory> inventory = {}; // listed
    std::optional<ToolVersion> version = {}; // unsupported
    std::string text = {};                   // failed

    static InventoryCheck listed(Inventory inventory) { return {Kind::listed, std::move(inventory)}; }
    static InventoryCheck unsupported(ToolVersion version) {
        return {Kind::unsupported, std::nullopt, version};
    }
    static InventoryCheck failed(std::string why) {
        return {Kind::failed, std::nullopt, std::nullopt, std::move(why)};
    }
    static InventoryCheck notFound() { return {}; }
    static InventoryCheck notRunning() { return {Kind::notRunning}; }

    friend bool operator==(const InventoryCheck&, const InventoryCheck&) = default;
};

struct ObjectCheck {
    enum class Kind { ready, unavailable, blocked, invalidID, gone, changed };
    Kind kind = Kind::gone;
    std::optional<Inventory> inventory = {};    // ready
    std::optional<InventoryObject> object = {}; // ready
    std::optional<InventoryCheck> listing = {}; // unavailable: never `listed`
    std::string reason = {};                    // blocked: the fact's text
    // changed: the size the tool gives now, when the size is all that changed (a volume that grew)
    std::optional<std::int64_t> bytesNow = {};

    static ObjectCheck ready(Inventory inventory, InventoryObject object) {
        return {Kind::ready, std::move(inventory), std::move(object)};
    }
    static ObjectCheck unavailable(InventoryCheck listing) {
        return {Kind::unavailable, std::nullopt, std::nullopt, std::move(listing)};
    }
    static ObjectCheck blocked(std::string reason) {
        return {Kind::blocked, std::nullopt, std::nullopt, std::nullopt, std::move(reason)};
    }
    static ObjectCheck invalidID() { return {Kind::invalidID}; }
    static ObjectCheck gone() { return {Kind::gone}; }
    static ObjectCheck changed(std::optional<std::int64_t> bytesNow = std::nullopt) {
        ObjectCheck check{Kind::changed};
        check.bytesNow = bytesNow;
        return check;
    }

    friend bool operator==(const ObjectCheck&, const ObjectCheck&) = default;
};

// What a Review item recorded of its object when it was made. The re-check refuses an object the
// tool now tells otherwise of: a Docker container's size, creation date and image, a volume's size
// and labels, the build cache's size. An image is its ID, so it is only looked up.
struct ObjectRecord {
    std::optional<std::int64_t> bytes;
    std::map<ObjectFact, std::string> facts;

    enum class Difference {
        none,
        size,  // the same object, grown or shrunk: only its size moved
        other, // something it is known by moved
    };
    // How the listed object differs from the record in what its kind is compared by; a fact the
    // record lacks (an item saved before it was kept) is not compared.
    Difference differenceFrom(const InventoryObject& listed) const;

    friend bool operator==(const ObjectRecord&, const ObjectRecord&) = default;
};

// The objects of one rule read from the queries' outputs (in query order); nothing when the answer
// cannot be read. `objectsFolder` is the folder the rule matched on the scanned disk.
std::optional<std::vector<InventoryObject>>
readObjects(ObjectKind kind, const std::vector<std::string>& outputs, const std::string& objectsFolder);

// Lists, re-checks and deletes the objects outside tools own, always through the tool itself.
struct ObjectProbe {
    std::shared_ptr<CommandRunning> runner;
    ToolLocator locator;
    std::string home;
    ToolWorkArea workArea;
    CommandRunning::Duration queryTimeout = std::chrono::seconds(10);
    CommandRunning::Duration cleanTimeout = std::chrono::seconds(300);
    // Docker's objects are listed from the engine that owns the objects folder, and from no other.
    DockerEngines docker = {};
    // Flatpak apps are listed and removed in the user installation only, with our places' variables.
    FlatpakPlaces flatpak = {};
    // Where running sandboxes are looked for: a Flatpak app is not removed while it runs.
    std::string procRoot = "/proc";

    // Asks each Docker engine one query at a time, callers in between sharing the next answer; by
    // default with every other probe of the program.
    std::shared_ptr<SharedAnswers> answers = SharedAnswers::shared();

    // With a round, a Docker engine's answers are shared by the round's listings (SharedAnswers).
    InventoryCheck inventory(const ObjectProfile& profile, const std::string& objectsFolder,
                             SharedAnswers::Round* round = nullptr) const;
    // The profiles' inventories from one listing, in their order, when they share their tool and
    // queries (Docker's four rules read one `system df -v`); else each listed on its own.
    std::vector<InventoryCheck> inventories(const std::vector<const ObjectProfile*>& profiles,
                                            const std::string& objectsFolder,
                                            SharedAnswers::Round* round = nullptr) const;
    // Right before a delete: the id is valid, still listed (in `objectFolder` when given), still the
    // same (digest, and what the item was made from) and not blocked.
    ObjectCheck check(const ObjectProfile& profile, const std::string& objectsFolder, std::string_view id,
                      const std::optional<std::string>& expectedDigest,
                      const std::optional<std::string>& objectFolder,
                      const std::optional<ObjectRecord>& madeFrom = std::nullopt,
                      SharedAnswers::Round* round = nullptr) const;
    // A Flatpak app's removal is judged by listing again: gone is done, still listed failed,
    // whatever the exit status said. A stop request ends the commands early.
    ToolCleanRun deleteObject(const ObjectProfile& profile, const InventoryObject& object,
                              const Inventory& inventory, std::stop_token stop = {}) const;

private:
    std::vector<InventoryCheck> list(const std::vector<const ObjectProfile*>& profiles,
                                     const ToolLaunch& launch, const std::string& objectsFolder,
                                     std::optional<DockerEngine> engine, SharedAnswers::Round* round) const;
    CommandRun query(const ObjectProfile& profile, const ToolLaunch& launch,
                     const std::vector<std::string>& arguments, const CommandContext& context,
                     std::optional<DockerEngine> engine, SharedAnswers::Round* round) const;
};

} // namespace kelvarin
