#pragma once

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashLocator.h"
#include "Features/Recovery/RecoveryPresentation.h"
#include "Persistence/HistoryStore.h"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// The history as Recovery shows it, made off the main thread: settled, re-checked, pruned, read
// and given its texts, so the main thread only swaps it in.
namespace RecoveryLoad {

struct Input {
    std::optional<int> keptDays; // none: keep everything
    RecoveryTextContext texts;   // texts.now is also the date of the checks and the cutoff
    TrashLocator locator;
    FileIdentityReader reader;
};

std::expected<std::vector<RecoveryEntryView>, std::string> run(HistoryStore& store, const Input& input);

// A locator that answers "is it mounted" from one reading of the mount table, for one batch of
// work: each plain answer reads the table and every mount's UUID again.
TrashLocator withMountsReadOnce(TrashLocator locator);

} // namespace RecoveryLoad

} // namespace kelvarin
