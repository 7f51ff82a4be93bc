#pragma once

#include "Rules/CategoryRule.h"
#include "Rules/ProjectMatch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::DeveloperCatalog {

// The word used when a developer item's entries are counted.
enum class Noun { projects, versions, devices, publishers, tools, items };

// A tool's colour: a fixed data category (none: neutral), or the category of its own rules.
struct Tint {
    enum class Kind { fixed, rules };
    Kind kind = Kind::rules;
    std::optional<DataCategory> category; // fixed only
    friend bool operator==(const Tint&, const Tint&) = default;
};

// Texts are English keys; the views translate them, except names marked plain.
struct Tool {
    std::string name;
    std::string summary;
    std::string symbol;
    std::vector<std::string> bundleIDs;
    Tint tint;
    bool isNamePlain = false; // the name is not translated
    friend bool operator==(const Tool&, const Tool&) = default;
};

struct Item {
    std::string title;
    std::string symbol;
    Noun noun = Noun::items;
    std::optional<std::string> app;
    std::optional<std::string> bundleID;
    bool isTitleMadeUp = false; // made from the rule id: not translated
};

// The tool row of an ecosystem id (compared exactly); else the System Cleanup group's; otherwise
// one made from the id.
Tool tool(std::string_view ecosystemID);
// The item row of a cleanup rule id (compared exactly); else the System Cleanup rule's; otherwise
// one made from the id.
Item item(std::string_view ruleID);
// Whether a tool can be on this system at all: Xcode has no Linux form, so it is never listed,
// installed or absent, though its rules stay in the catalog.
bool existsHere(std::string_view ecosystemID);
// The nine known tool ids and the 37 item rule ids, in table order.
const std::vector<std::string_view>& toolIDs();
const std::vector<std::string_view>& itemRuleIDs();

// The catalog title adjusted by project usage (none for rules without a project requirement). The
// English key: the title itself, or a suffix key with "%@" for the title.
struct UsageTitle {
    std::string key;                  // "%@ of inactive projects", or the title when no suffix
    std::optional<std::string> title; // the title filled into the key's "%@"
    std::string english() const;      // the key with the title filled in
    friend bool operator==(const UsageTitle&, const UsageTitle&) = default;
};
UsageTitle itemTitle(std::string_view ruleID, std::optional<ProjectUsage> usage);

// The English counting key of a noun: "%lld projects" ...
std::string_view countKey(Noun noun);

// The project name of an Xcode build-data folder name: "Shop-abcdef" gives "Shop".
std::string derivedDataProjectName(std::string_view name);

} // namespace kelvarin::DeveloperCatalog
