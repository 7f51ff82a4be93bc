import QtQuick
import QtQuick.Controls as C
import QtQuick.Templates as T
import Kelvarin.HUD

// Says that parts of the disk stay locked without Full Disk Access and leads to the place that
// grants it. Linux has no such place, so without a settings link the click does nothing; the
// HUD asks again whether access is granted each time the application becomes active.
T.AbstractButton {
    id: chip

    property url settingsLink: ""
    readonly property color tint: Scheme.palette.warning.step9

    objectName: "lockedChip"
    implicitWidth: row.implicitWidth + 24
    implicitHeight: 30
    hoverEnabled: true
    Accessible.name: qsTr("4 zones locked") + ", " + qsTr("Unlock")
    C.ToolTip.visible: hovered
    C.ToolTip.text: qsTr("Turn on Full Disk Access in System Settings")
    onClicked: if (settingsLink.toString() !== "")
        Qt.openUrlExternally(settingsLink)

    background: Rectangle {
        color: "transparent"
        border.width: 1
        border.color: Qt.alpha(chip.tint, 0.6)
    }

    contentItem: Item {
        Row {
            id: row

            anchors.centerIn: parent
            spacing: 10

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "lock.fill"
                size: 11
                color: chip.tint
            }

            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("4 zones locked")
                font: HUDType.label
                color: chip.tint
            }

            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Unlock")
                font: HUDType.boldLabel
                color: Scheme.palette.warning.step12
            }

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "play.fill"
                size: 8
                color: chip.tint
            }
        }
    }
}
