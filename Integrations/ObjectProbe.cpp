/*
 * Lists the objects a tool owns, checks one of them against a fresh listing and runs its delete
 * command. inventories chooses among the places where the tool may be, list runs the version and
 * listing queries there, and readObjects turns the outputs into objects of the wanted kind. check
 * builds on the same path and hands out an object only when it still matches what the caller
 * expects. deleteObject then works with the executable and context stored in the inventory it is
 * given, so it reaches the same tool and engine as the listing. Runs of Docker may be shared
 * through answers; other tools are run each time.
 */
#include "Integrations/ObjectProbe.h"

#include "Integrations/DockerInventory.h"
#include "Integrations/FlatpakPresence.h"
#include "Integrations/HomebrewInventory.h"
#include "Integrations/OllamaInventory.h"
#include "Integrations/SimulatorInventory.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace kelvarin {

namespace {

// The answer the probe uses in place of a test-device query when no test-device folder exists.
constexpr std::string_view noDevices = R"({"devices":{}})";

// An unreadable report is no answer, which callers can tell apart from a report without objects.
template <typename Read>
std::optional<std::vector<InventoryObject>> fromReport(const std::string& output, Read read) {
    const auto report = DockerInventory::report(output);
    if (!report)
        return std::nullopt;
    return read(*report);
}

// Stands in when an uninstall leaves the app listed but gives no message of its own.
constexpr std::string_view stillListedText = "Flatpak still lists the app.";

// The user installation's apps, each by its ref and deploy folder.
std::optional<std::vector<InventoryObject>> flatpakApps(const std::string& output,
                                                        const std::string& installation) {
    // Used for the listing and again by deleteObject to see whether the app is gone, so both judge
    // the rows by the same rules.
    const auto rows = FlatpakFacts::parseList(output);
    if (!rows)
        return std::nullopt;
    std::vector<InventoryObject> objects;
    for (const FlatpakRow& row : *rows) {
        const std::string ref = row.ref();
        // Without an installation path the folder below would start at the root of the disk, so
        // such rows give no object.
        if (!row.isUser() || !isValidID(ObjectKind::flatpakApp, ref) || installation.empty())
            continue;
        // The name is the bare app id, which list looks up among the running sandboxes; the id is
        // the full ref that the uninstall command takes.
        objects.push_back(
            {.kind = ObjectKind::flatpakApp, .id = ref, .name = row.id, .folder = installation + "/" + ref});
    }
    return objects;
}

} // namespace

std::optional<std::vector<InventoryObject>>
readObjects(ObjectKind kind, const std::vector<std::string>& outputs, const std::string& objectsFolder) {
    // Outputs come in the order of the profile's queries and are read by position, so at least the
    // first must be there.
    if (outputs.empty())
        return std::nullopt;
    const auto& first = outputs.front();
    switch (kind) {
    case ObjectKind::dockerContainer:
        return fromReport(first, DockerInventory::containers);
    case ObjectKind::dockerVolume:
        return fromReport(first, DockerInventory::volumes);
    case ObjectKind::dockerImage:
        return fromReport(first, DockerInventory::images);
    case ObjectKind::dockerBuildCache:
        return fromReport(first, [](const nlohmann::json& report) {
            // The report was readable, so a missing cache means an empty list here and not a
            // failure.
            const auto cache = DockerInventory::buildCache(report);
            return cache ? std::vector<InventoryObject>{*cache} : std::vector<InventoryObject>{};
        });
    case ObjectKind::simulatorDevice:
        return SimulatorInventory::deviceObjects(first);
    case ObjectKind::simulatorTestSet: {
        const auto set = SimulatorInventory::testSet(first, objectsFolder);
        if (!set)
            return std::nullopt;
        return std::vector<InventoryObject>{*set};
    }
    case ObjectKind::simulatorRuntime:
        // The first output lists the runtimes; the others list the devices, ordinary ones and then
        // test ones.
        return SimulatorInventory::runtimes(
            first, std::vector<std::string_view>(outputs.begin() + 1, outputs.end()));
    case ObjectKind::homebrewFormula:
        return HomebrewInventory::formulae(first, objectsFolder);
    case ObjectKind::ollamaModel:
        return OllamaInventory::models(first, objectsFolder);
    case ObjectKind::flatpakApp:
        return flatpakApps(first, objectsFolder);
    }
    return std::nullopt;
}

