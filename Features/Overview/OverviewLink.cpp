/*
 * Maps a breakdown group, a breakdown item or a cleanup rule to the section a link opens, and each
 * destination to its symbol. A rule of the system module leads to Cleanup, any other to Developer,
 * both named by its ecosystem.
 */
#include "Features/Overview/OverviewLink.h"

namespace kelvarin::OverviewLinks {

std::optional<OverviewDestination> destination(const BreakdownGroupDetail& detail) {
    switch (detail.group) {
    case BreakdownGroup::developer:
        return DeveloperDestination{};
    case BreakdownGroup::applications:
        return ApplicationsDestination{};
    default:
        // The first entry of `largest` stands for the group.
        if (detail.largest.empty())
            return std::nullopt;
        return ExplorerDestination{detail.largest.front().path};
    }
}

OverviewDestination destination(const BreakdownItem& item) {
    if (std::holds_alternative<BreakdownItem::App>(item.kind))
        return ApplicationsDestination{item.path};
    if (const auto* recognized = std::get_if<BreakdownItem::Recognized>(&item.kind)) {
        if (recognized->rule.module == RuleModule::system)
            return CleanupDestination{recognized->rule.ecosystem};
        return DeveloperDestination{recognized->rule.ecosystem, std::nullopt};
    }
    return ExplorerDestination{item.path};
}

OverviewDestination destination(const CleanupRule& rule) {
    if (rule.module == RuleModule::system)
        return CleanupDestination{rule.ecosystem};
    return DeveloperDestination{rule.ecosystem,
                                rule.isSafeToClean() ? DeveloperFilter::safe : DeveloperFilter::check};
}

std::string_view goSymbol(const OverviewDestination& destination) {
    // The order must follow the alternatives of OverviewDestination, since index() picks the
    // entry: DeveloperDestination is alternative 2 and gets "hammer". A new alternative needs a
    // symbol at the same position.
    static constexpr std::array<std::string_view, 4> symbols{"square.grid.3x3.square", "app.badge", "hammer",
                                                             "trash"};
    return symbols[destination.index()];
}

} // namespace kelvarin::OverviewLinks
