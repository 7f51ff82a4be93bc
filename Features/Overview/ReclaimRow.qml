import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// One reclaim group in the list: the item's icon, title, impact and count, its size and tier.
Item {
    id: root

    property var group: ({})

    implicitHeight: Math.max(content.implicitHeight, trailing.implicitHeight) + 8
    Accessible.role: Accessible.Button
    Accessible.name: group.summary ?? ""
    Accessible.description: qsTr("Opens it in Developer")

    Row {
        id: content

        y: 4
        spacing: 12
        width: parent.width - trailing.width - 12

        Rectangle {
            width: 28
            height: 28
            radius: 14
            anchors.verticalCenter: parent.verticalCenter
            color: (root.group.category ?? "") === "" ? Scheme.palette.neutral.step9 : Scheme.palette.category(root.group.category)
            Symbol {
                anchors.centerIn: parent
                name: root.group.symbol ?? ""
                size: 13
                color: Scheme.palette.neutral.step12
            }
        }

        Column {
            width: parent.width - 40
            spacing: 2

            Text {
                textFormat: Text.PlainText
                text: root.group.title ?? ""
                font: HUDType.system(13, Font.Medium)
                color: Scheme.palette.neutral.step12
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: root.group.impact ?? ""
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: HUDType.system(11)
                color: Scheme.palette.neutral.step11
            }
            Text {
                textFormat: Text.PlainText
                text: root.group.count ?? ""
                font: HUDType.system(11)
                color: Scheme.palette.neutral.step11
            }
        }
    }

    Column {
        id: trailing

        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            textFormat: Text.PlainText
            anchors.right: parent.right
            text: root.group.size ?? ""
            font: HUDType.system(13)
            color: Scheme.palette.neutral.step12
        }
        Row {
            anchors.right: parent.right
            spacing: 4
            ReclaimMarkSymbol {
                tier: root.group.tier ?? "safe"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: root.group.tierTitle ?? ""
                font: HUDType.system(11)
                color: Scheme.palette.neutral.step11
            }
        }
    }
}
