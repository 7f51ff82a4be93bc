#include "StorageEngine/InaccessibleItem.h"

#include <cerrno>

namespace kelvarin {

InaccessibleItem::Reason InaccessibleItem::Reason::fromErrno(int error) {
    switch (error) {
    case EPERM:
    case EACCES:
        return permissionDenied();
    case ENOENT:
        return notFound();
    case ENOTDIR:
    case ELOOP:
        return notAFolder();
    default:
        return system(error);
    }
}

InaccessibleItem::Reason InaccessibleItem::Reason::fromReadError(const DirectoryReadError& error) {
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
    using Kind = InaccessibleItem::Reason::Kind;
    switch (reason.kind) {
    case Kind::permissionDenied:
        return "permissionDenied";
    case Kind::notFound:
        return "notFound";
    case Kind::notAFolder:
        return "notAFolder";
    case Kind::system:
        break;
    }
    return "system(" + std::to_string(reason.error) + ")";
}

} // namespace kelvarin
