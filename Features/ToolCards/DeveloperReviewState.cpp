/*
 * Decides what the Review control of a developer item shows and which matches are handed over when
 * it is used. reviewState is the entry point: an anchored item is judged by its inventory and
 * listed objects, any other by its entries, and a tool-command rule first folds its per-entry
 * checks into one combined state and a set of ready paths. Tests run in order of precedence, so
 * the first that applies settles the answer. Sending looks checks up under the same keys, so it
 * picks the entries that reviewState counted as ready.
 */
#include "Features/ToolCards/DeveloperReviewState.h"

#include <algorithm>

namespace kelvarin::DeveloperReview {

namespace {

using Kind = DeveloperReviewState::Kind;

// A missing usage or retention value does not block the offer; a known one must be inactive or
// old. item.rule is dereferenced unchecked, here and throughout, so it has to be set.
bool offersAnything(const DeveloperItem& item) {
    const CleanupRule& rule = *item.rule;
    return rule.risk != Risk::protected_ && (!item.usage || item.usage == ProjectUsage::inactive) &&
           (!item.retention || item.retention == RetentionState::old) &&
           (rule.action == RuleAction::moveToTrash || rule.action == RuleAction::toolCommand);
}

// One unblocked object that is not yet held settles addOneWay. inReview therefore means at least
// one unblocked object with all of them held, and an empty or fully blocked list gives none.
DeveloperReviewState anchoredState(const DeveloperItem& item, const DeveloperReviewFacts& review) {
    if (item.rule->risk == Risk::protected_ || item.rule->action != RuleAction::toolCommand)
        return DeveloperReviewState::of(Kind::none);
    if (!item.inventory || item.inventory->isLoading())
        return DeveloperReviewState::of(Kind::checkingTool);
    if (const ToolProblem* problem = item.inventory->problem())
        return DeveloperReviewState::unavailable(*problem);
    bool any = false;
    for (const DeveloperObject& object : item.objects) {
        if (object.blocked)
            continue;
        any = true;
        // An unset callback counts as not held; calling an empty std::function would throw.
        if (!(review.holdsToolObject && review.holdsToolObject(item.rule->id, object.object)))
            return DeveloperReviewState::of(Kind::addOneWay);
    }
    return DeveloperReviewState::of(any ? Kind::inReview : Kind::none);
}

} // namespace

DeveloperReviewState entryReviewState(const DeveloperItem& item, const DeveloperReviewFacts& review,
                                      const std::optional<ToolCheckState>& toolState,
                                      const std::optional<std::set<std::string>>& readyPaths) {
    if (!offersAnything(item))
        return DeveloperReviewState::of(Kind::none);
    const auto matched = [](const DeveloperEntry& entry) { return entry.match.has_value(); };
    // This must come before the coverage test, which passes entries without a match: an item with
    // no matches would otherwise show as inReview.
    if (std::ranges::none_of(item.entries, matched))
        return DeveloperReviewState::of(Kind::none);
    if (review.adding.contains(item.rule->id))
        return DeveloperReviewState::of(Kind::adding);
    // Example: one entry held, one whose tool is not ready and one without a match are together
    // all covered, so the item shows inReview.
    const bool allCovered = std::ranges::all_of(item.entries, [&](const DeveloperEntry& entry) {
        if (!entry.match)
            return true;
        return (review.holdsPath && review.holdsPath(entry.path)) ||
               (readyPaths && !readyPaths->contains(entry.path));
    });
    if (allCovered)
        return DeveloperReviewState::of(Kind::inReview);
    if (item.rule->action == RuleAction::toolCommand) {
        // A check that has no state yet reads as still running, not as a failure.
        if (!toolState || toolState->isChecking())
            return DeveloperReviewState::of(Kind::checkingTool);
        if (const ToolProblem* problem = toolState->problem())
            return DeveloperReviewState::unavailable(*problem);
        return DeveloperReviewState::of(Kind::addOneWay);
    }
    return DeveloperReviewState::of(Kind::add);
}

std::vector<std::pair<std::string, std::optional<ToolCheckState>>>
entryToolStates(const DeveloperItem& item, const ToolChecks::States& checks) {
    std::vector<std::pair<std::string, std::optional<ToolCheckState>>> states;
    for (const DeveloperEntry& entry : item.entries) {
        if (!entry.match)
            continue;
        const auto found = checks.find(ToolChecks::key(item.rule->id, entry.path, std::nullopt));
        // An entry without a check is kept with an empty state, so that the combined state can
        // take it into account.
        states.emplace_back(entry.path, found == checks.end() ? std::nullopt : std::optional(found->second));
    }
    return states;
}

std::vector<DeveloperEntry> entriesToSend(const DeveloperItem& item, const ToolChecks::States& checks) {
    std::vector<DeveloperEntry> entries;
    const bool byTool = item.rule->action == RuleAction::toolCommand;
    for (const DeveloperEntry& entry : item.entries) {
        if (!entry.match)
            continue;
        if (byTool) {
            const auto found = checks.find(ToolChecks::key(item.rule->id, entry.path, std::nullopt));
            if (found == checks.end() || !found->second.tool())
                continue;
        }
        entries.push_back(entry);
    }
    return entries;
}

DeveloperMatchesToSend matchesToSend(const DeveloperItem& item, const ToolChecks::States& checks) {
    DeveloperMatchesToSend send;
    for (const DeveloperEntry& entry : entriesToSend(item, checks)) {
        // entriesToSend has dropped the entries without a match, which is what makes this
        // dereference valid.
        send.matches.push_back(*entry.match);
        if (entry.object)
            send.objects.emplace(entry.path, entry.object->object);
    }
    return send;
}

DeveloperReviewState reviewState(const DeveloperItem& item, const DeveloperReviewFacts& review,
                                 const ToolChecks::States& checks) {
    if (item.isAnchored())
        return anchoredState(item, review);
    if (item.rule->action != RuleAction::toolCommand)
        return entryReviewState(item, review, std::nullopt);
    const auto states = entryToolStates(item, checks);
    std::vector<std::optional<ToolCheckState>> all;
    std::set<std::string> ready;
    for (const auto& [path, state] : states) {
        all.push_back(state);
        if (state && state->tool())
            ready.insert(path);
    }
    const auto combined = ToolCheckState::combined(all);
    // The ready set is passed on just when the combined state has a tool. With two entries and no
    // tool ready the set is empty; passing it would count both as covered and show inReview
    // instead of checkingTool or the problem.
    const bool isReady = combined && combined->tool();
    return entryReviewState(item, review, combined, isReady ? std::optional(ready) : std::nullopt);
}

} // namespace kelvarin::DeveloperReview
