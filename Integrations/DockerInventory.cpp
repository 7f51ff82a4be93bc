/*
 * Turns the JSON text of the container engine's disk-usage listing into inventory objects. The
 * text is first parsed and screened into a report; the readers for containers, volumes, images and
 * build cache then each take their own array from it and read fields as text, so a number, a
 * boolean and a string arrive in one form. Container, volume and image rows with a missing or
 * invalid ID are dropped, while one that may be in use is kept and marked blocked. No mutable
 * state is shared, so the readers can run in any order on one report.
 */
#include "Integrations/DockerInventory.h"

#include "Rules/ToolText.h"

#include <charconv>
#include <cmath>
#include <set>

namespace kelvarin::DockerInventory {

namespace {

using Json = nlohmann::json;

// States in which a container counts as stopped; any other, such as "paused", gets it blocked in
// `containers`. Entries must be lower case, because the state is lowercased before the lookup.
const std::set<std::string, std::less<>>& stoppedStates() {
    static const std::set<std::string, std::less<>> states{"exited", "created", "dead"};
    return states;
}

// Leaves the key out when there is no text, so a missing fact never shows up as an empty one.
void setFact(InventoryObject& object, ObjectFact fact, const std::optional<std::string>& text) {
    if (text)
        object.facts[fact] = *text;
}

// A missing field and a text that `parseByteSize` rejects both come back as none: callers see one
// kind of unknown size.
std::optional<std::int64_t> sizeOf(const Json& row, std::string_view key) {
    const auto text = jsonText(row, key);
    return text ? parseByteSize(*text) : std::nullopt;
}

} // namespace

std::optional<std::string> jsonText(const Json& row, std::string_view key) {
    if (!row.is_object())
        return std::nullopt;
    const auto found = row.find(key);
    if (found == row.end())
        return std::nullopt;
    const auto& value = *found;
    if (value.is_string()) {
        auto text = value.get<std::string>();
        // An empty string reads as absent, so a caller's single test for none covers both cases.
        if (text.empty())
            return std::nullopt;
        return text;
    }
    // JSON true and false become digits, which is why `buildCache` accepts "0" beside "false".
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    if (value.is_number_integer())
        return std::to_string(value.get<std::int64_t>());
    if (value.is_number_unsigned())
        return std::to_string(value.get<std::uint64_t>());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // A whole float prints as an integer so that `jsonInteger` can read it: 3.0 gives "3",
        // while 2.5 stays "2.5" and is rejected there. The bound lies below 2^53, where each whole
        // double is exact, and keeps the cast within range.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9e15)
            return std::to_string(static_cast<std::int64_t>(number));
        return value.dump();
    }
    // Null, arrays and objects have no text form and read as absent.
    return std::nullopt;
}

std::optional<std::int64_t> jsonInteger(const Json& row, std::string_view key) {
    const auto text = jsonText(row, key);
    if (!text)
        return std::nullopt;
    std::string_view digits = *text;
    // std::from_chars takes a minus sign but no plus, so one plus is removed first: "+5" gives 5,
    // "++5" and a lone "+" give none.
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty() || digits.starts_with('+'))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be consumed, or "12 GB" would read as 12. A number too large for 64 bits
    // sets the error and gives none as well.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::optional<Json> report(std::string_view output) {
    const auto text = ToolText::trimWhitespace(output);
    // With exceptions turned off, malformed text yields a discarded value instead of a throw.
    // Anything after the first object also fails the parse, so two objects on two lines are
    // refused.
    auto parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || parsed.empty())
        return std::nullopt;
    // Keeps some other JSON object, such as an error message, from passing as an empty inventory.
    // A "BuildCache" key alone is not enough.
    if (!parsed.contains("Images") && !parsed.contains("Containers") && !parsed.contains("Volumes"))
        return std::nullopt;
    return parsed;
}

std::vector<Row> rows(const Json& report, std::string_view key) {
    const auto found = report.find(key);
    if (found == report.end() || !found->is_array())
        return {};
    std::vector<Row> result;
    for (const auto& element : *found) {
        // Rows already gathered are thrown away too: a caller gets a complete list or nothing,
        // never part of one.
        if (!element.is_object())
            return {};
        result.push_back(element);
    }
    return result;
}

