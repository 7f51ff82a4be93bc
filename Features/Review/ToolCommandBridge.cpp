/*
 * Stands between the cleanup, which speaks of rule IDs and ToolObject, and two probes: one for
 * tools that clean a cache, one for objects that tools list. A prepare call picks the probe by the
 * catalog that knows the rule, runs its check, and returns either a problem to show or a ready
 * command. That command is a closure over copies of the probe, the profile and what the check
 * found, so it can run later without the bridge. Inventory calls use the object probe alone and
 * return one state per rule, in the order asked.
 */
#include "Features/Review/ToolCommandBridge.h"

#include "Cleanup/ToolObject.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "Integrations/ObjectCatalog.h"
#include "Integrations/ObjectTool.h"
#include "Integrations/ProcessCommandRunner.h"
#include "Integrations/ToolCatalog.h"

#include <cstdlib>

namespace kelvarin {
namespace {

ToolProblem problem(ToolProblem::Kind kind, std::string tool, std::string text = {}) {
    return {kind, std::move(tool), std::move(text)};
}

// Why a listing that did not list leaves the tool unable to act. A Docker engine that is not
// running carries its context, so the user is told which one to start.
ToolProblem listingProblem(const InventoryCheck& listing, const std::string& name,
                           std::optional<DockerEngine> engine = std::nullopt) {
    switch (listing.kind) {
    case InventoryCheck::Kind::unsupported:
        return problem(ToolProblem::Kind::unsupported, name,
                       listing.version ? listing.version->description() : "");
    case InventoryCheck::Kind::failed:
        return problem(ToolProblem::Kind::failed, name, listing.text);
    case InventoryCheck::Kind::notRunning:
        // The qualified call is needed because the parameter hides the function of the same name.
        // Without an engine the text is empty, and toolProblemText then chooses its words from the
        // tool's name alone.
        return problem(ToolProblem::Kind::notRunning, name,
                       engine ? std::string(kelvarin::name(*engine)) : "");
    case InventoryCheck::Kind::notFound:
        return problem(ToolProblem::Kind::notFound, name);
    // Reached through stateOf when a check says listed but carries no inventory; it ends in the
    // noCommand below.
    case InventoryCheck::Kind::listed:
        break;
    }
    return ToolProblem::noCommand();
}

// The Developer section's form of a listed object: its facts by name, the blocking one apart.
DeveloperObject developerObject(const InventoryObject& listed, std::optional<DockerEngine> engine) {
    DeveloperObject object;
    // This must be the same spelling that prepareObject compares a ToolObject's context with, or
    // the object would be refused when it is to be deleted.
    if (engine)
        object.object.context = std::string(name(*engine));
    object.object.kind = toolObjectKind(listed.kind);
    object.object.id = listed.id;
    object.object.name = listed.name;
    object.object.bytes = listed.bytes;
    // Facts are keyed by their names so that prepareObject can parse them back into ObjectFact.
    // The blocking one stays out of the map and so does not become part of the record built there.
    for (const auto& [fact, text] : listed.facts) {
        if (fact == ObjectFact::blocked)
            object.blocked = text;
        else
            object.object.facts.emplace(std::string(name(fact)), text);
    }
    object.folder = listed.folder;
    return object;
}

// The answers a group of the bridge's checks share.
class AnswerGroup final : public ToolCheckGroup {
public:
    // prepare hands the object probe a pointer to this member, so the group has to stay alive for
    // as long as a prepare call is using it.
    SharedAnswers::Round round;
};

// An empty last component becomes nullopt, which lets prepareObject refuse the folder instead of
// checking an empty ID.
std::optional<std::string> lastName(const std::string& path) {
    const std::string_view last = nameOf(path);
    if (last.empty())
        return std::nullopt;
    return std::string(last);
}

} // namespace

// Just the failed kind carries a message on. The return after the switch counts a value outside
// the named kinds as a command that could not run.
ToolCleanOutcome outcomeOf(const ToolCleanRun& run) {
    switch (run.kind) {
    case ToolCleanRun::Kind::succeeded:
        return {ToolCleanOutcome::Kind::succeeded, {}};
    case ToolCleanRun::Kind::failed:
        return {ToolCleanOutcome::Kind::failed, run.message};
    case ToolCleanRun::Kind::timedOut:
        return {ToolCleanOutcome::Kind::timedOut, {}};
    case ToolCleanRun::Kind::couldNotRun:
        return {ToolCleanOutcome::Kind::couldNotRun, {}};
    }
    return {ToolCleanOutcome::Kind::couldNotRun, {}};
}

ToolCommandBridge::ToolCommandBridge(ToolProbe probe, ObjectProbe objects)
    : probe_(std::move(probe)), objects_(std::move(objects)) {}

std::shared_ptr<ToolCommandBridge> ToolCommandBridge::standard(const std::string& home) {
    const auto& area = ToolWorkArea::shared(home);
    if (!area)
        return nullptr;
    // Created by the first call that gets past the work area test and then shared by the bridges
    // made here, while the locator and both probes are built anew for the given home.
    static const std::shared_ptr<CommandRunning> runner = std::make_shared<ProcessCommandRunner>();
    ToolLocator locator{home};
    ToolProbe probe{runner, locator, home, *area, {}, std::chrono::seconds(10), std::chrono::seconds(300)};
    ObjectProbe objects{runner,
                        locator,
                        home,
                        *area,
                        std::chrono::seconds(10),
                        std::chrono::seconds(300),
                        DockerEngines::of(home, [](const char* variable) { return std::getenv(variable); }),
                        FlatpakPlaces::fromEnvironment()};
    return std::make_shared<ToolCommandBridge>(std::move(probe), std::move(objects));
}

// Passing no object suits cache tools and the two simulator kinds, whose ID does not depend on
// one; prepareObject refuses the other kinds without it.
ToolReadiness ToolCommandBridge::prepare(const std::string& ruleID, const std::string& folder) {
    return prepare(ruleID, folder, std::nullopt);
}

ToolReadiness ToolCommandBridge::prepare(const std::string& ruleID, const std::string& folder,
                                         const std::optional<ToolObject>& object) {
    return prepare(ruleID, folder, object, nullptr);
}

std::unique_ptr<ToolCheckGroup> ToolCommandBridge::beginGroup() {
    return std::make_unique<AnswerGroup>();
}

// The shorter overloads end here. The object catalog is asked first, so a rule found there does
// not reach the cache tools below.
ToolReadiness ToolCommandBridge::prepare(const std::string& ruleID, const std::string& folder,
                                         const std::optional<ToolObject>& object, ToolCheckGroup* group) {
    if (const ObjectProfile* profile = ObjectCatalog::profile(ruleID)) {
        // The cast gives null both for a null group and for a group of another type; either way
        // the check runs without shared answers instead of failing.
        auto* answers = dynamic_cast<AnswerGroup*>(group);
        return prepareObject(*profile, folder, object, answers ? &answers->round : nullptr);
    }
    // The clean of a cache tool takes no object, so a request that names one is refused rather
    // than run as a clean that would ignore it.
    if (object)
        return ToolReadiness::unavailable(ToolProblem::noCommand());
    const ToolProfile* profile = ToolCatalog::profile(ruleID);
    if (!profile)
        return ToolReadiness::unavailable(ToolProblem::noCommand());
    const ToolCheck check = probe_.check(*profile, folder);
    const std::string& name = profile->name;
    switch (check.kind) {
    case ToolCheck::Kind::ready: {
        // The name, version and executable shown to the user and the later clean both come from
        // this one info, so the command runs with the tool that was described.
        const ToolInfo info = *check.info();
        // The closure may run after this call has returned, when check is gone, so it captures
        // values and no pointer or reference. Capturing this instead of a copy of the probe would
        // tie the command to the bridge's lifetime.
        ToolProfile profileCopy = *profile;
        ToolProbe probe = probe_;
        return ToolReadiness::ready(
            PreparedToolCommand{{info.name, info.version.description(), info.executable},
                                [probe, profileCopy, info](std::stop_token stop) {
                                    return outcomeOf(probe.clean(profileCopy, info, std::move(stop)));
                                }});
    }
    case ToolCheck::Kind::unsupported:
        return ToolReadiness::unavailable(
            problem(ToolProblem::Kind::unsupported, name, check.version ? check.version->description() : ""));
    case ToolCheck::Kind::otherFolder:
        return ToolReadiness::unavailable(problem(ToolProblem::Kind::otherFolder, name, check.text));
    case ToolCheck::Kind::failed:
        return ToolReadiness::unavailable(problem(ToolProblem::Kind::failed, name, check.text));
    case ToolCheck::Kind::notFound:
        return ToolReadiness::unavailable(problem(ToolProblem::Kind::notFound, name));
    }
    return ToolReadiness::unavailable(ToolProblem::noCommand());
}

// First settles what identifies the object: an ID and, depending on the kind, a digest, an
// expected folder and a record of its size and facts. A mismatch found at that stage returns
// noCommand before the probe is asked. Then the probe's check decides, and a ready result becomes
// a command bound to the object it found.
ToolReadiness ToolCommandBridge::prepareObject(const ObjectProfile& profile, const std::string& folder,
                                               const std::optional<ToolObject>& object,
                                               SharedAnswers::Round* round) {
    std::string id;
    std::optional<std::string> digest;
    std::optional<std::string> expectedFolder;
    std::optional<ObjectRecord> madeFrom;
    // The test set has a fixed ID, so the object argument plays no part in choosing it; the folder
    // is what the check is given to compare.
    if (profile.kind == ObjectKind::simulatorTestSet) {
        id = "testing";
        expectedFolder = folder;
    } else if (profile.kind == ObjectKind::simulatorDevice) {
        // A device's ID is the last component of its folder: a folder ending in "/ABC" gives
        // "ABC". An object is optional here, but one with the ID "ABD" would be refused, since
        // folder and object then point to different devices.
        const auto last = lastName(folder);
        if (!last || (object && object->id != *last))
            return ToolReadiness::unavailable(ToolProblem::noCommand());
        id = *last;
        expectedFolder = folder;
    } else {
        // The two kinds are different enums, so they are compared by name; a kind can pass here
        // just when both enums spell it alike.
        if (!object || name(object->kind) != name(profile.kind))
            return ToolReadiness::unavailable(ToolProblem::noCommand());
        // An object listed from one Docker engine is never deleted through another.
        if (profile.tool == ObjectTool::docker) {
            // An object without a context is refused too, because an empty optional is unequal to
            // any engine name. The same goes for a folder at which no engine is found.
            const auto engine = objects_.docker.at(folder);
            if (!engine || object->context != name(*engine))
                return ToolReadiness::unavailable(ToolProblem::noCommand());
        }
        id = object->id;
        if (const auto found = object->facts.find("digest"); found != object->facts.end())
            digest = found->second;
        // Rebuilds from the given object what was known when it was listed, for the check to
        // compare with. This reverses developerObject; keys that do not parse as an ObjectFact are
        // left out.
        madeFrom = ObjectRecord{object->bytes, {}};
        for (const auto& [key, value] : object->facts)
            if (const auto fact = parse<ObjectFact>(key))
                madeFrom->facts.emplace(*fact, value);
        // A Flatpak app is removed only while its ref is still the one deployed at the item's folder.
        if (profile.tool == ObjectTool::flatpak)
            expectedFolder = folder;
    }
    // For the two simulator kinds the digest and the record are still empty here, as just the
    // branch above fills them.
    const ObjectCheck check = objects_.check(profile, folder, id, digest, expectedFolder, madeFrom, round);
    // From here on this local hides the function called by the same name in the branches above.
    const std::string name(profile.toolName());
    switch (check.kind) {
    case ObjectCheck::Kind::ready: {
        // Copies again, for the same reason as in prepare. The deletion receives the very object
        // and inventory the check returned, not the caller's object.
        const Inventory inventory = *check.inventory;
        const InventoryObject found = *check.object;
        ObjectProbe probe = objects_;
        ObjectProfile profileCopy = profile;
        return ToolReadiness::ready(PreparedToolCommand{
            {inventory.toolName, inventory.version.description(), inventory.executable},
            [probe, profileCopy, found, inventory](std::stop_token stop) {
                return outcomeOf(probe.deleteObject(profileCopy, found, inventory, std::move(stop)));
            }});
    }
    case ObjectCheck::Kind::unavailable:
        // A check without a listing is reported as a tool that was not found. The engine is worked
        // out from the folder again so that a stopped Docker can be named.
        return ToolReadiness::unavailable(listingProblem(check.listing.value_or(InventoryCheck::notFound()),
                                                         name, engineOf(profile, folder)));
    case ObjectCheck::Kind::blocked:
        return ToolReadiness::unavailable(problem(ToolProblem::Kind::objectBlocked, name, check.reason));
    case ObjectCheck::Kind::invalidID:
        return ToolReadiness::unavailable(ToolProblem::noCommand());
    case ObjectCheck::Kind::gone:
        return ToolReadiness::unavailable(problem(ToolProblem::Kind::objectGone, name));
    // With a listed size of 100 and a present size of 250 the text becomes "100 -> 250". If either
    // size is unknown the text stays empty, and toolProblemText then speaks of another object by
    // that name.
    case ObjectCheck::Kind::changed:
        // The same object at another size is told as such: a volume that grew is not another one.
        if (check.bytesNow && object && object->bytes)
            return ToolReadiness::unavailable(
                problem(ToolProblem::Kind::objectChanged, name,
                        std::to_string(*object->bytes) + " -> " + std::to_string(*check.bytesNow)));
        return ToolReadiness::unavailable(problem(ToolProblem::Kind::objectChanged, name));
    }
    return ToolReadiness::unavailable(ToolProblem::noCommand());
}

ToolInventoryState ToolCommandBridge::inventory(const std::string& ruleID, const std::string& folder) {
    // front() needs a non-empty vector, which holds because inventories adds one state for each ID
    // it is given.
    return inventories({ruleID}, folder).front();
}

std::vector<ToolInventoryState> ToolCommandBridge::inventories(const std::vector<std::string>& ruleIDs,
                                                               const std::string& folder) {
    std::vector<const ObjectProfile*> profiles;
    for (const std::string& ruleID : ruleIDs)
        if (const ObjectProfile* profile = ObjectCatalog::profile(ruleID))
            profiles.push_back(profile);
    // The loop below reads the checks by position, so it relies on getting one per profile, in the
    // order of the profiles.
    const std::vector<InventoryCheck> checks = objects_.inventories(profiles, folder);
    std::vector<ToolInventoryState> states;
    states.reserve(ruleIDs.size());
    // Counts the rules that have a profile, since profiles and checks skip the others. For the IDs
    // A, B, C with B unknown, A takes checks[0], B gets noCommand without moving the index, and C
    // takes checks[1]. Advancing it for B would give C the wrong answer or read past the end.
    std::size_t next = 0;
    for (const std::string& ruleID : ruleIDs) {
        if (!ObjectCatalog::profile(ruleID)) {
            states.push_back(ToolInventoryState::unavailable(ToolProblem::noCommand()));
            continue;
        }
        states.push_back(stateOf(*profiles[next], folder, checks[next]));
        ++next;
    }
    return states;
}

ToolInventoryState ToolCommandBridge::stateOf(const ObjectProfile& profile, const std::string& folder,
                                              const InventoryCheck& check) const {
    // Both conditions are needed because the inventory is dereferenced next. A listing with no
    // objects passes and becomes a listed state with an empty vector, not a problem.
    if (check.kind != InventoryCheck::Kind::listed || !check.inventory)
        return ToolInventoryState::unavailable(
            listingProblem(check, std::string(profile.toolName()), engineOf(profile, folder)));
    const Inventory& listed = *check.inventory;
    std::vector<DeveloperObject> objects;
    objects.reserve(listed.objects.size());
    for (const InventoryObject& object : listed.objects)
        objects.push_back(developerObject(object, listed.engine));
    return ToolInventoryState::listed(
        ToolDescription{listed.toolName, listed.version.description(), listed.executable},
        std::move(objects));
}

// Nullopt means either a tool other than Docker or a Docker folder with no engine known for it.
// For listingProblem both simply mean that there is no context to add.
std::optional<DockerEngine> ToolCommandBridge::engineOf(const ObjectProfile& profile,
                                                        const std::string& folder) const {
    if (profile.tool != ObjectTool::docker)
        return std::nullopt;
    return objects_.docker.at(folder);
}

std::optional<std::string> ToolCommandBridge::toolName(const std::string& ruleID) {
    if (const ToolProfile* profile = ToolCatalog::profile(ruleID))
        return profile->name;
    if (const ObjectProfile* profile = ObjectCatalog::profile(ruleID))
        return std::string(profile->toolName());
    return std::nullopt;
}

std::optional<std::string> ToolCommandBridge::holdingTool(const std::optional<std::string>& ruleID,
                                                          std::string_view objectKind,
                                                          const std::optional<std::string>& context) {
    // The kind arrives as text, so an unknown name ends here with nullopt, as does a missing rule.
    // The isDocker test has to come before engine() is dereferenced below.
    const auto kind = parse<ToolObjectKind>(objectKind);
    if (!kind || !isDocker(*kind) || !ruleID)
        return std::nullopt;
    // The system daemon keeps its objects under root's own folder; Docker Desktop's and rootless
    // Docker's lie in the user's, which the folder's advice can point to.
    const ToolObject object{.kind = *kind, .context = context};
    // Wrapping the name in a string_view makes this a comparison of characters, not of pointers.
    if (std::string_view(dockerEngineName(*object.engine())) != "Docker Engine")
        return std::nullopt;
    if (const ObjectProfile* profile = ObjectCatalog::profile(*ruleID))
        return std::string(profile->toolName());
    return std::nullopt;
}

} // namespace kelvarin
