#pragma once

#include "StorageEngine/InaccessibleItem.h"

#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>

namespace kelvarin {

class ScanSession;

// The folders a scan could not read, as the "Not scanned" fact and its list show them in every
// section that has the fact.
namespace UnreadableFolders {

// The value of the "Not scanned" fact: the uncounted size, else the refused folders, else "None".
QString notScannedValue(std::int64_t uncounted, std::int64_t permissionDenied);
// Why one folder could not be read; EIO and ENXIO read as a lost disk only while it is gone.
QString reasonText(const InaccessibleItem::Reason& reason, bool isDisconnected);
// "800 folders; their size is unknown."
QString header(std::int64_t count);
// {title, header, count, rows: [{path, reason}], showsAccessLink} of the session's result; an
// empty list without one.
QVariantMap values(const ScanSession& session);

// Rows of the list are capped; the header still counts them all.
inline constexpr std::size_t rowLimit = 500;

} // namespace UnreadableFolders

} // namespace kelvarin
