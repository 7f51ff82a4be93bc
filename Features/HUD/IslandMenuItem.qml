import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// One row of an IslandMenu: a choice of an inline group (with its check mark), a button, a
// heading (`isHeading`) or a divider (`isDivider`).
AbstractButton {
    id: item

    property bool isChosen: false
    property bool isHeading: false
    property bool isDivider: false
    // An optional symbol after the check mark.
    property string symbol
    // The menu this row closes when chosen.
    property var menu: null

    width: Math.max(implicitWidth, parent ? parent.width : 0)
    implicitWidth: isDivider ? 0 : row.implicitWidth + 16
    implicitHeight: isDivider ? 9 : isHeading ? 22 : 26
    enabled: !isHeading && !isDivider
    hoverEnabled: true
    Accessible.role: isHeading ? Accessible.StaticText : Accessible.MenuItem
    Accessible.name: text
    Accessible.checked: isChosen
    onClicked: if (menu)
        menu.close()

    background: Rectangle {
        radius: 6
        color: item.hovered && item.enabled ? Scheme.palette.accent.step9 : "transparent"

        Rectangle {
            visible: item.isDivider
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: Scheme.palette.neutral.step6
        }
    }

    contentItem: Item {
        Row {
            id: row

            visible: !item.isDivider
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            spacing: 6

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                visible: !item.isHeading
                name: "checkmark"
                opacity: item.isChosen ? 1 : 0
                size: 10
                color: Scheme.palette.neutral.step12
            }

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                visible: item.symbol !== ""
                name: item.symbol
                size: 11
                color: Scheme.palette.neutral.step11
            }

            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: item.text
                font: item.isHeading ? HUDType.footnote : HUDType.callout
                color: item.isHeading ? Scheme.palette.neutral.step9 : Scheme.palette.neutral.step12
            }
        }
    }
}
