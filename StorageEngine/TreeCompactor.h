#pragma once

#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/ScanResult.h"

namespace kelvarin::TreeCompactor {

// True once updates appended more than half as many nodes as the base fragments hold, or dead
// nodes outnumber a quarter of the live ones.
bool shouldCompact(const ScanResult& result);

// Rebuilds the tree from its live nodes only, breadth first, on a thread of its own
// ("StorageEngine.compact"), renumbering every node and carrying the hard-link index over.
// Every NodeID of the input is invalid for the output. Gives the input back unchanged when the
// live nodes do not fit the base fragments.
ScanResult compact(const ScanResult& result, ScanConfiguration::Priority priority);

// The rebuild itself, on the calling thread.
ScanResult compactHere(const ScanResult& result);

} // namespace kelvarin::TreeCompactor