InventoryCheck ObjectProbe::inventory(const ObjectProfile& profile, const std::string& objectsFolder,
                                      SharedAnswers::Round* round) const {
    // One profile in gives one result out, so front() is there to take.
    return inventories({&profile}, objectsFolder, round).front();
}

// Returns one result per profile, in the same order. Profiles that can share a listing are served
// by a single pass through the tool, with the first one standing for the rest.
std::vector<InventoryCheck> ObjectProbe::inventories(const std::vector<const ObjectProfile*>& profiles,
                                                     const std::string& objectsFolder,
                                                     SharedAnswers::Round* round) const {
    if (profiles.empty())
        return {};
    const ObjectProfile& profile = *profiles.front();
    // Only profiles of one tool asking the same queries share a listing.
    if (std::ranges::any_of(profiles, [&](const ObjectProfile* other) {
            return other->tool != profile.tool || other->queries != profile.queries;
        })) {
        // Each profile goes through on its own. The recursion ends there, since a single profile
        // cannot differ from itself.
        std::vector<InventoryCheck> each;
        for (const ObjectProfile* other : profiles)
            each.push_back(inventory(*other, objectsFolder, round));
        return each;
    }
    // One entry per profile, so the early returns below still match the profiles by position.
    const std::vector<InventoryCheck> none(profiles.size(), InventoryCheck::notFound());
    std::optional<DockerEngine> engine;
    if (profile.tool == ObjectTool::docker) {
        // A folder no engine owns has no engine to ask.
        engine = docker.at(objectsFolder);
        if (!engine)
            return none;
    }
    // Whatever the item's folder, Flatpak is asked about the user installation alone, and only once
    // it exists: asked about a missing one, Flatpak makes it.
    if (profile.tool == ObjectTool::flatpak && !flatpak.userInstallationExists())
        return none;
    // Several places may hold the tool's executable; each launch tried goes through the whole of
    // list, version check included.
    const auto launches = locator.candidates({std::string(ObjectTools::executable(profile.tool))},
                                             locator.objectPlaces(profile.tool), false);
    return firstSuccessfulCandidate(
        launches, none,
        [&](const ToolLaunch& launch) { return list(profiles, launch, objectsFolder, engine, round); },
        [](const std::vector<InventoryCheck>& results) {
            return results.front().kind == InventoryCheck::Kind::listed;
        });
}

// Runs one command, or for Docker with a known engine and an answer store, goes through the store,
// so that equal questions can share a run.
CommandRun ObjectProbe::query(const ObjectProfile& profile, const ToolLaunch& launch,
                              const std::vector<std::string>& arguments, const CommandContext& context,
                              std::optional<DockerEngine> engine, SharedAnswers::Round* round) const {
    const auto run = [&] { return runner->execute(launch.executable, arguments, context, queryTimeout); };
    if (profile.tool != ObjectTool::docker || !engine || !answers)
        return run();
    // The engine is part of the key because the same command put to another engine has another
    // answer. Line breaks between the parts keep the argument "a b" apart from the two arguments
    // "a" and "b".
    std::string key = launch.executable + '\n' + std::string(name(*engine));
    for (const auto& argument : arguments)
        key += '\n' + argument;
    return answers->run(key, run, round);
}

