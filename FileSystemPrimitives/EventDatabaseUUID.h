#pragma once

#include "FileSystemPrimitives/Uuid.h"

namespace kelvarin {

// The identity of one device's event history. On Linux the history lives in this process, so each
// device gets a fresh random identity per run: a mark from an earlier run never matches.
using EventDatabaseUUID = Uuid;

} // namespace kelvarin