std::map<std::string, std::string> labels(std::optional<std::string_view> text) {
    std::map<std::string, std::string> result;
    if (!text)
        return result;
    for (const auto piece : ToolText::split(*text, ',')) {
        // Splits at the first equals sign, so "a=b=c" gives key "a" and value "b=c"; "=b" and "a="
        // are skipped. When a key repeats, the last value wins.
        const auto equals = piece.find('=');
        if (equals == std::string_view::npos || equals == 0 || equals + 1 == piece.size())
            continue;
        result[std::string(piece.substr(0, equals))] = std::string(piece.substr(equals + 1));
    }
    return result;
}

std::vector<InventoryObject> containers(const Json& report) {
    std::vector<InventoryObject> result;
    for (const auto& row : rows(report, "Containers")) {
        const auto id = jsonText(row, "ID");
        if (!id || !isValidID(ObjectKind::dockerContainer, *id))
            continue;
        // The short ID is a fallback name, replaced below when the row has names.
        InventoryObject object{.kind = ObjectKind::dockerContainer, .id = *id, .name = id->substr(0, 12)};
        const auto state = jsonText(row, "State");
        setFact(object, ObjectFact::image, jsonText(row, "Image"));
        setFact(object, ObjectFact::status, jsonText(row, "Status"));
        setFact(object, ObjectFact::created, jsonText(row, "CreatedAt"));
        // A missing state blocks as well. "Exited" passes once lowercased; "paused" or an unknown
        // word is blocked.
        if (!state || !stoppedStates().contains(ToolText::lowercasedAscii(*state)))
            object.facts[ObjectFact::blocked] = "running";
        if (const auto names = jsonText(row, "Names")) {
            const auto pieces = ToolText::split(*names, ',');
            if (!pieces.empty())
                object.name = std::string(pieces.front());
        }
        object.bytes = sizeOf(row, "Size");
        result.push_back(std::move(object));
    }
    return result;
}

std::vector<InventoryObject> volumes(const Json& report) {
    std::vector<InventoryObject> result;
    for (const auto& row : rows(report, "Volumes")) {
        const auto name = jsonText(row, "Name");
        if (!name || !isValidID(ObjectKind::dockerVolume, *name))
            continue;
        InventoryObject object{.kind = ObjectKind::dockerVolume, .id = *name, .name = *name};
        const auto labelText = jsonText(row, "Labels");
        // `labels` gets a view into `labelText`, which must stay alive during the call; the map it
        // returns owns its strings.
        const auto map = labels(labelText ? std::optional<std::string_view>(*labelText) : std::nullopt);
        if (const auto project = map.find("com.docker.compose.project"); project != map.end())
            object.facts[ObjectFact::project] = project->second;
        // The engine prints a volume's labels in no fixed order: kept sorted, so two listings of
        // the same labels read alike; kept empty too, so labels added later tell.
        std::string sorted;
        // The map iterates in key order, so "b=2,a=1" comes out as "a=1,b=2".
        for (const auto& [key, value] : map)
            sorted += (sorted.empty() ? "" : ",") + key + "=" + value;
        object.facts[ObjectFact::labels] = std::move(sorted);
        // An empty optional differs from 0, so a missing or unreadable link count blocks too; just
        // an exact 0 leaves the volume free.
        if (jsonInteger(row, "Links") != 0)
            object.facts[ObjectFact::blocked] = "inUse";
        object.bytes = sizeOf(row, "Size");
        result.push_back(std::move(object));
    }
    return result;
}

