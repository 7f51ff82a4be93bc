/*
 * Turns the text of the mount table into Mount records and answers path questions about them.
 * Reading by path and reading through a held descriptor end in the same parse, which cuts the text
 * into lines and the lines into fields before decoding escapes. No state is kept between calls.
 */
#include "FileSystemPrimitives/MountInfo.h"

#include "FileSystemPrimitives/WholeFile.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <optional>

namespace kelvarin::MountInfo {

namespace {

constexpr const char* ownTable = "/proc/self/mountinfo";

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t position = 0;
    while (position < line.size()) {
        const std::size_t space = line.find(' ', position);
        const std::size_t end = space == std::string_view::npos ? line.size() : space;
        // Runs of spaces yield no empty fields, so parseLine's fixed indexes count only real
        // words.
        if (end > position)
            fields.push_back(line.substr(position, end - position));
        position = end + 1;
    }
    return fields;
}

// Fields: mount id, parent id, major:minor, root, mount point, options, optional fields ended by
// "-", then type, source and super options.
std::optional<Mount> parseLine(std::string_view line) {
    const std::vector<std::string_view> fields = splitFields(line);
    if (fields.size() < 7)
        return std::nullopt;
    // The optional fields vary in number, so later fields are counted from the "-": with one
    // optional field it stands at 7, the type at 8 and the source at 9.
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-")
        ++separator;
    if (separator + 2 >= fields.size())
        return std::nullopt;
    const std::string_view numbers = fields[2];
    const std::size_t colon = numbers.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    unsigned major = 0;
    unsigned minor = 0;
    if (std::from_chars(numbers.data(), numbers.data() + colon, major).ec != std::errc() ||
        std::from_chars(numbers.data() + colon + 1, numbers.data() + numbers.size(), minor).ec != std::errc())
        return std::nullopt;
    const std::string_view options =
        separator + 3 < fields.size() ? fields[separator + 3] : std::string_view();
    // Escapes are decoded only after the split; an escaped space decoded earlier would cut a path
    // in two.
    return Mount{makedev(major, minor),
                 unescapeField(fields[3]),
                 unescapeField(fields[4]),
                 std::string(fields[separator + 1]),
                 unescapeField(fields[separator + 2]),
                 std::string(options)};
}

} // namespace

std::vector<Mount> parse(std::string_view table) {
    std::vector<Mount> mounts;
    std::size_t position = 0;
    while (position < table.size()) {
        const std::size_t newline = table.find('\n', position);
        const std::size_t end = newline == std::string_view::npos ? table.size() : newline;
        if (auto mount = parseLine(table.substr(position, end - position)))
            mounts.push_back(std::move(*mount));
        position = end + 1;
    }
    return mounts;
}

std::vector<Mount> readOwn() {
    const auto text = WholeFile::read(AT_FDCWD, ownTable);
    return text ? parse(*text) : std::vector<Mount>{};
}

UniqueFd openOwn() {
    return UniqueFd(::open(ownTable, O_RDONLY | O_CLOEXEC));
}

std::optional<std::vector<Mount>> readAgain(int table) {
    // The kernel writes the table afresh for every read from its start; it tells no size, so the
    // reading stops at the bounded reader's limit.
    std::string text;
    char chunk[16 * 1024];
    for (;;) {
        // The offset is the count of bytes gathered so far, so each call starts at 0 and leaves
        // the descriptor's own position alone.
        const ssize_t n = retryOnInterrupt(
            [&] { return ::pread(table, chunk, sizeof chunk, static_cast<off_t>(text.size())); });
        if (n < 0 || text.size() + static_cast<std::size_t>(n) > WholeFile::defaultLimit)
            return std::nullopt;
        if (n == 0)
            return parse(text);
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

bool isAtOrBelow(std::string_view mountPoint, std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path.empty() || !mountPoint.starts_with(path))
        return false;
    if (mountPoint.size() == path.size() || path == "/")
        return true;
    // For path "/mnt/data", "/mnt/data/x" has a slash at index 9 and matches, while
    // "/mnt/database" has 'b' there and does not. The root is settled above, since its own slash
    // is already part of the prefix.
    return mountPoint[path.size()] == '/';
}

// The result points into `mounts`, so it lasts only while that vector is alive and unchanged.
// First means table order, not the nearest to `path`.
const Mount* firstAtOrBelow(const std::vector<Mount>& mounts, std::string_view path) {
    for (const Mount& mount : mounts) {
        if (isAtOrBelow(mount.mountPoint, path))
            return &mount;
    }
    return nullptr;
}

std::string unescapeField(std::string_view field) {
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            // With the loop's own step this passes all four characters, so a decoded backslash
            // never starts another escape: "\134040" becomes the text "\040".
            i += 3;
            continue;
        }
        out.push_back(field[i]);
    }
    return out;
}

} // namespace kelvarin::MountInfo
