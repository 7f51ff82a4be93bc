#pragma once

#include "Rules/IgnoredFolders.h"
#include "Rules/InactivityPolicy.h"

#include <chrono>
#include <set>
#include <string>

namespace kelvarin {

// What the scan sessions tell the Review store: the part of it they depend on, so the store
// can be passed in (and replaced by a fake in tests) without this area knowing its type.
class ReviewLink {
public:
    virtual ~ReviewLink() = default;
    // Paths moved or put back that the screens no longer need to hide.
    virtual void forgetMovedPaths(const std::set<std::string>& paths) = 0;
    virtual void setIgnoredFolders(const IgnoredFolders& folders) = 0;
    virtual void applyProjectPolicy(const InactivityPolicy& policy,
                                    std::chrono::system_clock::time_point asOf) = 0;
};

} // namespace kelvarin
