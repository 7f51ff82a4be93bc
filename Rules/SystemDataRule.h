#pragma once

#include "FileSystemPrimitives/EnumText.h"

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

template <>
inline constexpr auto enumNames<SystemDataRule::Part> = nameTable<SystemDataRule::Part>({
    {SystemDataRule::Part::appData, "appData"},
    {SystemDataRule::Part::deviceBackups, "deviceBackups"},
    {SystemDataRule::Part::virtualMachines, "virtualMachines"},
    {SystemDataRule::Part::caches, "caches"},
    {SystemDataRule::Part::logs, "logs"},
    {SystemDataRule::Part::elsewhere, "elsewhere"},
});
template <>
inline constexpr auto enumNames<SystemDataRule::Action> = nameTable<SystemDataRule::Action>({
    {SystemDataRule::Action::applications, "applications"},
    {SystemDataRule::Action::developer, "developer"},
    {SystemDataRule::Action::explorer, "explorer"},
    {SystemDataRule::Action::finder, "finder"},
    {SystemDataRule::Action::none, "none"},
});

} // namespace kelvarin
