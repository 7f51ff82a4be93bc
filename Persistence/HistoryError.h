#pragma once

#include "FileSystemPrimitives/Uuid.h"
#include "Persistence/HashCombine.h"
#include "Persistence/ItemStatus.h"

#include <cstddef>
#include <functional>

namespace kelvarin {

// What the history store refuses; carries no message text of its own. `id` is the session or item
// concerned; `from` and `to` are set for invalidTransition only.
struct HistoryError {
    enum class Kind { sessionNotFound, itemNotFound, sessionFinished, invalidTransition } kind{};
    Uuid id;
    ItemStatus from = ItemStatus::pending;
    ItemStatus to = ItemStatus::pending;

    static HistoryError sessionNotFound(Uuid id) { return {Kind::sessionNotFound, id}; }
    static HistoryError itemNotFound(Uuid id) { return {Kind::itemNotFound, id}; }
    static HistoryError sessionFinished(Uuid id) { return {Kind::sessionFinished, id}; }
    static HistoryError invalidTransition(ItemStatus from, ItemStatus to) {
        return {Kind::invalidTransition, Uuid(), from, to};
    }

    friend bool operator==(const HistoryError&, const HistoryError&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::HistoryError> {
    std::size_t operator()(const kelvarin::HistoryError& error) const noexcept {
        std::size_t seed = 0;
        kelvarin::hashCombine(seed, error.kind);
        kelvarin::hashCombine(seed, error.id);
        kelvarin::hashCombine(seed, error.from);
        kelvarin::hashCombine(seed, error.to);
        return seed;
    }
};
