/*
 * Applies an inactivity policy to the project items in the Review list: those the policy no longer
 * lets through leave, and those that stay get its day count. One pass over the list only sorts the
 * items; the list is changed afterwards, by a removal, then an add of the rewritten copies, then
 * the note. While the store is busy, the request is put aside and the list stays as it is.
 */
#include "Features/Resources/Texts.h"
#include "Features/Review/ReviewStore.h"

#include "Cleanup/ItemDate.h"

#include <QCoreApplication>

#include <filesystem>

namespace kelvarin {

namespace {

enum class Reason { ignored, keptActive, inUse };

// A path ending in a separator has an empty file name, so the whole path stands in: "/work/app"
// gives "app", "/work/app/" comes back unchanged.
std::string lastComponent(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return name.empty() ? path : name;
}

std::string text(const char* key) {
    return Texts::text(key).toStdString();
}

// The tray's note about the items that left: one names its project, several are counted.
std::string leftNote(const std::vector<std::pair<const ReviewItem*, Reason>>& left, std::int64_t days) {
    const auto count = static_cast<std::int64_t>(left.size());
    if (count == 1) {
        const std::string name = lastComponent(left.front().first->project->path);
        switch (left.front().second) {
        case Reason::ignored:
            return name + text(" is ignored, so it left Review.");
        case Reason::keptActive:
            return name + text(" is kept active, so it left Review.");
        case Reason::inUse:
            return name + text(" is in use at ") + std::to_string(days) + text(" days, so it left Review.");
        }
    }
    // The day count is named only when every item left for being in use; one ignored or kept
    // active project among them makes that wording untrue.
    const bool anyChosen =
        std::ranges::any_of(left, [](const auto& entry) { return entry.second != Reason::inUse; });
    if (anyChosen)
        return std::to_string(count) + text(" projects left Review.");
    return std::to_string(count) + text(" projects are in use at ") + std::to_string(days) +
           text(" days, so they left Review.");
}

} // namespace

std::vector<ReviewItem> ReviewStore::applyProjectPolicy(const InactivityPolicy& policy,
                                                        std::chrono::system_clock::time_point asOf) {
    // A run or its check owns the list; the run checks every project guard again itself, and the
    // pass follows once it is over, so the items left do not keep the old day count.
    if (isBusy()) {
        // A later refused pass replaces this one, so only the newest policy and time are kept.
        refusedPolicyPass_ = std::pair(policy, asOf);
        return {};
    }
    refusedPolicyPass_.reset();
    // The cutoff itself counts as in use: at 30 days, a project last active exactly 30 days before
    // `asOf` leaves the list.
    const double cutoff = ItemDate::minusDays(ItemDate::fromTimePoint(asOf), policy.days);
    std::vector<std::pair<const ReviewItem*, Reason>> left;
    std::vector<ReviewItem> replacements;
    std::vector<Uuid> removed;
    for (const ReviewItem& item : list().items) {
        if (!item.project)
            continue;
        // The first match wins, so an ignored project that was also used recently is noted as
        // ignored.
        std::optional<Reason> reason;
        if (policy.isIgnored(item.project->path))
            reason = Reason::ignored;
        else if (policy.isKeptActive(item.project->path, asOf))
            reason = Reason::keptActive;
        else if (item.project->lastActivity >= cutoff)
            reason = Reason::inUse;
        if (reason) {
            left.emplace_back(&item, *reason);
            removed.push_back(item.id);
        } else if (item.project->inactiveAfterDays != policy.days) {
            // The copy keeps its id, which also goes into `removed`, so the old item is out before
            // the copy is added.
            ReviewItem copy = item;
            copy.project->inactiveAfterDays = policy.days;
            replacements.push_back(std::move(copy));
            removed.push_back(item.id);
        }
    }
    if (removed.empty())
        return {};
    // `left` points at the list's own items, so they are copied, and the note is worded, before
    // `remove` runs. Replaced items are not among those returned.
    std::vector<ReviewItem> gone;
    for (const auto& [item, reason] : left)
        gone.push_back(*item);
    const std::optional<std::string> note =
        left.empty() ? std::nullopt : std::optional(leftNote(left, policy.days));
    remove(removed);
    if (!replacements.empty())
        add(replacements, {});
    if (note)
        setPolicyNote(note);
    return gone;
}

} // namespace kelvarin
