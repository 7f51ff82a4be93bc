import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// A reclaim pin: the tier symbol and the size on a small chip, lifted on a stem when crowded.
Item {
    id: root

    property string size
    property string tier: "safe"
    property real lift: 0

    implicitWidth: chip.width
    implicitHeight: chip.height + lift

    Rectangle {
        id: chip

        anchors.horizontalCenter: parent.horizontalCenter
        width: chipRow.implicitWidth + 16
        height: 22
        radius: 7
        color: Qt.alpha(Scheme.palette.neutral.step1, 0.9)
        border.color: Scheme.palette.neutral.step8

        Row {
            id: chipRow

            anchors.centerIn: parent
            spacing: 5

            ReclaimMarkSymbol {
                tier: root.tier
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.size
                font: HUDType.system(11, Font.DemiBold)
                color: Scheme.palette.neutral.step12
            }
        }
    }

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: chip.height
        visible: root.lift > 0
        width: 1
        height: root.lift
        color: Qt.alpha(Scheme.palette.neutral.step12, 0.6)
    }
}
