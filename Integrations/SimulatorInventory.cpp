#include "Integrations/SimulatorInventory.h"

#include "Integrations/ToolCatalog.h"
#include "Integrations/ToolText.h"

#include <algorithm>

namespace kelvarin::SimulatorInventory {

namespace {

using Json = nlohmann::json;

std::optional<Json> parseObject(std::string_view output) {
    auto parsed = Json::parse(output.begin(), output.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

std::optional<std::string> text(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::int64_t> integer(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    if (found->is_number_float()) {
        const double value = found->get<double>();
        if (!(value >= -9.2e18 && value <= 9.2e18))
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    return found->get<std::int64_t>();
}

std::string withoutLastComponents(std::string_view path, int count) {
    std::string result(path);
    for (int i = 0; i < count; ++i) {
        while (result.size() > 1 && result.back() == '/')
            result.pop_back();
        const auto slash = result.rfind('/');
        if (slash == std::string::npos)
            return "";
        result = slash == 0 ? "/" : result.substr(0, slash);
    }
    return result;
}

} // namespace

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
            const auto udid = text(element, "udid");
            const auto dataPath = text(element, "dataPath");
            if (!udid || !dataPath || !dataPath->starts_with('/'))
                continue;
            const auto available = element.find("isAvailable");
            result.push_back(Device{
                .udid = *udid,
                .name = text(element, "name").value_or(*udid),
                .runtime = runtime,
                .state = text(element, "state").value_or(""),
                .isAvailable =
                    available != element.end() && available->is_boolean() && available->get<bool>(),
                .dataPath = *dataPath,
                .bytes = integer(element, "dataPathSize"),
                .deviceType = text(element, "deviceTypeIdentifier"),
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
        if (!isValidID(ObjectKind::simulatorDevice, device.udid))
            continue;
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
        if (device.state != "Shutdown")
            object.facts[ObjectFact::blocked] = "running";
        result.push_back(std::move(object));
    }
    return result;
}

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
                   return canonicalToolPath(withoutLastComponents(d.dataPath, 2)) != folder;
               })) {
        object.facts[ObjectFact::blocked] = "otherFolder";
    } else if (std::any_of(list->begin(), list->end(),
                           [](const Device& d) { return d.state != "Shutdown"; })) {
        object.facts[ObjectFact::blocked] = "running";
    }
    for (const auto& device : *list)
        object.bytes = checkedAdd(object.bytes, device.bytes);
    return object;
}

std::optional<InventoryObject> runtime(const std::string& key, const Json& answer,
                                       const std::set<std::string>& inUse) {
    const auto entry = answer.find(key);
    if (entry == answer.end() || !entry->is_object())
        return std::nullopt;
    const auto id = text(*entry, "identifier").value_or(key);
    if (!isValidID(ObjectKind::simulatorRuntime, id))
        return std::nullopt;
    const auto identifier = text(*entry, "runtimeIdentifier").value_or("");
    InventoryObject object{.kind = ObjectKind::simulatorRuntime, .id = id, .name = id};
    if (!identifier.empty())
        object.facts[ObjectFact::runtime] = runtimeName(identifier);
    if (const auto build = text(*entry, "build"))
        object.facts[ObjectFact::versions] = *build;
    if (identifier.empty() || inUse.contains(identifier)) {
        object.facts[ObjectFact::blocked] = "inUse";
    } else if (text(*entry, "kind") == "Disk Image") {
        const auto deletable = entry->find("deletable");
        const bool canDelete = deletable != entry->end() && deletable->is_boolean() && deletable->get<bool>();
        if (!canDelete || text(*entry, "state") != "Ready")
            object.facts[ObjectFact::blocked] = "notDeletable";
    } else {
        object.facts[ObjectFact::blocked] = "needsAdministrator";
    }
    if (const auto name = object.facts.find(ObjectFact::runtime); name != object.facts.end())
        object.name = name->second;
    else if (const auto version = text(*entry, "version"))
        object.name = *version;
    object.bytes = integer(*entry, "sizeBytes");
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
        if (!list)
            return std::nullopt;
        for (const auto& device : *list)
            inUse.insert(device.runtime);
    }
    std::vector<InventoryObject> result;
    for (const auto& [key, value] : answer->items()) {
        if (auto object = runtime(key, *answer, inUse))
            result.push_back(std::move(*object));
    }
    return result;
}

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
