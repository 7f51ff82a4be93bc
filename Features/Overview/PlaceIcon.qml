import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// A place's icon: an application's own icon, else a circle in the category's colour holding the
// category's symbol.
Item {
    id: root

    property string appIcon
    property string categoryKey: "other"
    property string symbol: "folder.fill"
    property real side: 40

    implicitWidth: appIcon !== "" ? side * 1.2 : side
    implicitHeight: implicitWidth
    Accessible.ignored: true

    FileIcon {
        id: icon

        anchors.fill: parent
        visible: root.appIcon !== ""
        source: root.appIcon
    }

    Rectangle {
        anchors.centerIn: parent
        width: root.side
        height: root.side
        visible: root.appIcon === "" || !icon.hasIcon
        radius: width / 2
        color: root.categoryKey === "other" ? Scheme.palette.neutral.step9 : root.categoryKey === "unscanned" || root.categoryKey === "skipped" ? Scheme.palette.neutral.step7 : Scheme.palette.category(root.categoryKey)
        border.width: 1
        border.color: Scheme.palette.neutral.step8

        Symbol {
            anchors.centerIn: parent
            name: root.symbol
            size: root.side * 0.45
            color: Scheme.palette.neutral.step12
        }
    }
}
