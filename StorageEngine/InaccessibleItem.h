#pragma once

#include "FileSystemPrimitives/DirectoryReadError.h"
#include "FileSystemPrimitives/EnumText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvarin {

// A folder that could not be listed or an entry that could not be read.
struct InaccessibleItem {
    struct Reason {
        enum class Kind { system, permissionDenied, notFound, notAFolder };
        Kind kind = Kind::system;
        // errno, kept only for `system`.
        std::int32_t error = 0;

        static Reason system(std::int32_t error) { return Reason{Kind::system, error}; }
        static Reason permissionDenied() { return Reason{Kind::permissionDenied, 0}; }
        static Reason notFound() { return Reason{Kind::notFound, 0}; }
        static Reason notAFolder() { return Reason{Kind::notAFolder, 0}; }
        // EPERM/EACCES permission denied, ENOENT not found, ENOTDIR/ELOOP not a folder, else system.
        static Reason fromErrno(int error);
        // Case for case: notADirectory becomes notAFolder, system keeps its errno.
        static Reason fromReadError(const DirectoryReadError& error);

        friend bool operator==(const Reason& a, const Reason& b) {
            return a.kind == b.kind && (a.kind != Kind::system || a.error == b.error);
        }
    };

    std::string path;
    Reason reason;

    friend bool operator==(const InaccessibleItem&, const InaccessibleItem&) = default;
};

template <>
inline constexpr auto enumNames<InaccessibleItem::Reason::Kind> = nameTable<InaccessibleItem::Reason::Kind>(
    {{InaccessibleItem::Reason::Kind::system, "system"},
     {InaccessibleItem::Reason::Kind::permissionDenied, "permissionDenied"},
     {InaccessibleItem::Reason::Kind::notFound, "notFound"},
     {InaccessibleItem::Reason::Kind::notAFolder, "notAFolder"}});

// The case name, with the errno in parentheses for system: "system(5)".
std::string describe(const InaccessibleItem::Reason& reason);

} // namespace kelvarin
