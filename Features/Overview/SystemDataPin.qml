import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// A System Data pin: the part's title and size on a chip edged in the System colour.
Item {
    id: root

    property string title
    property string value
    property real lift: 0

    implicitWidth: chip.width
    implicitHeight: chip.height + lift
    // Only the chip takes the pointer: a lifted pin's stem stands over the chips stacked beneath it.
    containmentMask: chip

    Rectangle {
        id: chip

        anchors.horizontalCenter: parent.horizontalCenter
        width: chipRow.implicitWidth + 18
        height: 24
        radius: 8
        color: Qt.alpha(Scheme.palette.neutral.step1, 0.92)
        border.color: Qt.alpha(Scheme.palette.category("system"), 0.6)

        Row {
            id: chipRow

            anchors.centerIn: parent
            spacing: 6

            Text {
                textFormat: Text.PlainText
                text: root.title
                font: HUDType.system(11, Font.DemiBold)
                color: Scheme.palette.neutral.step12
            }
            Text {
                textFormat: Text.PlainText
                text: root.value
                font: HUDType.system(11)
                color: Scheme.palette.neutral.step11
            }
        }
    }

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: chip.height
        visible: root.lift > 0
        width: 1
        height: root.lift
        color: Qt.alpha(Scheme.palette.category("system"), 0.75)
    }
}
