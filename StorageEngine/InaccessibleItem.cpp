/*
 * Maps directory read errors to the reasons kept for an unreadable item and writes a reason as
 * text, keeping the errno number only where no named case covers it.
 */
#include "StorageEngine/InaccessibleItem.h"

#include <cerrno>

namespace kelvarin {

// The one errno rule lives with the reader's error; this only renames its cases.
InaccessibleItem::Reason InaccessibleItem::Reason::fromErrno(int error) {
    return fromReadError(DirectoryReadError::fromErrno(error));
}

InaccessibleItem::Reason InaccessibleItem::Reason::fromReadError(const DirectoryReadError& error) {
    // There is no default label, so a compiler can warn when a Kind is added. The system case
    // breaks out to the final return, which also serves as the fallback.
    switch (error.kind) {
    case DirectoryReadError::Kind::permissionDenied:
        return permissionDenied();
    case DirectoryReadError::Kind::notFound:
        return notFound();
    case DirectoryReadError::Kind::notADirectory:
        return notAFolder();
    case DirectoryReadError::Kind::system:
        break;
    }
    return system(error.error);
}

std::string describe(const InaccessibleItem::Reason& reason) {
    std::string text(name(reason.kind));
    if (reason.kind == InaccessibleItem::Reason::Kind::system)
        text += "(" + std::to_string(reason.error) + ")";
    return text;
}

} // namespace kelvarin
