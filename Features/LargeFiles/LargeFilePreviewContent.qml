import Kelvarin.HUD
import Kelvarin.LargeFiles
import Kelvarin.Resources
import QtQuick

// The preview window's content over the previewed row: an image file's picture scaled to fit,
// any other file's symbol, name and size with "Open".
FilePreviewContent {
    id: root

    required property LargeFilesSection section
    readonly property var row: section.previewRow

    pathHex: row.pathHex ?? ""
    name: row.name ?? ""
    sizeText: (ByteUnitsStore.binary, ByteUnitsStore.format(row.allocated ?? 0))
    symbol: row.symbol ?? "doc"
    tint: row.tint ?? ""
    triesPicture: row.kind === "image"
    onCloseRequested: section.closePreview()
    onOpenRequested: section.openPreviewed()
}
