#pragma once

#include "Features/Review/ToolChecks.h"
#include "Features/ToolCards/DeveloperReport.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {

// What an item's Review control offers now.
struct DeveloperReviewState {
    enum class Kind { add, addOneWay, adding, inReview, checkingTool, toolUnavailable, none };
    Kind kind = Kind::none;
    std::optional<ToolProblem> problem; // toolUnavailable only

    static DeveloperReviewState of(Kind kind) { return {kind, std::nullopt}; }
    static DeveloperReviewState unavailable(ToolProblem problem) {
        return {Kind::toolUnavailable, std::move(problem)};
    }

    friend bool operator==(const DeveloperReviewState&, const DeveloperReviewState&) = default;
};

// What the decisions read of the Review list, gathered once per change of the list: its paths
// (items with a tool object count only for simulator and test devices), the tool objects held per
// rule id, and the rule ids whose matches are being added.
struct DeveloperReviewFacts {
    std::function<bool(const std::string& path)> holdsPath;
    DeveloperItem::HeldInReview holdsToolObject;
    std::set<std::string> adding;
};

namespace DeveloperReview {

// The entries' decision, without tool objects. `readyPaths`, when given, is the set of entries
// whose tool is ready: the others count as covered. The System Cleanup page passes no tool state.
DeveloperReviewState entryReviewState(const DeveloperItem& item, const DeveloperReviewFacts& review,
                                      const std::optional<ToolCheckState>& toolState,
                                      const std::optional<std::set<std::string>>& readyPaths = std::nullopt);
// Each entry with a match, in order, and its tool check's state under "rule id|path".
std::vector<std::pair<std::string, std::optional<ToolCheckState>>>
entryToolStates(const DeveloperItem& item, const ToolChecks::States& checks);
// The entries with a match; for a tool-command rule only those whose tool is ready.
std::vector<DeveloperEntry> entriesToSend(const DeveloperItem& item, const ToolChecks::States& checks);
// What sending a folder item hands the Review store: the matches of the entries to send, in order,
// and the tool object of each path that carries one, the first entry of a path winning.
struct DeveloperMatchesToSend {
    std::vector<RuleMatch> matches;
    std::map<std::string, ToolObject> objects;
};
DeveloperMatchesToSend matchesToSend(const DeveloperItem& item, const ToolChecks::States& checks);
// The control of any item: anchored items by their listed objects, tool-command folders by their
// tools' checks, the rest by their entries.
DeveloperReviewState reviewState(const DeveloperItem& item, const DeveloperReviewFacts& review,
                                 const ToolChecks::States& checks);

} // namespace DeveloperReview

} // namespace kelvarin
