#pragma once

#include "Persistence/HistoryItem.h"

#include <cstdint>

namespace kelvarin {

// What can be put back, one rule for every figure that says so (Recovery's total and sessions, the
// History settings). Qt-free: it runs where the history is read.
namespace PutBackRule {

// Whether the item can go back: a status that may (trashed, or unknown with a place in the Trash),
// its place in the Trash, and a copy there that the last look could tell for its own (`untold`: a
// look-alike nothing the program wrote ties to it, shown as to be checked in the Trash).
bool canPutBack(const HistoryItem& item, bool untold);

// The bytes it counts for in "can be put back": its allocated size, else its size.
std::int64_t size(const HistoryItem& item);

} // namespace PutBackRule

} // namespace kelvarin
