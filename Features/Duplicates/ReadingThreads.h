#pragma once

#include "FileSystemPrimitives/ThreadStart.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin::ReadingThreads {

// Calls `body(i)` for every i below `count` on up to `workers` threads of its own, named
// "Duplicates reader 0", "Duplicates reader 1", …, each calling `prepare` once before its first
// item, and returns the results in item order once every thread is done. Blocking reads stay off
// every shared pool. An entry is empty only for an item that was never handed out.
template <class Body, class Prepare>
auto map(std::ptrdiff_t count, std::ptrdiff_t workers, const Prepare& prepare, const Body& body)
    -> std::vector<std::optional<decltype(body(std::ptrdiff_t{}))>> {
    using Result = decltype(body(std::ptrdiff_t{}));
    std::vector<std::optional<Result>> results;
    if (count < 1)
        return results;
    results.resize(static_cast<std::size_t>(count));
    const std::ptrdiff_t threads = workers < 1 ? 1 : std::min(count, workers);
    std::atomic<std::ptrdiff_t> next{0};
    std::mutex lock;
    {
        std::vector<std::jthread> started;
        started.reserve(static_cast<std::size_t>(threads));
        for (std::ptrdiff_t t = 0; t < threads; ++t) {
            started.push_back(startThread("Duplicates reader " + std::to_string(t), [&] {
                prepare();
                for (;;) {
                    const std::ptrdiff_t index = next.fetch_add(1);
                    if (index >= count)
                        return;
                    auto result = body(index);
                    const std::lock_guard guard(lock);
                    results[static_cast<std::size_t>(index)].emplace(std::move(result));
                }
            }));
        }
    } // every thread is joined here
    return results;
}

} // namespace kelvarin::ReadingThreads
