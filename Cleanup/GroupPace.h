#pragma once

#include "Cleanup/VolumeIdentity.h"

#include <chrono>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

// Work on many items goes in groups that share their history commits, since each commit waits for
// the disk. A group closes at its item limit (`defaultItemLimit` unless the owner sets another), or
// once the time spent deciding plus the expected time of its moves reaches `groupTime`, so progress
// and results still arrive several times a second.
class GroupPace final {
public:
    static constexpr std::size_t defaultItemLimit = 256;
    static constexpr std::chrono::milliseconds groupTime{100};

    GroupPace() = default;
    // Groups of at most `items` items instead.
    explicit GroupPace(std::size_t items) : items_(items) {}

    // The most items one group holds: what a group reads ahead for must cover this many.
    std::size_t itemLimit() const { return items_; }

    // A new group begins now.
    void start();
    // Whether one more item would overfill the group of `items` items, `moves` of which will act.
    bool full(std::size_t items, std::size_t moves) const;
    // How long the last group's acting took, which the next group expects per item.
    void acted(std::chrono::steady_clock::time_point since, std::size_t moves);
    // The same with the time its `moves` themselves took: without the history writes among them,
    // which the group's commits do not repeat, so a group on a disk that waits long for each write
    // still fills.
    void acted(std::chrono::steady_clock::duration spent, std::size_t moves);

    // Decides the items of `count` from `next` on that fit one group, reading only (`decide(i)` for
    // each, sharing one reading of the volumes), and answers where the next group starts.
    template <class Decide> std::size_t decideGroup(std::size_t next, std::size_t count, Decide&& decide) {
        const VolumeIdentity::Scope volumes;
        start();
        for (std::size_t decided = 0; next < count && !full(decided, 0); ++decided)
            decide(next++);
        return next;
    }

private:
    std::size_t items_ = defaultItemLimit;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    double secondsPerMove_ = 0;
};

// The paths a group's moves take away or fill: a path counts with everything inside it. Sorted, so
// a check costs a search per component of the path, not a walk of every moved path.
class PathFootprint final {
public:
    void add(std::string path) { paths_.insert(std::move(path)); }
    bool empty() const { return paths_.empty(); }
    // `path` is a moved path, lies inside one, or holds one.
    bool touches(const std::string& path) const;
    // `path` is a moved path or lies inside one (a folder a move may take away or bring).
    bool covers(const std::string& path) const;

private:
    std::set<std::string> paths_;
};

} // namespace kelvarin
