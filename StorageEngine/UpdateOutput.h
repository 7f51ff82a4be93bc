#pragma once

#include "StorageEngine/ChildDirectory.h"
#include "StorageEngine/DirectoryLink.h"
#include "StorageEngine/HardLinkSighting.h"
#include "StorageEngine/InaccessibleItem.h"
#include "StorageEngine/ListingReport.h"
#include "StorageEngine/TreeFragment.h"

#include <string>
#include <vector>

namespace kelvarin {

// Everything one update worker produced in one round.
struct UpdateOutput {
    TreeFragment fragment;
    std::vector<DirectoryLink> links;
    std::vector<ListingReport> reports;
    std::vector<ChildDirectory> directories;
    std::vector<InaccessibleItem> inaccessible;
    std::vector<std::string> mountPoints;
    std::vector<HardLinkSighting> sightings;
    // The scratch fragment ran out of room: the round cannot be merged.
    bool outOfRoom = false;

    friend bool operator==(const UpdateOutput&, const UpdateOutput&) = default;
};

} // namespace kelvarin
