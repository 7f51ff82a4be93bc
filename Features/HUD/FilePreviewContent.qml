import Kelvarin.HUD
import QtQuick
import QtQuick.Controls

// What a preview window shows of one file: its picture scaled to fit when it is an image, else its
// symbol, name and size with "Open". Space or Escape asks to close it.
Rectangle {
    id: root

    // The file's exact path as hex (FileTexts' pathKey), its name, size text, kind symbol and tint.
    property string pathHex
    property string name
    property string sizeText
    property string symbol: "doc"
    property string tint: ""
    // Whether the file may be an image: only then is its picture read.
    property bool triesPicture: false
    // Only the shown preview reads the picture.
    property bool isShown: true
    readonly property bool showsPicture: picture.status === Image.Ready && picture.implicitWidth > 1

    signal closeRequested
    signal openRequested

    focus: true
    color: Scheme.palette.neutral.step1
    Scheme.forced: Scheme.Dark
    Keys.onSpacePressed: root.closeRequested()
    Keys.onEscapePressed: root.closeRequested()

    Image {
        id: picture

        objectName: "previewImage"
        anchors.fill: parent
        anchors.margins: 12
        visible: root.showsPicture
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        source: root.triesPicture && root.isShown && root.pathHex !== "" ? "image://fileicon/thumb/" + root.pathHex + "/1024" : ""
    }

    Column {
        anchors.centerIn: parent
        visible: !root.showsPicture
        spacing: 12

        LargeFileThumbnail {
            anchors.horizontalCenter: parent.horizontalCenter
            side: 120
            symbol: root.symbol
            tint: root.tint
        }

        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 48)
            elide: Text.ElideMiddle
            text: root.name
            font: HUDType.system(17, Font.Bold)
            color: Scheme.palette.neutral.step12
        }

        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.sizeText
            font: HUDType.callout
            color: Scheme.palette.neutral.step11
        }

        Button {
            objectName: "previewOpen"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Open")
            onClicked: root.openRequested()
        }
    }
}
