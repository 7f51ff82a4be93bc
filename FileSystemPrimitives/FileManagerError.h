#pragma once

#include "FileSystemPrimitives/SystemErrorText.h"

#include <cerrno>
#include <string>
#include <utility>

namespace kelvarin {

// The error of moving an item to the Trash or removing it for good, as the system gave it:
// the case callers act on, the errno and its text.
struct FileManagerError {
    enum class Kind { notFound, permissionDenied, noTrash, otherVolume, failed };

    Kind kind = Kind::failed;
    int code = 0; // errno, 0 when the system gave none (noTrash)
    std::string message;

    friend bool operator==(const FileManagerError&, const FileManagerError&) = default;

    static FileManagerError fromErrno(int code) {
        Kind kind = Kind::failed;
        switch (code) {
        case ENOENT:
            kind = Kind::notFound;
            break;
        case EPERM:
        case EACCES:
            kind = Kind::permissionDenied;
            break;
        case EXDEV:
            kind = Kind::otherVolume;
            break;
        default:
            break;
        }
        return {kind, code, systemErrorText(code)};
    }
    static FileManagerError make(Kind kind, int code, std::string message) {
        return {kind, code, std::move(message)};
    }
};

} // namespace kelvarin
