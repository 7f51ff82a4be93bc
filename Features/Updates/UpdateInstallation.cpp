/*
 * Puts a downloaded program in place of the running one. A StagedUpdate goes through create(),
 * write() for each chunk, one finish() that checks the digest, and then install(), which renames
 * the file over the program. refusal() judges whether the program may be replaced at all, and
 * install() asks it again. Until the rename succeeds the object owns the temporary file, and its
 * destructor removes it.
 */
#include "Features/Updates/UpdateInstallation.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace kelvarin {

namespace UpdateInstallation {

namespace {

constexpr std::array<std::string_view, 15> systemPrefixes{"/usr",   "/bin",    "/sbin", "/lib", "/lib32",
                                                          "/lib64", "/libx32", "/opt",  "/etc", "/var/lib",
                                                          "/snap",  "/nix",    "/gnu",  "/app", "/boot"};

// Mode 0755 passes, 0775 does not, since the group could then write.
bool isPrivateTo(const struct stat& facts, uid_t user) {
    return facts.st_uid == user && (facts.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

std::optional<std::string> refusal(const std::filesystem::path& program, uid_t user) {
    if (user == 0)
        return "running as root";
    if (!program.is_absolute())
        return "the program's location is unknown";
    const std::string text = program.lexically_normal().string();
    for (const std::string_view prefix : systemPrefixes) {
        // The slash after the prefix makes it match whole folder names: "/opt/kelvarin/app" is
        // refused, "/optional/app" is not.
        if (text.starts_with(prefix) && text.size() > prefix.size() && text[prefix.size()] == '/')
            return "installed under a system prefix";
    }
    // lstat does not follow a link in the last component, so a symbolic link in place of the
    // program or its folder is refused as the wrong file type.
    struct stat facts {};
    if (::lstat(program.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode) || !isPrivateTo(facts, user))
        return "the program does not belong to the user";
    if (::lstat(program.parent_path().c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode) ||
        !isPrivateTo(facts, user))
        return "the program's folder does not belong to the user";
    return std::nullopt;
}

} // namespace UpdateInstallation

StagedUpdate::StagedUpdate(UniqueFd fd, std::filesystem::path path)
    : fd_(std::move(fd)), path_(std::move(path)), hash_(EVP_MD_CTX_new()) {
    if (hash_ != nullptr)
        EVP_DigestInit_ex(hash_, EVP_sha256(), nullptr);
}

StagedUpdate::~StagedUpdate() {
    if (!installed_)
        ::unlink(path_.c_str());
    EVP_MD_CTX_free(hash_);
}

std::expected<std::unique_ptr<StagedUpdate>, int> StagedUpdate::create(const std::filesystem::path& folder) {
    // mkostemp writes the chosen characters over the X's, so afterwards `name` holds the real
    // path.
    std::string name = (folder / ".kelvarin-update-XXXXXX").string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC); // 0600, a new name
    if (fd < 0)
        return std::unexpected(errno);
    return std::unique_ptr<StagedUpdate>(new StagedUpdate(UniqueFd(fd), name));
}

bool StagedUpdate::write(std::span<const char> bytes) {
    if (finished_ || !fd_ || hash_ == nullptr)
        return false;
    // The hash takes the whole chunk before the file does. After a failed write the two can
    // differ, so the caller must drop the update, not retry the chunk.
    EVP_DigestUpdate(hash_, bytes.data(), bytes.size());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote =
            retryOnInterrupt([&] { return ::write(fd_.get(), bytes.data() + done, bytes.size() - done); });
        if (wrote <= 0)
            return false;
        // A short write continues where it stopped: if 6 of 10 bytes went out, the next call
        // starts at offset 6 with 4 left.
        done += static_cast<std::size_t>(wrote);
    }
    size_ += bytes.size();
    return true;
}

bool StagedUpdate::finish(const ContentDigest& expected) {
    if (finished_ || hash_ == nullptr)
        return false;
    finished_ = true;
    ContentDigest actual;
    unsigned int length = 0;
    const bool hashed = EVP_DigestFinal_ex(hash_, actual.bytes.data(), &length) == 1 && length == 32;
    // Synced before the later rename, so the program's name is not given to data still waiting to
    // reach the disk.
    const bool synced = ::fsync(fd_.get()) == 0;
    fd_.reset();
    if (!hashed || !synced || actual != expected) {
        ::unlink(path_.c_str());
        return false;
    }
    return true;
}

std::expected<void, int> StagedUpdate::install(const std::filesystem::path& program, uid_t user) {
    if (!finished_ || installed_)
        return std::unexpected(EINVAL);
    // The program and its folder are checked again right before the rename.
    if (UpdateInstallation::refusal(program, user))
        return std::unexpected(EPERM);
    struct stat staged {};
    struct stat current {};
    if (::lstat(path_.c_str(), &staged) != 0 || ::lstat(program.c_str(), &current) != 0)
        return std::unexpected(errno);
    // Made by this process, beside the program: one rename on one file system.
    if (!S_ISREG(staged.st_mode) || staged.st_uid != ::geteuid() || staged.st_dev != current.st_dev)
        return std::unexpected(EXDEV);
    // The temporary file starts as 0600 and must be executable before it takes the program's name.
    // The program's mode is carried over with owner read and execute added: 0644 becomes 0744.
    if (::chmod(path_.c_str(), (current.st_mode & 07777 & ~(S_IWGRP | S_IWOTH)) | S_IRUSR | S_IXUSR) != 0)
        return std::unexpected(errno);
    if (::rename(path_.c_str(), program.c_str()) != 0)
        return std::unexpected(errno);
    installed_ = true;
    return {};
}

} // namespace kelvarin
