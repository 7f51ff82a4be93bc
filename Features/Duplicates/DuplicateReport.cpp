/*
 * Works out what a duplicate group would free, which copy stays, and the order of groups in a
 * report. The estimates build on the extra copies and their clone peers, and the report sorts its
 * groups by the resulting totals.
 */
#include "Features/Duplicates/DuplicateReport.h"

#include "Rules/UnicodeText.h"

#include <algorithm>
#include <map>

namespace kelvarin {

std::vector<DuplicateMember> DuplicateGroup::extraCopies() const {
    std::vector<DuplicateMember> extra;
    for (const auto& member : members) {
        if (member.path != keeper && !member.isCloud)
            extra.push_back(member);
    }
    return extra;
}

std::set<std::string> DuplicateGroup::clonePeers() const {
    // Stays empty when the keeper's clone family is unknown, and then no family is left out below.
    std::optional<std::uint64_t> keeperFamily;
    for (const auto& member : members) {
        if (member.path == keeper) {
            if (member.clone)
                keeperFamily = member.clone->cloneID;
            break;
        }
    }
    std::map<std::uint64_t, std::vector<std::string>> families;
    for (const auto& copy : extraCopies()) {
        if (!copy.clone || !copy.clone->cloneID)
            continue;
        if (keeperFamily && *keeperFamily == *copy.clone->cloneID)
            continue;
        families[*copy.clone->cloneID].push_back(copy.path);
    }
    std::set<std::string> peers;
    // A family with a single extra copy gives no peers. With the keeper in family 7 and extra
    // copies in 7, 9, 9 and 4, the peers are the two copies in 9.
    for (const auto& [family, paths] : families) {
        if (paths.size() >= 2)
            peers.insert(paths.begin(), paths.end());
    }
    return peers;
}

std::int64_t DuplicateGroup::freedBytes(const DuplicateMember& copy, const std::set<std::string>& peers) {
    // Tested before the private size, so a peer or hard-linked copy counts as 0 even when that
    // size is known. Otherwise a known private size wins over the allocated size, and possible
    // sharing without one counts as 0.
    if (peers.contains(copy.path) || copy.isHardLinked)
        return 0;
    if (copy.clone && copy.clone->privateSize)
        return *copy.clone->privateSize;
    if (copy.mayShareBlocks)
        return 0;
    return copy.allocated;
}

std::int64_t DuplicateGroup::freedBytes() const {
    // Worked out once for the whole group, since being a peer depends on the other copies.
    const auto peers = clonePeers();
    std::int64_t total = 0;
    for (const auto& copy : extraCopies())
        total += freedBytes(copy, peers);
    return total;
}

bool DuplicateGroup::mayFreeLess() const {
    const auto peers = clonePeers();
    for (const auto& copy : extraCopies()) {
        // A known private size settles the doubt about shared blocks, but not the one about hard
        // links or peers.
        const bool privateKnown = copy.clone && copy.clone->privateSize;
        if (copy.isHardLinked || (copy.mayShareBlocks && !privateKnown) || peers.contains(copy.path))
            return true;
    }
    return false;
}

int DuplicateGroup::locationRank(std::string_view path, const DuplicateHome& home) {
    const auto index = home.folderIndex(path);
    // A path outside the searched folders has no index and ranks between the filing folders and
    // the desktop.
    if (!index)
        return 1;
    if (*index == DuplicateHome::desktop)
        return 2;
    if (*index == DuplicateHome::downloads)
        return 3;
    return 0;
}

std::string DuplicateGroup::defaultKeeper(const std::vector<DuplicateMember>& members,
                                          const DuplicateHome& home) {
    if (members.empty())
        return {};
    // Holds a pointer to the path, so the members must outlive the comparison, as they do within
    // this call.
    struct Key {
        int rank;
        std::chrono::sys_seconds modified;
        std::size_t characters;
        const std::string* path;
    };
    const auto keyOf = [&](const DuplicateMember& member) {
        return Key{locationRank(member.path, home), member.modified, UnicodeText::characterCount(member.path),
                   &member.path};
    };
    Key best = keyOf(members.front());
    for (std::size_t i = 1; i < members.size(); ++i) {
        const Key key = keyOf(members[i]);
        // Each criterion is used only when all earlier ones tie: a newer copy in the documents
        // (rank 0) beats an older one in the downloads (rank 3).
        const bool better = key.rank != best.rank               ? key.rank < best.rank
                            : key.modified != best.modified     ? key.modified < best.modified
                            : key.characters != best.characters ? key.characters < best.characters
                                                                : *key.path < *best.path;
        if (better)
            best = key;
    }
    return *best.path;
}

DuplicateReport::DuplicateReport(std::vector<DuplicateGroup> groups_, std::vector<std::string> unreadable_,
                                 bool isPartial_)
    : groups(std::move(groups_)), unreadable(std::move(unreadable_)), isPartial(isPartial_) {
    // Pairs each group's freed bytes with its index, so the total is computed once per group and
    // not at every comparison.
    std::vector<std::pair<std::int64_t, std::size_t>> order;
    order.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i)
        order.emplace_back(groups[i].freedBytes(), i);
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return groups[a.second].id < groups[b.second].id;
    });
    std::vector<DuplicateGroup> sorted;
    sorted.reserve(groups.size());
    // Groups are moved only after the sort, because the comparison still reads their ids. Each
    // index occurs once, so no group is moved twice. Totals of 10, 50 and 50 put the two 50s
    // first, the smaller id leading.
    for (const auto& [bytes, index] : order)
        sorted.push_back(std::move(groups[index]));
    groups = std::move(sorted);
    std::sort(unreadable.begin(), unreadable.end());
}

} // namespace kelvarin
