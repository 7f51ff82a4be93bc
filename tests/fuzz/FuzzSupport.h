#pragma once

// What the fuzz targets share: the input as text, split into the parts a target hands to its
// reader, and a scratch folder for the readers that take a path.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at every NUL byte: the parts a target feeds to separate fields. Formats that
// are text never hold a NUL, so a seed is its real examples joined with one.
std::vector<std::string_view> parts(std::string_view input, std::size_t atMost);

// The part at `index`, empty when the input has fewer.
inline std::string_view part(const std::vector<std::string_view>& parts, std::size_t index) {
    return index < parts.size() ? parts[index] : std::string_view{};
}

// A valid file name made of a part: no '/', not empty, not "." or "..", at most 255 bytes; none
// for a part no folder could hold.
bool isFileName(std::string_view name);

// One temporary folder for the whole run, emptied before each input and removed at exit; on a
// memory file system when there is one.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // `text` with every "$HERE" replaced by the folder's path, as a seed names places inside it.
    std::string placed(std::string_view text) const;
    // Removes everything inside, restoring rights first so nothing a run made stays behind.
    void clear() const;

private:
    std::filesystem::path path_;
};

// Writes `bytes` to `path`, replacing it; false when it cannot.
bool writeFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace kelvarin::fuzz
