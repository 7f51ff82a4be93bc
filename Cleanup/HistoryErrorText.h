#pragma once

#include "Persistence/HistoryStoreError.h"

#include <cstddef>
#include <string>

namespace kelvarin {

// The text shown for a history failure: the store's refusals carry no text of their own. A failed
// read says the history could not be read, a failed write that it could not be written, and a
// damaged file that it is damaged.
std::string describe(const HistoryStoreError& error);

// The text shown for a history file found damaged, with what the user can do about it.
std::string describeDamage(const DatabaseError& damage);

// The note beside a list the history gave with `count` rows left out: empty for none.
std::string unreadableRecordsText(std::size_t count);

} // namespace kelvarin
