import QtQuick
import Kelvarin.HUD

// One item inside a place: a folder can be opened, anything else only read. Empty folders are
// dimmed; unreadable and empty ones show no size.
ListItemRow {
    id: root

    required property var item

    signal openNode(double node)

    objectName: "placeItem"
    opacity: item.isDimmed ? 0.5 : 1
    enabled: item.isEnabled
    title: item.name
    detail: item.detail
    detailElide: Text.ElideRight
    sizeText: item.size
    onOpen: root.openNode(root.item.id)

    FileIcon {
        id: icon

        anchors.fill: parent
        visible: root.item.symbol === ""
        source: root.item.iconSource
    }

    Symbol {
        anchors.centerIn: parent
        visible: root.item.symbol !== "" || !icon.hasIcon
        name: root.item.symbol !== "" ? root.item.symbol : root.item.kind === "file" ? "doc" : "folder.fill"
        size: root.item.symbol !== "" ? 15 : 20
        color: Scheme.palette.neutral.step11
    }
}
