/*
 * Turns ecosystem and cleanup rule ids into the names, symbols and counting words shown for
 * developer data. Both lookups take the same path: the built-in table first, then the System
 * Cleanup labels, and last a text made from the id itself, so an unknown id still gets an entry.
 * The title of an item can then be combined with the project usage to form a translation key. The
 * tables are fixed once built, and their row order is the order in which the id lists are
 * returned.
 */
#include "Rules/DeveloperCatalog.h"

#include "Rules/SystemCleanupLabels.h"

#include <algorithm>
#include <array>

namespace kelvarin::DeveloperCatalog {
namespace {

// The texts are views of string literals, which live as long as the program; a row must not be
// given a view of a temporary string.
struct ToolRow {
    std::string_view id;
    std::string_view name;
    bool plain;
    std::string_view summary;
    std::string_view symbol;
    std::vector<std::string> bundleIDs;
};

// Built on the first call and shared from then on. The language makes the initialization of a
// local static happen once, even when several threads call at the same time.
const std::vector<ToolRow>& toolRows() {
    static const std::vector<ToolRow> rows{
        {"xcode",
         "Xcode",
         true,
         "Build data, simulators and device files",
         "hammer.fill",
         {"com.apple.dt.Xcode"}},
        {"node",
         "Node packages",
         false,
         "Installed packages and download caches of npm, Yarn and pnpm",
         "shippingbox.fill",
         {}},
        {"homebrew", "Homebrew", true, "Downloads and old versions of installed software", "mug.fill", {}},
        {"python",
         "Python packages",
         false,
         "Download cache of pip and virtual environments",
         "shippingbox.fill",
         {}},
        {"rust", "Rust", true, "Build output of projects and Cargo's downloads", "gearshape.2.fill", {}},
        {"android",
         "Android",
         true,
         "Gradle caches, build output, emulators and system images",
         "apps.iphone",
         {"com.google.android.studio"}},
        {"docker",
         "Docker",
         true,
         "Images, containers and volumes of Docker Desktop",
         "square.stack.3d.up.fill",
         {"com.docker.docker"}},
        {"llm",
         "Local AI models",
         false,
         "Models downloaded with LM Studio and Ollama",
         "cpu.fill",
         {"ai.elementlabs.lmstudio", "com.electron.ollama"}},
        {"ai-coding",
         "AI coding tools",
         false,
         "Sessions, history and settings of coding assistants, and their apps' caches",
         "terminal.fill",
         {"com.anthropic.claudefordesktop", "com.todesktop.230313mzl4w4u92", "com.openai.codex"}},
    };
    return rows;
}

// Here app and bundleID are independent: a row may have both, one or neither.
struct ItemRow {
    std::string_view ruleID;
    std::string_view title;
    std::string_view symbol;
    Noun noun;
    std::optional<std::string_view> app;
    std::optional<std::string_view> bundleID;
};

// Short for an absent app or bundleID in the table below.
constexpr auto none = std::nullopt;

// The size stands here and at the table itself, and both must change with the number of rows. Too
// many rows do not compile, but too few leave blank ones at the end, whose empty ids would show up
// in itemRuleIDs.
const std::array<ItemRow, 37>& itemRows() {
    using enum Noun;
    static const std::array<ItemRow, 37> rows{{
        {"xcode.derived-data", "Derived data", "folder.fill", projects, "Xcode", none},
        {"xcode.device-support", "Device support", "iphone", versions, "Xcode", none},
        {"xcode.archives", "Archives", "archivebox.fill", items, "Xcode", "com.apple.dt.Xcode"},
        {"xcode.simulators", "Simulators", "iphone", devices, "Xcode", none},
        {"xcode.test-devices", "Test devices", "display", devices, "Xcode", none},
        {"xcode.unused-runtime", "Unused simulator runtimes", "opticaldisc.fill", versions, "Xcode", none},
        {"node.project-modules", "Inactive projects", "shippingbox.fill", projects, none, none},
        {"node.npm-cache", "npm cache", "shippingbox.fill", items, none, none},
        {"node.yarn-cache", "Yarn cache", "shippingbox.fill", items, none, none},
        {"node.yarn-berry-cache", "Yarn cache (Berry)", "shippingbox.fill", items, none, none},
        {"node.pnpm-store", "pnpm store", "shippingbox.fill", items, none, none},
        {"homebrew.downloads", "Downloaded packages", "arrow.down.circle.fill", items, none, none},
        {"homebrew.old-versions", "Old versions", "clock.arrow.circlepath", items, none, none},
        {"python.pip-cache", "pip cache", "shippingbox.fill", items, none, none},
        {"python.venv", "Virtual environments", "cube.transparent.fill", items, none, none},
        {"rust.project-target", "Build output", "folder.fill", projects, none, none},
        {"rust.cargo-cache", "Cargo downloads", "shippingbox.fill", items, none, none},
        {"android.gradle-cache", "Gradle cache", "shippingbox.fill", items, none, none},
        {"android.gradle-wrappers", "Gradle versions", "arrow.down.circle.fill", versions, none, none},
        {"android.project-build", "Module build output", "folder.fill", projects, none, none},
        {"android.project-gradle", "Project Gradle data", "folder.fill", projects, none, none},
        {"android.avd", "Emulators", "iphone", devices, "Android Studio", "com.google.android.studio"},
        {"android.unused-system-image", "Unused system images", "opticaldisc.fill", versions, none, none},
        {"docker.desktop-disk", "Docker Desktop disk", "externaldrive.fill", items, "Docker", none},
        {"docker.stopped-container", "Stopped containers", "shippingbox", items, none, none},
        {"docker.unused-volume", "Unused volumes", "cylinder.split.1x2.fill", items, none, none},
        {"docker.unused-image", "Unused images", "square.stack.3d.up.fill", items, none, none},
        {"docker.build-cache", "Build cache", "hammer.fill", items, none, none},
        {"llm.lmstudio-models", "LM Studio models", "cube.fill", items, "LM Studio",
         "ai.elementlabs.lmstudio"},
        {"llm.ollama-models", "Ollama models", "cube.fill", items, "Ollama", none},
        {"llm.ollama-model", "Ollama models, one by one", "cube.fill", items, none, none},
        {"ai-coding.tool-data", "Sessions and settings", "lock.doc.fill", items, none, none},
        {"ai-coding.claude-vm", "Claude's virtual machine", "server.rack", items, "Claude",
         "com.anthropic.claudefordesktop"},
        {"ai-coding.claude-app-caches", "Claude app caches", "doc.text.fill", items, none,
         "com.anthropic.claudefordesktop"},
        {"ai-coding.codex-caches", "Codex app caches", "doc.text.fill", items, none, "com.openai.codex"},
        {"ai-coding.antigravity-caches", "Antigravity caches and logs", "doc.text.fill", items, none,
         "com.google.antigravity"},
        {"ai-coding.cursor-caches", "Cursor caches and logs", "doc.text.fill", items, none,
         "com.todesktop.230313mzl4w4u92"},
    }};
    return rows;
}

// First character upper-cased (ASCII; other first bytes stay), the rest unchanged.
std::string capitalised(std::string text) {
    // Tests the range by hand instead of calling toupper, so the result does not depend on the
    // locale and the bytes of a UTF-8 character are left alone.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string dashesToSpaces(std::string text) {
    std::ranges::replace(text, '-', ' ');
    return text;
}

// Copies the text into an owned string and keeps none apart from an empty text.
std::optional<std::string> opt(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

} // namespace

// A table row wins over a System Cleanup group with the same id. The tint of a table row or a
// made-up tool is left to its rules, so it has no fixed category.
Tool tool(std::string_view ecosystemID) {
    for (const ToolRow& row : toolRows())
        if (row.id == ecosystemID)
            return {std::string(row.name),
                    std::string(row.summary),
                    std::string(row.symbol),
                    row.bundleIDs,
                    Tint{Tint::Kind::rules, std::nullopt},
                    row.plain};
    if (auto group = systemCleanupGroupLabel(ecosystemID))
        return std::move(*group);
    // For example, "my-tool" becomes "My tool". The name is marked plain because no translation
    // key exists for a text made at run time.
    return {capitalised(dashesToSpaces(std::string(ecosystemID))),
            "Developer data",
            "shippingbox.fill",
            {},
            Tint{Tint::Kind::rules, std::nullopt},
            true};
}

// Follows the same order as tool: table, System Cleanup label, made-up title. Only the last sets
// isTitleMadeUp here.
Item item(std::string_view ruleID) {
    for (const ItemRow& row : itemRows())
        if (row.ruleID == ruleID)
            return {std::string(row.title), std::string(row.symbol), row.noun,
                    opt(row.app),           opt(row.bundleID),       false};
    if (auto label = systemCleanupRuleLabel(ruleID))
        return std::move(*label);
    // Made up: the parts after the ecosystem, joined with spaces.
    std::vector<std::string> parts;
    // Splits at the dots and drops empty parts. "foo.old-logs.daily" gives "foo", "old-logs" and
    // "daily".
    std::size_t start = 0;
    while (start <= ruleID.size()) {
        // Without a further dot the part runs to the end; start then moves one past the size,
        // which ends the loop.
        const std::size_t dot = std::min(ruleID.find('.', start), ruleID.size());
        if (dot > start)
            parts.emplace_back(ruleID.substr(start, dot - start));
        start = dot + 1;
    }
    std::string title;
    // Starts at 1 to leave out the ecosystem; the example above becomes "old-logs daily".
    for (std::size_t i = 1; i < parts.size(); ++i)
        title += (i > 1 ? " " : "") + parts[i];
    // Dashes go after joining, and only the first letter of the whole title is raised: "Old logs
    // daily".
    return {capitalised(dashesToSpaces(std::move(title))),
            "folder.fill",
            Noun::items,
            std::nullopt,
            std::nullopt,
            true};
}

// Every id but "xcode" passes, including ids that no table knows.
bool existsHere(std::string_view ecosystemID) {
    return ecosystemID != "xcode";
}

// Collected once from the table, so a new row appears here by itself. The views point to the
// literals in the rows and stay valid after the call.
const std::vector<std::string_view>& toolIDs() {
    static const std::vector<std::string_view> ids = [] {
        std::vector<std::string_view> out;
        for (const ToolRow& row : toolRows())
            out.push_back(row.id);
        return out;
    }();
    return ids;
}

// Works like toolIDs, for the item table.
const std::vector<std::string_view>& itemRuleIDs() {
    static const std::vector<std::string_view> ids = [] {
        std::vector<std::string_view> out;
        for (const ItemRow& row : itemRows())
            out.push_back(row.ruleID);
        return out;
    }();
    return ids;
}

// Without a title the key is already the finished text. Otherwise only the first "%@" is replaced,
// so a "%@" within the title would be left as it is.
std::string UsageTitle::english() const {
    if (!title)
        return key;
    std::string out = key;
    if (const auto at = out.find("%@"); at != std::string::npos)
        out.replace(at, 2, *title);
    return out;
}

// Starts from the title that item finds, so labels from System Cleanup and made-up titles take the
// usage suffix too. For "rust.project-target" and active, the key is "%@ in projects in use" with
// "Build output", in English "Build output in projects in use".
UsageTitle itemTitle(std::string_view ruleID, std::optional<ProjectUsage> usage) {
    const std::string title = item(ruleID).title;
    if (!usage)
        return {title, std::nullopt};
    // This rule's own title is "Inactive projects", so a suffix would give "Inactive projects of
    // inactive projects". Each usage therefore has a complete title, with nothing to fill in.
    if (ruleID == "node.project-modules") {
        switch (*usage) {
        case ProjectUsage::inactive:
            return {title, std::nullopt};
        case ProjectUsage::active:
            return {"Projects in use", std::nullopt};
        case ProjectUsage::ignored:
            return {"Ignored projects", std::nullopt};
        case ProjectUsage::unknown:
            return {"Projects not checked", std::nullopt};
        }
    }
    // The switches have no default, so that compilers can warn when a new usage is not handled.
    switch (*usage) {
    case ProjectUsage::inactive:
        return {"%@ of inactive projects", title};
    case ProjectUsage::active:
        return {"%@ in projects in use", title};
    case ProjectUsage::ignored:
        return {"%@ in ignored projects", title};
    case ProjectUsage::unknown:
        return {"%@ in projects not checked", title};
    }
    // Reached only by a value outside the enumerators; the bare title is used then.
    return {title, std::nullopt};
}

// The keys keep "%lld" for the caller to fill with the count; nothing is formatted here.
std::string_view countKey(Noun noun) {
    switch (noun) {
    case Noun::projects:
        return "%lld projects";
    case Noun::versions:
        return "%lld versions";
    case Noun::devices:
        return "%lld devices";
    case Noun::publishers:
        return "%lld publishers";
    case Noun::tools:
        return "%lld tools";
    case Noun::items:
        return "%lld items";
    }
    return "%lld items";
}

// Cuts the part after the last dash only if it consists of the letters a to z. "My-Shop-abcdef"
// gives "My-Shop", while "Shop-2" and "Shop-" stay whole.
std::string derivedDataProjectName(std::string_view name) {
    const std::size_t dash = name.rfind('-');
    // A dash at the very start is no separator, as cutting there would leave an empty name.
    if (dash == std::string_view::npos || dash == 0)
        return std::string(name);
    const std::string_view tail = name.substr(dash + 1);
    if (tail.empty() || !std::ranges::all_of(tail, [](char c) { return c >= 'a' && c <= 'z'; }))
        return std::string(name);
    return std::string(name.substr(0, dash));
}

} // namespace kelvarin::DeveloperCatalog
