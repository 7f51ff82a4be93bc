/*
 * Holds the table of object rules and the checks an identifier must pass before it enters a delete
 * command. ObjectProfile::deleteArguments joins the two: it asks isValidID, then puts the id in
 * place of the "<...>" word of the rule's template. isValidID tries the fixed ids first, then
 * ToolObjectID, then the pattern of the kind. parseByteSize and checkedAdd serve the readers of
 * tool output, where an absent number means unknown and not zero. The table is built on first use
 * and does not change afterwards.
 */
#include "Integrations/ObjectCatalog.h"

#include "Rules/LinuxFootprintRules.h"
#include "Rules/ToolObjectID.h"
#include "Rules/ToolText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kelvarin {

namespace {

// Compares ASCII ranges directly, so unlike std::isalnum the result does not depend on the locale.
bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool isLowerAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool isUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// "[A-Za-z0-9][A-Za-z0-9_.-]*"
bool isNameWord(std::string_view text) {
    return !text.empty() && isAlnum(text.front()) && std::all_of(text.begin(), text.end(), [](char c) {
        return isAlnum(c) || c == '_' || c == '.' || c == '-';
    });
}

// Groups of 8-4-4-4-12 digits put the dashes at 8, 13, 18 and 23; lower-case digits are refused.
bool isUpperUUID(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isUpperHex(text[i]))
            return false;
    }
    return true;
}

// namespace/model:tag with up to two slashes and one tag.
bool isModelName(std::string_view text) {
    std::string_view tag;
    // Cut at the first colon, so a second one ends up in the tag, where isNameWord refuses it:
    // "a:b:c" is no name.
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        tag = text.substr(colon + 1);
        text = text.substr(0, colon);
        if (!isNameWord(tag))
            return false;
    }
    std::size_t parts = 0;
    for (std::size_t start = 0;;) {
        const auto slash = text.find('/', start);
        const auto part =
            text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // An empty part fails isNameWord, which refuses leading, doubled and trailing slashes.
        // "a/b/c" passes with three parts; "a/b/c/d" fails at the fourth.
        if (!isNameWord(part) || ++parts > 3)
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

// Needs a non-empty id, as the formula case reads its first character; isValidID sees to that
// before the call.
bool fitsPattern(ObjectKind kind, std::string_view id) {
    switch (kind) {
    case ObjectKind::dockerContainer:
    case ObjectKind::dockerImage:
        return ToolText::isLowerHex(id, 12, 64);
    case ObjectKind::dockerVolume:
        return isNameWord(id);
    case ObjectKind::simulatorDevice:
    case ObjectKind::simulatorRuntime:
        return isUpperUUID(id);
    case ObjectKind::homebrewFormula:
        return isLowerAlnum(id.front()) &&
               std::all_of(id.begin(), id.end(),
                           [](char c) {
                               return isLowerAlnum(c) || c == '+' || c == '_' || c == '.' || c == '@' ||
                                      c == '-';
                           }) &&
               id.find("..") == std::string_view::npos;
    // isNameWord allows dots after the first character, so a ".." inside a part has to be refused
    // separately.
    case ObjectKind::ollamaModel:
        return isModelName(id) && id.find("..") == std::string_view::npos;
    case ObjectKind::flatpakApp: // the ref's shape is ToolObjectID's
        return true;
    // isValidID settles these kinds by their fixed id before it gets here, so no pattern fits
    // them.
    case ObjectKind::dockerBuildCache:
    case ObjectKind::simulatorTestSet:
        return false;
    }
    return false;
}

constexpr std::size_t idLimit = 200;

} // namespace

// The dereference relies on both enumerations having the same names: a kind added to one must be
// added to the other, or parse has nothing to return here.
ObjectKind objectKind(ToolObjectKind kind) {
    return *parse<ObjectKind>(name(kind));
}
ToolObjectKind toolObjectKind(ObjectKind kind) {
    return *parse<ToolObjectKind>(name(kind));
}

