#pragma once

#include "Persistence/HistoryStoreError.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelvarin {

// The text shown for a history failure: the store's refusals carry no text of their own. A failed
// read says the history could not be read, a failed write that it could not be written, a damaged
// file that it is damaged, and a disk found full that it is full, with the history's place.
std::string describe(const HistoryStoreError& error);

// Whether an errno says the disk has no room left for the user: ENOSPC, EDQUOT.
bool meansDiskFull(int error);

// That the history could not be `done` ("opened", "written") because its disk is full, in the
// system's words of `error`.
std::string describeFullDisk(std::string_view done, int error);

// The sentence that says where the history file is, so it can be found, moved aside or made room for.
std::string historyPlaceText(const std::filesystem::path& place);

// The text shown for a history file found damaged, with what the user can do about it.
std::string describeDamage(const DatabaseError& damage);

// The note beside a list the history gave with `count` rows left out: empty for none.
std::string unreadableRecordsText(std::size_t count);

} // namespace kelvarin
