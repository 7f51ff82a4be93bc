#include "Rules/SystemDataRule.h"

#include "Rules/BuiltinSystemDataRules.h"
#include "Rules/RuleSet.h"

namespace kelvarin {

const std::vector<SystemDataRule>& SystemDataRule::builtIn() { return builtinSystemDataRules(); }

bool SystemDataRule::mayContainPlace(std::string_view path, const RuleSet& rules) const {
    return rules.mayContainPlace(*this, path);
}

std::string_view rawText(SystemDataRule::Part value) {
    using enum SystemDataRule::Part;
    switch (value) {
    case appData:
        return "appData";
    case deviceBackups:
        return "deviceBackups";
    case virtualMachines:
        return "virtualMachines";
    case caches:
        return "caches";
    case logs:
        return "logs";
    case elsewhere:
        return "elsewhere";
    }
    return {};
}

std::string_view rawText(SystemDataRule::Action value) {
    using enum SystemDataRule::Action;
    switch (value) {
    case applications:
        return "applications";
    case developer:
        return "developer";
    case explorer:
        return "explorer";
    case finder:
        return "finder";
    case none:
        return "none";
    }
    return {};
}

template <>
std::optional<SystemDataRule::Part> fromRawText<SystemDataRule::Part>(std::string_view text) {
    for (const auto value : allSystemDataPartCases) {
        if (rawText(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

template <>
std::optional<SystemDataRule::Action> fromRawText<SystemDataRule::Action>(std::string_view text) {
    for (const auto value : allSystemDataActionCases) {
        if (rawText(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace kelvarin
