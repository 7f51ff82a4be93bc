import Kelvarin.HUD
import Kelvarin.LargeFiles
import Kelvarin.Resources
import QtQuick
import QtQuick.Controls
import QtQuick.Window

// The preview of one file in a small window of its own: an image file's picture scaled to fit,
// any other file's symbol, name and size with "Open". Space or Escape closes it.
Window {
    id: window

    required property LargeFilesSection section
    readonly property var row: section.previewRow
    readonly property bool isImage: row.kind === "image"

    objectName: "largeFilePreview"
    width: 640
    height: 480
    title: row.name ?? ""
    visible: section.previewPath !== ""
    onClosing: section.closePreview()

    Rectangle {
        anchors.fill: parent
        focus: true
        color: Scheme.palette.neutral.step1
        Scheme.forced: Scheme.Dark
        Keys.onSpacePressed: window.section.closePreview()
        Keys.onEscapePressed: window.section.closePreview()

        Image {
            objectName: "previewImage"
            anchors.fill: parent
            anchors.margins: 12
            visible: window.isImage
            asynchronous: true
            fillMode: Image.PreserveAspectFit
            source: window.isImage && window.visible && (window.row.pathHex ?? "") !== ""
                    ? "image://fileicon/thumb/" + window.row.pathHex + "/1024" : ""
        }

        Column {
            anchors.centerIn: parent
            visible: !window.isImage
            spacing: 12

            LargeFileThumbnail {
                anchors.horizontalCenter: parent.horizontalCenter
                side: 120
                symbol: window.row.symbol ?? "doc"
                tint: window.row.tint ?? ""
            }

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, window.width - 48)
                elide: Text.ElideMiddle
                text: window.row.name ?? ""
                font: HUDType.system(17, Font.Bold)
                color: Scheme.palette.neutral.step12
            }

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: (ByteUnitsStore.binary, ByteUnitsStore.format(window.row.allocated ?? 0))
                font: HUDType.callout
                color: Scheme.palette.neutral.step11
            }

            Button {
                objectName: "previewOpen"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Open")
                onClicked: window.section.openPreviewed()
            }
        }
    }
}
