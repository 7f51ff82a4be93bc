/*
 * Sums up what became of the items sent to Review and words the reasons when none entered. `of`
 * makes the counts for one send, `join` adds those of further sends, and `refusal` reads the total
 * together with the builder's rejections, so it belongs after the last `join`.
 */
#include "Features/Review/ReviewRefusal.h"

#include "Features/Resources/Texts.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace kelvarin {

// What is neither added nor refused counts as already listed: 5 sent, 2 added and 1 refused leave
// 2. The `min` keeps the unsigned subtraction from wrapping below zero.
ReviewAddOutcome ReviewAddOutcome::of(ReviewItemBuilder::Result built, const ReviewList::AddResult& listed) {
    ReviewAddOutcome outcome;
    // Taken before `built` is moved from, since its items can't be counted there afterwards.
    const std::size_t sent = built.items.size();
    outcome.built = std::move(built);
    outcome.added = listed.added.size();
    outcome.refused = listed.refused.size();
    // Every sent item is added, refused or merged into a listed one; a listed item merged into a
    // new folder leaves that folder added.
    outcome.alreadyListed = sent - std::min(sent, outcome.added + outcome.refused);
    return outcome;
}

// Nothing is matched between the two sends: an item in both counts twice. One added item in either
// makes `refusal` empty for the whole.
void ReviewAddOutcome::join(const ReviewAddOutcome& other) {
    built.items.insert(built.items.end(), other.built.items.begin(), other.built.items.end());
    built.rejected.insert(built.rejected.end(), other.built.rejected.begin(), other.built.rejected.end());
    added += other.added;
    alreadyListed += other.alreadyListed;
    refused += other.refused;
}

// Several kinds share a text, and `refusal` groups by text, so those kinds are counted as one
// reason.
QString rejectionReasonText(const RejectedMatch::Reason& reason) {
    using enum RejectedMatch::Reason::Kind;
    switch (reason.kind) {
    case inUse:
        return Texts::text("in use");
    case inUseUnknown:
        return Texts::text("open files could not be checked");
    case unreadable:
        return Texts::text("could not be read");
    case missing:
        return Texts::text("gone since the scan");
    case cloudItem:
    case requiredFileMissing:
        return Texts::text("changed since the scan");
    case recentlyChanged:
        return Texts::text("changed recently");
    case projectNotInactive:
        return Texts::text("its project was used recently");
    case ignoredFolder:
        return Texts::text("in an ignored folder");
    case imageInUse:
        return Texts::text("a device uses it");
    case protected_:
        return Texts::text("protected");
    case analysisOnly:
    case removeDownloadNotSupported:
    case smallFilesGroup:
        return Texts::text("shown for information only");
    case notThisRulesObject:
        return Texts::text("its tool lists it differently now");
    }
    // Reached only by a kind the switch doesn't list. Without a `default`, compilers that warn
    // about unhandled enumerators can point out a new kind.
    return Texts::text("could not be read");
}

QString ReviewAddOutcome::refusal() const {
    if (added > 0)
        return {};
    // Reasons in the order they first came, each with how many items it holds.
    std::vector<std::pair<QString, std::size_t>> reasons;
    // A zero count adds no reason, so a list left empty means there is nothing to explain.
    const auto note = [&reasons](const QString& text, std::size_t count) {
        if (count == 0)
            return;
        const auto at = std::ranges::find(reasons, text, &std::pair<QString, std::size_t>::first);
        if (at == reasons.end())
            reasons.emplace_back(text, count);
        else
            at->second += count;
    };
    note(Texts::text("already in Review"), alreadyListed);
    for (const RejectedMatch& rejected : built.rejected)
        note(rejectionReasonText(rejected.reason), 1);
    // The same text as for information-only rejections, so the list's refusals and the builder's
    // add up under one reason.
    note(Texts::text("shown for information only"), refused);
    if (reasons.empty())
        return {};
    std::size_t total = 0;
    for (const auto& [text, count] : reasons)
        total += count;
    // The most frequent reason comes first; the stable sort keeps equal counts in the order they
    // came.
    std::ranges::stable_sort(reasons, std::ranges::greater{}, &std::pair<QString, std::size_t>::second);
    QStringList parts;
    // With 2 already listed and 3 in use this gives "in use (3), already in Review (2)"; a single
    // item gives its reason without a count.
    for (const auto& [text, count] : reasons)
        parts << (total > 1 ? QStringLiteral("%1 (%2)").arg(text).arg(count) : text);
    return Texts::filled("Not added to Review: %@.", parts.join(QStringLiteral(", ")));
}

} // namespace kelvarin