std::vector<InventoryObject> images(const Json& report) {
    // One image gathered from all rows that carry its ID. `first` supplies the dates, sizes and
    // container count; later rows add nothing but tags.
    struct Image {
        std::string id;
        Row first;
        std::vector<std::string> tags;
    };
    std::vector<Image> found;
    for (const auto& row : rows(report, "Images")) {
        auto id = jsonText(row, "ID");
        if (!id)
            continue;
        // Removes the seven characters of the prefix so that both spellings of an ID group
        // together and are validated in the same bare form.
        if (id->starts_with("sha256:"))
            id->erase(0, 7);
        if (!isValidID(ObjectKind::dockerImage, *id))
            continue;
        auto image = std::find_if(found.begin(), found.end(), [&](const Image& i) { return i.id == *id; });
        if (image == found.end()) {
            found.push_back({*id, row, {}});
            // The search ended at the old end, which push_back invalidates, so the iterator is
            // taken anew.
            image = std::prev(found.end());
        }
        const auto repository = jsonText(row, "Repository");
        // The image is already in `found` by now, so one without a repository is still listed,
        // just without a tag.
        if (!repository || *repository == "<none>")
            continue;
        const auto tag = jsonText(row, "Tag");
        // "app" with tag "1.2" gives "app:1.2"; without a usable tag the bare "app" still counts
        // as one entry.
        image->tags.push_back(tag && *tag != "<none>" ? *repository + ":" + *tag : *repository);
    }
    std::vector<InventoryObject> result;
    for (const auto& image : found) {
        InventoryObject object{.kind = ObjectKind::dockerImage,
                               .id = image.id,
                               .name = image.tags.empty() ? image.id.substr(0, 12) : image.tags.front()};
        if (!image.tags.empty()) {
            std::string joined;
            for (const auto& tag : image.tags)
                joined += (joined.empty() ? "" : ", ") + tag;
            object.facts[ObjectFact::tags] = joined;
        }
        auto created = jsonText(image.first, "CreatedSince");
        if (!created)
            created = jsonText(image.first, "CreatedAt");
        setFact(object, ObjectFact::created, created);
        // Use is tested before the tag count, so it wins as the reason. A missing container count
        // blocks here too. An unused image tagged "a:1" and "a:2" gets "severalTags".
        if (jsonInteger(image.first, "Containers") != 0)
            object.facts[ObjectFact::blocked] = "inUse";
        else if (image.tags.size() >= 2)
            object.facts[ObjectFact::blocked] = "severalTags";
        // UniqueSize leaves out layers shared with other images, so it is closer to what removal
        // frees; Size stands in when it is absent or unreadable.
        object.bytes = sizeOf(image.first, "UniqueSize");
        if (!object.bytes)
            object.bytes = sizeOf(image.first, "Size");
        result.push_back(std::move(object));
    }
    return result;
}

std::optional<InventoryObject> buildCache(const Json& report) {
    const auto records = rows(report, "BuildCache");
    if (records.empty())
        return std::nullopt;
    // Starts at 0, not none: a cache whose records are all in use still gives an object, of 0
    // bytes.
    std::optional<std::int64_t> total = 0;
    // Every record the prune removes, shared ones too: what the re-check compares, since a shared
    // record's space comes free as soon as its image goes.
    std::optional<std::int64_t> pruned = 0;
    bool anyShared = false;
    for (const auto& record : records) {
        // Only a plain "false" (or JSON false) frees a record: a missing or odd answer is in use.
        const auto inUse = jsonText(record, "InUse");
        const auto answer = inUse ? ToolText::lowercasedAscii(*inUse) : std::string();
        if (answer != "false" && answer != "0")
            continue;
        // An unreadable size adds 0, so one odd record does not make the whole sum unknown.
        const auto size = sizeOf(record, "Size").value_or(0);
        pruned = checkedAdd(pruned, size);
        // A shared record is a layer an image also holds: pruning the cache frees none of it while
        // the image stays, and Docker's own disk-usage total leaves it out too.
        const auto shared = jsonText(record, "Shared");
        // Here a missing answer counts as not shared, the opposite of the default for `InUse`.
        if (shared && ToolText::lowercasedAscii(*shared) != "false" && *shared != "0") {
            anyShared = true;
            continue;
        }
        total = checkedAdd(total, size);
    }
    InventoryObject object{
        .kind = ObjectKind::dockerBuildCache, .id = "build-cache", .name = "Build cache", .bytes = total};
    // Free records of 100 unshared and 50 shared bytes give `bytes` 100 and `totalBytes` "150".
    // Without a shared record both sums are equal and the fact is left out.
    if (anyShared && pruned)
        object.facts[ObjectFact::totalBytes] = std::to_string(*pruned);
    return object;
}

} // namespace kelvarin::DockerInventory