// Works in stages: environment, version, listing queries, reading. A failure in the first three
// holds for each profile, so it is repeated for them; a failure in reading belongs to one profile
// alone.
std::vector<InventoryCheck> ObjectProbe::list(const std::vector<const ObjectProfile*>& profiles,
                                              const ToolLaunch& launch, const std::string& objectsFolder,
                                              std::optional<DockerEngine> engine,
                                              SharedAnswers::Round* round) const {
    const ObjectProfile& profile = *profiles.front();
    const auto all = [&](InventoryCheck check) {
        return std::vector<InventoryCheck>(profiles.size(), check);
    };
    auto variables = ObjectTools::environment(profile.tool);
    // The engine's variables replace the tool's own where both set one, so the command reaches the
    // engine chosen for the folder.
    if (engine)
        for (auto& [key, value] : docker.environment(*engine))
            variables[key] = std::move(value);
    // insert leaves existing keys alone, so unlike the engine's values these do not replace what
    // the tool's environment already sets.
    if (profile.tool == ObjectTool::flatpak)
        variables.insert(flatpak.variables.begin(), flatpak.variables.end());
    const auto context = ToolEnvironment::context(launch, home, workArea, variables);
    if (!context)
        return all(InventoryCheck::failed(context.error()));

    // The version comes before the listing queries: the output of an unsupported version is never
    // asked for, let alone parsed.
    const auto versionRun =
        query(profile, launch, ObjectTools::versionArguments(profile.tool), *context, engine, round);
    if (!versionRun.output())
        return all(InventoryCheck::failed(std::string(runText(versionRun))));
    const auto& versionOutput = *versionRun.output();
    if (versionOutput.exitStatus != 0)
        return all(InventoryCheck::failed(failureMessage(versionOutput)));
    const auto version = profile.tool == ObjectTool::simctl
                             ? ObjectTools::xcodeVersion(versionOutput.standardOutput)
                             : ObjectTools::version(profile.tool, versionOutput.standardOutput);
    if (!version)
        return all(InventoryCheck::failed(failureMessage(versionOutput)));
    if (!ObjectTools::supports(profile.tool, *version))
        return all(InventoryCheck::unsupported(*version));

    // Holds one entry per query, in order, because readObjects goes by position. That is why a
    // skipped query still adds a placeholder answer.
    std::vector<std::string> outputs;
    for (const auto& query : profile.queries) {
        std::error_code error;
        // The form of exists that takes an error code does not throw; a folder that cannot be
        // looked up counts as absent.
        if (std::find(query.begin(), query.end(), "testing") != query.end() &&
            !std::filesystem::exists(home + "/Library/Developer/XCTestDevices", error)) {
            outputs.emplace_back(noDevices);
            continue;
        }
        // For simctl the prefix goes in front of the query, giving "simctl list devices -j" after
        // the executable.
        auto arguments = ObjectTools::commandPrefix(profile.tool);
        arguments.insert(arguments.end(), query.begin(), query.end());
        // this-> is needed because the loop variable hides the method of the same name.
        const auto run = this->query(profile, launch, arguments, *context, engine, round);
        if (!run.output())
            return all(InventoryCheck::failed(std::string(runText(run))));
        if (run.output()->exitStatus != 0) {
            // A tool whose service is not running gets a result of its own, so it is not reported
            // as a failure.
            if (ObjectTools::isNotRunning(profile.tool, *run.output()))
                return all(InventoryCheck::notRunning());
            return all(InventoryCheck::failed(failureMessage(*run.output())));
        }
        // A cut answer could drop the very row that says an object is in use.
        if (run.output()->truncated)
            return all(InventoryCheck::failed(std::string(unreadableAnswerText)));
        outputs.push_back(run.output()->standardOutput);
    }
    std::vector<InventoryCheck> results;
    results.reserve(profiles.size());
    for (const ObjectProfile* each : profiles) {
        // For Flatpak the folder is the user installation, the one the query asked about, whatever
        // folder the caller named.
        auto objects =
            readObjects(each->kind, outputs,
                        each->tool == ObjectTool::flatpak ? flatpak.userInstallation : objectsFolder);
        if (!objects) {
            results.push_back(InventoryCheck::failed(std::string(unreadableAnswerText)));
            continue;
        }
        if (each->tool == ObjectTool::flatpak) {
            // Flatpak would remove a running app from under it.
            const auto running = FlatpakPresence::sandboxes(procRoot);
            // A running app stays in the list with the blocked fact set; check later turns that
            // fact into a refusal.
            for (InventoryObject& object : *objects)
                if (running.contains(object.name))
                    object.facts[ObjectFact::blocked] = "running";
        }
        // Executable, context and engine are kept with the objects, so that deleteObject can
        // repeat the exact surroundings of this listing.
        results.push_back(InventoryCheck::listed(Inventory{.ruleID = each->ruleID,
                                                           .toolName = std::string(each->toolName()),
                                                           .executable = launch.executable,
                                                           .version = *version,
                                                           .objects = std::move(*objects),
                                                           .context = *context,
                                                           .engine = engine}));
    }
    return results;
}

