#pragma once

#include "Persistence/HistoryStore.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kelvarin {

// Opens the history database on first use, from whichever thread asks first, and hands the same
// open store to every later caller. A failure is not remembered: the next call tries again.
class HistoryProvider final {
public:
    using Location = std::function<std::expected<std::filesystem::path, std::string>()>;

    explicit HistoryProvider(Location location);

    // The one provider of the process, over the default history path.
    static const std::shared_ptr<HistoryProvider>& shared();

    // The open store, or the text of why it could not be found or opened. Any thread.
    std::expected<std::shared_ptr<HistoryStore>, std::string> store();

private:
    Location location_;
    std::mutex lock_; // held while the database opens, so it opens once
    std::shared_ptr<HistoryStore> store_;
};

// The text shown when the history cannot be opened.
std::string describe(const HistoryOpenError& error);
// The same followed by the history file's place.
std::string describe(const HistoryOpenError& error, const std::filesystem::path& place);

} // namespace kelvarin
