#pragma once

#include "Features/Resources/ByteUnits.h"

#include <QString>

namespace kelvarin {

// The size and count texts every screen shows, written in the current locale.
namespace SizeTexts {

// A byte count in the shared store's current units: "0 bytes", "1 byte", "1.5 MB", "1,023 KiB".
QString formatBytes(qint64 bytes);
QString formatBytes(qint64 bytes, ByteUnits units);
// The binary text alone: bytes below 1,024, else KiB, MiB, GiB or TiB.
QString binaryText(qint64 bytes);

// "%lld files" and "%lld folders", inflected in English ("1 file").
QString fileCountText(qint64 count);
QString folderCountText(qint64 count);

} // namespace SizeTexts

} // namespace kelvarin
