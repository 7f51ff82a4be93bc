import Kelvarin.LargeFiles
import QtQuick
import QtQuick.Window

// The preview of one file in a small window of its own.
Window {
    id: window

    required property LargeFilesSection section

    objectName: "largeFilePreview"
    width: 640
    height: 480
    title: section.previewRow.name ?? ""
    visible: section.previewPath !== ""
    onClosing: section.closePreview()

    LargeFilePreviewContent {
        anchors.fill: parent
        section: window.section
        isShown: window.visible
    }
}
