import Kelvarin.HUD
import Kelvarin.ScanSessions
import QtQuick
import QtQuick.Controls

// Under the Explorer's header when the shown result is short: the bar of a stopped or partial scan
// with "Scan again", or the notice of a disk that is gone (which offers no scan).
Item {
    id: root

    // "stopped", "partial", "disconnected" or "" for none.
    required property string banner
    required property string message
    // {name, ejectedAt, hasEjectedAt, showsResult, isPartial} of the disconnected disk.
    property var disconnected: ({})
    // False while the scope's disk is being scanned.
    property bool canScan: true

    signal scanAgain

    objectName: "explorerBanner"
    visible: banner !== ""
    implicitHeight: banner === "disconnected" ? notice.implicitHeight : banner !== "" ? 38 : 0

    Rectangle {
        objectName: "explorerScanBar"
        visible: root.banner === "stopped" || root.banner === "partial"
        anchors.fill: parent
        radius: 10
        color: Scheme.palette.neutral.step3

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "exclamationmark.triangle.fill"
                size: 12
                color: Scheme.palette.warning.step11
            }

            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: root.message
                color: Scheme.palette.neutral.step11
                font: HUDType.callout
            }
        }

        Button {
            objectName: "bannerScanAgain"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Scan again")
            enabled: root.canScan
            onClicked: root.scanAgain()
        }
    }

    DisconnectedNotice {
        id: notice

        visible: root.banner === "disconnected"
        width: parent.width
        name: root.disconnected.name ?? ""
        ejectedAt: root.disconnected.ejectedAt ?? new Date(0)
        hasEjectedAt: root.disconnected.hasEjectedAt ?? false
        showsResult: root.disconnected.showsResult ?? false
        isPartial: root.disconnected.isPartial ?? false
    }
}
