import Kelvarin.HUD
import Kelvarin.LargeFiles
import Kelvarin.Resources
import QtQuick
import QtQuick.Controls

// What the preview window shows of the previewed row: an image file's picture scaled to fit, any
// other file's symbol, name and size with "Open". Space or Escape closes the preview.
Rectangle {
    id: root

    required property LargeFilesSection section
    // Only the shown preview reads the picture.
    property bool isShown: true
    readonly property var row: section.previewRow
    readonly property bool isImage: row.kind === "image"

    focus: true
    color: Scheme.palette.neutral.step1
    Scheme.forced: Scheme.Dark
    Keys.onSpacePressed: root.section.closePreview()
    Keys.onEscapePressed: root.section.closePreview()

    Image {
        objectName: "previewImage"
        anchors.fill: parent
        anchors.margins: 12
        visible: root.isImage
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        source: root.isImage && root.isShown && (root.row.pathHex ?? "") !== "" ? "image://fileicon/thumb/" + root.row.pathHex + "/1024" : ""
    }

    Column {
        anchors.centerIn: parent
        visible: !root.isImage
        spacing: 12

        LargeFileThumbnail {
            anchors.horizontalCenter: parent.horizontalCenter
            side: 120
            symbol: root.row.symbol ?? "doc"
            tint: root.row.tint ?? ""
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 48)
            elide: Text.ElideMiddle
            text: root.row.name ?? ""
            font: HUDType.system(17, Font.Bold)
            color: Scheme.palette.neutral.step12
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: (ByteUnitsStore.binary, ByteUnitsStore.format(root.row.allocated ?? 0))
            font: HUDType.callout
            color: Scheme.palette.neutral.step11
        }

        Button {
            objectName: "previewOpen"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Open")
            onClicked: root.section.openPreviewed()
        }
    }
}
