pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.HUD
import Qt5Compat.GraphicalEffects

// The square picture of a row: a rounded square in the file's tint with its kind's symbol, and
// over it the picture once loaded: an image file's own picture, filling the square, or a
// package's own icon (else the desktop theme's), fitted with a margin. Nothing is read for a row that
// may not be previewed (cloud, checking, no scan node).
Item {
    id: root

    property real side: 44
    property string symbol: "doc"
    // A palette category's name, or "" for neutral step 9.
    property string tint: ""
    property string kind: ""
    property string pathHex: ""
    property bool isPackage: false
    property bool hasNode: false
    property bool previewable: false
    readonly property color tintColor: tint !== "" ? Scheme.palette[tint] : Scheme.palette.neutral.step9
    // The picture asked for; a reused row asks again under its new id, and the image shows only
    // the answer for the id it holds now.
    readonly property string pictureSource: pathHex === "" ? "" : (isPackage ? hasNode : previewable && kind === "image") ? "image://fileicon/thumb/" + pathHex + "/" + Math.round(side * 2) : ""
    readonly property bool hasPicture: picture.hasIcon

    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    Rectangle {
        id: square

        anchors.fill: parent
        radius: root.side * 0.23
        color: Qt.rgba(root.tintColor.r, root.tintColor.g, root.tintColor.b, 0.22)
    }

    Symbol {
        anchors.centerIn: parent
        visible: !root.hasPicture
        name: root.symbol
        color: root.tintColor
        size: Math.min(root.side * 0.42, 56)
    }

    Item {
        anchors.fill: parent
        anchors.margins: root.isPackage ? root.side * 0.12 : 0
        // A file's picture takes the square's rounded corners.
        layer.enabled: !root.isPackage && root.hasPicture
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: root.side
                height: root.side
                radius: root.side * 0.23
            }
        }

        FileIcon {
            id: picture

            objectName: "thumbnailPicture"
            anchors.fill: parent
            source: root.pictureSource
            fillMode: root.isPackage ? Image.PreserveAspectFit : Image.PreserveAspectCrop
        }
    }
}
