#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// The location of a Review item: an absolute path kept as its exact bytes. Its text form is a
// file URL with an empty host and a percent-encoded path, so any byte sequence (a name that is not
// valid UTF-8 included) survives a JSON round trip without ever naming another file.
struct FileURL {
    std::string path;

    static FileURL fromPath(std::string path) { return FileURL{std::move(path)}; }

    // "file://" followed by the percent-encoded path.
    std::string text() const;
    // Accepts "file://" with an empty host or "localhost", then an absolute percent-encoded path;
    // refuses queries, fragments, bad escapes and NUL bytes.
    static std::optional<FileURL> parse(std::string_view text);

    // The path with one trailing "/" dropped ("/" itself stays), the form Review paths compare in.
    std::string comparablePath() const;

    friend bool operator==(const FileURL&, const FileURL&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::FileURL> {
    std::size_t operator()(const kelvarin::FileURL& url) const noexcept {
        return std::hash<std::string>{}(url.path);
    }
};
