/*
 * Turns the JSON text printed by the simulator tool into device records and inventory objects, and
 * records in the `blocked` fact why an object is held back. devices() is the one reader of device
 * lists: deviceObjects(), testSet() and runtimes() build on it and return its nullopt when the
 * text cannot be read. A readable list without usable devices is an empty vector instead, so
 * callers can tell the two apart. runtimes() collects the runtimes of the devices in every list it
 * is given before runtime() judges a single one. Nothing is kept between calls.
 */
#include "Integrations/SimulatorInventory.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "FileSystemPrimitives/JsonFields.h"
#include "Integrations/ToolCatalog.h"
#include "Rules/ToolText.h"

#include <algorithm>

namespace kelvarin::SimulatorInventory {

namespace {

using Json = nlohmann::json;

std::optional<Json> parseObject(std::string_view output) {
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which the next test catches together with arrays and plain values.
    auto parsed = Json::parse(output.begin(), output.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

std::string withoutLastComponents(std::string_view path, int count) {
    // Stops early once the path is empty, so a short path is not asked for further parents.
    for (int i = 0; i < count && !path.empty(); ++i)
        path = parentOf(path);
    return std::string(path);
}

} // namespace

// A missing or misshapen "devices" object fails the whole answer, while a single bad list or
// element below is skipped, so one odd entry does not hide the other devices.
std::optional<std::vector<Device>> devices(std::string_view output) {
    const auto answer = parseObject(output);
    if (!answer)
        return std::nullopt;
    const auto map = answer->find("devices");
    if (map == answer->end() || !map->is_object())
        return std::nullopt;
    std::vector<Device> result;
    // nlohmann's object keeps its keys in ascending order.
    for (const auto& [runtime, list] : map->items()) {
        if (!list.is_array())
            continue;
        for (const auto& element : list) {
            if (!element.is_object())
                continue;
            const auto udid = json::text(element, "udid");
            const auto dataPath = json::text(element, "dataPath");
            // These two fields have no fallback, because the device is identified by one and its
            // folder is derived from the other. The remaining fields do: without a state the
            // device gets "", which deviceObjects() and testSet() treat as running, and without
            // "isAvailable" it counts as unavailable.
            if (!udid || !dataPath || !dataPath->starts_with('/'))
                continue;
            result.push_back(Device{
                .udid = *udid,
                .name = json::text(element, "name").value_or(*udid),
                .runtime = runtime,
                .state = json::text(element, "state").value_or(""),
                .isAvailable = json::boolean(element, "isAvailable").value_or(false),
                .dataPath = *dataPath,
                .bytes = json::orNone(json::wholeNumber(element, "dataPathSize")),
                .deviceType = json::orNone(json::text(element, "deviceTypeIdentifier")),
            });
        }
    }
    return result;
}

std::optional<std::vector<InventoryObject>> deviceObjects(std::string_view output) {
    const auto list = devices(output);
    if (!list)
        return std::nullopt;
    std::vector<InventoryObject> result;
    for (const auto& device : *list) {
        // An id that fails the check is dropped silently, so the result can be shorter than the
        // list devices() returned.
        if (!isValidID(ObjectKind::simulatorDevice, device.udid))
            continue;
        // The object's folder lies one level above the data path, so it takes in what the device
        // keeps beside its data.
        InventoryObject object{.kind = ObjectKind::simulatorDevice,
                               .id = device.udid,
                               .name = device.name,
                               .bytes = device.bytes,
                               .facts = {},
                               .folder = withoutLastComponents(device.dataPath, 1)};
        object.facts[ObjectFact::status] = device.state;
        object.facts[ObjectFact::runtime] = runtimeName(device.runtime);
        if (device.deviceType)
            object.facts[ObjectFact::deviceType] = *device.deviceType;
        if (!device.isAvailable)
            object.facts[ObjectFact::unavailable] = "true";
        // Anything but exactly "Shutdown" blocks the device, including a state in between or one
        // the answer left out.
        if (device.state != "Shutdown")
            object.facts[ObjectFact::blocked] = "running";
        result.push_back(std::move(object));
    }
    return result;
}

// Describes the whole test set as one object. The reasons to block it are tried in order and the
// first that holds is kept: a running device in a foreign folder is reported as "otherFolder", not
// as "running".
std::optional<InventoryObject> testSet(std::string_view output, const std::string& objectsFolder) {
    const auto list = devices(output);
    if (!list)
        return std::nullopt;
    const auto folder = canonicalToolPath(objectsFolder);
    InventoryObject object{.kind = ObjectKind::simulatorTestSet,
                           .id = "testing",
                           .name = "Test devices",
                           .bytes = 0,
                           .facts = {},
                           .folder = objectsFolder};
    if (list->empty()) {
        object.facts[ObjectFact::blocked] = "empty";
    } else if (std::any_of(list->begin(), list->end(), [&](const Device& d) {
                   // Two levels above a device's data path is the folder that holds the devices.
                   // Both sides are in canonical form, so a link or a trailing slash makes no
                   // difference, and one device elsewhere is enough to block the set.
                   return canonicalToolPath(withoutLastComponents(d.dataPath, 2)) != folder;
               })) {
        object.facts[ObjectFact::blocked] = "otherFolder";
    } else if (std::any_of(list->begin(), list->end(),
                           [](const Device& d) { return d.state != "Shutdown"; })) {
        object.facts[ObjectFact::blocked] = "running";
    }
    // The total starts from the 0 set above, so an empty set has a size of 0 rather than an
    // unknown one.
    for (const auto& device : *list)
        object.bytes = checkedAdd(object.bytes, device.bytes);
    return object;
}

// Reads the entry under `key`, or gives nullopt when it is no object or has an invalid id. `inUse`
// must hold runtime identifiers as the device lists spell them, not the keys of `answer`.
std::optional<InventoryObject> runtime(const std::string& key, const Json& answer,
                                       const std::set<std::string>& inUse) {
    const auto entry = answer.find(key);
    if (entry == answer.end() || !entry->is_object())
        return std::nullopt;
    const auto id = json::text(*entry, "identifier").value_or(key);
    if (!isValidID(ObjectKind::simulatorRuntime, id))
        return std::nullopt;
    const auto identifier = json::text(*entry, "runtimeIdentifier").value_or("");
    InventoryObject object{.kind = ObjectKind::simulatorRuntime, .id = id, .name = id};
    if (!identifier.empty())
        object.facts[ObjectFact::runtime] = runtimeName(identifier);
    if (const auto build = json::text(*entry, "build"))
        object.facts[ObjectFact::versions] = *build;
    // A runtime without an identifier cannot be looked up in `inUse`, so it is taken to be in use.
    // The order matters here too: an unused disk image can still be held back by the next test,
    // and every other kind needs an administrator.
    if (identifier.empty() || inUse.contains(identifier)) {
        object.facts[ObjectFact::blocked] = "inUse";
    } else if (json::text(*entry, "kind") == "Disk Image") {
        // A missing "deletable" counts as false and a missing state is not "Ready", so incomplete
        // entries stay blocked.
        const bool canDelete = json::boolean(*entry, "deletable").value_or(false);
        if (!canDelete || json::text(*entry, "state") != "Ready")
            object.facts[ObjectFact::blocked] = "notDeletable";
    } else {
        object.facts[ObjectFact::blocked] = "needsAdministrator";
    }
    // The name began as the id; the readable runtime name replaces it, or else the version when
    // there is one.
    if (const auto name = object.facts.find(ObjectFact::runtime); name != object.facts.end())
        object.name = name->second;
    else if (const auto version = json::text(*entry, "version"))
        object.name = *version;
    object.bytes = json::orNone(json::wholeNumber(*entry, "sizeBytes"));
    return object;
}

std::optional<std::vector<InventoryObject>> runtimes(std::string_view runtimeOutput,
                                                     const std::vector<std::string_view>& deviceOutputs) {
    const auto answer = parseObject(runtimeOutput);
    if (!answer)
        return std::nullopt;
    std::set<std::string> inUse;
    for (const auto output : deviceOutputs) {
        const auto list = devices(output);
        // One unreadable device list fails the whole answer: leaving it out would make the
        // runtimes its devices use look unused.
        if (!list)
            return std::nullopt;
        for (const auto& device : *list)
            inUse.insert(device.runtime);
    }
    std::vector<InventoryObject> result;
    for (const auto& [key, value] : answer->items()) {
        // An entry that runtime() cannot use is left out without failing the others.
        if (auto object = runtime(key, *answer, inUse))
            result.push_back(std::move(*object));
    }
    return result;
}

// Only the piece after the last dot counts. From "watchOS-11-0-1" the first part is the name, a
// space follows, and the rest is joined with dots: "watchOS 11.0.1". A piece without a dash is
// returned as it stands.
std::string runtimeName(std::string_view identifier) {
    const auto pieces = ToolText::split(identifier, '.');
    if (pieces.empty())
        return std::string(identifier);
    const auto parts = ToolText::split(pieces.back(), '-');
    if (parts.size() < 2)
        return std::string(pieces.back());
    std::string name(parts.front());
    name += " ";
    for (std::size_t i = 1; i < parts.size(); ++i)
        name += (i > 1 ? "." : "") + std::string(parts[i]);
    return name;
}

} // namespace kelvarin::SimulatorInventory