namespace {

// A build cache's records in full: the shared ones are written apart when there are any.
std::optional<std::int64_t> prunedBytes(std::optional<std::int64_t> bytes,
                                        const std::map<ObjectFact, std::string>& facts) {
    // Without a separate total, the plain size already covers the records.
    const auto total = facts.find(ObjectFact::totalBytes);
    if (total == facts.end())
        return bytes;
    std::int64_t value = 0;
    const std::string& text = total->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "1500" is read, "1500x" leaves the total unknown.
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

// Compares this record, taken earlier, with the object as listed now. Difference::size means that
// a new size is known and can be shown; Difference::other stands for a change in the facts or a
// size that is no longer known. What the record does not hold is not compared.
ObjectRecord::Difference ObjectRecord::differenceFrom(const InventoryObject& listed) const {
    std::vector<ObjectFact> compared;
    switch (listed.kind) {
    case ObjectKind::dockerContainer:
        compared = {ObjectFact::created, ObjectFact::image};
        break;
    case ObjectKind::dockerVolume:
        // A volume's id is a name, and a new volume can take the name of a removed one; its
        // creation time and labels tell the two apart.
        compared = {ObjectFact::created, ObjectFact::labels};
        break;
    case ObjectKind::dockerBuildCache:
        // Compared by every record the prune removes: removing an image frees the records it
        // shared, which moves the bytes but not what the prune takes.
        if (!bytes || prunedBytes(bytes, facts) == prunedBytes(listed.bytes, listed.facts))
            return Difference::none;
        // Suppose 100 bytes with a total of 300 were recorded. A listing of 150 with a total of
        // 300 has already returned none above. With a total of 350 it gets here and gives size,
        // since 150 is not 100. An unchanged or unknown plain size gives other.
        return listed.bytes && listed.bytes != bytes ? Difference::size : Difference::other;
    case ObjectKind::dockerImage: // its ID names its content; its unique size moves with other images
    case ObjectKind::simulatorDevice:
    case ObjectKind::simulatorTestSet:
    case ObjectKind::simulatorRuntime:
    case ObjectKind::homebrewFormula:
    case ObjectKind::ollamaModel:
    case ObjectKind::flatpakApp:
        return Difference::none;
    }
    for (const ObjectFact fact : compared) {
        const auto recorded = facts.find(fact);
        // A fact missing from the record sets no condition, while one recorded and now missing
        // from the listing counts as a change.
        if (recorded == facts.end())
            continue;
        const auto now = listed.facts.find(fact);
        if (now == listed.facts.end() || now->second != recorded->second)
            return Difference::other;
    }
    // Reached once the facts agree, so from here on only the size can differ.
    if (!bytes || listed.bytes == bytes)
        return Difference::none;
    return listed.bytes ? Difference::size : Difference::other;
}

// Takes a new listing and puts the object through its tests in a fixed order: present, same
// digest, same record, not blocked. The first test that fails decides the answer, so an object
// that has changed and is also blocked is reported as changed.
ObjectCheck ObjectProbe::check(const ObjectProfile& profile, const std::string& objectsFolder,
                               std::string_view id, const std::optional<std::string>& expectedDigest,
                               const std::optional<std::string>& objectFolder,
                               const std::optional<ObjectRecord>& madeFrom,
                               SharedAnswers::Round* round) const {
    // Tested before the listing, so a malformed id causes no run of the tool.
    if (!isValidID(profile.kind, id))
        return ObjectCheck::invalidID();
    auto listing = inventory(profile, objectsFolder, round);
    if (listing.kind != InventoryCheck::Kind::listed)
        return ObjectCheck::unavailable(std::move(listing));
    const auto& objects = listing.inventory->objects;
    // Both folders are brought to the same form, so two spellings of one path still match.
    const auto wanted = objectFolder ? std::optional(canonicalToolPath(*objectFolder)) : std::nullopt;
    const auto chosen = std::find_if(objects.begin(), objects.end(), [&](const InventoryObject& object) {
        if (object.kind != profile.kind || object.id != id)
            return false;
        if (!wanted)
            return true;
        // When the caller names a folder, an object whose folder is unknown does not match and is
        // reported as gone, even if its id is the same.
        return object.folder && canonicalToolPath(*object.folder) == *wanted;
    });
    if (chosen == objects.end())
        return ObjectCheck::gone();
    if (expectedDigest) {
        const auto digest = chosen->facts.find(ObjectFact::digest);
        // A digest that is no longer reported counts as changed, because the object cannot be
        // shown to be the expected one.
        if (digest == chosen->facts.end() || digest->second != *expectedDigest)
            return ObjectCheck::changed();
    }
    if (madeFrom) {
        switch (madeFrom->differenceFrom(*chosen)) {
        case ObjectRecord::Difference::none:
            break;
        case ObjectRecord::Difference::size:
            // Passes on the new size, which the other kind of change has no use for.
            return ObjectCheck::changed(chosen->bytes);
        case ObjectRecord::Difference::other:
            return ObjectCheck::changed();
        }
    }
    if (const auto blocked = chosen->facts.find(ObjectFact::blocked); blocked != chosen->facts.end())
        return ObjectCheck::blocked(blocked->second);
    // Copied before the inventory is moved away: chosen points into the list inside it.
    auto object = *chosen;
    return ObjectCheck::ready(std::move(*listing.inventory), std::move(object));
}

// Runs the delete command for one object and reports how it went. For Flatpak the exit status is
// not the last word: the apps are listed again, and whether the ref is still there decides between
// success and failure.
ToolCleanRun ObjectProbe::deleteObject(const ObjectProfile& profile, const InventoryObject& object,
                                       const Inventory& inventory, std::stop_token stop) const {
    // The arguments come from the profile's template, so an object of another kind would be handed
    // to the wrong command.
    if (object.kind != profile.kind)
        return ToolCleanRun::couldNotRun();
    // Puts the id through isValidID once more, whatever checks came before.
    const auto arguments = profile.deleteArguments(object.id);
    if (!arguments)
        return ToolCleanRun::couldNotRun();
    auto run = ToolCleanRun::from(
        runner->executeStoppable(inventory.executable, *arguments, inventory.context, cleanTimeout, stop));
    // Nothing ran in the second case, so a new listing could show nothing about it.
    if (profile.tool != ObjectTool::flatpak || run.kind == ToolCleanRun::Kind::couldNotRun)
        return run;
    // A list that cannot be read again leaves the exit status to speak; the app's data waits for
    // its own check of Flatpak either way.
    if (stop.stop_requested())
        return run;
    const auto listed = runner->executeStoppable(inventory.executable, profile.queries.front(),
                                                 inventory.context, queryTimeout, std::move(stop));
    // A cut list might lack the app's row and make a failed uninstall look like a success.
    if (!listed.output() || listed.output()->exitStatus != 0 || listed.output()->truncated)
        return run;
    const auto objects = flatpakApps(listed.output()->standardOutput, flatpak.userInstallation);
    if (!objects)
        return run;
    // A ref that is gone means success, even if the uninstall ended with a non-zero status.
    if (std::ranges::none_of(*objects, [&](const InventoryObject& o) { return o.id == object.id; }))
        return ToolCleanRun::succeeded();
    // Still listed means failure, even with exit status 0; the status and any message of the run
    // are passed on.
    return ToolCleanRun::failed(run.exitStatus,
                                run.message.empty() ? std::string(stillListedText) : run.message);
}

} // namespace kelvarin
