import Kelvarin.HUD
import Kelvarin.LargeFiles
import Kelvarin.Resources
import QtQuick

// The preview of the previewed row in a small window of its own.
FilePreviewWindow {
    id: window

    required property LargeFilesSection section
    readonly property var row: section.previewRow

    objectName: "largeFilePreview"
    isOpen: section.previewPath !== ""
    pathHex: row.pathHex ?? ""
    name: row.name ?? ""
    sizeText: (ByteUnitsStore.binary, ByteUnitsStore.format(row.allocated ?? 0))
    symbol: row.symbol ?? "doc"
    tint: row.tint ?? ""
    triesPicture: row.kind === "image"
    onCloseRequested: section.closePreview()
    onOpenRequested: section.openPreviewed()
}
