/*
 * Lets a failed GoogleTest comparison of NodeFlags read as the node's kind followed by the names
 * of its set flags, for example a sparse file as its kind and then " | sparse".
 */
#pragma once

#include "StorageEngine/NodeFlags.h"

#include <ostream>
#include <utility>

namespace kelvarin {

// GoogleTest prints node flags by name, so a failed comparison shows which flags differ.
inline void PrintTo(NodeFlags flags, std::ostream* out) {
    const std::pair<NodeFlags, const char*> named[] = {
        {NodeFlags::aggregate, "aggregate"},
        {NodeFlags::hardLinkDuplicate, "hardLinkDuplicate"},
        {NodeFlags::mayShareBlocks, "mayShareBlocks"},
        {NodeFlags::dataless, "dataless"},
        {NodeFlags::sparse, "sparse"},
        {NodeFlags::unreadable, "unreadable"},
        {NodeFlags::mountPoint, "mountPoint"},
        {NodeFlags::firmlink, "firmlink"},
        {NodeFlags::interrupted, "interrupted"},
        {NodeFlags::compressed, "compressed"},
        {NodeFlags::purgeable, "purgeable"},
        {NodeFlags::subtreeIncomplete, "subtreeIncomplete"},
    };
    *out << name(flags.kind());
    // Flags appear in table order, and one without a row prints nothing, so a new flag needs a row
    // here.
    for (const auto& [flag, text] : named) {
        if (flags.contains(flag))
            *out << " | " << text;
    }
}

} // namespace kelvarin
