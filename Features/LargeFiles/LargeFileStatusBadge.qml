import Kelvarin.HUD
import Kelvarin.LargeFiles
import QtQuick
import QtQuick.Controls

// A row's status: a symbol in a small circle and a short title, with the sentence that explains
// it as a tooltip. Files in Review take the accent ramp. Nothing at all for an available file.
Item {
    id: root

    // The status's case name and its owner, rule or disk name.
    property string status: "available"
    property string detail: ""
    readonly property var display: LargeFilesLook.statusDisplay(status, detail)
    readonly property bool shown: display.title !== undefined
    readonly property RampColors ramp: display.accent ? Scheme.palette.accent : Scheme.palette.neutral

    objectName: "largeFileStatusBadge"
    visible: shown
    implicitWidth: shown ? row.implicitWidth : 0
    implicitHeight: shown ? row.implicitHeight : 0
    Accessible.name: shown ? display.title : ""

    Row {
        id: row

        spacing: 6

        Rectangle {
            width: 22
            height: 22
            radius: 11
            color: root.ramp.step3

            Symbol {
                anchors.centerIn: parent
                name: root.shown ? root.display.symbol : ""
                color: root.ramp.step11
                size: 11
            }
        }

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: root.shown ? root.display.title : ""
            color: Scheme.palette.neutral.step11
            font.pixelSize: 11
            elide: Text.ElideNone
        }
    }

    HoverHandler {
        id: hover
    }

    ToolTip.text: shown ? display.detail : ""
    ToolTip.visible: shown && hover.hovered
    ToolTip.delay: Theme.toolTipDelay
}
