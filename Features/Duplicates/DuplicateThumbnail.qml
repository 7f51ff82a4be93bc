pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.HUD
import Qt5Compat.GraphicalEffects

// The square picture of a copy: a rounded square in its kind's tint with the kind's symbol, and over
// it the copy's own picture once one has loaded (image files, read without touching their access
// time). A cloud copy is never read. A new copy keeps the last picture until its own arrives, and
// an answer for an earlier copy never replaces a newer one.
Item {
    id: root

    property real side: 44
    property string symbol: "doc"
    // A palette category's name, or "" for neutral step 9.
    property string tint: ""
    property string kind: ""
    // The path's bytes in hex; "" for none.
    property string pathKey: ""
    property bool isCloud: false
    readonly property color tintColor: tint !== "" ? Scheme.palette[tint] : Scheme.palette.neutral.step9
    // The picture asked for now; "" asks nothing and leaves the shown one.
    readonly property string wanted: isCloud || pathKey === "" || kind !== "image" ? "" : "image://fileicon/thumb/" + pathKey + "/" + Math.round(side * 2)
    // The answer shown: a picture that loaded, or "" for the symbol.
    property string shownSource: ""
    readonly property bool hasPicture: shownSource !== "" && picture.status === Image.Ready

    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: root.side * 0.2
        color: Qt.rgba(root.tintColor.r, root.tintColor.g, root.tintColor.b, 0.22)
    }

    Symbol {
        anchors.centerIn: parent
        visible: !root.hasPicture
        name: root.symbol
        color: root.tintColor
        size: Math.min(root.side * 0.42, 56)
    }

    Image {
        id: picture

        objectName: "thumbnailPicture"
        anchors.fill: parent
        visible: root.hasPicture
        source: FileIcons.ready ? root.shownSource : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        smooth: true
        layer.enabled: visible
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: root.side
                height: root.side
                radius: root.side * 0.2
            }
        }
    }

    // Loads the wanted picture out of sight; only the answer for what is wanted now is taken.
    Image {
        id: incoming

        visible: false
        source: FileIcons.ready ? root.wanted : ""
        asynchronous: true
        // As the shown image asks, so the shown one takes this answer from the cache at once.
        fillMode: picture.fillMode
        onStatusChanged: {
            if (source.toString() !== root.wanted || root.wanted === "")
                return;
            if (status === Image.Ready)
                root.shownSource = implicitWidth > 1 ? root.wanted : "";
            else if (status === Image.Error)
                root.shownSource = "";
        }
    }
}
