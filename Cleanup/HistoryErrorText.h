#pragma once

#include "Persistence/HistoryStoreError.h"

#include <string>

namespace kelvarin {

// The text shown for a history failure: the store's refusals carry no text of their own.
std::string describe(const HistoryStoreError& error);

} // namespace kelvarin
