import QtQuick
import Kelvarin.HUD

// A capsule filter chip. It shows the state it is given and reports clicks; the caller owns the
// state. The Duplicates, Leftovers and Applications headers use it with their own chips.
Item {
    id: root

    property string title
    property string symbol
    property color color: Scheme.palette.neutral.step12
    property bool isOn: false
    // An "All" chip: filled with the neutral ramp when on.
    property bool isNeutral: false
    readonly property bool isHovered: hover.hovered
    // The capsule: neutral step 5 for an "All" chip that is on, its colour at 0.24 for another chip
    // that is on, neutral step 4 for an off chip under the pointer, else step 3.
    readonly property string fill: isOn ? (isNeutral ? "neutralOn" : "tintedOn") : isHovered ? "hovered" : "off"

    signal clicked

    objectName: "largeFilesChip"
    implicitWidth: label.implicitWidth + 24
    implicitHeight: 30
    Accessible.role: Accessible.CheckBox
    Accessible.name: title
    Accessible.checked: isOn

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.fill === "neutralOn" ? Scheme.palette.neutral.step5 : root.fill === "tintedOn" ? Qt.rgba(root.color.r, root.color.g, root.color.b, 0.24) : root.fill === "hovered" ? Scheme.palette.neutral.step4 : Scheme.palette.neutral.step3
    }

    Row {
        id: label

        anchors.centerIn: parent
        spacing: 6

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: root.symbol
            color: root.color
            size: 11
        }

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            color: root.isOn ? Scheme.palette.neutral.step12 : Scheme.palette.neutral.step11
            font.pixelSize: 11
            font.weight: root.isOn ? Font.DemiBold : Font.Medium
        }
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        onTapped: root.clicked()
    }
}
