/*
 * Splits fuzz input into fields, checks file names and manages the scratch folder and files that
 * path-based readers need. The folder is made once by the constructor, can be emptied between
 * inputs and is removed by the destructor.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace kelvarin::fuzz {

namespace fs = std::filesystem;

// Stops cutting at atMost parts, so the last one keeps any further NULs: a, b and c joined by NULs
// with atMost 2 give a and the uncut rest. There is always at least one part, and the views are
// valid only as long as the input's bytes.
std::vector<std::string_view> parts(std::string_view input, std::size_t atMost) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < atMost) {
        const auto end = input.find('\0');
        if (end == std::string_view::npos)
            break;
        out.push_back(input.substr(0, end));
        input.remove_prefix(end + 1);
    }
    out.push_back(input);
    return out;
}

bool isFileName(std::string_view name) {
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

namespace {

// A memory file system when there is one: most targets write a few files for every input, and a
// disk's flushes would be most of their time.
fs::path scratchParent() {
    std::error_code error;
    return fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

} // namespace

ScratchFolder::ScratchFolder() {
    // mkdtemp overwrites the X's in place, so the buffer must be writable and path_ is taken from
    // it afterwards.
    std::string pattern = (scratchParent() / "kelvarin-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    clear();
    std::error_code error;
    fs::remove_all(path_, error);
}

void ScratchFolder::clear() const {
    std::error_code error;
    // A folder a run left without rights cannot be emptied until they are back.
    for (auto it =
             fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Rights are added before the increment, which is when the iterator enters the folder.
        // Links are skipped because changing rights would follow them out of the scratch folder.
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    for (const auto& entry : fs::directory_iterator(path_, error))
        fs::remove_all(entry.path(), error);
}

std::string ScratchFolder::placed(std::string_view text) const {
    std::string out(text);
    const std::string here = path_.string();
    // The search resumes after the inserted path, so a path that itself held the marker could not
    // loop forever.
    for (std::size_t at = out.find("$HERE"); at != std::string::npos;
         at = out.find("$HERE", at + here.size()))
        out.replace(at, 5, here);
    return out;
}

bool writeFile(const fs::path& path, std::string_view bytes) {
    // O_NOFOLLOW makes the open fail when the last component is a symbolic link.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    // One write may take only some of the bytes, so it repeats from where it stopped.
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0)
            break;
        done += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
    return done == bytes.size();
}

} // namespace kelvarin::fuzz
