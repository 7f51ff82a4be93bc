#pragma once

#include <cerrno>

namespace kelvarin {

// Why a folder could not be opened or listed. Only `system` keeps its errno: the other cases
// are what callers act on, and two errors of one case are the same error.
struct DirectoryReadError {
    enum class Kind { system, permissionDenied, notFound, notADirectory };

    Kind kind = Kind::system;
    int error = 0; // errno, for `system` only

    friend bool operator==(const DirectoryReadError&, const DirectoryReadError&) = default;

    static DirectoryReadError system(int error) { return {Kind::system, error}; }
    static DirectoryReadError permissionDenied() { return {Kind::permissionDenied, 0}; }
    static DirectoryReadError notFound() { return {Kind::notFound, 0}; }
    static DirectoryReadError notADirectory() { return {Kind::notADirectory, 0}; }

    // The one errno rule of the file-system layer.
    static DirectoryReadError fromErrno(int error) {
        switch (error) {
        case EPERM:
        case EACCES:
            return permissionDenied();
        case ENOENT:
            return notFound();
        case ENOTDIR:
        case ELOOP:
            return notADirectory();
        default:
            return system(error);
        }
    }
};

} // namespace kelvarin
