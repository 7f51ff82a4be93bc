#pragma once

#include "Rules/RawText.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

struct RuleSet;

// One named part of the System Data estimate, with the places that make it up.
struct SystemDataRule {
    enum class Part { appData, deviceBackups, virtualMachines, caches, logs, elsewhere };
    enum class Action { applications, developer, explorer, finder, none };

    std::string id;
    Part part = Part::elsewhere;
    std::vector<std::string> paths;
    std::string explanation;
    Action action = Action::none;

    // The 6 built-in rules in table order (the list builtinSystemDataRules() gives).
    static const std::vector<SystemDataRule>& builtIn();
    // Whether the path is, or lies on the way to, one of the rule's places as resolved for the set.
    bool mayContainPlace(std::string_view path, const RuleSet& rules) const;

    friend bool operator==(const SystemDataRule&, const SystemDataRule&) = default;
};

inline constexpr std::array<SystemDataRule::Part, 6> allSystemDataPartCases{
    SystemDataRule::Part::appData, SystemDataRule::Part::deviceBackups, SystemDataRule::Part::virtualMachines,
    SystemDataRule::Part::caches,  SystemDataRule::Part::logs,          SystemDataRule::Part::elsewhere};
inline constexpr std::array<SystemDataRule::Action, 5> allSystemDataActionCases{
    SystemDataRule::Action::applications, SystemDataRule::Action::developer, SystemDataRule::Action::explorer,
    SystemDataRule::Action::finder, SystemDataRule::Action::none};

std::string_view rawText(SystemDataRule::Part value);
std::string_view rawText(SystemDataRule::Action value);
template <>
std::optional<SystemDataRule::Part> fromRawText<SystemDataRule::Part>(std::string_view text);
template <>
std::optional<SystemDataRule::Action> fromRawText<SystemDataRule::Action>(std::string_view text);

} // namespace kelvarin
