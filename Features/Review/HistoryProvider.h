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
// open store to every later caller. A failure is not remembered: the next call tries again. A
// history found damaged (at opening or since), or an entry at its name that is no file that can be
// opened (a folder, a pipe, a link, a file the user may not read), is kept open and not handed
// out: every caller is told what is wrong, where the history lies and what to do, until
// `startAfresh`.
class HistoryProvider final {
public:
    using Location = std::function<std::expected<std::filesystem::path, std::string>()>;

    explicit HistoryProvider(Location location);

    // The one provider of the process, over the default history path.
    static const std::shared_ptr<HistoryProvider>& shared();

    // The open store, or the text of why it could not be found or opened, or is damaged. Any thread.
    std::expected<std::shared_ptr<HistoryStore>, std::string> store();
    // Whether the history was found damaged or no file. Any thread; opens it when it is not open yet.
    bool isDamaged();
    // The user's way out of a damaged history: keeps the damaged entry aside and starts a new, empty
    // history in its place (see HistoryStore::startAfresh). Nothing for a sound history. Any thread.
    std::expected<void, std::string> startAfresh();

    // For the program's end: hands out no store from now on and lets go of the open one, so the
    // history closes sound (noting so beside it, which spares the next start the whole-file check)
    // as soon as no operation still at work holds it: here, or when the last such operation ends.
    // May wait on the disk: call it off the main thread.
    void close();

private:
    // The store, opened when it is not yet; the lock is held.
    std::expected<std::shared_ptr<HistoryStore>, std::string> openedStore();

    Location location_;
    std::mutex lock_; // held while the database opens, so it opens once
    std::shared_ptr<HistoryStore> store_;
    std::filesystem::path place_; // where the open store's file is
    bool closed_ = false;
};

// The text shown when the history cannot be opened.
std::string describe(const HistoryOpenError& error);
// The same followed by the history file's place.
std::string describe(const HistoryOpenError& error, const std::filesystem::path& place);

} // namespace kelvarin
