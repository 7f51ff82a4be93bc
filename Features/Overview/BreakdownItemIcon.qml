import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// A breakdown item's icon: a recognised folder shows its tool's application icon, or the circle of
// its group; anything else the file icon of its path.
Item {
    id: root

    required property var row

    implicitWidth: 28
    implicitHeight: 28
    Accessible.ignored: true

    FileIcon {
        id: icon

        anchors.fill: parent
        source: root.row.iconSource
    }

    PlaceIcon {
        anchors.centerIn: parent
        visible: !icon.hasIcon && root.row.isTool
        side: 24
        categoryKey: root.row.category
        symbol: root.row.categorySymbol
    }

    Symbol {
        anchors.centerIn: parent
        visible: !icon.hasIcon && !root.row.isTool
        name: root.row.fallbackSymbol
        size: 20
        color: Scheme.palette.neutral.step11
    }
}
