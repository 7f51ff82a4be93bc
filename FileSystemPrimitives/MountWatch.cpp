#include "FileSystemPrimitives/MountWatch.h"

#include <poll.h>

namespace kelvarin {

namespace {

thread_local MountWatch* currentWatch = nullptr;

} // namespace

OwnMountTable::OwnMountTable() : table_(MountInfo::openOwn()) {}

bool OwnMountTable::changed() {
    // A table that could not be opened has no word to give: every check reads it again.
    if (!table_)
        return true;
    pollfd watched{table_.get(), POLLPRI, 0};
    const int ready = retryOnInterrupt([&] { return ::poll(&watched, 1, 0); });
    return ready != 0 && (ready < 0 || (watched.revents & (POLLPRI | POLLERR)) != 0);
}

std::optional<std::vector<MountInfo::Mount>> OwnMountTable::read() {
    if (!table_)
        return std::nullopt;
    return MountInfo::readAgain(table_.get());
}

MountWatch::MountWatch() : MountWatch(std::make_unique<OwnMountTable>()) {}

MountWatch::MountWatch(std::unique_ptr<MountTableSource> source) : source_(std::move(source)) {}

bool MountWatch::refresh() {
    // The word is taken before the reading, so a change made while the table is read is told by
    // the next poll.
    const bool changed = source_->changed();
    if (read_ && !changed)
        return false;
    take(source_->read());
    return true;
}

const std::vector<MountInfo::Mount>& MountWatch::mounts() {
    refresh();
    return mounts_;
}

const std::vector<MountInfo::Mount>& MountWatch::readNow() {
    // The word is taken first, as `refresh` takes it: this reading answers it.
    (void)source_->changed();
    take(source_->read());
    return mounts_;
}

void MountWatch::take(std::optional<std::vector<MountInfo::Mount>> table) {
    // Every system has a root mount: an empty table is one that could not be read.
    read_ = table && !table->empty();
    mounts_ = read_ ? std::move(*table) : std::vector<MountInfo::Mount>{};
}

MountWatch::Scope::Scope() : Scope(nullptr) {}

MountWatch::Scope::Scope(std::unique_ptr<MountTableSource> source) {
    if (currentWatch != nullptr)
        return;
    owned_ = source ? std::make_unique<MountWatch>(std::move(source)) : std::make_unique<MountWatch>();
    currentWatch = owned_.get();
}

MountWatch::Scope::~Scope() {
    if (owned_)
        currentWatch = nullptr;
}

MountWatch* MountWatch::current() {
    return currentWatch;
}

} // namespace kelvarin
