import Kelvarin.Overview
import QtQuick
import Kelvarin.ScanSessions

// The notice at the top right while the shown disk is disconnected.
Item {
    id: root

    required property OverviewModel model
    readonly property var values: model.disconnected

    objectName: "disconnectedNoticeArea"
    implicitHeight: notice.implicitHeight + 12

    DisconnectedNotice {
        id: notice

        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 12
        anchors.rightMargin: 16
        width: Math.min(520, root.width - 16)
        name: root.values.name
        ejectedAt: root.values.ejectedAt
        hasEjectedAt: root.values.hasEjectedAt
        showsResult: root.values.showsResult
        isPartial: root.values.isPartial
        startupName: root.values.startupName
        offersStartup: root.values.offersStartup
        onShowStartup: root.model.showStartup()
    }
}
