#pragma once

#include "Persistence/HistoryStoreError.h"

#include <cstddef>
#include <string>

namespace kelvarin {

// The text shown for a history failure: the store's refusals carry no text of their own.
std::string describe(const HistoryStoreError& error);

// The note beside a list the history gave with `count` rows left out: empty for none.
std::string unreadableRecordsText(std::size_t count);

} // namespace kelvarin
