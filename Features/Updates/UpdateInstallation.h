#pragma once

#include "FileSystemPrimitives/ContentDigest.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

struct evp_md_ctx_st;

namespace kelvarin {

// Where a self-updating copy may replace itself: only a program the user installed for
// themselves, never with raised rights.
namespace UpdateInstallation {

// Why this copy must not update itself, or none: run by root; under a system prefix (the
// package manager updates those); the program or its folder not the user's, or writable by others.
std::optional<std::string> refusal(const std::filesystem::path& program, uid_t user);

} // namespace UpdateInstallation

// A downloaded program in a private file beside the one it replaces, hashed as it arrives, so the
// replacement is one rename on the same file system.
class StagedUpdate final {
public:
    ~StagedUpdate();
    StagedUpdate(const StagedUpdate&) = delete;
    StagedUpdate& operator=(const StagedUpdate&) = delete;

    static std::expected<std::unique_ptr<StagedUpdate>, int> create(const std::filesystem::path& folder);

    bool write(std::span<const char> bytes);
    std::uint64_t size() const { return size_; }
    // Closes the file; true when its digest is `expected`. The file is removed otherwise.
    bool finish(const ContentDigest& expected);
    const std::filesystem::path& path() const { return path_; }

    // Renames the finished file over `program` after checking both again; errno on failure.
    std::expected<void, int> install(const std::filesystem::path& program, uid_t user);

private:
    StagedUpdate(UniqueFd fd, std::filesystem::path path);

    UniqueFd fd_;
    std::filesystem::path path_;
    evp_md_ctx_st* hash_ = nullptr;
    std::uint64_t size_ = 0;
    bool finished_ = false;
    bool installed_ = false;
};

} // namespace kelvarin
