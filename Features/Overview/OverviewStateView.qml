import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The message over the Overview when the shown disk could not be read; nothing otherwise.
Item {
    id: root

    required property var model

    objectName: "overviewStateView"

    Column {
        objectName: "unreadableMessage"
        anchors.centerIn: parent
        spacing: 12
        visible: root.model.isUnreadable

        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "lock.fill"
            size: 34
            color: Scheme.palette.neutral.step11
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("This disk could not be read")
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: Scheme.palette.neutral.step12
        }
        Text {
            objectName: "fullDiskAccessLink"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Grant Full Disk Access") + "  ›"
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Scheme.palette.accent.step11
        }
    }
}
