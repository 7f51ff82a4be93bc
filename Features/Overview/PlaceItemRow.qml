import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// One item inside a place: a folder can be opened, anything else only read. Empty folders are
// dimmed; unreadable and empty ones show no size.
Item {
    id: root

    required property var item

    signal open(double node)

    objectName: "placeItem"
    implicitHeight: row.implicitHeight + 12
    opacity: item.isDimmed ? 0.5 : 1
    enabled: item.isEnabled
    Accessible.role: Accessible.Button
    Accessible.name: item.name + ", " + item.detail + (item.size !== "" ? ", " + item.size : "")

    Row {
        id: row

        y: 6
        width: parent.width
        spacing: 10

        Item {
            width: 28
            height: 28
            anchors.verticalCenter: parent.verticalCenter

            FileIcon {
                id: icon

                anchors.fill: parent
                visible: root.item.symbol === ""
                source: root.item.iconSource
            }

            Symbol {
                anchors.centerIn: parent
                visible: root.item.symbol !== "" || !icon.hasIcon
                name: root.item.symbol !== "" ? root.item.symbol
                    : root.item.kind === "file" ? "doc" : "folder.fill"
                size: root.item.symbol !== "" ? 15 : 20
                color: Scheme.palette.neutral.step11
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(18, row.width - 28 - 20 - size.implicitWidth)
            spacing: 1

            Text {
                objectName: "name"
                width: parent.width - 8
                text: root.item.name
                elide: Text.ElideMiddle
                font: HUDType.system(13)
                color: Scheme.palette.neutral.step12
            }

            Text {
                objectName: "detail"
                width: parent.width - 8
                text: root.item.detail
                elide: Text.ElideRight
                font: HUDType.system(10)
                color: Scheme.palette.neutral.step11
            }
        }

        Text {
            id: size

            objectName: "size"
            anchors.verticalCenter: parent.verticalCenter
            text: root.item.size
            font: HUDType.system(13)
            color: Scheme.palette.neutral.step12
        }
    }

    TapHandler {
        onTapped: root.open(root.item.id)
    }
}
