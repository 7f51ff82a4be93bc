import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The message over the Overview when the shown disk could not be read; nothing otherwise.
Item {
    id: root

    required property OverviewModel model

    signal grantAccess

    objectName: "overviewStateView"

    Column {
        objectName: "unreadableMessage"
        anchors.centerIn: parent
        spacing: 12
        visible: root.model.isUnreadable

        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "lock.fill"
            size: 26
            color: Scheme.palette.neutral.step11
        }

        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("This disk could not be read")
            font: HUDType.system(17, Font.DemiBold)
            color: Scheme.palette.neutral.step12
        }

        FullDiskAccessLink {
            objectName: "fullDiskAccessLink"
            anchors.horizontalCenter: parent.horizontalCenter
            onActivated: root.grantAccess()
        }
    }
}
