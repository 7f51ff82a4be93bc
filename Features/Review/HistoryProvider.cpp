#include "Features/Review/HistoryProvider.h"

#include "Cleanup/HistoryErrorText.h"

#include <cstring>

namespace kelvarin {

std::string describe(const HistoryOpenError& error) {
    switch (error.kind) {
    case HistoryOpenError::Kind::noLocation:
        return "The history has no place: no home folder is known.";
    case HistoryOpenError::Kind::folderUnavailable:
        return std::string("The history folder could not be made: ") + std::strerror(error.error);
    case HistoryOpenError::Kind::lockUnavailable:
        return std::string("The history lock could not be taken: ") + std::strerror(error.error);
    case HistoryOpenError::Kind::inUse:
        return "Another copy of the program is using the history.";
    case HistoryOpenError::Kind::database:
        return "The history database could not be opened.";
    case HistoryOpenError::Kind::newerVersion:
        return "The history was written by a newer version of the program.";
    }
    return "The history could not be opened.";
}

std::string describe(const HistoryOpenError& error, const std::filesystem::path& place) {
    // Where the file is, so a damaged one can be found, moved aside or restored from a backup.
    return describe(error) + " The history is kept in " + place.string() + ".";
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
        return std::unexpected(describeDamage(*damage) + " The history is kept in " + place_.string() + ".");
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
    if (auto started = (*store)->startAfresh(); !started)
        return std::unexpected(describe(started.error(), place_));
    return {};
}

} // namespace kelvarin
