#include "Features/Review/HistoryProvider.h"

#include "Cleanup/HistoryErrorText.h"
#include "FileSystemPrimitives/SystemErrorText.h"

#include <cstring>

namespace kelvarin {

std::string describe(const HistoryOpenError& error) {
    // A folder, a lock file or a new history that could not be made for want of room.
    const int full = error.database.isDiskFull() ? error.database.systemError : error.error;
    if (error.kind != HistoryOpenError::Kind::inUse && meansDiskFull(full))
        return describeFullDisk("opened", full);
    switch (error.kind) {
    case HistoryOpenError::Kind::noLocation:
        return "The history has no place: no home folder is known.";
    case HistoryOpenError::Kind::folderUnavailable:
        return "The history folder could not be made: " + systemErrorText(error.error) + ".";
    case HistoryOpenError::Kind::lockUnavailable:
        return "The history lock could not be taken: " + systemErrorText(error.error) + ".";
    case HistoryOpenError::Kind::inUse:
        return "Another copy of the program is using the history.";
    case HistoryOpenError::Kind::database:
        return "The history database could not be opened.";
    case HistoryOpenError::Kind::newerVersion:
        return "The history was written by a newer version of the program.";
    }
    return "The history could not be opened.";
}

namespace {

// Where the file is, so a damaged one can be found, moved aside or restored from a backup.
std::string keptIn(const std::filesystem::path& place) {
    return " " + historyPlaceText(place);
}

// A damaged file, or what stands at the history's name and is no file that can be opened.
std::string describeUnusable(const DatabaseError& damage, const std::filesystem::path& place) {
    if (damage.isDamage())
        return describeDamage(damage) + keptIn(place);
    return "The history cannot be opened (" + damage.message +
           "). Nothing is read from it or written to it until you clear the history in Settings, which keeps "
           "it aside and starts a new history." +
           keptIn(place);
}

} // namespace

std::string describe(const HistoryOpenError& error, const std::filesystem::path& place) {
    return describe(error) + keptIn(place);
}

HistoryProvider::HistoryProvider(Location location) : location_(std::move(location)) {}

const std::shared_ptr<HistoryProvider>& HistoryProvider::shared() {
    static const std::shared_ptr<HistoryProvider> provider =
        std::make_shared<HistoryProvider>([]() -> std::expected<std::filesystem::path, std::string> {
            auto path = HistoryStore::defaultPath();
            if (!path)
                return std::unexpected(describe(path.error()));
            return *path;
        });
    return provider;
}

std::expected<std::shared_ptr<HistoryStore>, std::string> HistoryProvider::openedStore() {
    if (store_)
        return store_;
    // Opening again as the program ends would leave a history no one closes.
    if (closed_)
        return std::unexpected(std::string("The history is closed."));
    auto path = location_();
    if (!path)
        return std::unexpected(path.error());
    auto opened = HistoryStore::open(*path);
    if (!opened)
        return std::unexpected(describe(opened.error(), *path));
    store_ = std::shared_ptr<HistoryStore>(std::move(*opened));
    place_ = *path;
    return store_;
}

std::expected<std::shared_ptr<HistoryStore>, std::string> HistoryProvider::store() {
    std::lock_guard guard(lock_);
    auto store = openedStore();
    if (!store)
        return store;
    if (const auto damage = (*store)->damage())
        return std::unexpected(describeUnusable(*damage, place_));
    return store;
}

bool HistoryProvider::isDamaged() {
    std::lock_guard guard(lock_);
    const auto store = openedStore();
    return store && (*store)->damage().has_value();
}

std::expected<void, std::string> HistoryProvider::startAfresh() {
    std::lock_guard guard(lock_);
    auto store = openedStore();
    if (!store)
        return std::unexpected(store.error());
    if (auto started = (*store)->startAfresh(); !started) {
        // The store makes no folder here: this kind says an entry could not be moved aside.
        if (started.error().kind == HistoryOpenError::Kind::folderUnavailable)
            return std::unexpected("The history could not be kept aside: " +
                                   systemErrorText(started.error().error) + "." + keptIn(place_));
        return std::unexpected(describe(started.error(), place_));
    }
    return {};
}

void HistoryProvider::close() {
    std::shared_ptr<HistoryStore> last;
    {
        std::lock_guard guard(lock_);
        closed_ = true;
        last = std::move(store_);
    }
    // Outside the lock: the store's close waits on the disk.
    last.reset();
}

} // namespace kelvarin
