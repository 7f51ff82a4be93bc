#pragma once

#include <cstddef>
#include <functional>

namespace kelvarin {

// The file work of one group. Its items are independent of each other (a group holds no item whose
// checks another item's work could change), each is examined again right before it is acted on,
// and most of the time goes in waiting for the disk, which serves several such waits at once.
namespace GroupWork {

inline constexpr std::size_t workers = 8;

// Calls `act(i)` once for every i below `count`, on up to `workers` threads when `together`, else
// one after another on the caller's thread; returns when every call has returned. An exception
// thrown by a call is thrown again here once the others are done.
void forEach(std::size_t count, bool together, const std::function<void(std::size_t)>& act);

} // namespace GroupWork

} // namespace kelvarin
