#pragma once

#include "StorageEngine/NodeID.h"

#include <string>

namespace kelvarin {

// A folder met by a listing, as the worker reports it to the live preview.
struct PreviewFolder {
    enum class State { pending, unreadable, skipped };

    std::string name;
    NodeID node;
    State state = State::pending;

    friend bool operator==(const PreviewFolder&, const PreviewFolder&) = default;
};

} // namespace kelvarin
