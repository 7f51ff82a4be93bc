#include "Features/ScanSessions/UnreadableFolders.h"

#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/ScanSessions/ScanSession.h"

#include <QVariantList>

#include <cerrno>

namespace kelvarin::UnreadableFolders {

QString notScannedValue(std::int64_t uncounted, std::int64_t permissionDenied) {
    if (uncounted > 0)
        return SizeTexts::formatBytes(uncounted);
    if (permissionDenied > 0)
        return SizeTexts::folderCountText(permissionDenied);
    return Texts::text("None");
}

QString reasonText(const InaccessibleItem::Reason& reason, bool isDisconnected) {
    using Kind = InaccessibleItem::Reason::Kind;
    switch (reason.kind) {
    case Kind::system:
        if (isDisconnected && (reason.error == EIO || reason.error == ENXIO))
            return Texts::text("Disk disconnected");
        return Texts::text("Could not be read");
    case Kind::permissionDenied:
        return Texts::text("No permission");
    case Kind::notFound:
        return isDisconnected ? Texts::text("Disk disconnected") : Texts::text("Disappeared during the scan");
    case Kind::notAFolder:
        return Texts::text("Replaced during the scan");
    }
    return Texts::text("Could not be read");
}

QString header(std::int64_t count) {
    return Texts::filled("%@; their size is unknown.", SizeTexts::folderCountText(count));
}

QVariantMap values(const ScanSession& session) {
    QVariantList rows;
    std::int64_t count = 0;
    bool permission = false;
    if (session.result()) {
        const auto& items = session.result()->inaccessible;
        count = static_cast<std::int64_t>(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            permission =
                permission || items[i].reason.kind == InaccessibleItem::Reason::Kind::permissionDenied;
            if (i < rowLimit)
                rows.append(QVariantMap{
                    {"path", QString::fromUtf8(items[i].path.data(), qsizetype(items[i].path.size()))},
                    {"reason", reasonText(items[i].reason, session.isDisconnected())}});
        }
    }
    return {{"title", Texts::text("Could not be read")},
            {"header", header(count)},
            {"count", static_cast<qint64>(count)},
            {"rows", rows},
            {"showsAccessLink", permission}};
}

} // namespace kelvarin::UnreadableFolders