std::optional<std::string_view> fixedID(ObjectKind kind) {
    if (kind == ObjectKind::dockerBuildCache)
        return "build-cache";
    if (kind == ObjectKind::simulatorTestSet)
        return "testing";
    return std::nullopt;
}

bool isValidID(ObjectKind kind, std::string_view id) {
    if (const auto fixed = fixedID(kind))
        return id == *fixed;
    // The length and character tests come before the others, so the pattern checks work on short,
    // non-empty ASCII text.
    if (id.empty() || id.size() > idLimit || !ToolText::isAscii(id))
        return false;
    if (!ToolObjectID::make(toolObjectKind(kind), id))
        return false;
    return fitsPattern(kind, id);
}

// Reads a number, at most one blank, an optional unit letter, an optional "i" and a required "B".
// "1.5GB" gives 1.5 × 1000³ = 1,500,000,000 and "512 MiB" gives 512 × 1024² = 536,870,912. Text
// after the unit is ignored as long as it does not continue the word.
std::optional<std::int64_t> parseByteSize(std::string_view text) {
    text = ToolText::trimHorizontal(text);
    std::size_t at = 0;
    const auto digits = [&] {
        const auto start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at > start;
    };
    if (!digits())
        return std::nullopt;
    // The dot is taken only with a digit behind it; "5.B" stops at the dot and fails the test for
    // "B".
    if (at + 1 < text.size() && text[at] == '.' && text[at + 1] >= '0' && text[at + 1] <= '9') {
        ++at;
        digits();
    }
    const auto number = text.substr(0, at);
    // "\s?": one white-space character at most.
    if (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    int exponent = 0;
    if (at < text.size()) {
        static constexpr std::string_view units = "KMGTP";
        // Lower case is accepted for "k" alone: "12kB" is read, "12mB" is not.
        const char c = text[at] == 'k' ? 'K' : text[at];
        if (const auto unit = units.find(c); unit != std::string_view::npos && c != '\0') {
            // The position in units gives the power: K is 1, M is 2, up to P at 5. Without a
            // letter it stays 0, so "12B" is 12 bytes.
            exponent = static_cast<int>(unit) + 1;
            ++at;
        }
    }
    double base = 1000;
    if (at < text.size() && text[at] == 'i') {
        base = 1024;
        ++at;
    }
    if (at >= text.size() || text[at] != 'B')
        return std::nullopt;
    ++at;
    // "\b": the unit must not run on into a word character.
    if (at < text.size() && (isAlnum(text[at]) || text[at] == '_'))
        return std::nullopt;

    double value = 0;
    // from_chars uses a dot as the decimal sign whatever the locale; the number must be used up to
    // its end.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    const double bytes = std::round(value * std::pow(base, exponent));
    // The bound lies just below 2^63, about 9.22e18, so the cast below stays within range.
    if (!std::isfinite(bytes) || bytes >= 9.2e18 || bytes < 0)
        return std::nullopt;
    return static_cast<std::int64_t>(bytes);
}

std::optional<std::int64_t> checkedAdd(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
    // A total with an unknown part is itself unknown; leaving the part out would show too low a
    // figure.
    if (!a || !b)
        return std::nullopt;
    std::int64_t sum = 0;
    // The builtin reports overflow instead of running into undefined signed arithmetic.
    if (__builtin_add_overflow(*a, *b, &sum))
        return std::nullopt;
    return sum;
}

std::string_view ObjectProfile::toolName() const {
    switch (tool) {
    case ObjectTool::docker:
        return "Docker";
    case ObjectTool::simctl:
        return "Xcode";
    case ObjectTool::homebrew:
        return "Homebrew";
    case ObjectTool::ollama:
        return "Ollama";
    case ObjectTool::flatpak:
        return "Flatpak";
    }
    return {};
}

// Leaves the "<...>" words as they are and quotes nothing: text to read, not to run.
std::string ObjectProfile::displayCommand() const {
    std::string text(ObjectTools::executable(tool));
    for (const auto& word : ObjectTools::commandPrefix(tool))
        text += " " + word;
    for (const auto& word : deleteTemplate)
        text += " " + word;
    return text;
}

std::optional<std::vector<std::string>> ObjectProfile::deleteArguments(std::string_view id) const {
    // This also holds for templates without a placeholder: pruning the build cache needs the id
    // "build-cache" although the id appears nowhere in the arguments.
    if (!isValidID(kind, id))
        return std::nullopt;
    auto arguments = ObjectTools::commandPrefix(tool);
    for (const auto& word : deleteTemplate) {
        // Only a whole word in angle brackets is replaced, and the id fills exactly one argument:
        // "<UDID>" gives way to it, "--force" stays.
        const bool placeholder = word.size() >= 2 && word.front() == '<' && word.back() == '>';
        arguments.push_back(placeholder ? std::string(id) : word);
    }
    return arguments;
}

namespace ObjectCatalog {

std::span<const ObjectProfile> all() {
    // Never freed: a tool check still running as the program exits reads it after the exit
    // handlers would have destroyed a plain static.
    static const std::vector<ObjectProfile>& table = *new std::vector<ObjectProfile>([] {
        using Args = std::vector<std::string>;
        // The four Docker rows ask exactly the same query, which lets ObjectProbe::inventories
        // serve them from one listing.
        const Args dockerReport{"system", "df", "-v", "--format", "{{json .}}"};
        const Args devices{"list", "devices", "-j"};
        // ObjectProbe::list recognises this query by the word "testing" and skips the run when
        // there is no test-device folder. In the runtime row the device queries must stay behind
        // the runtime list, as readObjects takes the first output for the runtimes.
        const Args testDevices{"--set", "testing", "list", "devices", "-j"};
        return std::vector<ObjectProfile>{
            {"docker.stopped-container",
             ObjectTool::docker,
             ObjectKind::dockerContainer,
             {dockerReport},
             {"container", "rm", "<id>"}},
            {"docker.unused-volume",
             ObjectTool::docker,
             ObjectKind::dockerVolume,
             {dockerReport},
             {"volume", "rm", "<name>"}},
            {"docker.unused-image",
             ObjectTool::docker,
             ObjectKind::dockerImage,
             {dockerReport},
             {"image", "rm", "<id>"}},
            {"docker.build-cache",
             ObjectTool::docker,
             ObjectKind::dockerBuildCache,
             {dockerReport},
             {"builder", "prune", "--all", "--force"}},
            {"xcode.simulators",
             ObjectTool::simctl,
             ObjectKind::simulatorDevice,
             {devices},
             {"delete", "<UDID>"}},
            {"xcode.test-devices",
             ObjectTool::simctl,
             ObjectKind::simulatorTestSet,
             {testDevices},
             {"--set", "testing", "delete", "all"}},
            {"xcode.unused-runtime",
             ObjectTool::simctl,
             ObjectKind::simulatorRuntime,
             {{"runtime", "list", "-j"}, devices, testDevices},
             {"runtime", "delete", "<identifier>"}},
            {"homebrew.old-versions",
             ObjectTool::homebrew,
             ObjectKind::homebrewFormula,
             {{"cleanup", "-n"}},
             {"cleanup", "<formula>"}},
            {"llm.ollama-model", ObjectTool::ollama, ObjectKind::ollamaModel, {{"list"}}, {"rm", "<name>"}},
            // A user Flatpak app, by its whole ref; never --delete-data, whose data goes to the
            // Trash as an item of its own once the app is gone.
            {std::string(flatpakAppRuleID),
             ObjectTool::flatpak,
             ObjectKind::flatpakApp,
             {{"list", "--user", "--app", "--columns=application,arch,branch,installation"}},
             {"uninstall", "--user", "--noninteractive", "-y", "<ref>"}},
        };
    }());
    return table;
}

// Gives nullptr for an unknown rule. The pointer otherwise stays valid until the process ends,
// since the table is neither changed nor freed.
const ObjectProfile* profile(std::string_view ruleID) {
    for (const auto& row : all()) {
        if (row.ruleID == ruleID)
            return &row;
    }
    return nullptr;
}

} // namespace ObjectCatalog

} // namespace kelvarin
