/*
 * Words the objects that a developer tool reports, such as containers, images and models: a line
 * for each, a total of those left out, a note for the item and one for the whole tool. Details are
 * read by name from each object's map of facts, and a missing fact simply adds nothing. The
 * wording is returned as phrases, which the screen code turns into text later. objectLines and
 * objectLinesAfter walk the same objects in the same order, so passing both the same number covers
 * each object once. toolNote tries its answers in a fixed order and asks for blocked objects
 * before it asks for a summary by kind.
 */
#include "Features/ToolCards/DeveloperObjectLine.h"

#include "Features/Review/ToolCommandBridge.h"
#include "Features/ToolCards/DeveloperReport.h"
#include "StorageEngine/SaturatingAdd.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace kelvarin {

namespace {

// A missing fact gives an empty optional, while a fact that is present but blank gives an empty
// string, so callers can tell the two apart. The value is a copy, which is why callers may move
// from it.
std::optional<std::string> factOf(const DeveloperObject& object, const char* fact) {
    const auto found = object.object.facts.find(fact);
    if (found == object.object.facts.end())
        return std::nullopt;
    return found->second;
}

// The characters are compared directly because std::isspace follows the locale and is undefined
// for a negative char, which a UTF-8 byte can be.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The comma-separated versions of a formula, each trimmed, empty ones dropped.
std::vector<std::string> versionsOf(std::string_view text) {
    // The text " 1.2, ,1.3 " gives "1.2" and "1.3": the blank piece between the commas trims down
    // to nothing and is dropped.
    std::vector<std::string> pieces;
    while (true) {
        const std::size_t comma = text.find(',');
        // On the last piece comma is npos, and substr then takes all that is left, so text without
        // a comma is one version.
        std::string_view piece = text.substr(0, comma);
        while (!piece.empty() && isBlank(piece.front()))
            piece.remove_prefix(1);
        while (!piece.empty() && isBlank(piece.back()))
            piece.remove_suffix(1);
        if (!piece.empty())
            pieces.emplace_back(piece);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return pieces;
}

// A model that shares files frees less than it holds: its bytes and its whole size.
std::optional<std::int64_t> sharedTotal(const DeveloperObject& object) {
    // Gives the whole size only when it is larger than the object's own bytes. With 2 bytes of its
    // own and a total of 5 the result is 5; with 5 and 5 nothing is shared and the result is
    // empty. A missing or malformed number also gives an empty result, so callers may read the
    // object's bytes once they have a total.
    const auto total = factOf(object, "totalBytes");
    if (!total || !object.object.bytes)
        return std::nullopt;
    const auto value = decimalInteger(*total);
    if (!value || *object.object.bytes >= *value)
        return std::nullopt;
    return value;
}

// What "." of a regular expression refuses: the ECMAScript line terminators.
bool holdsLineTerminator(std::string_view text) {
    // A match on "." stops at line feed, carriage return, U+2028 and U+2029. The last two are
    // searched for as their three-byte UTF-8 sequences.
    return text.find_first_of("\n\r") != std::string_view::npos ||
           text.find("\xE2\x80\xA8") != std::string_view::npos ||
           text.find("\xE2\x80\xA9") != std::string_view::npos;
}

// The kinds for which sharedSpaceNote has a sentence. A kind added here falls under the Docker
// wording there unless it gets its own branch.
bool isAnchoredEngineKind(ToolObjectKind kind) {
    return kind == ToolObjectKind::dockerContainer || kind == ToolObjectKind::dockerVolume ||
           kind == ToolObjectKind::dockerImage || kind == ToolObjectKind::dockerBuildCache ||
           kind == ToolObjectKind::ollamaModel;
}

} // namespace

std::optional<std::int64_t> decimalInteger(std::string_view text) {
    // One sign at most, then digits only; from_chars reads a minus but no plus.
    const bool plus = text.starts_with('+');
    if (plus)
        text.remove_prefix(1);
    // The minus is skipped for the digit check only and stays in the text that is parsed. It is
    // allowed only when no plus was removed, so "+5" and "-5" are read while "+-5" is refused. A
    // lone sign, an empty text and " 5" are refused as well.
    const std::string_view digits = !plus && text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still be too large: 9223372036854775808 is one above the 64-bit maximum and
    // gives an empty result instead of a wrapped number.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

DeveloperPhrase DeveloperObjectLine::blockedText(std::string_view code) {
    static constexpr std::pair<std::string_view, const char*> texts[] = {
        {"running", "Running, not offered"},
        {"inUse", "In use, not offered"},
        {"severalTags", "Several tags"},
        {"needsAdministrator", "Needs an administrator"},
        {"notDeletable", "Its tool can't delete it"},
        {"otherFolder", "In another folder"},
        {"empty", "Nothing in it"},
    };
    // An unlisted code falls through to the general wording, so the code itself is not shown to
    // the user.
    for (const auto& [known, text] : texts)
        if (known == code)
            return DeveloperPhrase::key(text);
    return DeveloperPhrase::key("Not offered");
}

std::optional<DeveloperPhrase> DeveloperObjectLine::exitedText(const std::optional<std::string>& status) {
    // By hand, with the grammar of "Exited \(-?[0-9]+\) (.+)": a library's backtracking matcher
    // runs out of stack on a long status, and the status is the tool's text.
    if (!status)
        return std::nullopt;
    // The status "Exited (137) 2 hours ago" is cut from the front piece by piece: the head, an
    // optional minus, the digits, then the bracket and space. What remains gives "exited 2 hours
    // ago", and the exit code is dropped.
    std::string_view text = *status;
    constexpr std::string_view head = "Exited (";
    if (!text.starts_with(head))
        return std::nullopt;
    text.remove_prefix(head.size());
    if (text.starts_with('-'))
        text.remove_prefix(1);
    // Zero means there is no digit after the bracket, and npos means the digits run to the end
    // without a closing bracket. Neither is a valid status.
    const std::size_t digits = text.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(digits);
    if (!text.starts_with(") "))
        return std::nullopt;
    text.remove_prefix(2);
    if (text.empty() || holdsLineTerminator(text))
        return std::nullopt;
    return DeveloperPhrase::key("exited %@", {DeveloperPhrase::plain(std::string(text))});
}

std::optional<DeveloperPhrase> DeveloperObjectLine::factsLine(const DeveloperObject& object) {
    // The reason for blocking replaces all other facts, so a blocked object's line tells only why
    // it is not offered.
    if (object.blocked)
        return blockedText(*object.blocked);
    // Pieces appear in the order they are added, so the order of the calls in each case below is
    // the order on screen.
    std::vector<DeveloperPhrase> pieces;
    const auto plainFact = [&](const char* fact) {
        if (auto value = factOf(object, fact))
            pieces.push_back(DeveloperPhrase::plain(std::move(*value)));
    };
    switch (object.object.kind) {
    case ToolObjectKind::dockerContainer:
        plainFact("image");
        // A status that is not in the exited form, such as "Created", is shown just as the tool
        // wrote it.
        if (const auto status = factOf(object, "status"))
            pieces.push_back(exitedText(status).value_or(DeveloperPhrase::plain(*status)));
        break;
    case ToolObjectKind::dockerVolume:
        if (auto project = factOf(object, "project"))
            pieces.push_back(
                DeveloperPhrase::key("%@ project", {DeveloperPhrase::plain(std::move(*project))}));
        break;
    case ToolObjectKind::dockerImage:
        plainFact("created");
        break;
    case ToolObjectKind::simulatorRuntime:
        // For a runtime this fact is shown whole as a build, while for a formula the fact of the
        // same name is split as a list of versions.
        if (auto build = factOf(object, "versions"))
            pieces.push_back(DeveloperPhrase::key("build %@", {DeveloperPhrase::plain(std::move(*build))}));
        break;
    case ToolObjectKind::homebrewFormula:
        if (const auto versions = factOf(object, "versions")) {
            const auto old = versionsOf(*versions);
            if (!old.empty()) {
                // Joining the trimmed pieces again evens out the tool's spacing: "1.2,1.3 ,"
                // becomes "old 1.2, 1.3".
                std::string list;
                for (const std::string& version : old)
                    list += (list.empty() ? "" : ", ") + version;
                pieces.push_back(DeveloperPhrase::key("old %@", {DeveloperPhrase::plain(std::move(list))}));
            }
        }
        break;
    case ToolObjectKind::ollamaModel:
        // Reading the object's bytes here relies on sharedTotal, which gives no total when they
        // are absent.
        if (const auto total = sharedTotal(object))
            pieces.push_back(
                DeveloperPhrase::key("Frees %@ of %@", {DeveloperPhrase::bytes(*object.object.bytes),
                                                        DeveloperPhrase::bytes(*total)}));
        plainFact("modified");
        break;
    case ToolObjectKind::simulatorDevice:
        plainFact("runtime");
        // Comparing the optional with the text covers two cases at once: a missing fact and a
        // value other than "true" both add nothing.
        if (factOf(object, "unavailable") == "true")
            pieces.push_back(DeveloperPhrase::key("its runtime is gone"));
        break;
    case ToolObjectKind::dockerBuildCache:
    case ToolObjectKind::simulatorTestSet:
    case ToolObjectKind::flatpakApp:
        break;
    }
    // An empty result, not an empty phrase, tells the caller that there is no facts text at all.
    if (pieces.empty())
        return std::nullopt;
    return DeveloperPhrase::joined(std::move(pieces));
}

DeveloperPhrase DeveloperObjectLine::countText(std::int64_t count, ToolObjectKind kind) {
    // Each noun has a complete key so that a translation can inflect it with the number. Devices
    // is the starting value and also serves simulator test sets, which have no noun of their own
    // here.
    const char* key = "%lld devices";
    switch (kind) {
    case ToolObjectKind::dockerContainer:
        key = "%lld containers";
        break;
    case ToolObjectKind::dockerVolume:
        key = "%lld volumes";
        break;
    case ToolObjectKind::dockerImage:
        key = "%lld images";
        break;
    case ToolObjectKind::dockerBuildCache:
        key = "%lld items";
        break;
    case ToolObjectKind::simulatorRuntime:
        key = "%lld runtimes";
        break;
    case ToolObjectKind::homebrewFormula:
        key = "%lld formulae";
        break;
    case ToolObjectKind::ollamaModel:
        key = "%lld models";
        break;
    case ToolObjectKind::flatpakApp:
        key = "%lld apps";
        break;
    case ToolObjectKind::simulatorDevice:
    case ToolObjectKind::simulatorTestSet:
        break;
    }
    return DeveloperPhrase::counted(key, count);
}

std::vector<DeveloperObjectLine> DeveloperItem::objectLines(std::size_t limit) const {
    std::vector<DeveloperObjectLine> lines;
    // An anchored item lists its own objects by the tool's id and size. Any other item lists the
    // entries that carry an object, by path and by the size of the entry.
    if (isAnchored()) {
        for (const DeveloperObject& object : objects)
            if (lines.size() < limit)
                lines.push_back({object.id(), object.object.name, DeveloperObjectLine::factsLine(object),
                                 object.object.bytes, object.blocked.has_value()});
        return lines;
    }
    for (const DeveloperEntry& entry : entries)
        if (entry.object && lines.size() < limit)
            lines.push_back({entry.path, entry.object->object.name,
                             DeveloperObjectLine::factsLine(*entry.object), entry.size,
                             entry.object->blocked.has_value()});
    return lines;
}

std::pair<std::size_t, std::int64_t> DeveloperItem::objectLinesAfter(std::size_t skipped) const {
    std::size_t line = 0, count = 0;
    std::int64_t bytes = 0;
    const auto add = [&](std::optional<std::int64_t> size) {
        // The index moves on for every object, skipped or not. With 25 objects and 20 skipped,
        // indexes 0 to 19 return here and 20 to 24 are counted, which gives 5.
        if (line++ < skipped)
            return;
        ++count;
        // An object of unknown size still counts as a line but adds 0 bytes. The saturating sum
        // stays at the largest value instead of wrapping to a negative one.
        bytes = saturatingAdd(bytes, size.value_or(0));
    };
    // This branch and the test for an object must match those in objectLines; otherwise the
    // skipped count would refer to other lines than the ones shown.
    if (isAnchored())
        for (const DeveloperObject& object : objects)
            add(object.object.bytes);
    else
        for (const DeveloperEntry& entry : entries)
            if (entry.object)
                add(entry.size);
    return {count, bytes};
}

DeveloperPhrase DeveloperItem::toolNote() const {
    const auto kind = rule->objects;
    if (!kind)
        return DeveloperPhrase::plain({});
    // No inventory yet is treated like one that is loading. This has to come before the test for
    // an empty list, or an item still waiting for its tool would read "Nothing to clean".
    if (!inventory || inventory->isLoading())
        return DeveloperPhrase::key(
            "Asking %@", {DeveloperPhrase::plain(ToolCommandBridge::toolName(rule->id).value_or(""))});
    // A tool with a problem may have listed no objects, so this is answered before the empty list
    // is taken to mean that there is nothing to clean.
    if (inventory->problem())
        return DeveloperPhrase::key("View only");
    if (objects.empty())
        return DeveloperPhrase::key("Nothing to clean");
    if (*kind == ToolObjectKind::dockerBuildCache)
        return DeveloperPhrase::key("Records no build uses");
    DeveloperPhrase count = DeveloperObjectLine::countText(static_cast<std::int64_t>(objects.size()), *kind);
    // Blocked objects take precedence over details of the kind. Three containers with one running
    // read "3 containers, 1 running", and the time of an exited one is used only if none is
    // blocked.
    auto detail = blockedSummary(objects);
    if (!detail)
        detail = kindSummary(objects, *kind);
    if (!detail)
        return count;
    return DeveloperPhrase::key("%@, %@", {std::move(count), std::move(*detail)});
}

std::optional<DeveloperPhrase> DeveloperItem::blockedSummary(const std::vector<DeveloperObject>& objects) {
    const auto first =
        std::ranges::find_if(objects, [](const DeveloperObject& o) { return o.blocked.has_value(); });
    if (first == objects.end())
        return std::nullopt;
    // The first blocked object decides which reason is reported, and only objects with that same
    // reason are counted. The codes running, inUse, running give "2 running", without a word on
    // the other one.
    const std::string reason = *first->blocked;
    const auto count =
        std::ranges::count_if(objects, [&reason](const DeveloperObject& o) { return o.blocked == reason; });
    const char* key = reason == "running"       ? "%lld running"
                      : reason == "inUse"       ? "%lld in use"
                      : reason == "severalTags" ? "%lld with several tags"
                                                : "%lld not offered";
    return DeveloperPhrase::counted(key, count);
}

std::optional<DeveloperPhrase> DeveloperItem::kindSummary(const std::vector<DeveloperObject>& objects,
                                                          ToolObjectKind kind) {
    switch (kind) {
    case ToolObjectKind::dockerContainer:
        // Takes the first container in list order whose status has the exited form, not the latest
        // to exit.
        for (const DeveloperObject& object : objects)
            if (auto exited = DeveloperObjectLine::exitedText(factOf(object, "status")))
                return exited;
        return std::nullopt;
    case ToolObjectKind::dockerVolume: {
        // The set removes repeats, so three volumes of one project name it once. Two different
        // projects give no summary, since one name would be wrong for some volumes. Volumes
        // without a project are passed over and don't prevent it.
        std::set<std::string> projects;
        for (const DeveloperObject& object : objects)
            if (auto project = factOf(object, "project"))
                projects.insert(std::move(*project));
        if (projects.size() != 1)
            return std::nullopt;
        return DeveloperPhrase::key("%@ project", {DeveloperPhrase::plain(*projects.begin())});
    }
    case ToolObjectKind::dockerImage:
        for (const DeveloperObject& object : objects)
            if (auto created = factOf(object, "created"))
                return DeveloperPhrase::plain(std::move(*created));
        return std::nullopt;
    case ToolObjectKind::homebrewFormula: {
        // Adds up versions over all formulae: "1.0, 1.1" on one and "2.0" on another give "3 old
        // versions".
        std::int64_t old = 0;
        for (const DeveloperObject& object : objects)
            if (const auto versions = factOf(object, "versions"))
                old += static_cast<std::int64_t>(versionsOf(*versions).size());
        if (old < 1)
            return std::nullopt;
        return DeveloperPhrase::counted("%lld old versions", old);
    }
    case ToolObjectKind::ollamaModel:
        if (std::ranges::any_of(objects, [](const DeveloperObject& o) { return sharedTotal(o).has_value(); }))
            return DeveloperPhrase::key("some share files");
        return std::nullopt;
    // The other kinds have no summary, so toolNote shows their count alone.
    default:
        return std::nullopt;
    }
}

std::optional<DeveloperPhrase> DeveloperTool::sharedSpaceNote() const {
    // The first item that matches settles whether the note is about models or about Docker, so a
    // tool is expected to hold only one of the two.
    const auto first = std::ranges::find_if(items, [](const DeveloperItem& item) {
        return item.isAnchored() && item.rule->objects && isAnchoredEngineKind(*item.rule->objects);
    });
    if (first == items.end())
        return std::nullopt;
    const bool models = *first->rule->objects == ToolObjectKind::ollamaModel;
    // The id of the item that stands for the files on disk, where the space of the listed objects
    // is already counted.
    const std::string_view holder = models ? "llm.ollama-models" : "docker.desktop-disk";
    std::optional<std::int64_t> size;
    bool holderFound = false;
    for (const DeveloperItem& item : items)
        if (item.rule->id == holder) {
            // Finding the item and knowing its size are kept apart. One with 0 bytes still proves
            // that there is a disk image, and the search goes on in case another item with this id
            // has a size.
            holderFound = true;
            if (item.entryBytes() > 0) {
                size = item.entryBytes();
                break;
            }
        }
    // The note on models needs no such item, as sharing holds without it; only the figure is left
    // out when the size is unknown.
    if (models)
        return size ? DeveloperPhrase::key(
                          "Ollama models are already counted in its folder (%@). Each frees only "
                          "the files no other model uses.",
                          {DeveloperPhrase::bytes(*size)})
                    : DeveloperPhrase::key(
                          "Ollama models share files. Each frees only the files no other model uses.");
    // Docker Engine keeps its objects as plain folders under its data root: only Docker Desktop's
    // objects live inside a disk image.
    if (!holderFound)
        return std::nullopt;
    return size ? DeveloperPhrase::key("These live inside Docker's disk image (%@). The file shrinks when "
                                       "Docker releases the space.",
                                       {DeveloperPhrase::bytes(*size)})
                : DeveloperPhrase::key("These live inside Docker's disk image. The file shrinks when Docker "
                                       "releases the space.");
}

} // namespace kelvarin
