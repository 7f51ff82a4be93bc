pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Shell

// The toolbar's first island: the disk the section shows, with its used-share ring. Sections that
// always work on the startup disk set `isFixed`; the others get the menu of disks.
DiskIslandView {
    id: island
    objectName: "diskIsland"

    property alias sessions: disk.sessions
    readonly property alias model: disk

    name: disk.name
    symbol: disk.symbol
    usedShare: disk.usedShare
    isLow: disk.isLow
    isDisconnected: disk.isDisconnected
    onEntered: if (!disk.isFixed)
        disk.refreshVolumes()
    onClicked: menu.popup(0, island.height + 4)

    DiskIslandModel {
        id: disk
        isFixed: island.isFixed
    }

    ShellToolTip {
        objectName: "diskTooltip"
        visible: island.hovered && !menu.visible
        text: disk.tooltip
    }

    Accessible.role: disk.isFixed ? Accessible.StaticText : Accessible.Button
    Accessible.name: qsTr("Disk")
    Accessible.description: disk.summary

    Menu {
        id: menu
        objectName: "diskMenu"
        // As wide as its widest row, so a row's second line is never cut.
        property real widest: 0
        width: Math.max(implicitWidth, widest)
        onAboutToShow: {
            let w = 0;
            for (let i = 0; i < count; ++i)
                w = Math.max(w, itemAt(i).implicitWidth);
            widest = w + leftPadding + rightPadding;
        }
        Repeater {
            model: disk.rows
            MenuItem {
                id: diskRow
                objectName: "diskRow"
                required property var modelData
                required property int index
                checkable: true
                checked: modelData.isChosen
                // One line for the name, one for the figures and the state: each sizes the menu,
                // so nothing after the "·" is cut.
                readonly property string detail: modelData.capacityText ? modelData.capacityText + "  ·  " + modelData.stateTitle : modelData.stateTitle
                text: modelData.name + "\n" + detail
                contentItem: Column {
                    leftPadding: diskRow.checkable && !diskRow.mirrored ? diskRow.indicator.width + diskRow.spacing : 0
                    Text {
                        textFormat: Text.PlainText
                        text: diskRow.modelData.name
                        font: diskRow.font
                        color: diskRow.palette.windowText
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "diskRowDetail"
                        text: diskRow.detail
                        font.pixelSize: diskRow.font.pixelSize - 1
                        color: diskRow.palette.placeholderText
                    }
                }
                Accessible.name: modelData.accessibilityText
                onTriggered: disk.choose(index)
            }
        }
    }
}
