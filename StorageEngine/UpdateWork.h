#pragma once

#include "StorageEngine/ListJob.h"

#include <string>
#include <variant>
#include <vector>

namespace kelvarin {

// One item of an update round's queue: a folder to list, or a group of sibling folders to confirm
// through one listing of their parent.
struct UpdateWork {
    struct Probe {
        std::string parentPath;
        std::vector<ListJob> members;
        friend bool operator==(const Probe&, const Probe&) = default;
    };

    std::variant<ListJob, Probe> value;

    friend bool operator==(const UpdateWork&, const UpdateWork&) = default;
};

} // namespace kelvarin
