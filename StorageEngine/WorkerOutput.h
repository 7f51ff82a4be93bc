#pragma once

#include "StorageEngine/DirectoryLink.h"
#include "StorageEngine/HardLinkRow.h"
#include "StorageEngine/InaccessibleItem.h"
#include "StorageEngine/TreeFragment.h"

#include <string>
#include <vector>

namespace kelvarin {

// Everything one scan worker produced, collected by the coordinator after the worker ended.
struct WorkerOutput {
    TreeFragment fragment;
    std::vector<DirectoryLink> links;
    std::vector<InaccessibleItem> inaccessible;
    std::vector<std::string> mountPoints;
    std::vector<HardLinkRow> hardLinks;
    bool wasInterrupted = false;

    friend bool operator==(const WorkerOutput&, const WorkerOutput&) = default;
};

} // namespace kelvarin
