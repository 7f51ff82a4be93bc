#pragma once

#include <cstddef>
#include <expected>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FileSystemPrimitives/DirectoryReading.h"

namespace kelvarin {

// A scripted folder listing for tests: folders are given by path with their entries, or with
// the error reading them gives. It hands entries out in batches and asks `shouldContinue` the way
// the real reader does, so callers can be tested with entries Linux never produces.
class FakeDirectoryReader final : public DirectoryReading {
public:
    struct Entry {
        DirectoryEntry entry;
        std::string name;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    explicit FakeDirectoryReader(std::size_t batchSize = 64) : batchSize_(batchSize == 0 ? 1 : batchSize) {}
    FakeDirectoryReader(const FakeDirectoryReader& other);
    FakeDirectoryReader& operator=(const FakeDirectoryReader&) = delete;

    void addFolder(std::string path, std::vector<Entry> entries);
    void addFailure(std::string path, DirectoryReadError error);
    // Fails the read after `afterEntries` entries of this folder were handed out.
    void failAfter(std::string path, std::size_t afterEntries, DirectoryReadError error);

    std::expected<void, DirectoryReadError> read(std::string_view path, const ShouldContinue& shouldContinue,
                                                 const OnEntry& onEntry) override;

    // Every path asked for, in order.
    std::vector<std::string> readPaths() const;

private:
    struct Folder {
        std::vector<Entry> entries;
        std::expected<void, DirectoryReadError> openResult;
        std::size_t failAfter = static_cast<std::size_t>(-1);
        DirectoryReadError lateError;
    };

    std::size_t batchSize_;
    std::map<std::string, Folder, std::less<>> folders_;
    mutable std::mutex mutex_;
    std::vector<std::string> readPaths_;
};

} // namespace kelvarin
