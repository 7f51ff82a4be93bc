/*
 * Serves directory reads from folders kept in memory, with failures at opening or after a given
 * number of entries. Tests fill the folders first; `read` then records each path asked for and
 * hands out the entries in batches. The mutex guards only that record, so folders must not be
 * changed while reads run on other threads.
 */
#include "tests/Support/FakeDirectoryReader.h"

#include <algorithm>

namespace kelvarin {

// The copy shares no state: it gets the folders and batch size but starts with no recorded paths.
FakeDirectoryReader::FakeDirectoryReader(const FakeDirectoryReader& other)
    : batchSize_(other.batchSize_), folders_(other.folders_) {}

void FakeDirectoryReader::addFolder(std::string path, std::vector<Entry> entries) {
    // The largest size_t stands for no late failure, as no entry count reaches it.
    folders_[std::move(path)] = Folder{std::move(entries), {}, static_cast<std::size_t>(-1), {}};
}

void FakeDirectoryReader::addFailure(std::string path, DirectoryReadError error) {
    folders_[std::move(path)] = Folder{{}, std::unexpected(error), static_cast<std::size_t>(-1), {}};
}

void FakeDirectoryReader::failAfter(std::string path, std::size_t afterEntries, DirectoryReadError error) {
    // Call this after addFolder for the same path, which would replace the whole folder and drop
    // the late failure.
    auto& folder = folders_[std::move(path)];
    folder.failAfter = afterEntries;
    folder.lateError = error;
}

std::expected<void, DirectoryReadError> FakeDirectoryReader::read(std::string_view path,
                                                                  const ShouldContinue& shouldContinue,
                                                                  const OnEntry& onEntry) {
    {
        std::lock_guard lock(mutex_);
        readPaths_.emplace_back(path);
    }
    const auto found = folders_.find(path);
    if (found == folders_.end())
        return std::unexpected(DirectoryReadError::notFound());
    const Folder& folder = found->second;
    if (!folder.openResult)
        return folder.openResult;

    if (!shouldContinue())
        return {};
    std::size_t handed = 0;
    // With a batch size of 2 and 5 entries, shouldContinue is asked before the first entry and
    // after the 2nd, 4th and 5th. Stopping counts as success, not as an error.
    while (handed < folder.entries.size()) {
        const std::size_t batchEnd = std::min(folder.entries.size(), handed + batchSize_);
        for (; handed < batchEnd; ++handed) {
            if (handed == folder.failAfter)
                return std::unexpected(folder.lateError);
            onEntry(folder.entries[handed].entry, folder.entries[handed].name);
        }
        if (!shouldContinue())
            return {};
    }
    // Covers a failure set right after the last entry, such as 3 of 3, which the loop ends too
    // early to meet.
    if (handed == folder.failAfter)
        return std::unexpected(folder.lateError);
    return {};
}

std::vector<std::string> FakeDirectoryReader::readPaths() const {
    std::lock_guard lock(mutex_);
    return readPaths_;
}

} // namespace kelvarin
