import QtQuick
import Kelvarin.HUD

// Under the group list: the local snapshots as one selectable row with their count. Only the fill
// and the selected trait tell the chosen row.
Rectangle {
    id: root

    required property string count
    property bool isSelected: false

    signal selected

    objectName: "snapshotsRow"
    implicitHeight: content.implicitHeight + 28
    radius: 14
    color: isSelected ? Scheme.palette.neutral.step5 : Scheme.palette.neutral.step2
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Local snapshots") + ", " + root.count
    Accessible.selected: root.isSelected
    Accessible.onPressAction: root.selected()

    Item {
        id: content

        anchors.fill: parent
        anchors.margins: 14
        implicitHeight: 34

        Rectangle {
            id: badge

            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            radius: 9
            color: Scheme.palette.neutral.step3

            Symbol {
                anchors.centerIn: parent
                name: "clock.arrow.circlepath"
                size: 16
                width: 18
                height: 18
                color: Scheme.palette.neutral.step12
            }
        }

        Text {
            textFormat: Text.PlainText
            anchors.left: badge.right
            anchors.leftMargin: 12
            anchors.right: countLabel.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Local snapshots")
            elide: Text.ElideRight
            color: Scheme.palette.neutral.step12
            font: HUDType.system(13, Font.DemiBold)
        }

        Text {
            id: countLabel
            textFormat: Text.PlainText

            objectName: "snapshotsCount"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.count
            color: Scheme.palette.neutral.step11
            font: HUDType.system(12)
        }
    }

    TapHandler {
        onTapped: root.selected()
    }
}
