// The history's JSON forms (an item, a session, a new item, a saved Review row, an outcome):
// each decoder over the same document, and whatever decodes must come back the same from the
// JSON it writes.
#include "tests/fuzz/FuzzSupport.h"

#include "Persistence/HistoryItem.h"
#include "Persistence/HistorySession.h"
#include "Persistence/ItemOutcome.h"
#include "Persistence/NewHistoryItem.h"
#include "Persistence/SavedReviewItem.h"

#include <nlohmann/json.hpp>

namespace {

template <class T> void roundTrip(const nlohmann::json& json) {
    const auto value = T::fromJson(json);
    if (!value)
        return;
    const auto again = T::fromJson(nlohmann::json::parse(value->toJson().dump()));
    if (!again || !(*again == *value))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvarin;
    const auto json = nlohmann::json::parse(fuzz::text(data, size), nullptr, false);
    if (json.is_discarded())
        return 0;
    roundTrip<HistoryItem>(json);
    roundTrip<HistorySession>(json);
    roundTrip<NewHistoryItem>(json);
    roundTrip<SavedReviewItem>(json);
    roundTrip<ItemOutcome>(json);
    return 0;
}
