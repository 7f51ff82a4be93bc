#pragma once

#include "Features/Review/HistoryProvider.h"
#include "Features/Review/ReviewStore.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin::test {

// A history that is always the file at `path`.
inline std::shared_ptr<HistoryProvider> historyAt(std::filesystem::path path) {
    return std::make_shared<HistoryProvider>(
        [path = std::move(path)]() -> std::expected<std::filesystem::path, std::string> { return path; });
}

// What a Review store needs on a test machine: the history at `history`, no app running and no
// file open; `now` absent is the system clock.
inline ReviewStore::Collaborators reviewCollaborators(std::shared_ptr<HistoryProvider> history,
                                                      HistoryQueue& queue, std::string home = {},
                                                      ReviewStore::Clock now = {}) {
    ReviewStore::Collaborators c;
    c.history = std::move(history);
    c.queue = &queue;
    c.runningApps = [] { return std::vector<RunningApplication>{}; };
    c.home = std::move(home);
    c.openFiles = [] { return OpenFileSnapshot(std::vector<std::string>{}); };
    c.now = std::move(now);
    return c;
}

} // namespace kelvarin::test
